#include "controls/fc_text.h"

#include <gtest/gtest.h>

#include "label/fake_canvas.h"

namespace qx {
namespace {

using test::FakeCanvas;
using Lines = std::vector<std::string_view>;

// What a caption text set up as `t` draws of `text` in `box`, on a fresh
// canvas.
FakeCanvas drawn(TfcCaptionText& t, const std::string& text, const TRect& box) {
    // A new canvas for each call keeps the passes and font counts of one draw apart from any
    // earlier draw, while the caption text object keeps its settings, including a rect that
    // drawing may shrink.
    t.setText(text);
    t.setTextRect(box);
    FakeCanvas canvas;
    t.draw(canvas);
    return canvas;
}

TEST(CaptionTextLines, SplitOnlyAtCrLf) {
    const struct {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"ab\r\ncd", {"ab", "cd"}},
        {"ab\r\n", {"ab", ""}},
        {"\r\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\nc", {"a\rb\nc"}},
        {"a\n\r\nb", {"a\n", "b"}},
    };
    // Only the pair CR LF ends a line, and a lone CR or LF stays inside the line. A trailing CR LF
    // yields an empty last line, so "ab\r\n" gives two lines, while empty text gives none.
    for (const auto& c : cases) EXPECT_EQ(TfcCaptionText::splitLines(c.text), c.lines) << c.text;
}

TEST(CaptionTextLines, AcceleratorMarksAreStripped) {
    const struct {
        std::string_view text, shown;
    } cases[] = {
        {"&File", "File"},
        {"a&&b", "a&b"},
        {"&&&x", "&x"},
        {"x&", "x"},
        {"&&&&", "&&"},
        {"no marks", "no marks"},
    };
    // A single "&" is dropped and the next character is kept, "&&" becomes one "&", and a trailing
    // lone "&" vanishes. For example, "&&&x" reads as "&&" then "&x" and gives "&x".
    for (const auto& c : cases) EXPECT_EQ(TfcCaptionText::stripAccelerators(c.text), c.shown) << c.text;
}

TEST(CaptionTextMeasure, BlockIsWidestLineAndHeightsPlusSpacing) {
    const struct {
        std::string text;
        unsigned options;
        int lineSpacing;
        TSize size;
    } cases[] = {
        {"", toShowAccel, 5, {0, 0}}, {"abc", toShowAccel, 5, {30, 20}}, {"ab\r\nabcd", toShowAccel, 5, {40, 45}},
        {"abcd\r\nab\r\nabc", toShowAccel, 5, {40, 70}},
        {"ab\r\n", toShowAccel, 5, {20, 45}},  // trailing CR LF: an empty last line
        {"ab\r\n", toShowAccel, 0, {20, 40}}, {"&File", toShowAccel, 5, {40, 20}},  // the mark takes no room
        {"a&&b", toShowAccel, 5, {30, 20}},                                         // "&&" shows one "&"
        {"&File", 0, 5, {50, 20}},  // without accelerators every "&" shows
    };
    for (const auto& c : cases) {
        TfcCaptionText t;
        t.setText(c.text);
        t.setOptions(c.options);
        t.setLineSpacing(c.lineSpacing);
        FakeCanvas canvas;
        // Spacing is added only between lines: "abcd\r\nab\r\nabc" is 40 wide (four bytes) and 3 ×
        // 20 + 2 × 5 = 70 high, while the single line "abc" is just 20 high.
        EXPECT_EQ(t.textExtent(canvas), c.size) << c.text;
    }
}

TEST(CaptionTextMeasure, WrappedLinesAreMeasuredInTheBoxWidth) {
    const struct {
        std::string text;
        TSize size;
    } cases[] = {
        {"abcdefghij", {50, 40}},
        {"abc\r\nabcdefghijkl", {50, 85}},
        // Stripped to "a&bcd" before measuring: the remaining "&" is text.
        {"a&&bcd", {50, 20}},
    };
    // Wrapping happens in the 50 px box width. "abcdefghij" is 100 px, so it wraps at 5 bytes per
    // row into 2 rows of 40 px. "abc\r\nabcdefghijkl" gives 20 + 5 + 3 × 20 = 85 high, and its
    // width is the full 50 px row.
    for (const auto& c : cases) {
        TfcCaptionText t;
        t.setWordWrap(true);
        t.setText(c.text);
        t.setTextRect({0, 0, 50, 100});
        FakeCanvas canvas;
        EXPECT_EQ(t.textExtent(canvas), c.size) << c.text;
    }
}

TEST(CaptionTextMeasure, DrawRectIsCentredAndKeptInsideTheBoxCorner) {
    const struct {
        TRect box;
        std::string text;
        bool clip;
        TRect expected;
    } cases[] = {
        {{0, 0, 100, 50}, "abc", true, {35, 15, 65, 35}},
        {{10, 20, 111, 71}, "abc", true, {45, 35, 75, 55}},   // odd box: 50 - 15
        {{0, 0, 20, 50}, "abcd", true, {0, 15, 20, 35}},      // too wide: from the left edge, cut
        {{0, 0, 20, 50}, "abcd", false, {0, 15, 40, 35}},     // not cut: runs over the right
        {{0, 0, 100, 10}, "ab\r\nc", true, {40, 0, 60, 10}},  // too tall: from the top edge
        {{0, 0, 100, 10}, "ab\r\nc", false, {40, 0, 60, 45}},
        {{5, 5, 5, 5}, "", true, {5, 5, 5, 5}},
    };
    // The offset is half the box minus half the block, each halved with integer division. A box 51
    // high and a 20 px line give 25 − 10 = 15 below the top 20, so 35. When the block is larger
    // than the box, the offset stops at the box corner, and clip then cuts the right or bottom
    // edge to the box.
    for (const auto& c : cases) {
        TfcCaptionText t;
        t.setText(c.text);
        t.setTextRect(c.box);
        FakeCanvas canvas;
        EXPECT_EQ(t.calcDrawRect(canvas, c.clip), c.expected) << c.text;
    }
}

// calcRect must pop the font it pushes: one font is made and the depth is back to 0. The height is
// passed through as it is, and bold becomes weight 700.
TEST(CaptionTextMeasure, CalcRectReleasesItsFont) {
    TfcCaptionText t;
    TFont f;
    f.name = "Tahoma";
    f.height = -19;
    f.bold = true;
    t.setFont(f);
    t.setText("abc");
    FakeCanvas canvas;
    t.calcRect(canvas, false);
    EXPECT_EQ(canvas.fontsMade, 1);
    EXPECT_EQ(canvas.fontDepth, 0);
    EXPECT_EQ(canvas.fonts.at(0).height, -19);
    EXPECT_EQ(canvas.fonts.at(0).weight, 700);
}

TEST(CaptionTextFont, DescriptionFollowsTheFont) {
    const struct {
        TFont font;
        int rotation;
        int weight, charset, outPrecision, escapement;
        std::string face;
    } cases[] = {
        {{"Tahoma", -19, true, false, false, false, 0, clBlack}, 0, 700, 0, 4, 0, "Tahoma"},
        {{"Tahoma", -16, false, false, false, false, 1, clBlack}, 0, 400, 0, 4, 0, "Tahoma"},
        {{"SimSun", 12, false, false, false, false, 134, clBlack}, 0, 400, 134, 4, 0, "SimSun"},
        {{"Tahoma", -19, false, false, false, false, 0, clBlack}, 90, 400, 0, 7, 900, "Tahoma"},
        {{std::string(40, 'x'), -19, false, false, false, false, 0, clBlack}, 0, 400, 0, 4, 0, std::string(31, 'x')},
    };
    // Bold gives weight 700 and otherwise 400. The rotation in degrees times ten goes into both
    // escapement and orientation, so 90 gives 900. Output precision is 7 when rotated and 4
    // otherwise. Charset 1 comes out as 0 while 134 passes through, and the face name is cut to 31
    // bytes.
    for (const auto& c : cases) {
        FontDescription d = describeFont(c.font, c.rotation);
        EXPECT_EQ(d.height, c.font.height);
        EXPECT_EQ(d.width, 0);
        EXPECT_EQ(d.weight, c.weight);
        EXPECT_EQ(d.charset, c.charset);
        EXPECT_EQ(d.outPrecision, c.outPrecision);
        EXPECT_EQ(d.escapement, c.escapement);
        EXPECT_EQ(d.orientation, c.escapement);
        EXPECT_EQ(d.quality, 2);
        EXPECT_EQ(d.pitchAndFamily, 2);
        EXPECT_EQ(d.clipPrecision, 0);
        EXPECT_EQ(d.faceName, c.face);
    }
    // A default font with the three style flags set, described with the one-argument form, carries
    // all three flags across.
    TFont styled;
    styled.italic = styled.underline = styled.strikeOut = true;
    FontDescription d = describeFont(styled);
    EXPECT_TRUE(d.italic && d.underline && d.strikeOut);
}

// One recorded drawText call, reduced to its line, top-left corner and colour, so that a whole
// draw can be compared as one list.
struct Pass {
    std::string line;
    int left, top;
    TColor colour;
    bool operator==(const Pass&) const = default;
};

std::vector<Pass> passes(const FakeCanvas& canvas) {
    std::vector<Pass> out;
    for (const auto& d : canvas.drawn) out.push_back({d.line, d.rect.left, d.rect.top, d.colour});
    return out;
}

// gtest finds this through argument-dependent lookup because it sits in the same namespace as
// Pass, and uses it to print failing lists as text@left,top#colour.
void PrintTo(const Pass& p, std::ostream* os) { *os << p.line << "@" << p.left << "," << p.top << "#" << p.colour; }

// With left and top alignment the lines of "ab\r\ncd" start at tops 0 and 25, which is 20 plus 5
// spacing. Raised draws the highlight copy at −1,−1, then the shade copy at +1,+1, then the face
// at 0,0. Lowered swaps the two copy colours, a clNone colour drops its pass, and the default
// style draws the face only.
TEST(CaptionTextDraw, EmbossedPassesDrawLightUpLeftDarkDownRightThenFace) {
    const TColor face = clBlack;
    const struct {
        const char* name;
        TfcLabelStyle style;
        TColor highlight, shade;
        std::vector<Pass> expected;
    } cases[] = {
        {"raised", TfcLabelStyle::fclsRaised, clBtnHighlight, clBtnShadow,
            {{"ab", -1, -1, clBtnHighlight}, {"cd", -1, 24, clBtnHighlight}, {"ab", 1, 1, clBtnShadow},
                {"cd", 1, 26, clBtnShadow}, {"ab", 0, 0, face}, {"cd", 0, 25, face}}},
        {"lowered", TfcLabelStyle::fclsLowered, clBtnHighlight, clBtnShadow,
            {{"ab", -1, -1, clBtnShadow}, {"cd", -1, 24, clBtnShadow}, {"ab", 1, 1, clBtnHighlight},
                {"cd", 1, 26, clBtnHighlight}, {"ab", 0, 0, face}, {"cd", 0, 25, face}}},
        {"raised without highlight", TfcLabelStyle::fclsRaised, clNone, clBtnShadow,
            {{"ab", 1, 1, clBtnShadow}, {"cd", 1, 26, clBtnShadow}, {"ab", 0, 0, face}, {"cd", 0, 25, face}}},
        {"raised without shade", TfcLabelStyle::fclsRaised, clRed, clNone,
            {{"ab", -1, -1, clRed}, {"cd", -1, 24, clRed}, {"ab", 0, 0, face}, {"cd", 0, 25, face}}},
        {"plain", TfcLabelStyle::fclsDefault, clBtnHighlight, clBtnShadow, {{"ab", 0, 0, face}, {"cd", 0, 25, face}}},
    };
    for (const auto& c : cases) {
        TfcCaptionText t;
        TFont f;
        f.color = face;
        t.setFont(f);
        t.setStyle(c.style);
        t.setHighlightColor(c.highlight);
        t.setShadeColor(c.shade);
        // Each pass draws both lines before the next pass starts, so the expected order is pass by
        // pass, and the text rect shrinks to the 20 × 45 block.
        const FakeCanvas canvas = drawn(t, "ab\r\ncd", {0, 0, 200, 100});
        EXPECT_EQ(passes(canvas), c.expected) << c.name;
        EXPECT_EQ(t.textRect(), (TRect{0, 0, 20, 45})) << c.name;
        EXPECT_EQ(canvas.fontDepth, 0) << c.name;
    }
}

TEST(CaptionTextDraw, AlignmentShrinksTheBoxAndSetsTheFlags) {
    // "ab" over "cdef": a block of 40 x 45 in the box 10, 10 - 210, 110.
    const struct {
        TAlignment align;
        TVerticalAlignment valign;
        TRect box, drawRect;
        unsigned alignFlags;
    } cases[] = {
        {TAlignment::taLeftJustify, TVerticalAlignment::vaTop, {10, 10, 50, 55}, {10, 10, 50, 55}, 0},
        {TAlignment::taRightJustify, TVerticalAlignment::vaTop, {170, 10, 210, 55}, {170, 10, 210, 55}, dtRight},
        {TAlignment::taCenter, TVerticalAlignment::vaTop, {10, 10, 210, 55}, {90, 10, 130, 55}, dtCenter},
        {TAlignment::taLeftJustify, TVerticalAlignment::vaBottom, {10, 65, 50, 110}, {10, 65, 50, 110}, 0},
        {TAlignment::taCenter, TVerticalAlignment::vaVCenter, {10, 10, 210, 110}, {90, 38, 130, 83}, dtCenter},
    };
    // Left and top alignment shrink the box to the block at its corner. Right alignment keeps the
    // edge at 210, so left becomes 170, and bottom alignment gives 110 − 45 = 65. Centring keeps
    // the full box and centres the draw rect: 200/2 − 40/2 = 80 gives 90, and 100/2 − 45/2 = 50 −
    // 22 = 28 gives 38.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << static_cast<int>(c.align) << ", vertical "
                                        << static_cast<int>(c.valign));
        TfcCaptionText t;
        t.setAlignment(c.align);
        t.setVAlignment(c.valign);
        const FakeCanvas canvas = drawn(t, "ab\r\ncdef", {10, 10, 210, 110});
        EXPECT_EQ(t.textRect(), c.box);
        EXPECT_EQ(t.drawRect(), c.drawRect);
        EXPECT_EQ(t.drawFlags() & (dtCenter | dtRight), c.alignFlags);
        ASSERT_EQ(canvas.drawn.size(), 2u);
        EXPECT_EQ(canvas.drawn[0].rect, c.drawRect);
        // The second line starts 25 below the first: the 20 px line height plus the 5 px spacing.
        EXPECT_EQ(canvas.drawn[1].rect.top, c.drawRect.top + 25);
        EXPECT_EQ(canvas.drawn[0].flags & (dtCenter | dtRight), c.alignFlags);
    }
}

