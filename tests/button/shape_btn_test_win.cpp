// The shaped button as a real window: its pixels in each state, its region,
// and the mouse and keyboard through the platform's input path.
#include "controls/fc_shape_btn_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <chrono>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "button/button_glyphs_win.h"
#include "common/error.h"
#include "toolkit/form_win.h"
#include "toolkit/graphics_win.h"
#include "support/gui_helpers_win.h"

namespace qx {
namespace {

using test::pumpUntil;

constexpr TColor kGreenFace = 37632;  // RGB #009300

TFont captionFont(int height) {
    TFont f;
    f.name = "Tahoma";
    f.height = height;
    f.bold = true;
    f.color = clWhite;
    f.charset = 0;
    return f;
}

// A plain edit box standing in for the dialog's card box.
class TestEdit : public TWindow {
public:
    explicit TestEdit(TWindow* parent) : TWindow(parent) {
        CreateParams p;
        p.className = "EDIT";
        p.style = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
        p.left = 10;
        p.top = 10;
        p.width = 150;
        p.height = 24;
        createSubclassedWindow(p);
    }
};

// A form with one button set up like the duty dialog's close button. Its
// modal result is 1 here, so that a click and a platform close request
// (which gives 2) can be told apart.
struct Dialog {
    TForm form;
    TfcShapeBtn button{&form};
    int clicks = 0;

