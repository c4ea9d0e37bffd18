/*
 * Measures and draws a caption on an abstract TextCanvas. Setters tell the owner through its
 * callbacks when a value changed: always to repaint, and also to re-measure when style, line
 * spacing, options or rotation change. Measuring splits the text at CR LF, strips accelerators
 * when they are shown, adds line heights with spacing between lines, and takes the widest line.
 * calcDrawRect centres that block in textRect and pushes it back inside at the top and left. draw
 * first narrows textRect by the alignments, then paints the lines once, or three times for the
 * embossed styles, inside a FontScope.
 */
#include "controls/fc_text.h"

#include <algorithm>

#include "toolkit/property_model.h"
#include "toolkit/setting.h"

namespace qx {

namespace {

// Pops the canvas's font on every path out of a measuring or drawing step.
class FontScope {
public:
    FontScope(TextCanvas& canvas, const FontDescription& description) : canvas_(canvas) {
        canvas_.pushFont(description);
    }
    FontScope(const FontScope&) = delete;
    // Copying is deleted so each push gets exactly one pop.
    FontScope& operator=(const FontScope&) = delete;
    ~FontScope() { canvas_.popFont(); }

private:
    TextCanvas& canvas_;
};

}  // namespace

TfcCaptionText::TfcCaptionText() { updateFlags(); }

void TfcCaptionText::updateFlags() {
    // The flags are rebuilt from dtNoClip, keeping the alignment bits that draw set last. Example:
    // wrap off with toShowAccel | toShowEllipsis gives dtNoClip | dtEndEllipsis plus any kept
    // alignment bits.
    unsigned keep = drawFlags_ & (dtCenter | dtRight);
    drawFlags_ = dtNoClip | keep;
    if (wordWrap_) drawFlags_ |= dtWordBreak;
    if (!(options_ & toShowAccel)) drawFlags_ |= dtNoPrefix;
    if (options_ & toShowEllipsis) drawFlags_ |= dtEndEllipsis;
}

void TfcCaptionText::changed() const {
    // An empty callback is skipped, so an owner that set none is not called.
    if (callbacks_.repaint) callbacks_.repaint();
}

void TfcCaptionText::sizeChanged() const {
    if (callbacks_.sizeChanged) callbacks_.sizeChanged();
}

void TfcCaptionText::setAlignment(TAlignment value) {
    if (assignChanged(alignment_, value)) changed();
}

void TfcCaptionText::setVAlignment(TVerticalAlignment value) {
    if (assignChanged(vAlignment_, value)) changed();
}

void TfcCaptionText::setWordWrap(bool value) {
    if (!assignChanged(wordWrap_, value)) return;
    updateFlags();
    changed();
}

void TfcCaptionText::setHighlightColor(TColor value) {
    if (assignChanged(highlightColor_, value)) changed();
}

void TfcCaptionText::setShadeColor(TColor value) {
    if (assignChanged(shadeColor_, value)) changed();
}

void TfcCaptionText::setOutlineColor(TColor value) {
    if (assignChanged(outlineColor_, value)) changed();
}

void TfcCaptionText::setStyle(TfcLabelStyle value) {
    if (!assignChanged(style_, value)) return;
    sizeChanged();
    changed();
}

void TfcCaptionText::setLineSpacing(int value) {
    if (!assignChanged(lineSpacing_, value)) return;
    sizeChanged();
    changed();
}

void TfcCaptionText::setOptions(unsigned value) {
    if (!assignChanged(options_, value)) return;
    updateFlags();
    sizeChanged();
    changed();
}

// The one setting that reacts even to its current value.
void TfcCaptionText::setRotation(int degrees) {
    rotation_ = degrees;
    sizeChanged();
    changed();
}

std::vector<std::string_view> TfcCaptionText::splitLines(std::string_view text) { return splitAtCrLf(text); }

// Example: "Save && E&xit" becomes "Save & Exit", and a trailing lone "&" is dropped.
std::string TfcCaptionText::stripAccelerators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

TSize TfcCaptionText::textExtent(TextCanvas& canvas) const {
    const bool accel = (options_ & toShowAccel) != 0;
    const std::string measured = accel ? stripAccelerators(text_) : text_;
    const auto lines = splitLines(measured);
    TSize size;
    for (size_t i = 0; i < lines.size(); ++i) {
        TSize line;
        if (wordWrap_) {
            // The text is already stripped: the platform must not treat a
            // remaining "&" (from "&&") as a prefix again.
            line = canvas.calcText(lines[i], textRect_.width(), drawFlags_ | dtCalcRect | (accel ? dtNoPrefix : 0));
        } else {
            line = canvas.textExtent(lines[i]);
        }
        size.cy += line.cy;
        size.cx = std::max(size.cx, line.cx);
        if (i + 1 < lines.size()) size.cy += lineSpacing_;
    }
    return size;
}

TSize TfcCaptionText::textSize(TextCanvas& canvas, bool clip) const {
    TSize size = textExtent(canvas);
    // The outline style reserves 2 extra pixels in each direction.
    if (style_ == TfcLabelStyle::fclsOutline) {
        size.cx += 2;
        size.cy += 2;
    }
    if (clip) {
        size.cx = std::min(size.cx, textRect_.width());
        size.cy = std::min(size.cy, textRect_.height());
    }
    return size;
}

// The position comes from the unclipped extent, while the size may be clipped. Example: box left
// 10 and width 100 with a block 41 wide gives left 10 + 50 - 20 = 40. A block 150 wide would give
// -15 and is shifted back to 10.
TRect TfcCaptionText::calcDrawRect(TextCanvas& canvas, bool clip) const {
    const TSize block = textExtent(canvas);
    const TRect& box = textRect_;
    // Integer division truncating toward zero, as the layout rules want.
    int left = box.left + box.width() / 2 - block.cx / 2;
    int top = box.top + box.height() / 2 - block.cy / 2;
    const TSize size = textSize(canvas, clip);
    TRect r = boundsRect(left, top, size.cx, size.cy);
    if (r.left < box.left) r = r.offset(box.left - r.left, 0);
    if (r.top < box.top) r = r.offset(0, box.top - r.top);
    return r;
}

TRect TfcCaptionText::calcRect(TextCanvas& canvas, bool clip) const {
    FontScope font(canvas, fontDescription());
    return calcDrawRect(canvas, clip);
}

void TfcCaptionText::draw(TextCanvas& canvas) {
    // The alignment bits are set only for unrotated text, so rotated text draws with neither bit
    // in the full textRect.
    drawFlags_ &= ~(dtCenter | dtRight);
    if (rotation_ == 0) {
        if (alignment_ == TAlignment::taCenter) drawFlags_ |= dtCenter;
        if (alignment_ == TAlignment::taRightJustify) drawFlags_ |= dtRight;

        // textRect is narrowed in place, so the owner must set it again before each draw, as the
        // label's paint does. The vertical step measures in the already narrowed rectangle. Centre
        // alignment keeps the full width and relies on dtCenter.
        if (alignment_ == TAlignment::taLeftJustify) {
            int w = calcRect(canvas, true).width();
            textRect_.right = textRect_.left + w;
        } else if (alignment_ == TAlignment::taRightJustify) {
            int w = calcRect(canvas, true).width();
            textRect_.left = textRect_.right - w;
        }
        if (vAlignment_ == TVerticalAlignment::vaTop) {
            int h = calcRect(canvas, true).height();
            textRect_.bottom = textRect_.top + h;
        } else if (vAlignment_ == TVerticalAlignment::vaBottom) {
            int h = calcRect(canvas, true).height();
            textRect_.top = textRect_.bottom - h;
        }
    }
    switch (style_) {
    case TfcLabelStyle::fclsLowered: drawEmbossedText(canvas, false); break;
    case TfcLabelStyle::fclsRaised: drawEmbossedText(canvas, true); break;
    case TfcLabelStyle::fclsDefault:
    case TfcLabelStyle::fclsOutline:  // the outline style is drawn plain
        drawStandardText(canvas);
        break;
    }
}

void TfcCaptionText::prepareCanvas(TextCanvas& canvas) {
    canvas.setTextColor(font_.color);
    // drawRect is computed in the canvas's current font, so callers push the caption's font first.
    drawRect_ = calcDrawRect(canvas, true);
}

// After each line, the rectangle moves down by that line's computed height plus lineSpacing. The
// raw text is drawn, so "&" handling is left to the flags.
void TfcCaptionText::drawTextLines(TextCanvas& canvas, TRect r) const {
    for (std::string_view line : splitLines(text_)) {
        canvas.drawText(line, r, drawFlags_);
        const int h = canvas.calcText(line, r.width(), drawFlags_ | dtCalcRect).cy;
        r = r.offset(0, h + lineSpacing_);
    }
}

void TfcCaptionText::drawStandardText(TextCanvas& canvas) {
    FontScope font(canvas, fontDescription());
    prepareCanvas(canvas);
    canvas.setTextColor(font_.color);
    drawTextLines(canvas, drawRect_);
}

// Raised text draws the highlight one pixel up and left and the shade one pixel down and right;
// lowered swaps them. A clNone colour skips that copy, and the main text is drawn last, on top.
void TfcCaptionText::drawEmbossedText(TextCanvas& canvas, bool raised) {
    FontScope font(canvas, fontDescription());
    prepareCanvas(canvas);
    const TColor upLeft = raised ? highlightColor_ : shadeColor_;
    const TColor downRight = raised ? shadeColor_ : highlightColor_;
    if (upLeft != clNone) {
        canvas.setTextColor(upLeft);
        drawTextLines(canvas, drawRect_.offset(-1, -1));
    }
    if (downRight != clNone) {
        canvas.setTextColor(downRight);
        drawTextLines(canvas, drawRect_.offset(1, 1));
    }
    canvas.setTextColor(font_.color);
    drawTextLines(canvas, drawRect_);
}

TRect autoSizeBounds(const TRect& current, TSize measured, TAlignment alignment) {
    int left = current.left;
    // Example: left 10, width 100, measured width 60 and right alignment give left 50, so the
    // right edge stays at 110.
    if (alignment == TAlignment::taRightJustify) left = current.left + current.width() - measured.cx;
    return boundsRect(left, current.top, measured.cx, measured.cy);
}

}  // namespace qx