// Empty text gives no lines, so even the raised style draws no pass, and any font pushed is popped
// again.
TEST(CaptionTextDraw, EmptyTextDrawsNothing) {
    TfcCaptionText t;
    t.setStyle(TfcLabelStyle::fclsRaised);
    const FakeCanvas canvas = drawn(t, "", {0, 0, 50, 50});
    EXPECT_TRUE(canvas.drawn.empty());
    EXPECT_EQ(canvas.fontDepth, 0);
}

// The mark stays in the drawn line and dtNoPrefix stays off, which leaves the mark to the canvas,
// while measuring still strips it: "Close" is 5 × 10 = 50 wide. Clearing the options sets
// dtNoPrefix, so the same text is then drawn with its "&".
TEST(CaptionTextDraw, AcceleratorsAreLeftToThePlatformWhenDrawing) {
    TfcCaptionText t;
    const FakeCanvas canvas = drawn(t, "&Close", {0, 0, 100, 30});
    ASSERT_EQ(canvas.drawn.size(), 1u);
    EXPECT_EQ(canvas.drawn[0].line, "&Close");
    EXPECT_EQ(canvas.drawn[0].flags & dtNoPrefix, 0u);
    EXPECT_EQ(t.textRect().width(), 50);

    t.setOptions(0);
    FakeCanvas plain;
    t.draw(plain);
    EXPECT_NE(plain.drawn.at(0).flags & dtNoPrefix, 0u);
}

