// Content layout, outline and bevel rules of the shaped button, without a window.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "controls/fc_button.h"
#include "controls/fc_shape_btn.h"

namespace qx {

void PrintTo(const TRect& r, std::ostream* os) { *os << r.left << "," << r.top << " - " << r.right << "," << r.bottom; }

namespace {

// Builds the input for one 32 x 32 glyph frame and a non-empty tw x th caption in a w x h button.
// Layout, alignment, margin, down and offsets keep their defaults, and the cases below change them
// one at a time.
TfcContentLayoutInput Button(int w, int h, int tw, int th) {
    TfcContentLayoutInput in;
    in.width = w;
    in.height = h;
    in.glyphWidth = 32;
    in.glyphHeight = 32;
    in.numGlyphs = 1;
    in.captionEmpty = false;
    in.textWidth = tw;
    in.textHeight = th;
    return in;
}

// One expected result: the glyph and caption rectangles LayoutContent must return for the input,
// named so SCOPED_TRACE shows which case failed.
struct LayoutCase {
    const char* name;
    TfcContentLayoutInput in;
    TRect glyph;
    TRect caption;
};

// Released close button: glyph, gap of 4 and caption span 32 + 4 + 40 = 76, so x starts at (153 -
// 76) / 2 = 38 and the caption at 70 + 4 = 74. Each part is centred vertically on its own, at (57
// - 32) / 2 = 12 and (57 - 23) / 2 = 17.
TEST(LayoutContent, PlacesGlyphAndCaption) {
    std::vector<LayoutCase> cases;
    // The close button (153 x 57, caption 40 x 23) and the OK button
    // (113 x 49, caption 17 x 19) of the dialogs.
    cases.push_back({"close released", Button(153, 57, 40, 23), {38, 12, 70, 44}, {74, 17, 114, 40}});
    {
        auto in = Button(153, 57, 40, 23);
        // With no offsets set, pressing moves both rectangles one pixel right and one pixel down.
        in.down = true;
        cases.push_back({"close pressed", in, {39, 13, 71, 45}, {75, 18, 115, 41}});
    }
    // OK button: 32 + 4 + 17 = 53 wide, so x = (113 - 53) / 2 = 30, glyph y = (49 - 32) / 2 = 8
    // and caption y = (49 - 19) / 2 = 15.
    cases.push_back({"ok released", Button(113, 49, 17, 19), {30, 8, 62, 40}, {66, 15, 83, 34}});
    {
        auto in = Button(113, 49, 17, 19);
        in.down = true;
        cases.push_back({"ok pressed", in, {31, 9, 63, 41}, {67, 16, 84, 35}});
    }
    {
        // No glyph: the gap becomes (0 - 6) / 2 = -3, so the caption starts
        // at Cx - 21, one pixel left of exact centring.
        auto in = Button(153, 57, 40, 23);
        in.glyphWidth = in.glyphHeight = 0;
        // The zero-width glyph sits at 58, and 58 + 0 + (-3) = 55 gives the caption's left; with
        // zero height the glyph's top is 57 / 2 = 28.
        cases.push_back({"no glyph", in, {58, 28, 58, 28}, {55, 17, 95, 40}});
    }
    {
        // Empty caption: no spacing, the glyph alone is centred.
        auto in = Button(153, 57, 0, 0);
        in.captionEmpty = true;
        // Centred alone, the glyph starts at (153 - 32) / 2 = 60. The zero-size caption is left at
        // the glyph's right edge, 92, and at height 57 / 2 = 28.
        cases.push_back({"empty caption", in, {60, 12, 92, 44}, {92, 28, 92, 28}});
    }
    {
        // Four frames side by side: one frame wide.
        auto in = Button(153, 57, 40, 23);
        // 128 / 4 = 32, so the rectangles match the released close case exactly.
        in.glyphWidth = 128;
        in.numGlyphs = 4;
        cases.push_back({"four frames", in, {38, 12, 70, 44}, {74, 17, 114, 40}});
    }
    {
        auto in = Button(153, 57, 40, 23);
        // Glyph right reverses the order: caption from 38 to 78, then the gap of 4, then the glyph
        // from 82 to 114.
        in.layout = TfcButtonLayout::blGlyphRight;
        cases.push_back({"glyph right", in, {82, 12, 114, 44}, {38, 17, 78, 40}});
    }
    {
        auto in = Button(153, 57, 40, 23);
        in.layout = TfcButtonLayout::blGlyphTop;
        // Vertical layouts stack 32 + 4 + 23 = 59 pixels in a 57-pixel button, so the stack starts
        // above the top edge (here at -2) and ends at 57. Each part is centred horizontally on its
        // own: (153 - 32) / 2 = 60 and (153 - 40) / 2 = 56.
        cases.push_back({"glyph top", in, {60, -2, 92, 30}, {56, 34, 96, 57}});
    }
    {
        auto in = Button(153, 57, 40, 23);
        in.layout = TfcButtonLayout::blGlyphBottom;
        // Glyph bottom puts the caption first, at -2..21, then the gap, then the glyph at 25..57.
        cases.push_back({"glyph bottom", in, {60, 25, 92, 57}, {56, -2, 96, 21}});
    }
    {
        // Left aligned content keeps the default margin of 4 from the edge.
        auto in = Button(153, 57, 40, 23);
        in.alignment = TAlignment::taLeftJustify;
        cases.push_back({"left justify", in, {4, 12, 36, 44}, {40, 17, 80, 40}});
    }
    {
        auto in = Button(153, 57, 40, 23);
        in.alignment = TAlignment::taRightJustify;
        in.margin = 10;
        // Right aligned with a margin of 10: the caption ends at 153 - 10 = 143, and the glyph
        // begins at 143 - 40 - 4 - 32 = 67.
        cases.push_back({"right justify margin 10", in, {67, 12, 99, 44}, {103, 17, 143, 40}});
    }
    {
        auto in = Button(153, 57, 40, 23);
        // With offsets set, a pressed button moves by TextDownX, TextDownY instead of 1, 1, and
        // the glyph moves too. Glyph x = 38 + 3 + 2 = 43, y = 12 - 2 + 0 = 10; caption x = 74 - 1
        // + 2 = 75, y = 17 + 5 + 0 = 22.
        in.offsets.GlyphX = 3;
        in.offsets.GlyphY = -2;
        in.offsets.TextX = -1;
        in.offsets.TextY = 5;
        in.offsets.TextDownX = 2;
        in.offsets.TextDownY = 0;
        in.down = true;
        cases.push_back({"offsets", in, {43, 10, 75, 42}, {75, 22, 115, 45}});
    }
    // EXPECT_EQ keeps going after a mismatch, so every case is checked and the trace names each
    // one that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TfcContentRects r = LayoutContent(c.in);
        EXPECT_EQ(r.GlyphRect, c.glyph);
        EXPECT_EQ(r.CaptionRect, c.caption);
    }
}

// The content, 32 + 4 + 150 wide and 60 high, overflows the 113 x 49 button on every side, so both
// rectangles get negative corners. ClampToClient cuts a rectangle to the client area and leaves
// one that is already inside unchanged.
TEST(LayoutContent, CaptionWiderThanButtonIsCutToClientArea) {
    const TfcContentRects r = LayoutContent(Button(113, 49, 150, 60));
    EXPECT_EQ(r.CaptionRect, (TRect{-1, -6, 149, 54}));
    EXPECT_EQ(r.GlyphRect, (TRect{-37, 8, -5, 40}));
    EXPECT_EQ(ClampToClient(r.CaptionRect, 113, 49), (TRect{0, 0, 113, 49}));
    EXPECT_EQ(ClampToClient(TRect{10, 5, 40, 20}, 113, 49), (TRect{10, 5, 40, 20}));
}

// Frame width is the bitmap width divided by the frame count with integer division (100 / 3 gives
// 33), and a count of 0 counts as one frame. ClampNumGlyphs keeps the count between 1 and 4.
TEST(GlyphFrames, WidthAndCount) {
    EXPECT_EQ(GlyphFrameWidth(32, 1), 32);
    EXPECT_EQ(GlyphFrameWidth(96, 3), 32);
    EXPECT_EQ(GlyphFrameWidth(100, 3), 33);
    EXPECT_EQ(GlyphFrameWidth(32, 0), 32);
    EXPECT_EQ(ClampNumGlyphs(0), 1);  // what the dialogs' layouts store
    EXPECT_EQ(ClampNumGlyphs(7), 4);
    EXPECT_EQ(ClampNumGlyphs(2), 2);
}

// A single & marks the character after it. && stands for a literal ampersand and marks nothing, so
// the first single & wins, and a & at the very end gives 0.
TEST(Accelerator, SingleAmpersandMarksTheNextCharacter) {
    EXPECT_EQ(CaptionAccelerator("&Yes"), 'Y');
    EXPECT_EQ(CaptionAccelerator("Save &as"), 'a');
    EXPECT_EQ(CaptionAccelerator("Fish && &Chips"), 'C');
    EXPECT_EQ(CaptionAccelerator("Fish && Chips"), 0);
    EXPECT_EQ(CaptionAccelerator("trailing &"), 0);
    EXPECT_EQ(CaptionAccelerator("\xb9\xd8\xb1\xd5"), 0);  // "关闭" (close), GBK
}

// The rectangle polygon runs top-left, top-right, bottom-right, bottom-left with its far corners
// at w - 1 and h - 1, and repeats the first point to close it. The orientation does not change it.
TEST(ShapePoints, RectangleIsClosedAndTheSameInEveryOrientation) {
    const std::vector<TPoint> want{{0, 0}, {152, 0}, {152, 56}, {0, 56}, {0, 0}};
    for (auto o : {TfcShapeOrientation::soUp, TfcShapeOrientation::soLeft, TfcShapeOrientation::soRight,
             TfcShapeOrientation::soDown})
        EXPECT_EQ(GetShapePoints(TfcButtonShape::bsRect, o, 153, 57), want);
    // Rounded rectangles and ellipses count as round shapes; the plain rectangle does not.
    EXPECT_TRUE(IsRoundShape(TfcButtonShape::bsRoundRect));
    EXPECT_TRUE(IsRoundShape(TfcButtonShape::bsEllipse));
    EXPECT_FALSE(IsRoundShape(TfcButtonShape::bsRect));
}

// A software picture of what the platform draws for a rectangle button:
// the polygon filled in the face colour and outlined with the one-pixel pen,
// then the bevel lines (each sets its start and every pixel up to, not
// including, its end).
enum Px { Key, Face, Dither, Light3D, Highlight, Shadow, Black, Focus };

// A picture of Px values, stored row by row and starting as Key. set ignores points outside the
// picture, and line steps one pixel at a time by the sign of each delta, so a line whose start
// equals its end draws nothing.
struct Canvas {
    int w, h;
    std::vector<Px> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_), Key) {}
    Px& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
    void set(int x, int y, Px c) {
        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = c;
    }
    void line(TPoint a, TPoint b, Px c) {
        // ASSERT_TRUE returns from line when it fails, so a diagonal line fails the test without
        // drawing anything.
        ASSERT_TRUE(a.x == b.x || a.y == b.y) << "the rectangle has axis-parallel lines only";
        const int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
        for (TPoint p = a; !(p == b); p.x += sx, p.y += sy) set(p.x, p.y, c);
    }
};

