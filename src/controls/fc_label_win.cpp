/*
 * A graphic label that keeps a TfcCaptionText in step with its caption, font and client rectangle,
 * and paints through it. The text object calls back into the label to invalidate, to refit its
 * bounds and to ask whether it is enabled. With auto-size on, adjustBounds measures the caption on
 * screen and resizes the control, keeping the left edge, or the right one for right alignment.
 */
#include "controls/fc_label_win.h"

#include "controls/fc_text_win.h"
#include "toolkit/graphics_win.h"
#include "toolkit/setting.h"

namespace qx {

TfcLabel::TfcLabel(TWindow* parent, int left, int top, int width, int height) : TGraphicControl(parent) {
    createWindow({"QxFcLabel", WS_VISIBLE, boundsRect(left, top, width, height)});
    text_.setOwnerCallbacks({[this] { invalidate(); }, [this] { adjustBounds(); }, [this] { return enabled(); }});
    adjustBounds();
}

void TfcLabel::setCaption(const std::string& caption) {
    if (!assignChanged(caption_, caption)) return;
    text_.setText(caption_);
    // The window text follows, so that the caption can be read from outside
    // like any other control's.
    setText(caption_);
    adjustBounds();
    invalidate();
}

void TfcLabel::setAutoSize(bool autoSize) {
    if (!assignChanged(autoSize_, autoSize)) return;
    adjustBounds();
    invalidate();
}

void TfcLabel::setTransparent(bool transparent) {
    if (assignChanged(transparent_, transparent)) invalidate();
}

void TfcLabel::endLayout() {
    // Only the call that brings the depth back to zero refits; a call made at depth zero does
    // nothing.
    if (layoutDepth_ > 0 && --layoutDepth_ == 0) adjustBounds();
}

void TfcLabel::fontChanged() {
    adjustBounds();
    TControl::fontChanged();
}

void TfcLabel::adjustBounds() {
    // Refitting waits while a layout is open, while auto-size is off, and until a window handle
    // exists to measure against.
    if (layoutDepth_ > 0 || !autoSize_ || !handle()) return;
    text_.setFont(font());
    text_.setText(caption_);
    text_.setTextRect(clientRect());
    const TRect measured = measureOnScreen(text_, false);
    const TRect b = autoSizeBounds(bounds(), {measured.width(), measured.height()}, text_.alignment());
    setBounds(b.left, b.top, b.width(), b.height());
}

void TfcLabel::paint(HDC dc) {
    const TRect client = clientRect();
    // A transparent label leaves the background under the text as it is.
    if (!transparent_) fillRect(dc, client, color());
    text_.setFont(font());
    text_.setText(caption_);
    text_.setTextRect(client);
    GdiTextCanvas canvas(dc);
    text_.draw(canvas);
}

}  // namespace qx
