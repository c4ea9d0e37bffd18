// The library end to end, as a front desk uses it: the host calls the
// exported functions, the duty dialog opens on the screen, cards arrive
// through the keyboard input queue at card-reader speed, the close button is
// clicked with the mouse, and the rows land in the test database of the
// run's engine: PostgreSQL, or MariaDB in the run desk_tests_mariadb, which
// takes the cases about the database (see tests/entry/CMakeLists.txt).
//
// The exports are linked into this program from the same objects as the
// DLL, so that the library's own handle counts can be read after the calls.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "duty/card_transaction.h"
#include "duty/duty_messages.h"
#include "duty/duty_module.h"
#include "duty/emp_duty_dlg_win.h"
#include "support/card_fixture.h"
#include "support/held_lock.h"
#include "support/scratch_db.h"
#include "support/test_engine.h"
#include "support/test_server_win.h"
#include "localisation/datapacket.h"
#include "localisation/language_table.h"
#include "localisation/table_file.h"
#include "support/gui_helpers_win.h"
#include "support/table_test_support.h"
#include "toolkit/handles_win.h"

extern "C" {
void __stdcall SetLanguageID(int id);
void __stdcall EmpOffDuty(const char* dataSourceName);
void __stdcall EmpOnDuty(const char* dataSourceName);
}

namespace {

using namespace std::chrono_literals;
using qx::TfEmpDutyDlg;
namespace test = qx::test;

std::string message(int number) { return qx::DutyMessages[number]; }

// "张伟" (Zhang Wei), the demo clerk with card 12345.
const std::string kZhang = "\xd5\xc5\xce\xb0";

// The duty dialog of this thread while it is shown, or nullptr.
TfEmpDutyDlg* shownDutyDialog(DWORD thread) {
    return dynamic_cast<TfEmpDutyDlg*>(qx::TWindow::fromHandle(test::findShownForm(thread, 702, 518)));
}

// Work for the thread that runs the dialog, asked for by the driving thread.
// Screen reads are made there: under Wine, reading the screen from a second
// thread while the first runs a modal loop can block for good. A thread
// timer brings the work into the modal loop.
class GuiThread {
public:
    GuiThread() : timer_(SetTimer(nullptr, 0, 15, &GuiThread::tick)) { current_ = this; }
    ~GuiThread() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    GuiThread(const GuiThread&) = delete;
    GuiThread& operator=(const GuiThread&) = delete;

    // From the driving thread: runs f on the dialog's thread and waits.
    static void run(const std::function<void()>& f) {
        GuiThread* self = current_;
        std::unique_lock lock(self->mutex_);
        self->pending_ = &f;
        self->done_ = false;
        self->cv_.wait(lock, [&] { return self->done_; });
    }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        GuiThread* self = current_;
        if (!self) return;
        const std::function<void()>* f = nullptr;
        {
            std::lock_guard lock(self->mutex_);
            f = std::exchange(self->pending_, nullptr);
        }
        if (!f) return;
        (*f)();
        {
            std::lock_guard lock(self->mutex_);
            self->done_ = true;
        }
        self->cv_.notify_all();
    }

    static inline std::atomic<GuiThread*> current_{nullptr};
    UINT_PTR timer_;
    std::mutex mutex_;
    std::condition_variable cv_;
    const std::function<void()>* pending_ = nullptr;
    bool done_ = false;
};

// Runs a host call on this thread; `drive` runs on a second thread once the
// duty dialog shows with the card box focused, and must end by closing it.
// Returns false when the dialog never showed.
bool atTheDesk(const std::function<void()>& call, const std::function<void(TfEmpDutyDlg&)>& drive) {
    const DWORD thread = GetCurrentThreadId();
    GuiThread gui;
    bool shown = false;
    std::thread driver([&] {
        TfEmpDutyDlg* dialog = nullptr;
        shown = test::waitUntil(
            [&] {
                dialog = shownDutyDialog(thread);
                return dialog && test::focusOf(thread) == dialog->eUserID.handle();
            },
            20000);
        if (shown) drive(*dialog);
    });
    call();
    driver.join();
    return shown;
}

// A card through the reader: the track at a few milliseconds a key, Enter.
void swipe(const std::string& track) {
    EXPECT_TRUE(test::sendText(
        track, test::kCardReader, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }))
        << "the input queue refused the keys of " << track;
}

std::string text(qx::TWindow& w) { return test::windowText(w.handle()); }