// Maps each bevel colour onto its canvas value. Any other value comes back as Key, which the pixel
// test rejects.
Px ToPx(TfcBevelColor c) {
    switch (c) {
    case TfcBevelColor::Btn3DLight: return Light3D;
    case TfcBevelColor::BtnHighlight: return Highlight;
    case TfcBevelColor::BtnShadow: return Shadow;
    case TfcBevelColor::BtnBlack: return Black;
    case TfcBevelColor::BtnFocus: return Focus;
    }
    return Key;
}

// Border pixels start as Dither and inner pixels as Face, so the pixel test can tell whether the
// bevel lines covered the whole outline. pressed and k go straight to BevelLines; per Expected, k
// 1 adds a Focus frame.
Canvas PaintRect(int w, int h, bool pressed, int k) {
    Canvas cv(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cv.at(x, y) = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? Dither : Face;
    const auto pts = GetShapePoints(TfcButtonShape::bsRect, TfcShapeOrientation::soUp, w, h);
    // The polygon region leaves out the right and bottom edges.
    const auto contains = [w, h](int x, int y) { return x >= 0 && y >= 0 && x <= w - 2 && y <= h - 2; };
    // Lines are drawn in the order BevelLines returns them, so where two lines cross the later one
    // wins.
    for (const auto& l : BevelLines(pts, contains, pressed, k)) cv.line(l.from, l.to, ToPx(l.color));
    return cv;
}

// The released look of a w x h rectangle, row by row as the table lists it.
Px Released(int x, int y, int w, int h) {
    // The checks run in order and the first match wins. For 153 x 57 this gives (151,0) Highlight
    // and (152,0) Black, and (0,56) is Highlight because the left column is tested before the
    // bottom row.
    if (y == 0 && x <= w - 2) return Highlight;
    if (x == 0 && y >= 1) return Highlight;
    if (x == w - 1) return Black;
    if (y == h - 1) return Black;
    // Inner ring: Light3D along row 1 and column 1, Shadow along column w - 2 and row h - 2, so
    // (1,55) is Light3D and (2,55) is Shadow.
    if (y == 1 && x >= 1 && x <= w - 3) return Light3D;
    if (x == 1 && y >= 2 && y <= h - 2) return Light3D;
    if (x == w - 2 && y >= 1 && y <= h - 3) return Shadow;
    if (y == h - 2 && x >= 2 && x <= w - 2) return Shadow;
    return Face;
}

// With k == 1 the outermost ring is Focus, and the released look moves in by one pixel on a (w -
// 2) x (h - 2) rectangle. Pressed then swaps the light and dark colours in pairs. Focus pixels
// return early, so swap.at never sees them.
Px Expected(int x, int y, int w, int h, bool pressed, int k) {
    Px p;
    if (k == 1) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return Focus;
        p = Released(x - 1, y - 1, w - 2, h - 2);
    } else {
        p = Released(x, y, w, h);
    }
    if (pressed) {
        static const std::map<Px, Px> swap{
            {Highlight, Black}, {Black, Highlight}, {Light3D, Shadow}, {Shadow, Light3D}, {Face, Face}};
        p = swap.at(p);
    }
    return p;
}

