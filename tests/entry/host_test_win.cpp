// A small host: loads the library by ordinal, as the front-office
// application does, and drives the boxes it shows from a second thread.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/text_codec.h"
#include "duty/duty_messages.h"
#include "duty/odbc.h"
#include "duty/odbc_query.h"
#include "support/apartment_win.h"
#include "support/card_fixture.h"
#include "support/held_lock.h"
#include "support/unknown_source.h"
#include "localisation/datapacket.h"
#include "localisation/table_file.h"
#include "support/table_test_support.h"
#include "support/test_server_win.h"
#include "support/gui_helpers_win.h"

namespace {

using VoidText = void(__stdcall*)(const char*);
using VoidInt = void(__stdcall*)(int);
using IntVoid = int(__stdcall*)();

struct Library {
    HMODULE module = LoadLibraryA("qxempduty.dll");
    ~Library() {
        if (module) FreeLibrary(module);
    }
    template <class F>
    F byOrdinal(int ordinal) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
    }
};

struct SeenBox {
    std::string title;
    std::string text;
    HICON icon = nullptr;
};

// The icon a message box shows: the shared icon of its visible icon control.
HICON shownIcon(HWND box) {
    HICON icon = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) CALLBACK -> BOOL {
            char cls[32] = {};
            GetClassNameA(child, cls, sizeof cls);
            LONG style = GetWindowLongA(child, GWL_STYLE);
            if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) {
                *reinterpret_cast<HICON*>(found) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&icon));
    return icon;
}