// Whether the screen comes to show `colour` a few pixels inside a control's
// client area.
bool waitForColour(qx::TWindow& w, COLORREF colour) {
    return test::waitUntil(
        [&] {
            COLORREF shown = 0;
            GuiThread::run([&] { shown = test::ScreenCapture::ofClient(w.handle()).pixel(3, 3); });
            return shown == colour;
        },
        3000);
}

// A screenshot for people; those of the MariaDB run are named as such.
void screenshot(const std::string& name, qx::TWindow& w) {
    const std::string file = test::testEngine() == test::Engine::MariaDb ? name + "-mariadb" : name;
    GuiThread::run([&] { test::saveScreenshot(file, w.handle()); });
}

void closeByClick(TfEmpDutyDlg& dialog) { EXPECT_TRUE(test::clickAt(dialog.fcShapeBtn1.handle())); }

// What the dialog shows once it has answered a card.
struct Answer {
    std::string memo, result, title;
    bool colourShown = false;  // the information panel came to show the colour asked for
};

// Swipes a card, waits until the result line no longer shows `before`, and
// reads the answer; on the driving thread.
Answer swipeAndRead(TfEmpDutyDlg& d, const std::string& card, COLORREF panel, const std::string& before) {
    swipe(card);
    EXPECT_TRUE(test::waitUntil([&] { return text(d.lResult) != before; })) << "no answer to card " << card;
    return {text(d.mmInfo), text(d.lResult), d.lCaption.caption(), waitForColour(d.pInfo, panel)};
}

// Named after the module that holds the library's code: this program here.
std::filesystem::path tableFile() { return qx::LanguageTablePath(); }

// The sounds the dialog asked for, in order.
std::vector<UINT> beeps;
BOOL WINAPI recordBeep(UINT type) {
    beeps.push_back(type);
    return TRUE;
}

// The test database's tables with two staff and the server's clock pinned.
class DeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        admin_.ConnectDatabase(qx::test::testDataSource());
        test::run(admin_.qGetData, {
                                       "delete from OnDuty",
                                       "delete from HotelUser",
                                       "insert into HotelUser values ('0001', '" + kZhang + "', 'P-1001', '12345')",
                                       "insert into HotelUser values ('0003', 'Maria', 'P-1003', ';34567?')",
                                   });
        pinClock("2026-12-10 08:15:00");
        std::filesystem::remove(tableFile());
        SetLanguageID(0);
        beeps.clear();
        TfEmpDutyDlg::setBeepFunction(&recordBeep);
    }
    void TearDown() override {
        TfEmpDutyDlg::setBeepFunction(nullptr);
        SetLanguageID(0);
        test::run(admin_.qGetData, {"delete from OnDuty", "delete from HotelUser", "delete from TestClock"});
        std::filesystem::remove(tableFile());
    }
    void pinClock(const std::string& instant) {
        test::run(admin_.qGetData, {"delete from TestClock", "insert into TestClock values ('" + instant + "')"});
    }
    std::string row(const std::string& userId, const std::string& columns) {
        return test::scalar(admin_.qGetData, "select " + columns + " from OnDuty where UserID = '" + userId + "'");
    }

    qx::TdmDuty admin_;
};

// A card swiped at the desk and the answer it gets.
struct Swipe {
    const char* card;
    COLORREF panel;  // the information panel's colour
    const char* panelName;
    const char* screenshot;
    std::string memo;
    int result;  // the message on the result line
};

// One call at the desk with the server's clock pinned: the dialog's look,
// the cards swiped into it, Zhang's duty row and the sounds afterwards.
struct DeskCall {
    const char* what;
    void(__stdcall* call)(const char*);
    const char* clock;
    COLORREF main;  // the main panel's colour
    const char* mainName;
    const char* screenshot;  // of the dialog as it opens
    int title;
    std::vector<Swipe> swipes;
    std::vector<std::pair<std::string, std::string>> row;  // columns of Zhang's duty row and their values
    std::vector<UINT> beeps;
};

