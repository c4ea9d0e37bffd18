/*
 * Computes where a button's glyph and caption go and runs its press state machine, neither of
 * which needs a window. LayoutContent turns sizes and settings into a glyph rectangle and a
 * caption rectangle, and CaptionAccelerator finds the "&" key of a caption. TfcButtonPressLogic
 * keeps the down, tracking, down-at-press, click-in-progress and active-default flags. The window
 * layer feeds it mouse, key and focus events, and it calls back through Host to capture, focus,
 * repaint and run DoClick. A mouse press runs LeftDown, then any number of MouseMove calls, then
 * LeftUp; Press, Release and Click are sequenced within them.
 */
#include "controls/fc_button.h"

#include <algorithm>
#include <cctype>

namespace qx {

// Zero frames count as one: a 64-pixel-wide glyph with 4 frames gives 16, and with 0 frames gives
// 64.
int GlyphFrameWidth(int glyphWidth, int numGlyphs) { return numGlyphs == 0 ? glyphWidth : glyphWidth / numGlyphs; }

// For example, 0 or a negative count becomes 1, and 7 becomes 4.
int ClampNumGlyphs(int n) { return std::clamp(n, 1, 4); }

TfcContentRects LayoutContent(const TfcContentLayoutInput& in) {
    // A glyph with zero width or height counts as absent and takes no room and no spacing.
    const bool hasGlyph = in.glyphWidth > 0 && in.glyphHeight > 0;
    const int gw = hasGlyph ? GlyphFrameWidth(in.glyphWidth, in.numGlyphs) : 0;
    const int gh = hasGlyph ? in.glyphHeight : 0;
    const int tw = in.textWidth;
    const int th = in.textHeight;
    // Spacing applies only between a glyph and a non-empty caption.
    int s = (!in.captionEmpty && hasGlyph) ? in.spacing : 0;

    // A margin of -1 stands for a default margin of 4 pixels.
    const int margin = in.margin == -1 ? 4 : in.margin;
    const int cy = in.height / 2;
    int cx = in.width / 2;
    // Left and right justification place the centre so that the glyph, gap and text block starts
    // or ends margin pixels from the edge; centred alignment uses the middle of the button.
    if (in.alignment == TAlignment::taLeftJustify)
        cx = (tw + gw + s) / 2 + margin;
    else if (in.alignment == TAlignment::taRightJustify)
        cx = in.width - margin - (tw + gw + s) / 2;

    // Without a glyph the gap turns negative; C++ division truncates toward
    // zero, so (0 - 6) / 2 is -3 and a lone caption sits one pixel left.
    if (gw == 0 || gh == 0) s = (s - 6) / 2;

    // e is the horizontal extent of the block and v the vertical one, including one extra pixel
    // under the glyph. Worked case: a 75 x 25 button, a 16 x 16 glyph, 30 x 13 text, spacing 4,
    // centred with the glyph on the left gives cx 37, cy 12 and e 50, so the glyph sits at (12, 4)
    // and the text at (32, 6).
    const int e = s + gw + tw;
    const int v = s + gh + 1 + th;
    int gx = 0, gy = 0, tx = 0, ty = 0;
    switch (in.layout) {
    case TfcButtonLayout::blGlyphLeft:
        gx = cx - e / 2;
        gy = cy - (gh + 1) / 2;
        tx = cx - e / 2 + s + gw;
        ty = cy - th / 2;
        break;
    case TfcButtonLayout::blGlyphRight:
        gx = cx - e / 2 + s + tw;
        gy = cy - (gh + 1) / 2;
        tx = cx - e / 2;
        ty = cy - th / 2;
        break;
    // In the top and bottom layouts, each part is centred on its own width and the gap runs
    // vertically.
    case TfcButtonLayout::blGlyphTop:
        gx = cx - gw / 2;
        gy = cy - v / 2;
        tx = cx - tw / 2;
        ty = cy - v / 2 + s + gh;
        break;
    case TfcButtonLayout::blGlyphBottom:
        gx = cx - gw / 2;
        gy = cy - v / 2 + s + th;
        tx = cx - tw / 2;
        ty = cy - v / 2;
        break;
    }

    TfcContentRects r;
    r.GlyphRect = {gx, gy, gx + gw, gy + gh};
    r.CaptionRect = {tx, ty, tx + tw, ty + th};
    // The fixed offsets apply in every state. While down, the caption and the glyph both shift
    // further by the TextDown values, which are 1, 1 by default.
    r.CaptionRect = r.CaptionRect.offset(in.offsets.TextX, in.offsets.TextY);
    r.GlyphRect = r.GlyphRect.offset(in.offsets.GlyphX, in.offsets.GlyphY);
    if (in.down) {
        r.CaptionRect = r.CaptionRect.offset(in.offsets.TextDownX, in.offsets.TextDownY);
        r.GlyphRect = r.GlyphRect.offset(in.offsets.TextDownX, in.offsets.TextDownY);
    }
    return r;
}

TRect ClampToClient(TRect r, int width, int height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return r;
}

char CaptionAccelerator(std::string_view caption) {
    // The test i + 1 < size keeps the lookahead in range, so a trailing "&" or an empty caption
    // yields 0; for example, "a&&b&c" gives 'c'.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;  // a literal ampersand
            continue;
        }
        return caption[i + 1];
    }
    return 0;
}

