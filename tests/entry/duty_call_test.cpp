#include "entry/duty_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "localisation/language_table.h"

namespace {

using Steps = std::vector<std::string>;

// Records every stage it is asked to run; fails the stage named in `failAt`
// with a library error (or a foreign exception when `foreign` is set).
class RecordingStages : public qx::DutyCallStages {
public:
    std::string failAt;
    bool foreign = false;
    Steps steps;
    std::string connectedTo = "<never>";

    void registerCaptionInfos() override { step("register"); }
    void openLanguageTable() override { step("open-table"); }
    void seedNumberedStrings() override { step("seed"); }
    void openDutyModule() override { step("open-module"); }
    void connectDatabase(const std::string& name) override {
        connectedTo = name;
        step("connect");
    }
    void showDutyDialog(bool onDuty) override { step(onDuty ? "dialog-on" : "dialog-off"); }
    void closeDutyModule() override { step("close-module"); }
    void freeCaptionRegistry() override { step("free-registry"); }
    void releaseLanguageTable() override { step("release-table"); }
    void showError(const std::string& text, const std::string& title) override {
        steps.push_back("error[" + title + "]: " + text);
    }
    std::string errorTitle() override {
        steps.push_back("title");
        return "T";
    }
    void showOpenCall() override { step("show-open"); }

private:
    void step(const std::string& name) {
        steps.push_back(name);
        if (name != failAt) return;
        if (foreign) throw std::logic_error("foreign " + name);
        throw qx::Error("failed " + name);
    }
};

const Steps kSetup = {"register", "open-table", "seed", "open-module"};
const Steps kCleanup = {"close-module", "free-registry", "release-table"};

Steps join(std::initializer_list<Steps> parts) {
    Steps all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(DutyCall, SuccessfulCallBuildsUsesAndReleasesInOrder) {
    RecordingStages on, off;
    qx::RunDutyCall(on, "hotel", true);
    qx::RunDutyCall(off, "hotel", false);
    EXPECT_EQ(on.steps, join({kSetup, {"connect", "dialog-on"}, kCleanup}));
    EXPECT_EQ(off.steps, join({kSetup, {"connect", "dialog-off"}, kCleanup}));
    EXPECT_EQ(on.connectedTo, "hotel");
}

TEST(DutyCall, NullNameIsTheEmptyText) {
    RecordingStages stages;
    qx::RunDutyCall(stages, nullptr, true);
    EXPECT_EQ(stages.connectedTo, "");
}

struct FailureCase {
    std::string failAt;
    Steps expected;
};

class DutyCallFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DutyCallFailure, ErrorIsShownAfterTheCleanupWhereItIsArmed) {
    RecordingStages stages;
    stages.failAt = GetParam().failAt;
    qx::RunDutyCall(stages, "x", true);
    EXPECT_EQ(stages.steps, GetParam().expected);
}

const std::string kShown = "error[T]: failed ";

INSTANTIATE_TEST_SUITE_P(EveryStage, DutyCallFailure,
    testing::Values(
        // Before the cleanup is armed: no cleanup, the error is shown at once.
        FailureCase{"register", {"register", "title", kShown + "register"}},
        FailureCase{"open-table", {"register", "open-table", "title", kShown + "open-table"}},
        FailureCase{"seed", {"register", "open-table", "seed", "title", kShown + "seed"}},
        FailureCase{"open-module", join({kSetup, {"title", kShown + "open-module"}})},
        // Armed: the whole cleanup runs first.
        FailureCase{"connect", join({kSetup, {"connect"}, kCleanup, {"title", kShown + "connect"}})},
        FailureCase{"dialog-on", join({kSetup, {"connect", "dialog-on"}, kCleanup, {"title", kShown + "dialog-on"}})},
        // An error inside the cleanup ends it there and is the one reported.
        FailureCase{
            "close-module", join({kSetup, {"connect", "dialog-on", "close-module", "title", kShown + "close-module"}})},
        FailureCase{
            "release-table", join({kSetup, {"connect", "dialog-on"}, kCleanup, {"title", kShown + "release-table"}})}),
    [](const auto& info) {
        std::string name = info.param.failAt;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// Whatever way a call ends, the next one is not taken for a call made inside it.
TEST_P(DutyCallFailure, TheNextCallRunsInFull) {
    RecordingStages failing;
    failing.failAt = GetParam().failAt;
    qx::RunDutyCall(failing, "x", true);
    failing.foreign = true;
    qx::RunDutyCall(failing, "x", true);

    RecordingStages next;
    qx::RunDutyCall(next, "x", false);
    EXPECT_EQ(next.steps, join({kSetup, {"connect", "dialog-off"}, kCleanup}));
}

TEST(DutyCall, CleanupErrorReplacesTheEarlierError) {
    class Both : public RecordingStages {
        void connectDatabase(const std::string&) override { throw qx::Error("no server"); }
        void releaseLanguageTable() override { throw qx::Error("disk full"); }
    } stages;
    qx::RunDutyCall(stages, "x", true);
    ASSERT_FALSE(stages.steps.empty());
    EXPECT_EQ(stages.steps.back(), "error[T]: disk full");
}

TEST(DutyCall, ForeignExceptionStillCleansUpAndIsNotReported) {
    RecordingStages stages;
    stages.failAt = "dialog-on";
    stages.foreign = true;
    qx::RunDutyCall(stages, "x", true);  // noexcept: must not terminate
    EXPECT_EQ(stages.steps, join({kSetup, {"connect", "dialog-on"}, kCleanup}));
}

TEST(DutyCall, FailingErrorBoxDoesNotEscape) {
    class BrokenBox : public RecordingStages {
        void connectDatabase(const std::string&) override { throw qx::Error("no server"); }
        void showError(const std::string&, const std::string&) override { throw qx::Error("no window"); }
    } stages;
    qx::RunDutyCall(stages, "x", true);
    EXPECT_EQ(stages.steps, join({kSetup, kCleanup, {"title"}}));
}

// Stages whose dialog (or error box) runs `inside` while it is open, as a
// host's timer or a second front-office window does through the modal loop.
class StagesWithAHost : public RecordingStages {
public:
    std::function<void()> inside;
    void showDutyDialog(bool onDuty) override {
        if (inside) inside();
        RecordingStages::showDutyDialog(onDuty);
    }
    void showError(const std::string& text, const std::string& title) override {
        if (inside) inside();
        RecordingStages::showError(text, title);
    }
};

TEST(DutyCallInsideAnOpenCall, RunsNothingButShowingTheOpenCallAndLeavesItIntact) {
    StagesWithAHost outer;
    std::vector<RecordingStages> inner(4);
    outer.inside = [&] {
        qx::RunDutyCall(inner[0], "hotel", true);
        qx::RunDutyCall(inner[1], "hotel", false);
        qx::RunDutyCall(inner[2], nullptr, true);
        qx::RunDutyCall(inner[3], "other", false);
    };
    qx::RunDutyCall(outer, "hotel", true);

    for (const auto& call : inner) {
        EXPECT_EQ(call.steps, Steps{"show-open"});
        EXPECT_EQ(call.connectedTo, "<never>");
    }
    EXPECT_EQ(outer.steps, join({kSetup, {"connect", "dialog-on"}, kCleanup}));
    EXPECT_EQ(outer.connectedTo, "hotel");

    RecordingStages later;
    qx::RunDutyCall(later, "hotel", false);
    EXPECT_EQ(later.steps, join({kSetup, {"connect", "dialog-off"}, kCleanup}));
}

TEST(DutyCallInsideAnOpenCall, IsRefusedWhileTheErrorOfTheOpenCallIsShown) {
    // Before the cleanup is armed the error box shows with the registry and
    // the table still open; after it, once they are released: in neither may
    // another call build or free them.
    for (const std::string failAt : {"seed", "connect"}) {
        SCOPED_TRACE(failAt);
        StagesWithAHost outer;
        outer.failAt = failAt;
        RecordingStages inner;
        outer.inside = [&] { qx::RunDutyCall(inner, "hotel", true); };
        qx::RunDutyCall(outer, "x", true);
        EXPECT_EQ(inner.steps, Steps{"show-open"});
        ASSERT_FALSE(outer.steps.empty());
        EXPECT_EQ(outer.steps.back(), "error[T]: failed " + failAt);
    }
}

TEST(DutyCallInsideAnOpenCall, AFailureToShowTheOpenCallStaysInside) {
    StagesWithAHost outer;
    RecordingStages inner;
    inner.failAt = "show-open";
    inner.foreign = true;
    outer.inside = [&] { qx::RunDutyCall(inner, "hotel", false); };
    qx::RunDutyCall(outer, "hotel", true);  // noexcept: must not terminate
    EXPECT_EQ(inner.steps, Steps{"show-open"});
    EXPECT_EQ(outer.steps, join({kSetup, {"connect", "dialog-on"}, kCleanup}));
}

TEST(DutyCallFromAnotherThread, ReturnsAtOnceWhileACallIsOpenAndRunsOnceItHasClosed) {
    StagesWithAHost outer;
    RecordingStages during, after;
    outer.inside = [&] { std::thread([&] { qx::RunDutyCall(during, "hotel", false); }).join(); };
    qx::RunDutyCall(outer, "hotel", true);
    std::thread([&] { qx::RunDutyCall(after, "hotel", false); }).join();

    EXPECT_EQ(during.steps, Steps{"show-open"});
    EXPECT_EQ(outer.steps, join({kSetup, {"connect", "dialog-on"}, kCleanup}));
    EXPECT_EQ(after.steps, join({kSetup, {"connect", "dialog-off"}, kCleanup}));
}

TEST(DutyCallLanguage, ChosenOutsideACallAppliesAtOnce) {
    for (int id : {2, 0, 3}) {
        qx::ChooseLanguage(id);
        EXPECT_EQ(qx::LanguageID(), id);
    }
    for (int ignored : {-1, 4}) {
        qx::ChooseLanguage(ignored);
        EXPECT_EQ(qx::LanguageID(), 3);
    }
    qx::ChooseLanguage(0);
}

// A host's timer chooses a language while the dialog is open: the open call
// keeps its language to the end, whichever way it ends, and the last valid
// choice holds for the calls after it.
TEST(DutyCallLanguage, ChosenWhileACallIsOpenAppliesWhenItHasEnded) {
    struct Case {
        const char* what;
        std::vector<int> chosenInside;
        std::string failAt;
        int after;
    };
    const Case cases[] = {
        {"one choice", {3}, "", 3},
        {"the last valid one of several", {1, 3, 7, -1}, "", 3},
        {"only invalid ones", {4, -2}, "", 2},
        {"the dialog fails", {1}, "dialog-on", 1},
        {"the cleanup fails", {1}, "release-table", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::ChooseLanguage(2);
        StagesWithAHost outer;
        outer.failAt = c.failAt;
        std::vector<int> seenInside;
        outer.inside = [&] {
            for (int id : c.chosenInside) {
                qx::ChooseLanguage(id);
                seenInside.push_back(qx::LanguageID());
            }
        };
        qx::RunDutyCall(outer, "hotel", true);
        // The dialog, and the error box of a failing call too, saw the language
        // the call started with.
        ASSERT_FALSE(seenInside.empty());
        for (int seen : seenInside) EXPECT_EQ(seen, 2);
        EXPECT_EQ(qx::LanguageID(), c.after);
    }
    qx::ChooseLanguage(0);
}

}  // namespace