// The first line, 100 px in a 50 px box, wraps into 2 rows of 40 px, so the next line starts at 40
// + 5.
TEST(CaptionTextDraw, WrappedLinesMoveDownByTheirWrappedHeight) {
    TfcCaptionText t;
    t.setWordWrap(true);
    const FakeCanvas canvas = drawn(t, "abcdefghij\r\nxy", {0, 0, 50, 200});
    ASSERT_EQ(canvas.drawn.size(), 2u);
    EXPECT_NE(canvas.drawn[0].flags & dtWordBreak, 0u);
    EXPECT_EQ(canvas.drawn[1].rect.top, 40 + 5);
}

TEST(CaptionTextSettings, ChangesNotifyTheOwner) {
    const struct {
        const char* name;
        std::function<void(TfcCaptionText&)> set;
        int repaints, sizeChanges;
    } cases[] = {
        {"alignment", [](TfcCaptionText& t) { t.setAlignment(TAlignment::taCenter); }, 1, 0},
        {"same alignment", [](TfcCaptionText& t) { t.setAlignment(TAlignment::taLeftJustify); }, 0, 0},
        {"valignment", [](TfcCaptionText& t) { t.setVAlignment(TVerticalAlignment::vaBottom); }, 1, 0},
        {"word wrap", [](TfcCaptionText& t) { t.setWordWrap(true); }, 1, 0},
        {"highlight", [](TfcCaptionText& t) { t.setHighlightColor(clNone); }, 1, 0},
        {"same shade", [](TfcCaptionText& t) { t.setShadeColor(clBtnShadow); }, 0, 0},
        {"outline colour", [](TfcCaptionText& t) { t.setOutlineColor(clRed); }, 1, 0},
        {"line spacing", [](TfcCaptionText& t) { t.setLineSpacing(2); }, 1, 1},
        {"same line spacing", [](TfcCaptionText& t) { t.setLineSpacing(5); }, 0, 0},
        {"options", [](TfcCaptionText& t) { t.setOptions(0); }, 1, 1},
        {"style", [](TfcCaptionText& t) { t.setStyle(TfcLabelStyle::fclsRaised); }, 1, 1},
        {"same rotation", [](TfcCaptionText& t) { t.setRotation(0); }, 1, 1},
    };
    // Each case starts from fresh defaults: left alignment, shade clBtnShadow and line spacing 5,
    // so setting those again fires nothing. Changes to spacing, options, style and rotation also
    // fire the size callback, while the rest only repaint.
    for (const auto& c : cases) {
        TfcCaptionText t;
        int repaints = 0, sizeChanges = 0;
        t.setOwnerCallbacks({[&] { ++repaints; }, [&] { ++sizeChanges; }, [] { return true; }});
        c.set(t);
        EXPECT_EQ(repaints, c.repaints) << c.name;
        EXPECT_EQ(sizeChanges, c.sizeChanges) << c.name;
    }
}

