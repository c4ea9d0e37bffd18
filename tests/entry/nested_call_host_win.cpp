// A front-office host that calls the library again while a call is still
// open: its own thread timer fires inside the duty dialog's modal loop and
// calls every export, or a second thread of it calls the duty exports. The
// open dialog must not notice: the next card is stored, the close button
// closes it, the host's window is enabled again and the host's COM apartment
// is still there when the call returns, and a later call opens its dialog.
//
//   nested_call_host.exe on|off timer|thread DATASOURCE CARD1 NAME1 CARD2 NAME2
//
// The first card is swiped before the calls inside, the second after them.
// Prints what it saw, one line a step; exits 0 when every step went as it
// should, 1 when one did not (a hang is the test's to notice).
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "duty/duty_messages.h"
#include "support/gui_helpers_win.h"

namespace {

namespace test = qx::test;
using VoidText = void(__stdcall*)(const char*);
using VoidInt = void(__stdcall*)(int);
using IntVoid = int(__stdcall*)();

constexpr int kDialogWidth = 702, kDialogHeight = 518;
// A call refused inside an open one returns at once; a second dialog, as the
// library once opened, waits for the driver to close it.
constexpr DWORD kAtOnceMs = 1500;

std::atomic<int> failures{0};

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

void check(bool ok, const char* what) {
    say("%s %s", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

struct Exports {
    VoidText onDuty = nullptr, offDuty = nullptr;
    VoidInt setLanguage = nullptr;
    IntVoid test = nullptr;
};
Exports lib;

// The calls made inside the open call, by the host's timer, on the dialog's
// thread: the driver asks for them and waits until they are done.
enum class Inside { Idle, Asked, Running, Done };
std::atomic<Inside> inside{Inside::Idle};
std::atomic<HWND> openDialog{nullptr};

// Times one call; true when it came back at once.
template <class F>
bool returnsAtOnce(const char* name, F call) {
    const DWORD start = GetTickCount();
    call();
    const DWORD took = GetTickCount() - start;
    say("  %s inside the open call returned after %lu ms", name, took);
    return took < kAtOnceMs;
}

// The duty exports called while the dialog is open, then whether the open
// dialog is in front again.
void callTheDutyExports(bool onCallingThread) {
    check(returnsAtOnce("EmpOnDuty", [] { lib.onDuty(nullptr); }), "EmpOnDuty inside the open call returns at once");
    check(returnsAtOnce("EmpOffDuty", [] { lib.offDuty("another source"); }),
        "EmpOffDuty inside the open call returns at once");
    if (onCallingThread) check(GetForegroundWindow() == openDialog.load(), "the open dialog is in front");
}

void CALLBACK hostTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Once: a dialog that a call inside opened would run this timer again.
    Inside asked = Inside::Asked;
    if (!inside.compare_exchange_strong(asked, Inside::Running)) return;
    try {
        callTheDutyExports(true);
        // The other two exports keep their meaning: the language is stored for
        // later calls, the test box shows and answers 1.
        lib.setLanguage(0);
        check(lib.test() == IDOK, "EmpTest inside the open call shows its box and returns 1");
    } catch (...) {
        check(false, "the host's timer ran without an exception");
    }
    inside = Inside::Done;
}

// The shown duty dialog of the thread other than `besides`.
HWND dutyDialog(DWORD thread, HWND besides = nullptr) {
    return test::findShownForm(thread, kDialogWidth, kDialogHeight, besides);
}

HWND childOfClass(HWND parent, const char* cls) {
    for (HWND c : test::childWindows(parent))
        if (lstrcmpiA(test::className(c).c_str(), cls) == 0 && IsWindowVisible(c)) return c;
    return nullptr;
}

bool showsText(HWND dialog, const std::string& text, bool prefix = false) {
    for (HWND c : test::childWindows(dialog)) {
        const std::string t = test::windowText(c);
        if (prefix ? t.rfind(text, 0) == 0 : t == text) return true;
    }
    return false;
}

// Swipes a card into the dialog's card box and waits until the memo shows
// the employee and the result line says the time was stored.
bool storeCard(HWND dialog, DWORD thread, const std::string& card, const std::string& name) {
    if (!test::waitUntil(
            [&] { return test::receivesKeys(test::focusOf(thread)) && IsChild(dialog, test::focusOf(thread)); },
            10000)) {
        HWND front = GetForegroundWindow();
        say("  the card box of the open dialog does not take keys: in front is %s \"%s\", the focus is on %s",
            front ? test::className(front).c_str() : "no window", front ? test::windowText(front).c_str() : "",
            test::className(test::focusOf(thread)).c_str());
        return false;
    }
    if (!test::sendText(card, test::kCardReader, [](int ms) { Sleep(static_cast<DWORD>(ms)); })) return false;
    return test::waitUntil(
        [&] { return showsText(dialog, name, true) && showsText(dialog, qx::DutyMessages[qx::msgStored]); }, 15000);
}

// Closes the dialog with a click on its close button, as the staff do.
bool closeByButton(HWND dialog) {
    HWND button = childOfClass(dialog, "Button");
    return button && test::clickAt(button) && test::waitUntil([&] { return !IsWindowVisible(dialog); }, 10000);
}

// Closes what a refused call must not show: a second duty dialog, the test
// box. Runs until `until` holds or the time is up.
bool tendWhile(DWORD thread, HWND dialog, const std::function<bool()>& until, int& secondDialogs) {
    const DWORD start = GetTickCount();
    while (!until()) {
        if (GetTickCount() - start > 30000) return false;
        if (HWND second = dutyDialog(thread, dialog)) {
            ++secondDialogs;
            PostMessageA(second, WM_CLOSE, 0, 0);
            Sleep(300);
        }
        if (HWND box = FindWindowA("#32770", "ok"); box && GetWindowThreadProcessId(box, nullptr) == thread)
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        Sleep(20);
    }
    return true;
}

void drive(DWORD thread, HWND host, bool byTimer, const std::string* cards) {
    HWND dialog = nullptr;
    if (!test::waitUntil([&] { return (dialog = dutyDialog(thread)) != nullptr; }, 30000)) {
        check(false, "the duty dialog shows");
        return;
    }
    openDialog = dialog;
    check(!IsWindowEnabled(host), "the host's window is disabled while the dialog is open");
    check(storeCard(dialog, thread, cards[0], cards[1]), "the first card is stored");

    int secondDialogs = 0;
    if (byTimer) {
        inside = Inside::Asked;
        check(tendWhile(
                  thread, dialog, [] { return inside.load() == Inside::Done; }, secondDialogs),
            "the host's timer is done with its calls");
    } else {
        std::atomic<DWORD> otherId{0};
        std::atomic<bool> otherDone{false};
        std::thread other([&] {
            otherId = GetCurrentThreadId();
            callTheDutyExports(false);
            otherDone = true;
        });
        // A dialog the call opened on the other thread would block it there.
        const bool done = tendWhile(
            thread, dialog,
            [&] {
                if (HWND d = otherId ? dutyDialog(otherId) : nullptr) {
                    ++secondDialogs;
                    PostMessageA(d, WM_CLOSE, 0, 0);
                }
                return otherDone.load();
            },
            secondDialogs);
        check(done, "the other thread is done with its calls");
        other.join();
    }
    check(secondDialogs == 0, "no second duty dialog showed");
    check(!IsWindowEnabled(host), "the host's window is still disabled");

    check(storeCard(dialog, thread, cards[2], cards[3]), "the next card is stored in the open dialog");
    check(closeByButton(dialog), "the close button closes the open dialog");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: nested_call_host.exe on|off timer|thread DATASOURCE CARD1 NAME1 CARD2 NAME2\n");
        return 2;
    }
    const bool onDuty = std::string(argv[1]) == "on";
    const bool byTimer = std::string(argv[2]) == "timer";
    const char* dataSource = argv[3];
    const std::string cards[] = {argv[4], argv[5], argv[6], argv[7]};

    // The front office's own window and its COM apartment, as a desktop
    // application has them.
    const HRESULT com = CoInitialize(nullptr);
    HWND host = CreateWindowExA(0, "STATIC", "front office", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HMODULE module = LoadLibraryA("qxempduty.dll");
    if (!module || !host || FAILED(com)) {
        say("cannot load the library, make the window or initialise COM (error %lu)", GetLastError());
        return 1;
    }
    const auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    lib.onDuty = reinterpret_cast<VoidText>(get("EmpOnDuty"));
    lib.offDuty = reinterpret_cast<VoidText>(get("EmpOffDuty"));
    lib.setLanguage = reinterpret_cast<VoidInt>(get("SetLanguageID"));
    lib.test = reinterpret_cast<IntVoid>(get("EmpTest"));

    const DWORD self = GetCurrentThreadId();
    const VoidText outer = onDuty ? lib.onDuty : lib.offDuty;
    const UINT_PTR timer = byTimer ? SetTimer(nullptr, 0, 50, &hostTimer) : 0;
    {
        std::thread driver([&] { drive(self, host, byTimer, cards); });
        outer(dataSource);
        driver.join();
    }
    if (timer) KillTimer(nullptr, timer);
    check(IsWindowEnabled(host), "the host's window is enabled again after the call");
    // The host's apartment outlives the call: initialising again only counts.
    const HRESULT again = CoInitialize(nullptr);
    check(again == S_FALSE, "the host's COM apartment is still there");
    if (SUCCEEDED(again)) CoUninitialize();

    // A later call opens its dialog as usual.
    {
        std::thread driver([&] {
            HWND dialog = nullptr;
            check(
                test::waitUntil([&] { return (dialog = dutyDialog(self)) != nullptr; }, 30000) && closeByButton(dialog),
                "a later call opens its dialog and closes on its button");
        });
        (onDuty ? lib.offDuty : lib.onDuty)(dataSource);
        driver.join();
    }

    FreeLibrary(module);
    DestroyWindow(host);
    CoUninitialize();
    say("%d failed", failures.load());
    return failures ? 1 : 0;
}