// Edges come in polygon order: top, right, bottom, left. The top and left edges lie inside the
// region, and the right and bottom edges, at x = 152 and y = 56, lie outside it. The component of
// each offset across its edge points inward.
TEST(Bevel, RectangleEdgesPointInward) {
    const auto pts = GetShapePoints(TfcButtonShape::bsRect, TfcShapeOrientation::soUp, 153, 57);
    // Matches the region PaintRect uses for 153 x 57: column 152 and row 56 are left out.
    const auto contains = [](int x, int y) { return x >= 0 && y >= 0 && x <= 151 && y <= 55; };
    const auto edges = BevelEdges(pts, contains);
    ASSERT_EQ(edges.size(), 4u);
    const bool inside[] = {true, false, false, true};
    const TPoint offset[] = {{-1, 1}, {-1, -1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(edges[i].inside, inside[i]);
        EXPECT_EQ(edges[i].offset, offset[i]);
    }
}

TEST(Bevel, RectanglePixelsInEveryState) {
    struct Size {
        int w, h;
    };
    // Two dialog sizes and a small 8 x 6 rectangle, each drawn released and pressed, with k set to
    // 0 and to 1.
    for (Size s : {Size{153, 57}, Size{113, 49}, Size{8, 6}}) {
        for (bool pressed : {false, true}) {
            for (int k : {0, 1}) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " pressed " << pressed << " k " << k);
                Canvas cv = PaintRect(s.w, s.h, pressed, k);
                int wrong = 0;
                for (int y = 0; y < s.h; ++y)
                    for (int x = 0; x < s.w; ++x) {
                        const Px want = Expected(x, y, s.w, s.h, pressed, k);
                        // Only the first five wrong pixels of each picture are reported; later
                        // ones are just counted.
                        if (cv.at(x, y) != want && ++wrong <= 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " is " << cv.at(x, y) << ", want " << want;
                        // No pixel may keep the Dither border fill or the Key background, which
                        // means the bevel covered the whole outline.
                        EXPECT_NE(cv.at(x, y), Dither);
                        EXPECT_NE(cv.at(x, y), Key);
                    }
            }
        }
    }
}