TEST_F(DeskTest, ClockInADuplicateAndClockOutThroughTheDialog) {
    const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 128, 0), teal = RGB(0, 128, 128), red = RGB(255, 0, 0);
    const DeskCall calls[] = {
        {"clock in, then the same card again", &EmpOnDuty, "2026-12-10 08:15:00", blue, "blue", "desk-1-clock-in-open",
            qx::msgOnDutyTitle,
            {{";12345?", teal, "teal", "desk-2-clocked-in", kZhang + "\r\n2026-12-10\r\n08:15:00", qx::msgStored},
                // "张伟已经有上班时间!": Zhang Wei already has a clock-in time!
                {"12345", red, "red", "desk-3-already-clocked-in",
                    kZhang + "\xd2\xd1\xbe\xad\xd3\xd0\xc9\xcf\xb0\xe0\xca\xb1\xbc\xe4!", qx::msgInputRejected}},
            // The name is copied from the staff view into the record, through
            // the connection's character set: two characters on the server,
            // the same GBK bytes read back.
            {{"count(*)", "1"}, {"OnTime", "2026-12-10 08:15:00"}, {"OffTime", "<null>"}, {"UserName", kZhang},
                {"char_length(UserName)", "2"}},
            // The default sound for the stored time, the error sound for the
            // rejection.
            {MB_OK, MB_ICONHAND}},
        {"clock out", &EmpOffDuty, "2026-12-10 17:30:00", green, "green", "desk-4-clock-out-open", qx::msgOffDutyTitle,
            {{";12345?", teal, "teal", "desk-5-clocked-out", kZhang + "\r\n2026-12-10\r\n17:30:00", qx::msgStored}},
            {{"OffTime", "2026-12-10 17:30:00"}}, {MB_OK}},
    };
    for (const DeskCall& c : calls) {
        SCOPED_TRACE(c.what);
        pinClock(c.clock);
        beeps.clear();
        bool mainShown = false;
        std::vector<Answer> answers;
        ASSERT_TRUE(atTheDesk([&] { c.call(test::testDataSource().c_str()); },
            [&](TfEmpDutyDlg& d) {
                mainShown = waitForColour(d.pMain, c.main);
                screenshot(c.screenshot, d);
                std::string before;
                for (const Swipe& s : c.swipes) {
                    answers.push_back(swipeAndRead(d, s.card, s.panel, before));
                    before = answers.back().result;
                    screenshot(s.screenshot, d);
                }
                closeByClick(d);
            }));
        EXPECT_TRUE(mainShown) << "main panel not " << c.mainName;
        ASSERT_EQ(answers.size(), c.swipes.size());
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const Swipe& s = c.swipes[i];
            SCOPED_TRACE(s.card);
            EXPECT_EQ(answers[i].title, message(c.title));
            EXPECT_EQ(answers[i].memo, s.memo);
            EXPECT_EQ(answers[i].result, message(s.result));
            EXPECT_TRUE(answers[i].colourShown) << "information panel not " << s.panelName;
        }
        for (const auto& [column, value] : c.row) EXPECT_EQ(row("0001", column), value) << column;
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(DeskTest, FirstCallCollectsTheDialogTextsAndALanguageShowsTheirTranslations) {
    ASSERT_TRUE(atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); }, closeByClick));
    std::map<std::string, std::string> collected;
    for (auto& [id, r] : qx::test::tableFileRows(tableFile())) collected[id] = r[1];
    std::map<std::string, std::string> expected = {
        {"tfempdutydlg.lcaption.caption", "\xd4\xb1\xb9\xa4\xc9\xcf\xb0\xe0\r\n"},  // staff clock in
        {"tfempdutydlg.fclabel1.caption", "\xd4\xb1\xb9\xa4\xd7\xca\xc1\xcf\r\n"},  // staff details
        {"tfempdutydlg.label1.caption", "\xc7\xeb\xc0\xad\xbf\xa8...\r\n"},         // please swipe...
        {"tfempdutydlg.panel5.caption", " \xd4\xb1\xb9\xa4\xbf\xa8\xba\xc5:\r\n"},  // staff card number:
        {"tfempdutydlg.euserid.text", "eUserID\r\n"},
        {"tfempdutydlg.fcshapebtn1.caption", "\xb9\xd8\xb1\xd5\r\n"},  // close
        {"tfempdutydlg.caption", "Dialog"},
    };
    for (int i = 0; i < qx::kDutyMessageCount; ++i) expected[std::to_string(i)] = message(i);
    EXPECT_EQ(collected, expected);

    // A translator fills the first column.
    const std::map<std::string, std::string> english = {
        {"1", "Clock in"},
        {"8", "Stored"},
        {"tfempdutydlg.label1.caption", "Please swipe your card"},
        {"tfempdutydlg.fclabel1.caption", "Employee"},
        {"tfempdutydlg.fcshapebtn1.caption", "Close"},
    };
    qx::test::translateTableFile(tableFile(), 1, english);

    SetLanguageID(1);
    std::string title, label, details, button, result;
    ASSERT_TRUE(atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); },
        [&](TfEmpDutyDlg& d) {
            title = d.lCaption.caption();
            label = text(d.Label1);
            details = d.fcLabel1.caption();
            button = d.fcShapeBtn1.caption();
            swipe("12345");
            EXPECT_TRUE(test::waitUntil([&] { return !text(d.lResult).empty(); })) << "no answer to the card";
            result = text(d.lResult);
            screenshot("desk-6-translated", d);
            closeByClick(d);
        }));
    EXPECT_EQ(title, "Clock in");
    EXPECT_EQ(label, "Please swipe your card");
    EXPECT_EQ(details, "Employee");
    EXPECT_EQ(button, "Close");
    EXPECT_EQ(result, "Stored");
}

