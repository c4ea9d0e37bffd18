// The push button's press / move / release / click state machine and its
// keyboard rules, fed with events by a scripted host.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "controls/fc_button.h"

namespace qx {
namespace {

// A 100 x 40 button; the host answers hit tests from the position, or from
// the cursor for -1, -1, and records what the logic asks of it.
class ScriptedHost : public TfcButtonPressLogic::Host {
public:
    bool cursorOver = false;
    // What LeftButtonHeld reports; it is true so that LeftDown starts tracking unless a test
    // clears it.
    bool leftHeld = true;
    bool captured = false;
    bool focused = false;
    int clicks = 0;
    int repaintsNow = 0;
    bool throwOnClick = false;
    std::vector<bool> shownDown;  // Down at every immediate repaint
    // Set by Fixture, so RepaintNow and DoClick can read the logic's state at the moment they are
    // called.
    TfcButtonPressLogic* logic = nullptr;
    // Whether ClickInProgress was already true inside DoClick.
    bool clickSawInProgress = false;

    bool PointOverButton(int x, int y) override {
        if (x == -1 && y == -1) return cursorOver;
        return x >= 0 && y >= 0 && x < 100 && y < 40;
    }
    bool LeftButtonHeld() override { return leftHeld; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void TakeFocus() override { focused = true; }
    void RepaintNow() override {
        ++repaintsNow;
        shownDown.push_back(logic->Down());
    }
    void RequestRepaint() override {}
    // Records the call and counts the click before throwing, so a test can tell that the handler
    // ran.
    void DoClick() override {
        clickSawInProgress = logic->ClickInProgress();
        ++clicks;
        if (throwOnClick) throw std::runtime_error("handler failed");
    }
};

// host is declared before logic, so it is built first and can be passed to logic's constructor;
// the back pointer is set after both exist.
struct Fixture {
    ScriptedHost host;
    TfcButtonPressLogic logic{host};
    Fixture() { host.logic = &logic; }
};

// Mouse scripts: D = left down at x, M = move to x (left held), U = left up at x.
struct Step {
    char what;
    int x;
};

struct MouseCase {
    const char* name;
    std::vector<Step> steps;
    int clicks;
    std::vector<bool> shownDown;
};

// in (50) lies inside the 100-pixel width and out (150) past it, while y is always 10, inside the
// 40-pixel height. The shownDown lists show an immediate repaint each time Down changes, plus one
// on every release even when the release changes nothing. A release without a press repaints but
// never clicks.
TEST(PressLogic, MouseScripts) {
    const int in = 50, out = 150;
    const std::vector<MouseCase> cases = {
        {"press and release inside", {{'D', in}, {'U', in}}, 1, {true, false}},
        {"leave, come back, release", {{'D', in}, {'M', out}, {'M', in}, {'U', in}}, 1, {true, false, true, false}},
        {"leave and release outside", {{'D', in}, {'M', out}, {'U', out}}, 0, {true, false, false}},
        {"moves that change nothing draw nothing", {{'D', in}, {'M', in + 1}, {'M', out}, {'M', out + 5}, {'U', out}},
            0, {true, false, false}},
        {"pressed elsewhere, released over it", {{'U', in}}, 0, {false}},
        {"two presses, two clicks", {{'D', in}, {'U', in}, {'D', in}, {'U', in}}, 2, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const Step& s : c.steps) {
            if (s.what == 'D') f.logic.LeftDown(s.x, 10);
            if (s.what == 'M') f.logic.MouseMove(s.x, 10, true);
            if (s.what == 'U') f.logic.LeftUp(s.x, 10);
            if (s.what == 'D' || s.what == 'M') {
                EXPECT_TRUE(f.logic.Tracking());
                EXPECT_TRUE(f.host.captured);
                // While tracking, Down follows the pointer: true over the button and false outside
                // it.
                EXPECT_EQ(f.logic.Down(), s.x < 100) << "pressed exactly while over the button";
            }
        }
        EXPECT_EQ(f.host.clicks, c.clicks);
        EXPECT_EQ(f.host.shownDown, c.shownDown);
        EXPECT_FALSE(f.logic.Down());
        EXPECT_FALSE(f.logic.Tracking());
        EXPECT_FALSE(f.host.captured);
        // Focus is never taken here, because Options starts without boFocusable.
        EXPECT_FALSE(f.host.focused);
    }
}

// LeftDown checks whether the left button is really held, so with LeftButtonHeld false nothing
// starts and the later LeftUp does not click.
TEST(PressLogic, PressNeedsTheLeftButtonReallyDown) {
    Fixture f;
    f.host.leftHeld = false;  // a stale message after the button came up
    f.logic.LeftDown(10, 10);
    EXPECT_FALSE(f.logic.Tracking());
    EXPECT_FALSE(f.logic.Down());
    f.logic.LeftUp(10, 10);
    EXPECT_EQ(f.host.clicks, 0);
}

// A move reported without the left button held is ignored; the same move with the button held
// lifts Down.
TEST(PressLogic, MoveWithoutTheButtonHeldChangesNothing) {
    Fixture f;
    f.logic.LeftDown(10, 10);
    f.logic.MouseMove(150, 10, false);
    EXPECT_TRUE(f.logic.Down());
    f.logic.MouseMove(150, 10, true);
    EXPECT_FALSE(f.logic.Down());
}

// CancelMode ends tracking and clicks only when the cursor is over the button, and the host
// answers that through cursorOver. A second call, with nothing tracked, changes nothing.
TEST(PressLogic, CancelModeReleasesAtTheCursor) {
    for (bool over : {true, false}) {
        SCOPED_TRACE(over);
        Fixture f;
        f.logic.LeftDown(10, 10);
        f.host.cursorOver = over;
        f.logic.CancelMode();
        EXPECT_EQ(f.host.clicks, over ? 1 : 0);
        EXPECT_FALSE(f.logic.Tracking());
        EXPECT_FALSE(f.logic.Down());
        EXPECT_FALSE(f.host.captured);
        f.logic.CancelMode();  // nothing held any more
        EXPECT_EQ(f.host.clicks, over ? 1 : 0);
    }
}

// A press takes focus only when Options includes boFocusable.
TEST(PressLogic, FocusOnlyWhenFocusable) {
    Fixture f;
    f.logic.LeftDown(10, 10);
    f.logic.LeftUp(10, 10);
    EXPECT_FALSE(f.host.focused);
    f.logic.Options = boFocusable;
    f.logic.LeftDown(10, 10);
    EXPECT_TRUE(f.host.focused);
}

// The exception from DoClick reaches the caller. ClickInProgress was true during the handler, and
// afterwards tracking, Down and the click flag are all cleared.
TEST(PressLogic, ClickStateIsClearedWhenTheHandlerThrows) {
    Fixture f;
    f.host.throwOnClick = true;
    f.logic.LeftDown(10, 10);
    EXPECT_THROW(f.logic.LeftUp(10, 10), std::runtime_error);
    EXPECT_TRUE(f.host.clickSawInProgress);
    EXPECT_FALSE(f.logic.ClickInProgress());
    EXPECT_FALSE(f.logic.Tracking());
    EXPECT_FALSE(f.logic.Down());
}

// Space clicks at once on the key going down, showing the button down and then up in two immediate
// repaints.
TEST(PressLogic, SpaceClicksOnTheKeyGoingDown) {
    Fixture f;
    f.logic.SpaceDown();
    EXPECT_EQ(f.host.clicks, 1);
    EXPECT_EQ(f.host.shownDown, (std::vector<bool>{true, false}));
}

// The default button takes Enter only without modifiers and only when it can take focus, and the
// cancel button takes Escape; neither takes the other key. Focus on a sibling button stops the
// default from taking Enter, while focus on any other control does not. A button focused itself
// takes Enter even when it is not the default. Every consumed key clicks exactly once.
TEST(PressLogic, DialogKeys) {
    struct Case {
        const char* name;
        bool isDefault, isCancel;
        bool enter, escape, modifiers, canFocus;
        TfcButtonPressLogic::FocusTarget focus;
        bool moveFocus;
        bool consumed;
    };
    using FT = TfcButtonPressLogic::FocusTarget;
    const Case cases[] = {
        {"dialog settings: Enter", false, false, true, false, false, true, FT::Other, false, false},
        {"dialog settings: Escape", false, false, false, true, false, true, FT::Other, false, false},
        {"default: Enter", true, false, true, false, false, true, FT::Other, false, true},
        {"default: Escape", true, false, false, true, false, true, FT::Other, false, false},
        {"default: Ctrl+Enter", true, false, true, false, true, true, FT::Other, false, false},
        {"default: disabled or hidden", true, false, true, false, false, false, FT::Other, false, false},
        {"default: sibling focused", true, false, true, false, false, true, FT::SiblingButton, true, false},
        {"default: other control focused", true, false, true, false, false, true, FT::Other, true, true},
        {"not default, focused itself", false, false, true, false, false, true, FT::ThisButton, true, true},
        {"cancel: Escape", false, true, false, true, false, true, FT::Other, false, true},
        {"cancel: Enter", false, true, true, false, false, true, FT::Other, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.logic.Default = c.isDefault;
        f.logic.Cancel = c.isCancel;
        f.logic.ResetActiveDefault();  // the window was created
        if (c.moveFocus) f.logic.FocusMoved(c.focus);
        EXPECT_EQ(f.logic.DialogKey(c.enter, c.escape, c.modifiers, c.canFocus), c.consumed);
        EXPECT_EQ(f.host.clicks, c.consumed ? 1 : 0);
    }
}

// The accelerator matches either case and is ignored when the button cannot take focus. A caption
// with only && has no accelerator.
TEST(PressLogic, AcceleratorCharacter) {
    struct Case {
        const char* caption;
        char typed;
        bool canFocus;
        bool consumed;
    };
    const Case cases[] = {
        {"&Yes", 'y', true, true}, {"&Yes", 'Y', true, true}, {"&Yes", 'n', true, false}, {"&Yes", 'y', false, false},
        {"&&Yes", 'y', true, false}, {"\xca\xc7", 'y', true, false},  // "是" (yes) has no accelerator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        Fixture f;
        EXPECT_EQ(f.logic.DialogChar(c.typed, c.caption, c.canFocus), c.consumed);
        EXPECT_EQ(f.host.clicks, c.consumed ? 1 : 0);
        EXPECT_FALSE(f.logic.Down()) << "no group index: Down stays false";
    }
}

// SetDown keeps true only when its second argument is true; otherwise Down stays false.
TEST(PressLogic, DownIsKeptOnlyWhileLoadingOrInAGroup) {
    Fixture f;
    f.logic.SetDown(true, false);
    EXPECT_FALSE(f.logic.Down());
    f.logic.SetDown(true, true);
    EXPECT_TRUE(f.logic.Down());
}

}  // namespace
}  // namespace qx