// --- press logic ---------------------------------------------------------

void TfcButtonPressLogic::SetDown(bool value, bool loading) {
    // Unlike SetDownState, this neither notifies the host nor repaints. Outside loading, a button
    // without a group ignores the value.
    if (GroupIndex != 0 || loading) down_ = value;
}

void TfcButtonPressLogic::SetDownState(bool value, bool repaint) {
    // Returning when nothing changed limits DownChanged to real transitions.
    if (value == down_) return;
    down_ = value;
    host_.DownChanged(value);
    if (repaint) host_.RequestRepaint();
}

bool TfcButtonPressLogic::IsMouseInside(int x, int y, bool requireTracking) {
    bool inside = host_.PointOverButton(x, y);
    if (requireTracking) inside = inside && tracking_;
    return inside;
}

void TfcButtonPressLogic::Press() {
    // The state before the press is remembered so that MouseMove and the repaint below can tell
    // whether the press itself changed it.
    downAtPress_ = down_;
    // A toggle-on-up button in a group neither goes down nor takes the focus on press.
    if (!((Options & boToggleOnUp) && GroupIndex != 0)) {
        if (Options & boFocusable) host_.TakeFocus();
        SetDownState(true, false);
    }
    // The button is repainted at once, but only when the press changed the state.
    if (down_ != downAtPress_) host_.RepaintNow();
}

void TfcButtonPressLogic::Release() {
    // Toggle groups keep their state; ordinary buttons spring back.
    if (GroupIndex == 0) {
        SetDownState(false, false);
        host_.RepaintNow();
    }
}

void TfcButtonPressLogic::Click() {
    // The guard clears the flag whether DoClick returns or throws.
    clickInProgress_ = true;
    struct Done {
        TfcButtonPressLogic& self;
        ~Done() { self.clickInProgress_ = false; }
    } done{*this};
    host_.DoClick();
    host_.RequestRepaint();
}

void TfcButtonPressLogic::LeftDown(int, int) {
    // The platform's current button state decides, so a left-down message that arrives once the
    // button is no longer held starts no press.
    if (!host_.LeftButtonHeld()) return;
    tracking_ = true;
    host_.CaptureMouse();
    Press();
}

void TfcButtonPressLogic::MouseMove(int x, int y, bool leftHeld) {
    // Toggle-on-up buttons ignore dragging; other buttons follow the pointer.
    if (!tracking_ || !leftHeld || (Options & boToggleOnUp)) return;
    const bool inside = IsMouseInside(x, y, true);
    // The button goes down when the pointer re-enters. It goes up on leaving only if it was not
    // already down before the press, so a group button that was down stays down while dragged off.
    if ((inside && !down_) || (!inside && down_ && !downAtPress_)) {
        SetDownState(inside, false);
        host_.RepaintNow();
    }
}

void TfcButtonPressLogic::LeftUp(int x, int y) {
    // The capture is dropped before the click decision, so DoClick runs with no capture held.
    Release();
    host_.ReleaseMouse();
    // Toggle-on-up buttons click wherever the mouse is released. The hit test still needs
    // tracking_ to be true, which is why the guard below resets it only when this method ends.
    const bool click = IsMouseInside(x, y, true) || (Options & boToggleOnUp);
    // Tracking ends even when the click notification throws.
    struct Done {
        bool& tracking;
        ~Done() { tracking = false; }
    } done{tracking_};
    if (click) Click();
}

void TfcButtonPressLogic::CancelMode() {
    // The point -1, -1 makes the hit test use the cursor position, so a cancelled press still
    // clicks when the cursor is over the button.
    if (tracking_) LeftUp(-1, -1);
}

void TfcButtonPressLogic::SpaceDown() {
    // A keyboard press skips tracking and capture, and each call gives one full click.
    Press();
    Release();
    Click();
}

bool TfcButtonPressLogic::DialogKey(bool enter, bool escape, bool modifiersHeld, bool canFocus) {
    if (modifiersHeld || !canFocus) return false;
    // Enter needs the button to be the active default, and Escape needs Cancel to be set.
    if ((enter && activeDefault_) || (escape && Cancel)) {
        Click();
        return true;
    }
    return false;
}

bool TfcButtonPressLogic::DialogChar(char c, std::string_view caption, bool canFocus) {
    const char accel = CaptionAccelerator(caption);
    if (accel == 0 || !canFocus) return false;
    const auto lower = [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); };
    if (lower(c) != lower(accel)) return false;
    // With loading false, SetDown flips Down only for group buttons; the click follows either way.
    SetDown(!down_, false);
    Click();
    host_.RequestRepaint();
    return true;
}

void TfcButtonPressLogic::FocusMoved(FocusTarget target) {
    switch (target) {
    case FocusTarget::ThisButton: activeDefault_ = true; break;
    case FocusTarget::SiblingButton: activeDefault_ = false; break;
    // With the focus elsewhere, whether Enter clicks falls back to the Default setting.
    case FocusTarget::Other: activeDefault_ = Default; break;
    }
}

}  // namespace qx
