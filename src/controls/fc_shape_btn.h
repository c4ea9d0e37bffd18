// Shaped push button: outline, bevel and colour rules that need no window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/fc_button.h"

namespace qx {

enum class TfcButtonShape {
    bsRoundRect,
    bsEllipse,
    bsTriangle,
    bsArrow,
    bsDiamond,
    bsRect,
    bsStar,
    bsTrapezoid,
    bsCustom
};
enum class TfcShapeOrientation { soLeft, soRight, soUp, soDown };
enum class TfcShadeStyle { fbsNormal, fbsRaised, fbsHighlight, fbsFlat };

bool IsRoundShape(TfcButtonShape shape);

// The closed outline (first point repeated at the end) of a width x height
// button; only the rectangle is defined, other shapes give none.
std::vector<TPoint> GetShapePoints(TfcButtonShape shape, TfcShapeOrientation orientation, int width, int height);

// Which of the shade colours a bevel line takes.
enum class TfcBevelColor { Btn3DLight, BtnHighlight, BtnShadow, BtnBlack, BtnFocus };

struct TfcBevelLine {
    TPoint from;  // drawn
    TPoint to;    // not drawn
    TfcBevelColor color;
    friend bool operator==(const TfcBevelLine&, const TfcBevelLine&) = default;
};

struct TfcBevelEdge {
    bool inside = false;  // the polygon lies on the edge's right / lower side
    TPoint offset;        // step towards the inner ring
};

// Whether the polygon region holds the pixel x, y.
using TfcRegionTest = std::function<bool(int x, int y)>;

// The inward side and offset of each edge of the closed point list.
std::vector<TfcBevelEdge> BevelEdges(const std::vector<TPoint>& points, const TfcRegionTest& contains);

// The lines of the bevel in drawing order: the outer ring, the inner ring and,
// with emphasis 1, the outline itself in the focus colour.
std::vector<TfcBevelLine> BevelLines(
    const std::vector<TPoint>& points, const TfcRegionTest& contains, bool pressed, int emphasis);

// The colour outside the outline: pure red, blue or green, the first that
// neither the face nor the outline's pen (resolved RGB) is.
TColor KeyColorFor(TColor faceRgb, TColor outlineRgb);

// The face colour for the resolved RGB of the colour setting, lowered where
// the display failed the grey probe.
TColor AdjustFaceColor(TColor rgb, bool probePassed);

// Whether a pixel read back from the probe (drawn as 192, 192, 192) passes.
bool FaceProbePasses(TColor readBack);

}  // namespace qx