TEST_F(DeskTest, AServerStoppedWhileTheDialogIsOpenShowsTheErrorAndTheNextCardAfterItsRestartIsStored) {
    qx::test::ErrorBoxSeen seen;
    bool halted = false, resumed = false, stillOpen = false;
    std::string boxAfterError, result;
    const DWORD thread = GetCurrentThreadId();
    ASSERT_TRUE(atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); },
        [&](TfEmpDutyDlg& d) {
            halted = test::testServer("halt");
            swipe("12345");
            seen = test::closeErrorBox(thread);
            EXPECT_TRUE(test::waitUntil([&] { return !test::findThreadWindow(thread, "#32770"); }))
                << "the error box did not close";
            stillOpen = IsWindowVisible(d.handle()) != FALSE;
            resumed = test::testServer("resume");
            // The failed card was wiped by the one-second timer meanwhile.
            EXPECT_TRUE(test::waitUntil([&] { return text(d.eUserID).empty(); })) << "the failed card was never wiped";
            swipe("12345");
            EXPECT_TRUE(test::waitUntil([&] { return !text(d.lResult).empty(); }, 15000))
                << "no answer to the card after the restart";
            result = text(d.lResult);
            closeByClick(d);
        }));
    ASSERT_TRUE(halted && resumed) << "could not stop and start the test server";
    EXPECT_TRUE(seen.stopIcon);
    EXPECT_FALSE(seen.text.empty());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, message(qx::msgStored));
    // The admin connection went with the server; a new one sees the row.
    qx::TdmDuty observer;
    observer.ConnectDatabase(qx::test::testDataSource());
    EXPECT_EQ(test::scalar(observer.qGetData, "select count(*) from OnDuty where OnTime is not null"), "1");
    admin_.reconnect();
}

// Another session holds Zhang's duty record locked, as the front office does
// while it edits it. The card waits out the statement limit as shipped, the
// dialog shows the driver's timeout in red with "input rejected", nothing is
// written, and once the lock is gone the next card is stored in the same
// dialog on the same connection.
TEST_F(DeskTest, ALockedDutyRecordShowsTheTimeoutInTheDialogAndTheNextCardIsStored) {
    test::run(admin_.qGetData, {"insert into OnDuty(HotelDate, UserID, UserName, PassNo, OnTime, OffTime) values "
                                "('2026-12-10', '0001', '" +
                                   kZhang +
                                   "', 'P-1001', "
                                   "'2026-12-10 08:00:00', '2026-12-10 12:00:00')"});
    pinClock("2026-12-10 13:00:00");
    std::optional<qx::test::HeldLock> lock;
    lock.emplace(test::engineLogin(test::testEngine()), "select * from OnDuty where UserID = '0001' for update");

    double waited = 0;
    std::string lockedMemo, lockedResult, offTimeWhileLocked, nextResult;
    bool red = false;
    ASSERT_TRUE(atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); },
        [&](TfEmpDutyDlg& d) {
            swipe("12345");
            const auto entered = std::chrono::steady_clock::now();
            EXPECT_TRUE(test::waitUntil([&] { return !text(d.lResult).empty(); }, 90000))
                << "no answer to the card on the locked record";
            waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - entered).count();
            lockedMemo = text(d.mmInfo);
            lockedResult = text(d.lResult);
            red = waitForColour(d.pInfo, RGB(255, 0, 0));
            screenshot("desk-locked-record", d);
            offTimeWhileLocked = row("0001", "OffTime");
            lock.reset();
            EXPECT_TRUE(test::waitUntil([&] { return text(d.eUserID).empty(); }))
                << "the rejected card was never wiped";
            swipe("12345");
            EXPECT_TRUE(test::waitUntil([&] { return text(d.lResult) == message(qx::msgStored); }, 15000))
                << "the card after the lock was not stored";
            nextResult = text(d.lResult);
            closeByClick(d);
        }));
    std::printf(
        "swipe (Enter) on a locked record to the answer: %.1f s (limit %d s)\n", waited, qx::odbc::kStatementTimeLimit);
    EXPECT_GE(waited, qx::odbc::kStatementTimeLimit - 1.0);
    EXPECT_LT(waited, qx::odbc::kStatementTimeLimit + 15.0);
    EXPECT_NE(lockedMemo.find("statement timeout"), std::string::npos) << lockedMemo;
    EXPECT_EQ(lockedResult, message(qx::msgInputRejected));
    EXPECT_TRUE(red) << "information panel not red";
    EXPECT_EQ(offTimeWhileLocked, "2026-12-10 12:00:00");
    EXPECT_EQ(nextResult, message(qx::msgStored));
    EXPECT_EQ(row("0001", "count(*)"), "1");
    EXPECT_EQ(row("0001", "OnTime"), "2026-12-10 13:00:00");
    EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONHAND, MB_OK}));
}