// Spot checks at the corners and at the ends of the rings. Pressed swaps Highlight with Black and
// Light3D with Shadow, and k 1 pushes the released rings one pixel inward inside a Focus frame.
TEST(Bevel, EdgeCasePixelsOfTheCloseButton) {
    Canvas up = PaintRect(153, 57, false, 0);
    EXPECT_EQ(up.at(0, 0), Highlight);
    EXPECT_EQ(up.at(151, 0), Highlight);
    EXPECT_EQ(up.at(152, 0), Black);
    EXPECT_EQ(up.at(1, 1), Light3D);
    EXPECT_EQ(up.at(151, 1), Shadow);
    EXPECT_EQ(up.at(0, 56), Highlight);
    EXPECT_EQ(up.at(1, 55), Light3D);
    EXPECT_EQ(up.at(2, 55), Shadow);
    EXPECT_EQ(up.at(2, 2), Face);
    Canvas down = PaintRect(153, 57, true, 0);
    EXPECT_EQ(down.at(0, 0), Black);
    EXPECT_EQ(down.at(152, 56), Highlight);
    EXPECT_EQ(down.at(1, 1), Shadow);
    Canvas def = PaintRect(153, 57, false, 1);
    EXPECT_EQ(def.at(0, 0), Focus);
    EXPECT_EQ(def.at(1, 1), Highlight);
    EXPECT_EQ(def.at(2, 2), Light3D);
}

