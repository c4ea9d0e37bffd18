/*
 * The Windows side of the shaped button: it draws the face outline into a bitmap with GDI and
 * turns that drawing into the window's region. The bitmap is first filled with a key colour that
 * differs from both face and pen, and the outline is drawn over it. RegionFromImage then unions
 * the runs of non-key pixels. CreateShapeRegion keeps one region per pressed state through
 * saveRegion and regionFromSaved. Changing the shape, orientation, bias or shade style discards
 * those saved regions before the region is rebuilt. The face colour is the setting's RGB, lowered
 * after a failed one-time display probe.
 */
#include "controls/fc_shape_btn_win.h"

#include <optional>

#include "common/error.h"
#include "toolkit/graphics_win.h"

namespace qx {

namespace {

std::vector<POINT> toPOINTs(const std::vector<TPoint>& points) {
    std::vector<POINT> gdi;
    for (const TPoint& p : points) gdi.push_back({p.x, p.y});
    return gdi;
}

}  // namespace

TfcCustomShapeBtn::TfcCustomShapeBtn(TWindow* parent) : TfcCustomImageBtn(parent) {
    // The base level could not derive a region yet: the outline is ours.
    ApplyShapeRegion();
}

void TfcCustomShapeBtn::outlineChanged() {
    // Saved regions describe the old outline, so they are dropped before the new region is
    // applied.
    discardSavedRegions();
    ApplyShapeRegion();
    RequestRepaint();
}

bool faceColorProbePassed() {
    // Draw a light grey from a 24-bit image onto a bitmap of the display's
    // format and see what comes back: a display with few colours shows it
    // brighter than drawn.
    static const bool passed = [] {
        try {
            TfcBitmap grey;
            grey.setSize(1, 1);
            SetPixelV(grey.dc(), 0, 0, RGB(192, 192, 192));
            unique_window_dc screen = getWindowDC(nullptr);
            unique_memory_dc dc = createMemoryDC(screen.get());
            unique_bitmap target = createCompatibleBitmap(screen.get(), 1, 1);
            // If the probe cannot run, it counts as passed, so AdjustFaceColor leaves the face
            // colour unchanged; the catch below does the same for any exception.
            if (!dc || !target) return true;
            // The target bitmap must be selected into the memory DC so that the copy and GetPixel
            // act on a pixel in the display's format.
            SelectGuard select(dc.get(), target.get());
            grey.copyTo(dc.get(), 0, 0);
            return FaceProbePasses(GetPixel(dc.get(), 0, 0));
        } catch (...) {
            return true;
        }
    }();
    return passed;
}

TColor TfcCustomShapeBtn::faceColor() const { return AdjustFaceColor(colorToRGB(color()), faceColorProbePassed()); }

TColor TfcCustomShapeBtn::keyColor() const {
    // Compared as drawn: a system colour may resolve to the red key. The
    // outline of a framed polygon is drawn with the dither colour.
    const TColor face = faceColor(), dither = ditherColor();
    // With no dither colour (clNone), the pen is the face colour, so only the face is excluded
    // from the key choice.
    return KeyColorFor(face, dither == clNone ? face : colorToRGB(dither));
}

unique_region RegionFromImage(const TfcBitmap& image, TColor keyColor) {
    // An empty image gives no region, and so does an image made only of key pixels, since it has
    // no runs.
    if (image.empty()) return {};
    unique_region region;
    for (const TRect& run : RegionRuns(image.pixels(), keyColor)) {
        unique_region piece(CreateRectRgn(run.left, run.top, run.right, run.bottom));
        if (!piece) throw Error("Cannot create the button's region");
        if (!region)
            region = std::move(piece);
        else
            CombineRgn(region.get(), region.get(), piece.get(), RGN_OR);
    }
    return region;
}

// A region saved for this pressed state is returned as is. Otherwise the face is drawn in region
// mode in the configured shade style, unaffected by a running click, and a non-empty result is
// saved.
unique_region TfcCustomShapeBtn::CreateShapeRegion(bool pressed) {
    if (unique_region saved = regionFromSaved(pressed)) return saved;
    TfcBitmap image;
    DrawShapeInStyle(image, true, pressed, shadeStyle_);
    unique_region region = RegionFromImage(image, keyColor());
    if (region) saveRegion(pressed, region.get());
    return region;
}

void TfcCustomShapeBtn::DrawShape(TfcBitmap& image, bool regionMode, bool pressed) {
    // Only on-screen drawing switches to the normal style during a click; region mode keeps the
    // configured style.
    DrawShapeInStyle(
        image, regionMode, pressed, !regionMode && clickInProgress() ? TfcShadeStyle::fbsNormal : shadeStyle_);
}

void TfcCustomShapeBtn::DrawShapeInStyle(TfcBitmap& image, bool regionMode, bool pressed, TfcShadeStyle style) {
    bool framed = true;
    // A flat button is framed only while the mouse is over it or it is pressed. Unframed, its pen
    // is the face colour and no bevel is drawn.
    if (style == TfcShadeStyle::fbsFlat) framed = IsMouseInside(-1, -1, false) || pressed;

    const int w = width(), h = height();
    image.setSize(w, h);
    // If the bitmap is empty after sizing, nothing is drawn, and RegionFromImage then gives no
    // region.
    if (image.empty()) return;
    HDC dc = image.dc();
    // Every pixel not painted after this keeps the key colour and so falls outside the region.
    fillRect(dc, {0, 0, w, h}, keyColor());

    const COLORREF face = faceColor();
    const TColor dither = ditherColor();
    // The pen takes the dither colour only when the button is framed and a dither colour is set.
    // The next line overrides this for round shapes.
    COLORREF penColour = framed && dither != clNone ? colorToRGB(dither) : face;
    if (IsRoundShape()) penColour = face;
    unique_brush brush = createSolidBrush(face);
    unique_pen pen = createPen(PS_SOLID, 1, penColour);
    if (!brush || !pen) throw Error("Cannot create the button's brush");
    SelectGuard selectBrush(dc, brush.get());
    SelectGuard selectPen(dc, pen.get());

    if (IsRoundShape()) {
        // The bevel of round outlines is not drawn.
        if (shape() == TfcButtonShape::bsRoundRect)
            RoundRect(dc, 0, 0, w - 1, h - 1, roundRectBias_, roundRectBias_);
        else
            Ellipse(dc, 0, 0, w - 1, h - 1);
        return;
    }
    std::vector<TPoint> points = GetShapePoints(shape_, orientation_, w, h);
    if (points.empty())  // outlines other than the rectangle: drawn as one
        points = GetShapePoints(TfcButtonShape::bsRect, orientation_, w, h);
    const std::vector<POINT> gdi = toPOINTs(points);
    Polygon(dc, gdi.data(), static_cast<int>(gdi.size()));
    // The bevel is left out in region mode, so the region follows the plain polygon, and on an
    // unframed button.
    if (!regionMode && framed) DrawBevel(dc, points, pressed);
}

void TfcCustomShapeBtn::DrawBevel(HDC dc, const std::vector<TPoint>& points, bool pressed) {
    const std::vector<POINT> gdi = toPOINTs(points);
    // The inside test uses a winding-mode region built from the same points that were drawn.
    unique_region polygon(CreatePolygonRgn(gdi.data(), static_cast<int>(gdi.size()), WINDING));
    if (!polygon) return;  // the face stays without a bevel
    const auto contains = [&](int x, int y) { return PtInRegion(polygon.get(), x, y) != FALSE; };
    const auto lines = BevelLines(points, contains, pressed, emphasised() ? 1 : 0);

    const TfcShadeColors& sc = shadeColors();
    const auto colourOf = [&](TfcBevelColor c) {
        switch (c) {
        case TfcBevelColor::Btn3DLight: return sc.Btn3DLight;
        case TfcBevelColor::BtnHighlight: return sc.BtnHighlight;
        case TfcBevelColor::BtnShadow: return sc.BtnShadow;
        case TfcBevelColor::BtnBlack: return sc.BtnBlack;
        case TfcBevelColor::BtnFocus: return sc.BtnFocus;
        }
        return sc.BtnFocus;
    };
    std::optional<TfcBevelColor> current;
    unique_pen pen;
    std::optional<SelectGuard> selected;
    for (const TfcBevelLine& line : lines) {
        // A new pen is made only when the colour changes from the previous line. The old pen is
        // deselected first, because GDI cannot delete a pen that is still selected.
        if (current != line.color) {
            selected.reset();
            pen = createPen(PS_SOLID, 1, colorToRGB(colourOf(line.color)));
            if (!pen) throw Error("Cannot create the button's pen");
            selected.emplace(dc, pen.get());
            current = line.color;
        }
        MoveToEx(dc, line.from.x, line.from.y, nullptr);
        LineTo(dc, line.to.x, line.to.y);
    }
}

}  // namespace qx