// Waits for a platform message box of this process with the given title,
// reads it, and presses its OK button.
std::optional<SeenBox> closeBox(const std::string& title, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (HWND box = FindWindowA("#32770", title.c_str())) {
            SeenBox seen;
            char buffer[2048] = {};
            GetWindowTextA(box, buffer, sizeof buffer);
            seen.title = buffer;
            GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
            seen.text = buffer;
            seen.icon = shownIcon(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// Waits for the duty dialog (702 x 518) of the calling thread `thread` and
// asks the platform to close it; false when it never showed.
bool closeDutyDialog(DWORD thread, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (HWND dialog = qx::test::findShownForm(thread, 702, 518)) {
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// What the library's own message dialog showed.
struct SeenDialog {
    std::string title;                         // the title label at 8, 8
    std::string text;                          // the message label below it
    COLORREF panel = CLR_INVALID;              // the panel's colour on screen
    std::vector<std::string> visibleButtons;   // captions, left to right
    std::chrono::steady_clock::time_point at;  // when it was read
};

using qx::test::className;
using qx::test::windowText;

// The message dialog (486 x 319) while it shows on this thread.
HWND findShownDialog() { return qx::test::findShownForm(GetCurrentThreadId(), 486, 319); }

std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

COLORREF screenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

using qx::test::sendMouse;

// Answers the library's message dialog the way a user does: reads it once it
// is painted and clicks its "yes" button ("是") with the mouse. It works from
// a timer of the calling thread, which the dialog's modal loop delivers, so
// that the screen is read on the thread that paints it. A dialog still open
// after the time allowed gets a close request, so that the test fails instead
// of hanging.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::chrono::milliseconds timeout) : deadline_(std::chrono::steady_clock::now() + timeout) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 30, &DialogAnswerer::tick);
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    ~DialogAnswerer() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }

    // What the dialog showed, if one was seen.
    const std::optional<SeenDialog>& seen() const { return seen_; }
    // The click on "yes" was sent and the dialog was not closed otherwise.
    bool answeredByClick() const { return clicked_ && !timedOut_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!active_) return;
        try {
            active_->step();
        } catch (...) {
            active_->timedOut_ = true;
        }
    }

    void step() {
        HWND dialog = findShownDialog();
        if (std::chrono::steady_clock::now() > deadline_) {
            timedOut_ = true;
            if (dialog) PostMessageA(dialog, WM_CLOSE, 0, 0);
            return;
        }
        if (!dialog) return;
        switch (state_) {
        case State::Reading: {
            std::vector<HWND> panels = childrenOf(dialog);
            if (panels.size() != 1) return;
            HWND panel = panels[0];
            RECT panelRect{};
            GetWindowRect(panel, &panelRect);
            // A spot of the panel that no control covers, left of the
            // buttons; painted once it shows red or blue.
            const COLORREF colour = screenPixel({panelRect.left + 40, panelRect.bottom - 30});
            if (colour != RGB(0xFF, 0, 0) && colour != RGB(0, 0, 0xFF)) return;
            SeenDialog seen;
            seen.at = std::chrono::steady_clock::now();
            seen.panel = colour;
            HWND yes = nullptr;
            std::vector<std::pair<LONG, std::string>> buttons;
            for (HWND c : childrenOf(panel)) {
                RECT r{};
                GetWindowRect(c, &r);
                POINT topLeft{r.left, r.top};
                ScreenToClient(panel, &topLeft);
                if (className(c) == "QxFcLabel" && topLeft.x == 8 && topLeft.y == 8)
                    seen.title = windowText(c);
                else if (className(c) == "QxFcLabel")
                    seen.text = windowText(c);
                else if (className(c) == "Button" && IsWindowVisible(c)) {
                    buttons.emplace_back(r.left, windowText(c));
                    if (windowText(c) == "\xca\xc7") yes = c;  // "是" (yes)
                }
            }
            std::sort(buttons.begin(), buttons.end());
            for (auto& b : buttons) seen.visibleButtons.push_back(b.second);
            seen_ = seen;
            if (!yes) {
                state_ = State::Done;
                return;
            }
            RECT r{};
            GetWindowRect(yes, &r);
            target_ = {r.left + 20, r.top + 10};
            sendMouse(0, target_);
            state_ = State::Moving;
            return;
        }
        case State::Moving: {
            POINT p{};
            GetCursorPos(&p);
            if (p.x != target_.x || p.y != target_.y) return;
            sendMouse(MOUSEEVENTF_LEFTDOWN);
            sendMouse(MOUSEEVENTF_LEFTUP);
            clicked_ = true;
            state_ = State::Done;
            return;
        }
        case State::Done: return;
        }
    }

    enum class State { Reading, Moving, Done };
    static inline DialogAnswerer* active_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    UINT_PTR timer_ = 0;
    State state_ = State::Reading;
    POINT target_{};
    std::optional<SeenDialog> seen_;
    bool clicked_ = false;
    bool timedOut_ = false;
};

TEST(Host, LoadsAndFindsTheFourExportsByOrdinal) {
    Library lib;
    ASSERT_NE(lib.module, nullptr);
    for (int ordinal = 1; ordinal <= 4; ++ordinal) EXPECT_NE(lib.byOrdinal<FARPROC>(ordinal), nullptr) << ordinal;
    EXPECT_EQ(lib.byOrdinal<FARPROC>(5), nullptr);
    EXPECT_EQ(GetProcAddress(lib.module, "EmpTest"), lib.byOrdinal<FARPROC>(4));
    EXPECT_EQ(GetProcAddress(lib.module, "SetLanguageID"), lib.byOrdinal<FARPROC>(1));
}

TEST(Host, EmpTestShowsTheOkBoxAndReturnsOne) {
    Library lib;
    auto empTest = lib.byOrdinal<IntVoid>(4);
    ASSERT_NE(empTest, nullptr);
    auto box = std::async(std::launch::async, closeBox, "ok", std::chrono::seconds(20));
    EXPECT_EQ(empTest(), 1);
    auto seen = box.get();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, "ok");
    EXPECT_EQ(seen->icon, nullptr);
}

// "错误" (error): the title of the box that reports a failed call.
const std::string kErrorTitle = "\xb4\xed\xce\xf3";

TEST(Host, UnknownDataSourceShowsTheDriverErrorEveryTime) {
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    auto offDuty = lib.byOrdinal<VoidText>(2);
    ASSERT_TRUE(onDuty && offDuty);
    std::string first;
    for (auto call : {onDuty, onDuty, offDuty}) {
        DialogAnswerer answerer(std::chrono::seconds(30));
        call("no_such_source");
        const auto& seen = answerer.seen();
        ASSERT_TRUE(seen) << "no message dialog";
        // The red one-button style, titled "错误" (error), closed by "是".
        EXPECT_EQ(seen->title, kErrorTitle);
        EXPECT_EQ(seen->panel, RGB(0xFF, 0, 0));
        EXPECT_EQ(seen->visibleButtons, std::vector<std::string>{"\xca\xc7"});
        EXPECT_TRUE(answerer.answeredByClick());
        // The driver manager's own diagnostic, unchanged.
        EXPECT_NE(seen->text.find(qx::test::unknownSourceAnswer().text), std::string::npos) << seen->text;
        if (first.empty()) first = seen->text;
        EXPECT_EQ(seen->text, first);
    }
    // Each dialog was destroyed, not only hidden.
    int left = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            if (className(w) == "QxForm") ++*reinterpret_cast<int*>(lp);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&left));
    EXPECT_EQ(left, 0);
}