// The key is the first of 0x0000FF, 0xFF0000 and 0x00FF00 that neither the face nor the outline
// uses. Only the low three bytes are compared.
TEST(Colors, KeyColorIsNeverADrawnColour) {
    struct Case {
        const char* name;
        std::uint32_t face, outline, key;
    };
    const Case cases[] = {
        {"red face, white outline", 0x000000FF, 0x00FFFFFF, 0x00FF0000},
        {"green face, white outline", 0x00009300, 0x00FFFFFF, 0x000000FF},
        {"blue face keeps the red key", 0x00FF0000, 0x00FFFFFF, 0x000000FF},
        {"red outline on grey", 0x00C0C0C0, 0x000000FF, 0x00FF0000},
        {"red face, blue outline", 0x000000FF, 0x00FF0000, 0x0000FF00},
        {"blue face, red outline", 0x00FF0000, 0x000000FF, 0x0000FF00},
        {"the top byte is not looked at", 0x020000FF, 0x020000FF, 0x00FF0000},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyColorFor(c.face, c.outline), c.key) << c.name;
}

// Of the three colours probed, only 0xC0C0C0 passes. AdjustFaceColor returns the colour unchanged
// when the probe passed. When it failed, 0xC0C0C0 becomes 0xBFBFBF and 0x081000 becomes 0x070F00,
// while the red and green come back as they are.
TEST(Colors, FaceColorAfterTheProbe) {
    EXPECT_TRUE(FaceProbePasses(0x00C0C0C0));
    EXPECT_FALSE(FaceProbePasses(0x00C8C0C0));
    EXPECT_FALSE(FaceProbePasses(0x00FFFFFF));
    struct Case {
        std::uint32_t in;
        bool passed;
        std::uint32_t out;
    };
    const Case cases[] = {
        {0x00C0C0C0, true, 0x00C0C0C0},
        {0x00C0C0C0, false, 0x00BFBFBF},
        {0x000000FF, false, 0x000000FF},  // the dialogs' red
        {0x00009300, false, 0x00009300},  // and green are left alone
        {0x00081000, false, 0x00070F00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustFaceColor(c.in, c.passed), c.out) << std::hex << c.in << " " << c.passed;
}

}  // namespace
}  // namespace qx