// The defaults give dtNoClip alone. Word wrap adds dtWordBreak, and options holding toShowEllipsis
// without toShowAccel add dtEndEllipsis and dtNoPrefix. Setting both back restores dtNoClip alone.
TEST(CaptionTextSettings, FlagsFollowTheSettings) {
    TfcCaptionText t;
    EXPECT_EQ(t.drawFlags(), dtNoClip);
    t.setWordWrap(true);
    t.setOptions(toShowEllipsis);
    EXPECT_EQ(t.drawFlags(), dtNoClip | dtWordBreak | dtNoPrefix | dtEndEllipsis);
    t.setWordWrap(false);
    t.setOptions(toShowAccel);
    EXPECT_EQ(t.drawFlags(), dtNoClip);
}

TEST(LabelAutoSize, BoundsKeepTheLeftOrRightEdge) {
    const struct {
        TAlignment align;
        TRect current;
        TSize measured;
        TRect expected;
    } cases[] = {
        {TAlignment::taLeftJustify, {11, 10, 76, 27}, {80, 23}, {11, 10, 91, 33}},
        {TAlignment::taCenter, {11, 10, 76, 27}, {80, 23}, {11, 10, 91, 33}},
        {TAlignment::taRightJustify, {11, 10, 76, 27}, {80, 23}, {-4, 10, 76, 33}},
        {TAlignment::taRightJustify, {100, 10, 200, 30}, {0, 0}, {200, 10, 200, 10}},
        {TAlignment::taLeftJustify, {8, 8, 73, 25}, {0, 0}, {8, 8, 8, 8}},
    };
    // Width and height become the measured size. Left and centred alignment keep the left edge,
    // giving 11 + 80 = 91. Right-justified keeps the right edge 76 and moves left to 76 − 80 = −4.
    // A zero measure collapses the rect onto the kept corner, for example 200,10 when
    // right-justified.
    for (const auto& c : cases) EXPECT_EQ(autoSizeBounds(c.current, c.measured, c.align), c.expected);
}

}  // namespace
}  // namespace qx