TEST(Host, EmptyOrNullNameConnectsToTheDefaultSource) {
    // The test data sources point "dinoraasa" at the test database, so these
    // calls connect and open the duty dialog; an error dialog instead would
    // mean another source was tried.
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        DialogAnswerer answerer(std::chrono::seconds(30));
        auto dialog = std::async(std::launch::async, closeDutyDialog, GetCurrentThreadId(), std::chrono::seconds(30));
        onDuty(name);
        EXPECT_TRUE(dialog.get()) << "no duty dialog";
        const auto& seen = answerer.seen();
        EXPECT_FALSE(seen) << (seen ? seen->text : "");
    }
}

// The table file lies beside the host executable, named after the library.
std::filesystem::path tableFile() {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path() / "qxempduty_str.cds";
}

TEST(Host, FirstCallFillsTheTableFileAndAnUnchangedCallLeavesItAlone) {
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    std::filesystem::remove(tableFile());

    auto dialog = std::async(std::launch::async, closeDutyDialog, GetCurrentThreadId(), std::chrono::seconds(30));
    onDuty("qxtest");
    ASSERT_TRUE(dialog.get());
    auto table = qx::tablefile::load(tableFile().string());
    ASSERT_TRUE(table) << "no table file written";
    std::vector<qx::datapacket::Row> numbered;
    for (const auto& row : table->rows)
        if (row[0].size() == 1 && row[0][0] >= '0' && row[0][0] <= '9') numbered.push_back(row);
    ASSERT_EQ(numbered.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(numbered[i][0], std::to_string(i));
        EXPECT_EQ(numbered[i][1], qx::DutyMessages[i]) << i;
        EXPECT_EQ(numbered[i][2] + numbered[i][3] + numbered[i][4], "") << i;
    }

    const std::string before = qx::test::readBytes(tableFile());
    const auto written = std::filesystem::last_write_time(tableFile());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dialog = std::async(std::launch::async, closeDutyDialog, GetCurrentThreadId(), std::chrono::seconds(30));
    onDuty("qxtest");
    ASSERT_TRUE(dialog.get());
    EXPECT_EQ(qx::test::readBytes(tableFile()), before);
    EXPECT_EQ(std::filesystem::last_write_time(tableFile()), written);
}