    explicit Dialog(TColor face = clRed, const TfcPixels& glyph = test::crossGlyph(), int w = 153, int h = 57) {
        form.setColor(clTeal);
        form.setClientSize(420, 220);
        button.setBounds(130, 90, w, h);
        button.setColor(face);
        button.setDitherColor(clWhite);
        button.setFont(captionFont(-19));
        button.setCaption("\xb9\xd8\xb1\xd5");  // "关闭" (close)
        unique_bitmap bmp = createBitmapFromPixels(glyph);
        button.setGlyph(bmp.get());
        button.setNumGlyphs(0);
        button.setModalResult(1);
        button.setRoundRectBias(25);
        button.setParentClipping(true);
        button.loaded();
        button.onClick = [this] { ++clicks; };
    }
};

TfcPixels paint(TfcCustomBitBtn& button) {
    TfcBitmap image;
    image.setSize(button.width(), button.height());
    button.PaintButton(image.dc());
    return image.pixels();
}

TfcPixels shapeOnly(TfcCustomShapeBtn& button, bool pressed) {
    TfcBitmap image;
    button.DrawShape(image, false, pressed);
    return image.pixels();
}

// The bevel colours of the user's scheme, as the platform reports them.
struct Scheme {
    COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF light = GetSysColor(COLOR_3DLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF black = RGB(0, 0, 0);
    COLORREF focus = RGB(0, 0, 0);
};

// The colour of a ring pixel of a w x h rectangle button, or nothing for
// the face inside the rings.
std::optional<COLORREF> ringColour(int x, int y, int w, int h, bool pressed, int k, const Scheme& s) {
    if (k == 1) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return s.focus;
        return ringColour(x - 1, y - 1, w - 2, h - 2, pressed, 0, s);
    }
    const COLORREF hi = pressed ? s.black : s.highlight, dark = pressed ? s.highlight : s.black;
    const COLORREF light = pressed ? s.shadow : s.light, shade = pressed ? s.light : s.shadow;
    if (y == 0 && x <= w - 2) return hi;
    if (x == 0 && y >= 1) return hi;
    if (x == w - 1 || y == h - 1) return dark;
    if (y == 1 && x >= 1 && x <= w - 3) return light;
    if (x == 1 && y >= 2 && y <= h - 2) return light;
    if (x == w - 2 && y >= 1 && y <= h - 3) return shade;
    if (y == h - 2 && x >= 2 && x <= w - 2) return shade;
    return std::nullopt;
}

bool insideRect(const TRect& r, int x, int y, int grow) {
    return x >= r.left - grow && x < r.right + grow && y >= r.top - grow && y < r.bottom + grow;
}

// Checks every ring pixel, and the face everywhere outside glyph and caption.
void expectLook(const TfcPixels& px, const TfcCustomBitBtn& b, COLORREF face, bool pressed, int k, bool withContent) {
    const Scheme s;
    int wrong = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            std::optional<COLORREF> want = ringColour(x, y, px.width, px.height, pressed, k, s);
            if (!want) {
                if (withContent && (insideRect(b.glyphRect(), x, y, 0) || insideRect(b.captionRect(), x, y, 1)))
                    continue;
                want = face;
            }
            if (px.at(x, y) != *want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << px.at(x, y) << ", want " << *want;
        }
    EXPECT_EQ(wrong, 0);
}

bool holds(const TfcPixels& px, COLORREF c) {
    for (auto p : px.px)
        if (p == c) return true;
    return false;
}

TEST(ShapeButtonPaint, ReleasedRectangle) {
    Dialog d;
    const TfcPixels px = paint(d.button);
    ASSERT_EQ(px.width, 153);
    ASSERT_EQ(px.height, 57);
    expectLook(px, d.button, RGB(255, 0, 0), false, 0, true);
    const Scheme s;
    EXPECT_EQ(px.at(0, 0), s.highlight);
    EXPECT_EQ(px.at(151, 0), s.highlight);
    EXPECT_EQ(px.at(152, 0), s.black);
    EXPECT_EQ(px.at(1, 1), s.light);
    EXPECT_EQ(px.at(151, 1), s.shadow);
    EXPECT_EQ(px.at(0, 56), s.highlight);
    EXPECT_EQ(px.at(1, 55), s.light);
    EXPECT_EQ(px.at(2, 55), s.shadow);
    EXPECT_EQ(px.at(2, 2), RGB(255, 0, 0));
    // Glyph and caption are there: white strokes in the glyph's frame, and
    // white caption pixels.
    const TRect g = d.button.glyphRect();
    EXPECT_EQ(g.width(), 32);
    EXPECT_EQ(px.at(g.left + 15, g.top + 15), RGB(255, 255, 255));
    const TRect c = d.button.captionRect();
    EXPECT_GT(c.width(), 0);
    bool captionInk = false;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) captionInk = captionInk || px.at(x, y) == RGB(255, 255, 255);
    EXPECT_TRUE(captionInk);
    EXPECT_EQ(c.left - g.right, 4) << "spacing between glyph and caption";
}

TEST(ShapeButtonPaint, PressedRectangle) {
    Dialog d;
    const TfcPixels px = shapeOnly(d.button, true);
    expectLook(px, d.button, RGB(255, 0, 0), true, 0, false);
    const Scheme s;
    EXPECT_EQ(px.at(0, 0), s.black);
    EXPECT_EQ(px.at(152, 56), s.highlight);
    EXPECT_EQ(px.at(1, 1), s.shadow);
}

TEST(ShapeButtonPaint, DefaultButtonHasItsRingsOnePixelIn) {
    Dialog d;
    d.button.setDefault(true);
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed);
        const TfcPixels px = shapeOnly(d.button, pressed);
        expectLook(px, d.button, RGB(255, 0, 0), pressed, 1, false);
    }
    const TfcPixels px = paint(d.button);
    EXPECT_EQ(px.at(0, 0), Scheme().focus);
    EXPECT_EQ(px.at(1, 1), Scheme().highlight);
}