// The bytes allocated and not yet freed on all heaps of the process (the
// C and C++ runtime's allocations among them), walked block by block.
long long heapBytesInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    long long total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heap);
    }
    return total;
}

long long workingSetBytes() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return static_cast<long long>(pmc.WorkingSetSize);
}

TEST_F(DeskTest, AHundredCallsLeaveNoHandleAndNoMemoryBehind) {
    auto oneCall = [] { return atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); }, closeByClick); };
    // Warm up: code pages, fonts, the driver and the heap settle.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(oneCall());
    const auto handlesBefore = qx::liveHandlesTotal();
    const long long bytesBefore = heapBytesInUse(), residentBefore = workingSetBytes();
    int shown = 0;
    for (int i = 0; i < 100; ++i) shown += oneCall() ? 1 : 0;
    const long long bytesAfter = heapBytesInUse(), residentAfter = workingSetBytes();
    std::printf(
        "100 calls: heap bytes in use %lld -> %lld (%+lld), working set %lld -> %lld KiB, "
        "live library handles %ld -> %ld\n",
        bytesBefore, bytesAfter, bytesAfter - bytesBefore, residentBefore / 1024, residentAfter / 1024, handlesBefore,
        qx::liveHandlesTotal());
    EXPECT_EQ(shown, 100);
    EXPECT_EQ(qx::liveHandlesTotal(), 0L);
    EXPECT_EQ(handlesBefore, 0L);
    for (auto kind : {qx::HandleKind::Window, qx::HandleKind::Font, qx::HandleKind::Brush, qx::HandleKind::Region,
             qx::HandleKind::Bitmap, qx::HandleKind::ImageList, qx::HandleKind::MemoryDC, qx::HandleKind::WindowDC})
        EXPECT_EQ(qx::liveHandles(kind), 0L) << static_cast<int>(kind);
    EXPECT_FALSE(shownDutyDialog(GetCurrentThreadId()));
    // Flat: less than 1 KiB a call on average.
    EXPECT_GT(bytesBefore, 0);
    EXPECT_LT(bytesAfter - bytesBefore, 100 * 1024);
}

// From the Enter of a swipe to the outcome on the screen's information
// panel, card after card in one dialog: two clock-ins, then both cards again.
TEST_F(DeskTest, EachSwipeIsAnsweredWithinAQuarterOfASecond) {
    std::vector<double> shownMs;
    ASSERT_TRUE(atTheDesk([] { EmpOnDuty(test::testDataSource().c_str()); },
        [&](TfEmpDutyDlg& d) {
            std::string before = text(d.mmInfo);
            for (const char* card : {";12345?", ";34567?", "12345", ";34567?"}) {
                swipe(card);
                const auto entered = std::chrono::steady_clock::now();
                const bool changed = test::waitUntil([&] { return text(d.mmInfo) != before; }, 5000);
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - entered;
                EXPECT_TRUE(changed) << card;
                shownMs.push_back(took.count());
                before = text(d.mmInfo);
            }
            closeByClick(d);
        }));
    std::printf("swipe (Enter) to the outcome shown (ms, %s):", test::engineName(test::testEngine()));
    for (double ms : shownMs) std::printf(" %.0f", ms);
    std::printf("\n");
    for (double ms : shownMs) EXPECT_LT(ms, 250.0);
    EXPECT_EQ(row("0001", "count(*)"), "1");
    EXPECT_EQ(row("0003", "count(*)"), "1");
}

}  // namespace