// From a host's call to the moment the card box has the keyboard focus, for
// several calls in one process: staff swipe as soon as the dialog shows, and
// every call must be as quick as the first.
TEST(Host, EveryCallIsReadyForACardAsQuicklyAsTheFirst) {
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    const DWORD thread = GetCurrentThreadId();
    std::vector<double> readyMs;
    for (int call = 0; call < 6; ++call) {
        const auto start = std::chrono::steady_clock::now();
        auto ready = std::async(std::launch::async, [&]() -> std::optional<double> {
            const auto until = start + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until) {
                HWND dialog = qx::test::findShownForm(thread, 702, 518);
                HWND focus = qx::test::focusOf(thread);
                if (dialog && focus && IsChild(dialog, focus) && (GetWindowLongA(focus, GWL_STYLE) & ES_PASSWORD)) {
                    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                    PostMessageA(dialog, WM_CLOSE, 0, 0);
                    return took.count();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::nullopt;
        });
        onDuty("qxtest");
        const std::optional<double> took = ready.get();
        ASSERT_TRUE(took) << "call " << call << ": the card box never had the focus";
        readyMs.push_back(*took);
    }
    std::printf("call to a focused card box (ms):");
    for (double ms : readyMs) std::printf(" %.0f", ms);
    std::printf("\n");
    // The first call also loads the driver and the fonts; every later one
    // finds them loaded. Later calls take 15 to 150 ms on the test machines,
    // whose speed varies threefold from hour to hour; the bounds leave room
    // for that and none for a call that waits or does needless work (one
    // that took most of a second after a first call, say).
    EXPECT_LT(readyMs[0], 1000.0);
    std::vector<double> later(readyMs.begin() + 1, readyMs.end());
    for (size_t k = 0; k < later.size(); ++k) EXPECT_LT(later[k], 400.0) << "call " << k + 1;
    std::sort(later.begin(), later.end());
    EXPECT_LT(later[later.size() / 2], 200.0);
}

// Calls a one-argument stdcall function and gives how far the stack pointer
// moved across the call: 0 when the callee took its argument off the stack
// as stdcall requires. On i686 a callee built for the C convention leaves
// the 4 bytes of its argument behind; on x86_64 there is one convention and
// the measure is 0 whenever the call returns.
std::intptr_t stackShiftAcross(VoidInt f, int argument) {
    std::intptr_t shift = 0;
#if defined(__i386__)
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[argument]\n\t"
        "call *%[f]\n\t"
        "movl %%esp, %[shift]\n\t"
        "subl %%esi, %[shift]\n\t"
        "movl %%esi, %%esp\n\t"
        : [shift] "=r"(shift)
        : [f] "r"(f), [argument] "r"(argument)
        : "eax", "ecx", "edx", "esi", "memory", "cc");
#elif defined(__x86_64__)
    asm volatile(
        "movq %%rsp, %%rbx\n\t"
        "andq $-16, %%rsp\n\t"
        "subq $32, %%rsp\n\t"  // the callee's home area for its register arguments
        "movq %%rsp, %%r12\n\t"
        "movl %[argument], %%ecx\n\t"
        "call *%[f]\n\t"
        "movq %%rsp, %[shift]\n\t"
        "subq %%r12, %[shift]\n\t"
        "movq %%rbx, %%rsp\n\t"
        : [shift] "=r"(shift)
        : [f] "r"(f), [argument] "r"(argument)
        : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "rbx", "r12", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3",
        "xmm4", "xmm5");
#else
#error "stackShiftAcross knows i686 and x86_64 only"
#endif
    return shift;
}