TEST(ShapeButtonPaint, KeyColourNeverShows) {
    struct Case {
        const char* name;
        TColor face;
        TfcPixels glyph;
        POINT stroke;  // a white pixel of the glyph
        COLORREF faceRgb;
        COLORREF key;
    };
    const Case cases[] = {
        {"red with the cross", clRed, test::crossGlyph(), {15, 15}, RGB(255, 0, 0), RGB(0, 0, 255)},
        {"green with the tick", kGreenFace, test::tickGlyph(), {20, 14}, RGB(0, 0x93, 0), RGB(255, 0, 0)},
        // The cross's red surround is this button's key colour: only a
        // transparent surround keeps it off the face.
        {"green with the cross", kGreenFace, test::crossGlyph(), {15, 15}, RGB(0, 0x93, 0), RGB(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(c.face, c.glyph);
        EXPECT_EQ(d.button.keyColor(), c.key);
        const TfcPixels px = paint(d.button);
        EXPECT_FALSE(holds(px, c.key));
        const TRect g = d.button.glyphRect();
        EXPECT_EQ(px.at(g.left, g.bottom - 1), c.faceRgb) << "the glyph's surround is transparent";
        EXPECT_EQ(px.at(g.left + c.stroke.x, g.top + c.stroke.y), RGB(255, 255, 255));
        EXPECT_FALSE(holds(shapeOnly(d.button, true), c.key));
    }
}

TEST(ShapeButtonPaint, DitherColourNeverShows) {
    Dialog d;
    const COLORREF dither = RGB(1, 2, 3);
    d.button.setDitherColor(dither);
    EXPECT_FALSE(holds(paint(d.button), dither));
    EXPECT_FALSE(holds(shapeOnly(d.button, true), dither));
    d.button.setDefault(true);
    EXPECT_FALSE(holds(paint(d.button), dither));
    EXPECT_FALSE(holds(shapeOnly(d.button, true), dither));
}

TEST(ShapeButtonPaint, EveryColourOfTheBottomLeftPixelIsTransparent) {
    TfcPixels glyph = test::crossGlyph();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) glyph.at(14 + x, 14 + y) = test::kCrossSurround;  // a hole in the cross
    Dialog d(kGreenFace, glyph);
    const TfcPixels px = paint(d.button);
    const TRect g = d.button.glyphRect();
    EXPECT_EQ(px.at(g.left + 15, g.top + 15), RGB(0, 0x93, 0));
    EXPECT_EQ(px.at(g.left + 12, g.top + 12), RGB(255, 255, 255));
}

TEST(ShapeButtonPaint, DisabledOneFrameGlyphIsEmbossed) {
    Dialog d;
    d.button.setEnabled(false);
    const TfcPixels px = paint(d.button);
    const TfcPixels glyph = test::crossGlyph();
    const TRect g = d.button.glyphRect();
    const Scheme s;
    int checked = 0;
    for (int y = 1; y < 32; ++y)
        for (int x = 1; x < 32; ++x) {
            const COLORREF shown = px.at(g.left + x, g.top + y);
            if (glyph.at(x, y) == clBlack) {
                EXPECT_EQ(shown, s.shadow) << x << "," << y;
                ++checked;
            } else if (glyph.at(x - 1, y - 1) == clBlack) {
                EXPECT_EQ(shown, s.highlight) << x << "," << y;
            } else {
                // Everything else became the button-face colour, which is
                // the frame's transparent colour: the red face shows.
                EXPECT_EQ(shown, RGB(255, 0, 0)) << x << "," << y;
            }
        }
    EXPECT_GT(checked, 20);
    // The face and rings stay as they are.
    EXPECT_EQ(px.at(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(px.at(0, 0), s.highlight);
}

TEST(ShapeButtonRegion, RectangleKeepsTheWholeWindow) {
    for (TColor face : {clRed, kGreenFace}) {
        Dialog d(face);
        unique_region shown(CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(GetWindowRgn(d.button.handle(), shown.get()), ERROR);
        unique_region full(CreateRectRgn(0, 0, 153, 57));
        EXPECT_TRUE(EqualRgn(shown.get(), full.get()));
        // A new size rebuilds it.
        d.button.setBounds(10, 10, 113, 49);
        ASSERT_NE(GetWindowRgn(d.button.handle(), shown.get()), ERROR);
        full.reset(CreateRectRgn(0, 0, 113, 49));
        EXPECT_TRUE(EqualRgn(shown.get(), full.get()));
    }
}

// Gives a system colour another RGB for as long as it lives.
class SysColourScope {
public:
    SysColourScope(int index, COLORREF rgb) : index_(index), old_(GetSysColor(index)) {
        SetSysColors(1, &index_, &rgb);
    }
    ~SysColourScope() { SetSysColors(1, &index_, &old_); }
    SysColourScope(const SysColourScope&) = delete;
    SysColourScope& operator=(const SysColourScope&) = delete;

private:
    int index_;
    COLORREF old_;
};

TEST(ShapeButtonRegion, ColoursThatResolveToTheKeyAreKept) {
    // The tooltip background stands for any system colour the user may have
    // set to pure red; nothing else here draws with it.
    SysColourScope red(COLOR_INFOBK, RGB(255, 0, 0));
    ASSERT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 0, 0));
    const TColor redBySystem = clSystemColor | COLOR_INFOBK;
    const struct {
        const char* name;
        TColor face, dither;
        COLORREF faceRgb;
    } cases[] = {
        {"system colour face resolving to red", redBySystem, clWhite, RGB(255, 0, 0)},
        {"system colour outline resolving to red", kGreenFace, redBySystem, RGB(0, 0x93, 0)},
        {"red face with a blue outline", clRed, clBlue, RGB(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(c.face);
        d.button.setDitherColor(c.dither);
        d.button.setBounds(130, 90, 150, 57);  // rebuilds the region
        unique_region shown(CreateRectRgn(0, 0, 0, 0));
        ASSERT_NE(GetWindowRgn(d.button.handle(), shown.get()), ERROR);
        unique_region full(CreateRectRgn(0, 0, 150, 57));
        EXPECT_TRUE(EqualRgn(shown.get(), full.get()));
        const TfcPixels px = paint(d.button);
        EXPECT_EQ(px.at(75, 4), c.faceRgb);
        EXPECT_FALSE(holds(px, d.button.keyColor()));
    }
}

TEST(ShapeButtonRegion, NoneForAnEmptyButton) {
    Dialog d;
    d.button.setBounds(10, 10, 0, 20);
    unique_region shown(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(d.button.handle(), shown.get()), ERROR);
    EXPECT_TRUE(paint(d.button).empty());
}

TEST(ShapeButtonSettings, DialogDefaults) {
    TForm form;
    TfcShapeBtn b(&form);
    EXPECT_EQ(b.width(), 75);
    EXPECT_EQ(b.height(), 25);
    EXPECT_EQ(b.color(), clBtnFace);
    EXPECT_EQ(b.ditherColor(), clWhite);
    EXPECT_EQ(b.shape(), TfcButtonShape::bsRect);
    EXPECT_EQ(b.shadeStyle(), TfcShadeStyle::fbsHighlight);
    EXPECT_EQ(b.roundRectBias(), 25);
    EXPECT_EQ(b.margin(), -1);
    EXPECT_EQ(b.spacing(), 4);
    EXPECT_TRUE(b.tabStop()) << "until loaded";
    b.setNumGlyphs(0);
    EXPECT_EQ(b.numGlyphs(), 1);
    b.setMargin(-5);
    EXPECT_EQ(b.margin(), -1);
    b.loaded();
    EXPECT_FALSE(b.tabStop());
    char cls[32] = {};
    GetClassNameA(b.handle(), cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, "BUTTON");
    EXPECT_EQ(GetWindowLongA(b.handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    b.setParentClipping(false);
    EXPECT_FALSE(b.parentClipping());
    b.setParentClipping(true);
    EXPECT_TRUE(b.parentClipping());
}

// --- input through the platform ---------------------------------------------

using qx::test::sendKeyStroke;
using qx::test::sendMouse;

// The form shown and active, with the card box focused; input is sent from
// this thread and the messages pumped while conditions are polled.
struct LiveDialog : Dialog {
    TestEdit edit{&form};
    POINT origin{};  // the button's top-left on the screen

    LiveDialog() {
        form.setActiveControl(&edit);
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        form.setBounds((sw - 420) / 2, (sh - 220) / 2, 420, 220);
        ShowWindow(form.handle(), SW_SHOW);
        SetForegroundWindow(form.handle());
        SetActiveWindow(form.handle());
        EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == form.handle() && GetFocus() == edit.handle(); }, 3000))
            << "the form never became active with the card box focused";
        ClientToScreen(button.handle(), &origin);
        EXPECT_TRUE(moveTo(-60, 20)) << "the pointer never came to its place off the button";
    }
    ~LiveDialog() {
        if (GetAsyncKeyState(VK_LBUTTON) < 0) sendMouse(MOUSEEVENTF_LEFTUP);
        if (GetAsyncKeyState(VK_RBUTTON) < 0) sendMouse(MOUSEEVENTF_RIGHTUP);
        test::pumpFor(50);
    }

    // Positions relative to the button's top-left.
    [[nodiscard]] bool moveTo(int x, int y) {
        const POINT target{origin.x + x, origin.y + y};
        sendMouse(0, target);
        return pumpUntil([&] {
            POINT p{};
            GetCursorPos(&p);
            return p.x == target.x && p.y == target.y;
        });
    }
    COLORREF screenPixel(int x, int y) { return test::ScreenCapture(origin.x + x, origin.y + y, 1, 1).pixel(0, 0); }
    // Pumps until the button's top-left pixel shows the pressed look (or not).
    [[nodiscard]] bool looksPressed(bool pressed, int ms = 3000) {
        const COLORREF want = pressed ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNHIGHLIGHT);
        return pumpUntil([&] { return screenPixel(0, 0) == want; }, ms);
    }
    void settle() { test::pumpFor(150); }
};

// One step of a mouse sequence over the button, and what shows after it.
struct MouseStep {
    enum Action { Move, LeftDown, LeftUp, RightDown, RightUp, CancelMode } action;
    POINT at{};  // Move: where to, relative to the button's top-left
    // A button's press or release: the window whose message it becomes (the
    // form's when it lands beside the button and nothing holds the capture).
    bool toForm = false;
    std::optional<bool> looksPressed{};  // the screen comes to show the pressed (or the raised) look
    bool staysRaised = false;            // the pressed look does not show within 400 ms
    std::optional<bool> down{}, tracking{}, captured{};
    std::optional<POINT> glyphShift{};  // how far right and down the glyph sits from its raised place
    std::optional<int> clicks{};        // the clicks so far
};

// A sequence and the clicks it makes, each giving the form the button's
// modal result. Afterwards the button is up, nothing holds the capture, the
// card box keeps the focus and the button looks raised, its glyph back in place.
struct MouseSequence {
    const char* what;
    std::vector<MouseStep> steps;
    int clicks;
};

UINT messageOf(MouseStep::Action action) {
    switch (action) {
    case MouseStep::LeftDown: return WM_LBUTTONDOWN;
    case MouseStep::LeftUp: return WM_LBUTTONUP;
    case MouseStep::RightDown: return WM_RBUTTONDOWN;
    case MouseStep::RightUp: return WM_RBUTTONUP;
    default: return 0;
    }
}

DWORD inputFlagsOf(MouseStep::Action action) {
    switch (action) {
    case MouseStep::LeftDown: return MOUSEEVENTF_LEFTDOWN;
    case MouseStep::LeftUp: return MOUSEEVENTF_LEFTUP;
    case MouseStep::RightDown: return MOUSEEVENTF_RIGHTDOWN;
    case MouseStep::RightUp: return MOUSEEVENTF_RIGHTUP;
    default: return 0;
    }
}

void runMouseSequence(const MouseSequence& sequence) {
    LiveDialog d;
    test::MessageWatch watch;
    ASSERT_TRUE(watch.hooked());
    ASSERT_EQ(GetFocus(), d.edit.handle());
    ASSERT_TRUE(d.looksPressed(false));
    // Where the glyph sits raised depends on the caption's width in the
    // platform's font; the steps say where it sits from there.
    const TRect raisedGlyph = d.button.glyphRect();
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const MouseStep& step = sequence.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        if (step.action == MouseStep::Move) {
            ASSERT_TRUE(d.moveTo(step.at.x, step.at.y));
        } else if (step.action == MouseStep::CancelMode) {
            SendMessageA(d.button.handle(), WM_CANCELMODE, 0, 0);
        } else {
            // Proof of delivery: the press or release reached its window.
            const UINT message = messageOf(step.action);
            const HWND target = step.toForm ? d.form.handle() : d.button.handle();
            const int before = watch.taken(message, target);
            ASSERT_TRUE(sendMouse(inputFlagsOf(step.action)));
            ASSERT_TRUE(pumpUntil([&] { return watch.taken(message, target) == before + 1; }))
                << "the mouse button's message never reached " << (step.toForm ? "the form" : "the button");
        }
        if (step.looksPressed) {
            EXPECT_TRUE(d.looksPressed(*step.looksPressed))
                << (*step.looksPressed ? "never looked pressed" : "never looked raised");
        }
        if (step.staysRaised) {
            EXPECT_FALSE(d.looksPressed(true, 400)) << "the button looked pressed";
        }
        if (step.down) {
            EXPECT_EQ(d.button.down(), *step.down);
        }
        if (step.tracking) {
            EXPECT_EQ(d.button.tracking(), *step.tracking);
        }
        if (step.captured) {
            EXPECT_EQ(GetCapture() != nullptr, *step.captured);
        }
        if (step.glyphShift) {
            EXPECT_EQ(d.button.glyphRect().left - raisedGlyph.left, step.glyphShift->x);
            EXPECT_EQ(d.button.glyphRect().top - raisedGlyph.top, step.glyphShift->y);
        }
        if (step.clicks) {
            EXPECT_EQ(d.clicks, *step.clicks);
        }
    }
    EXPECT_TRUE(pumpUntil([&] { return !d.button.tracking() && d.clicks >= sequence.clicks; }))
        << "the button still tracks the mouse, or the click never came";
    d.settle();
    EXPECT_EQ(d.clicks, sequence.clicks);
    EXPECT_EQ(d.form.modalResult(), sequence.clicks > 0 ? 1 : 0);
    EXPECT_FALSE(d.button.down());
    EXPECT_FALSE(d.button.tracking());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(d.looksPressed(false));
    EXPECT_EQ(d.button.glyphRect(), raisedGlyph) << "the glyph is back in its raised place";
    EXPECT_EQ(GetFocus(), d.edit.handle()) << "the focus stays in the card box";
}

TEST(ShapeButtonMouse, ClicksOnlyWhenTheLeftButtonIsReleasedOverIt) {
    using enum MouseStep::Action;
    const MouseStep pressInside[] = {{.action = Move, .at = {40, 20}}, {.action = LeftDown, .looksPressed = true}};
    const auto startingWith = [&](std::initializer_list<MouseStep> rest) {
        std::vector<MouseStep> steps(std::begin(pressInside), std::end(pressInside));
        steps.insert(steps.end(), rest);
        return steps;
    };
    const MouseSequence sequences[] = {
        // Pressed, the glyph sits one pixel lower and further right.
        {"press and release inside",
            {{.action = Move, .at = {40, 20}},
                {.action = LeftDown, .looksPressed = true, .down = true, .tracking = true, .glyphShift = POINT{1, 1}},
                {.action = LeftUp}},
            1},
        {"leave and come back, pressed only inside",
            startingWith({{.action = Move, .at = {200, 20}, .looksPressed = false, .down = false, .tracking = true},
                {.action = Move, .at = {60, 30}, .looksPressed = true}, {.action = LeftUp}}),
            1},
        {"leave and release outside",
            startingWith({{.action = Move, .at = {200, 20}, .looksPressed = false}, {.action = LeftUp}}), 0},
        // The press goes to the form; the release over the button reaches
        // the button and is handled there.
        {"press elsewhere and release over it",
            {{.action = Move, .at = {-60, 20}}, {.action = LeftDown, .toForm = true}, {.action = Move, .at = {40, 20}},
                {.action = LeftUp}},
            0},
        {"the right button",
            {{.action = Move, .at = {40, 20}}, {.action = RightDown, .staysRaised = true, .down = false},
                {.action = RightUp}},
            0},
        // A cancelled press over the button still clicks; off it, it does
        // not. The release afterwards goes where the pointer is.
        {"cancel mode over the button",
            startingWith({{.action = CancelMode, .down = false, .tracking = false, .captured = false, .clicks = 1},
                {.action = LeftUp}}),
            1},
        {"cancel mode off the button",
            startingWith({{.action = Move, .at = {200, 20}, .looksPressed = false},
                {.action = CancelMode, .down = false, .tracking = false, .captured = false, .clicks = 0},
                {.action = LeftUp, .toForm = true}}),
            0},
    };
    for (const MouseSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        runMouseSequence(sequence);
    }
}

TEST(ShapeButtonKeys, SpaceEnterAndEscapeNeverClick) {
    LiveDialog d;
    // Clicking first shows that the button does not keep the focus either.
    ASSERT_TRUE(d.moveTo(40, 20));
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    sendMouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(pumpUntil([&] { return d.clicks == 1; }));
    d.settle();
    // The keys go to the form's modal loop, which offers Enter and Escape to
    // its buttons as dialog keys.
    ShowWindow(d.form.handle(), SW_HIDE);
    const DWORD thread = GetCurrentThreadId();
    test::MessageWatch watch;
    int keysHandled = 0;
    HWND focusAfter = nullptr;
    std::atomic<bool> focused{false};
    std::thread driver([&] {
        if ((focused = test::waitUntil([&] { return test::focusOf(thread) == d.edit.handle(); }))) {
            for (WORD vk : {WORD(VK_SPACE), WORD(VK_RETURN), WORD(VK_ESCAPE), WORD(VK_TAB), WORD(VK_SPACE)}) {
                const int before = watch.taken(WM_KEYUP, nullptr, vk);
                sendKeyStroke(vk);
                // The loop takes a key's release once it handled the press,
                // and only while it still runs.
                if (!test::waitUntil([&] { return watch.taken(WM_KEYUP, nullptr, vk) == before + 1; })) break;
                ++keysHandled;
            }
            focusAfter = test::focusOf(thread);
        }
        PostMessageA(d.form.handle(), WM_CLOSE, 0, 0);
    });
    const int result = d.form.showModal();
    driver.join();
    EXPECT_TRUE(focused) << "the card box never got the focus in the modal loop";
    EXPECT_EQ(keysHandled, 5);
    EXPECT_EQ(result, 2) << "ended by the close request, not by a click";
    EXPECT_EQ(d.clicks, 1);
    EXPECT_NE(focusAfter, d.button.handle());
}

TEST(ShapeButtonMouse, ClickEndsTheModalLoopWithItsResult) {
    Dialog d;
    d.button.setModalResult(2);
    std::atomic<bool> shown{false}, pointerThere{false}, sent{false};
    std::thread driver([&] {
        shown = test::waitUntil([&] { return IsWindowVisible(d.form.handle()) != FALSE; });
        RECT r{};
        GetWindowRect(d.button.handle(), &r);
        sendMouse(0, POINT{r.left + 30, r.top + 20});
        pointerThere = test::waitUntil([&] {
            POINT p{};
            GetCursorPos(&p);
            return p.x == r.left + 30;
        });
        sendMouse(MOUSEEVENTF_LEFTDOWN);
        sendMouse(MOUSEEVENTF_LEFTUP);
        sent = true;
        // Ends the loop if the click was lost, so that the test fails
        // instead of hanging: a close request gives 2 as well, so the click
        // count decides.
        if (!test::waitUntil([&] { return !IsWindowVisible(d.form.handle()); }, 5000))
            PostMessageA(d.form.handle(), WM_CLOSE, 0, 0);
    });
    const int result = d.form.showModal();
    driver.join();
    EXPECT_TRUE(shown) << "the form never showed";
    EXPECT_TRUE(pointerThere) << "the pointer never reached the button";
    EXPECT_TRUE(sent);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(d.clicks, 1);
}

// The platform refusing every bitmap, as under handle exhaustion.
HBITMAP WINAPI noBitmaps(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) { return nullptr; }

// The platform's error boxes of a thread, counted as they appear, each
// closed once seen.
struct ErrorBoxes {
    int seen = 0;
    std::string firstText;
    void watch(DWORD thread, int forMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
        while (std::chrono::steady_clock::now() < until) {
            if (HWND box = test::findThreadWindow(thread, "#32770")) {
                if (++seen == 1) firstText = test::windowText(GetDlgItem(box, 0xFFFF));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                EXPECT_TRUE(test::waitUntil([&] { return !IsWindow(box); }, 3000)) << "an error box did not close";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// The glyph cannot be drawn: the error is reported once, after the paint,
// however often the button paints, and the dialog carries on.
TEST(ShapeButtonErrors, AGlyphThatCannotBeDrawnIsReportedOnceAndTheDialogGoesOn) {
    Dialog d;
    TestEdit edit{&d.form};
    d.form.setActiveControl(&edit);
    setCreateDibSectionFunction(&noBitmaps);
    const DWORD thread = GetCurrentThreadId();
    ErrorBoxes boxes;
    std::string typed;
    std::atomic<bool> shown{false}, focused{false};
    std::thread driver([&] {
        shown = test::waitUntil([&] { return IsWindowVisible(d.form.handle()) != FALSE; });
        // Paints come again and again: the box covers the dialog, and the
        // dialog is invalidated after it.
        for (int i = 0; i < 5; ++i) {
            InvalidateRect(d.form.handle(), nullptr, TRUE);
            InvalidateRect(d.button.handle(), nullptr, TRUE);
            boxes.watch(thread, 400);
        }
        // Still usable: the card box takes keys.
        if ((focused = test::waitUntil([&] { return test::focusOf(thread) == edit.handle(); })))
            test::sendText("123", test::Typing{4, false},
                [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        EXPECT_TRUE(test::waitUntil([&] { return test::windowText(edit.handle()) == "123"; }))
            << "the card box never showed the keys typed";
        typed = test::windowText(edit.handle());
        PostMessageA(d.form.handle(), WM_CLOSE, 0, 0);
    });
    const int result = d.form.showModal();
    driver.join();
    setCreateDibSectionFunction(nullptr);
    EXPECT_TRUE(shown) << "the form never showed";
    EXPECT_TRUE(focused) << "the card box never got the focus";
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes.seen, 1);
    EXPECT_EQ(boxes.firstText, "Cannot create a glyph image.");
    EXPECT_EQ(typed, "123");
}

// Enter clicks the default button through the modal loop's dialog keys; a
// click that fails there is shown like one through the mouse, and the loop
// goes on.
TEST(ShapeButtonErrors, AKeyboardClickThatFailsIsShownAndTheLoopGoesOn) {
    LiveDialog d;
    d.button.setDefault(true);
    d.button.setModalResult(0);
    d.button.onClick = [&] {
        ++d.clicks;
        throw Error("The click failed");
    };
    ShowWindow(d.form.handle(), SW_HIDE);  // shown again by the modal loop
    const DWORD thread = GetCurrentThreadId();
    test::ErrorBoxSeen seen;
    bool stillOpen = false;
    std::atomic<bool> focused{false};
    std::thread driver([&] {
        if ((focused = test::waitUntil([&] { return test::focusOf(thread) == d.edit.handle(); }))) {
            sendKeyStroke(VK_RETURN);
            seen = test::closeErrorBox(thread);
            EXPECT_TRUE(test::waitUntil([&] { return !test::findThreadWindow(thread, "#32770"); }))
                << "the error box did not close";
            stillOpen = IsWindowVisible(d.form.handle()) != FALSE;
        }
        PostMessageA(d.form.handle(), WM_CLOSE, 0, 0);
    });
    int result = 0;
    EXPECT_NO_THROW(result = d.form.showModal());
    driver.join();
    EXPECT_TRUE(focused) << "the card box never got the focus in the modal loop";
    EXPECT_EQ(d.clicks, 1);
    EXPECT_EQ(seen.text, "The click failed.");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 2) << "ended by the close request";
}

}  // namespace
}  // namespace qx