// Runs a host call on this thread and gives the title the duty dialog
// showed (its label at 11, 10 of the outer panel); a second thread reads it and
// closes the dialog. Empty when no dialog showed.
std::string dutyDialogTitle(VoidText call) {
    const DWORD thread = GetCurrentThreadId();
    auto reader = std::async(std::launch::async, [thread] {
        std::string title;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (HWND dialog = qx::test::findShownForm(thread, 702, 518)) {
                for (HWND c : qx::test::childWindows(dialog)) {
                    RECT r{};
                    GetWindowRect(c, &r);
                    POINT topLeft{r.left, r.top};
                    ScreenToClient(GetParent(c), &topLeft);
                    if (className(c) == "QxFcLabel" && topLeft.x == 11 && topLeft.y == 10 &&
                        GetParent(GetParent(c)) == dialog)
                        title = windowText(c);
                }
                PostMessageA(dialog, WM_CLOSE, 0, 0);
                return title.empty() ? std::string("(no title label)") : title;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return title;
    });
    call("qxtest");
    return reader.get();
}

TEST(Host, SetLanguageIdChoosesTheColumnLaterCallsShowAndLeavesTheStackBalanced) {
    // Message 1, the clock-in title, translated in every column.
    const std::string builtIn = qx::DutyMessages[1];
    std::filesystem::remove(tableFile());
    qx::tablefile::save(tableFile().string(), {{"1", builtIn, "Clock in", "Einstempeln", "Pointage"}});
    Library lib;
    auto setLanguage = lib.byOrdinal<VoidInt>(1);
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_TRUE(setLanguage && onDuty);
    // From the built-in texts at load; a value outside 0 to 3 keeps the one
    // before.
    const struct {
        int id;
        std::string title;
    } steps[] = {
        {4, builtIn},
        {2, "Einstempeln"},
        {-1, "Einstempeln"},
        {0x7fffffff, "Einstempeln"},
        {3, "Pointage"},
        {1, "Clock in"},
        {INT_MIN, "Clock in"},
        {0, builtIn},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(stackShiftAcross(setLanguage, step.id), 0);
        EXPECT_EQ(dutyDialogTitle(onDuty), step.title);
    }
    std::filesystem::remove(tableFile());
}

// Whether the text is GBK throughout (code page 936, as under the tests'
// Chinese locale): readable, not bytes of another encoding taken for GBK.
bool isGbk(const std::string& text) { return !text.empty() && qx::exactUtf16FromAnsi(text, 936).has_value(); }

// Runs a host call on this thread while a second one waits for the duty
// dialog, swipes `card` into its card box, waits for `done` and closes it.
bool swipeAtTheDesk(VoidText call, const std::string& card, const std::function<bool()>& done) {
    const DWORD thread = GetCurrentThreadId();
    auto driver = std::async(std::launch::async, [&] {
        HWND dialog = nullptr;
        const bool ready = qx::test::waitUntil(
            [&] {
                dialog = qx::test::findShownForm(thread, 702, 518);
                HWND focus = qx::test::focusOf(thread);
                return dialog && focus && className(focus) == "Edit";
            },
            30000);
        bool ok = ready && qx::test::sendText(card, qx::test::kCardReader, [](int ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }) && qx::test::waitUntil(done, 15000);
        if (dialog) PostMessageA(dialog, WM_CLOSE, 0, 0);
        return ok;
    });
    call("qxtest");
    return driver.get();
}

// Employee 0009 with card 99999 in the test database, the server's clock
// pinned; gone again at the end.
class DeskEmployee {
public:
    DeskEmployee() {
        admin_.connect(qx::test::kTestLogin);
        clear();
        exec("insert into HotelUser values ('0009', 'Host', 'P-0009', '99999')");
        exec("insert into TestClock values ('2026-12-10 08:15:00')");
    }
    DeskEmployee(const DeskEmployee&) = delete;
    DeskEmployee& operator=(const DeskEmployee&) = delete;
    ~DeskEmployee() {
        try {
            clear();
        } catch (...) {}
    }

    static constexpr const char* kCard = "99999";

    // The clock-in time stored for 0009, if one is.
    std::optional<std::string> onTime() {
        query_.setSql("select OnTime from OnDuty where UserID = '0009' and OnTime is not null");
        query_.open();
        // open() stands on the first row, if there is one.
        std::optional<std::string> time = query_.eof() ? std::nullopt : query_.text(0);
        query_.close();
        return time;
    }

private:
    void exec(const std::string& sql) {
        query_.setSql(sql);
        query_.execute();
    }
    void clear() {
        exec("delete from OnDuty");
        exec("delete from HotelUser where UserID = '0009'");
        exec("delete from TestClock");
    }

    qx::odbc::Connection admin_;
    qx::OdbcQuery query_{admin_};
};

// The library as a site gets it, loaded from the host's folder: a card
// swiped at its dialog is stored with the server's time. Prints which file
// was loaded, for runs on a copy of the DLL in another folder.
TEST(Host, ACardSwipedAtTheDeskIsStored) {
    Library lib;
    ASSERT_NE(lib.module, nullptr);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(lib.module, path, MAX_PATH);
    std::printf("library: %s\n", path);
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    DeskEmployee employee;
    EXPECT_TRUE(swipeAtTheDesk(onDuty, DeskEmployee::kCard, [&] { return employee.onTime().has_value(); }))
        << "the card was not stored";
    EXPECT_EQ(employee.onTime().value_or("(none)"), "2026-12-10 08:15:00");
}

// A server that takes the connection and then does not answer the login: the
// call ends in the red message dialog within the login limit, with the
// driver's message in readable characters; once the server answers again,
// the next call connects afresh and stores a card.
TEST(Host, ALoginTheServerDoesNotAnswerEndsInTheErrorDialogAndTheNextCallStoresACard) {
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    DeskEmployee employee;

    std::optional<SeenDialog> seen;
    double waited = 0;
    {
        qx::test::PausedTestServer paused;
        ASSERT_TRUE(paused.paused()) << "could not freeze the test server";
        DialogAnswerer answerer(std::chrono::seconds(60));
        const auto called = std::chrono::steady_clock::now();
        onDuty("qxtest");
        seen = answerer.seen();
        if (seen) waited = std::chrono::duration<double>(seen->at - called).count();
        EXPECT_TRUE(answerer.answeredByClick());
    }
    ASSERT_TRUE(seen) << "no message dialog";
    std::printf("call with a login the server does not answer to the error dialog: %.1f s (limit %d s)\n", waited,
        qx::odbc::kLoginTimeLimit);
    EXPECT_LT(waited, qx::odbc::kLoginTimeLimit + 10.0);
    EXPECT_EQ(seen->title, kErrorTitle);
    EXPECT_EQ(seen->panel, RGB(0xFF, 0, 0));
    EXPECT_TRUE(isGbk(seen->text)) << seen->text;
    // The client library's Chinese message: "连接到...失败" (connection to ...
    // failed), with "timeout expired" in English or as "超时满" as its
    // translation has it.
    EXPECT_NE(seen->text.find("\xca\xa7\xb0\xdc"), std::string::npos) << seen->text;

    EXPECT_TRUE(swipeAtTheDesk(onDuty, DeskEmployee::kCard, [&] { return employee.onTime().has_value(); }))
        << "the card after the server came back was not stored";
}

using qx::test::Apartment;
using qx::test::kApartments;
using qx::test::nameOf;

// A host thread in each kind of apartment calls the library, whose dialog is
// closed: afterwards the thread is in the apartment the host made, not in
// one the library left or took away.
TEST(Host, ACallLeavesTheHostThreadsComApartmentAsItWas) {
    Library lib;
    auto onDuty = lib.byOrdinal<VoidText>(3);
    ASSERT_NE(onDuty, nullptr);
    for (Apartment host : kApartments) {
        SCOPED_TRACE(nameOf(host));
        bool dialog = false;
        const Apartment after = qx::test::hostThread(host, [&] {
            auto closer =
                std::async(std::launch::async, closeDutyDialog, GetCurrentThreadId(), std::chrono::seconds(30));
            onDuty("qxtest");
            dialog = closer.get();
        });
        EXPECT_TRUE(dialog) << "no duty dialog";
        EXPECT_STREQ(nameOf(after), nameOf(host));
    }
}

}  // namespace
