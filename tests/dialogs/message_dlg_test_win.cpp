// The message dialog as the library shows it: ShowMessageDlg runs its modal
// loop on the test thread while a script of steps, run by a thread timer
// inside that loop, reads the screen and sends mouse and keyboard input
// through the platform's input path.
#include "dialogs/message_dlg_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <cstdlib>
#include <vector>

#include "common/error.h"
#include "dialogs/pictures_win.h"
#include "support/dialog_stand_ins.h"
#include "localisation/caption_registry.h"
#include "localisation/table_file.h"
#include "support/table_test_support.h"
#include "support/gui_helpers_win.h"
#include "support/text_ink_win.h"

namespace qx {
namespace {

using test::ScreenCapture;

constexpr COLORREF kRed = RGB(0xFF, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 0xFF);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

// "错误" (error), "是" (yes), "否" (no)
const std::string kErrorTitle = "\xb4\xed\xce\xf3";
const std::string kYes = "\xca\xc7";
const std::string kNo = "\xb7\xf1";

// --- the script ----------------------------------------------------------------

// One step of a script: returns true when done, false to be asked again at
// the next tick.
using Step = std::function<bool(TfMyMessageDlg&)>;

// Runs ShowMessageDlg on this thread while a thread timer walks the steps in
// order, every 30 ms, against the dialog on screen. A script that does not
// finish within its time closes the dialog, so that the test fails instead
// of hanging.
class Script {
public:
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}

    int run(const std::string& text, const std::string& title, int flags) {
        active_ = this;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        UINT_PTR timer = SetTimer(nullptr, 0, 30, &Script::tick);
        const int result = ShowMessageDlg(text, title, flags);
        KillTimer(nullptr, timer);
        active_ = nullptr;
        return result;
    }

    bool finished() const { return next_ == steps_.size(); }
    bool timedOut() const { return timedOut_; }
    const std::string& failure() const { return failure_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!active_) return;
        try {
            active_->step();
        } catch (const std::exception& e) {
            active_->failure_ = e.what();
            active_->closeDialog();
        }
    }

    // The dialog shown by this thread, once it is visible.
    static TfMyMessageDlg* shownDialog() {
        HWND w = test::findThreadWindow(GetCurrentThreadId(), "QxForm");
        return w ? dynamic_cast<TfMyMessageDlg*>(TWindow::fromHandle(w)) : nullptr;
    }

    void closeDialog() {
        if (TfMyMessageDlg* d = shownDialog()) PostMessageA(d->handle(), WM_CLOSE, 0, 0);
    }

    void step() {
        if (std::chrono::steady_clock::now() > deadline_) {
            timedOut_ = true;
            closeDialog();
            return;
        }
        TfMyMessageDlg* d = shownDialog();
        if (!d || finished()) return;
        if (steps_[next_](*d)) ++next_;
    }

    static inline Script* active_ = nullptr;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool timedOut_ = false;
    std::string failure_;
};

// A window's rectangle on the screen.
RECT screenRect(const TWindow& w) {
    RECT r{};
    GetWindowRect(w.handle(), &r);
    return r;
}

// The colour of one pixel of the screen.
COLORREF screenPixel(int x, int y) { return ScreenCapture(x, y, 1, 1).pixel(0, 0); }

using qx::test::sendKeyStroke;
using qx::test::sendMouse;

// A point inside pMsg that no control covers, left of the buttons.
POINT panelPoint(const TfMyMessageDlg& d) {
    RECT r = screenRect(d.pMsg);
    return {r.left + 40, r.bottom - 30};
}

// Steps that wait until the dialog is painted: the panel shows red or blue.
Step painted() {
    return [](TfMyMessageDlg& d) {
        POINT p = panelPoint(d);
        COLORREF c = screenPixel(p.x, p.y);
        return c == kRed || c == kBlue;
    };
}

// Steps that click a button with the mouse: move there, wait for the
// cursor, press and release.
std::vector<Step> clickOn(TfcShapeBtn TfMyMessageDlg::*button) {
    auto target = std::make_shared<POINT>();
    return {
        [=](TfMyMessageDlg& d) {
            RECT r = screenRect(d.*button);
            *target = {r.left + 20, r.top + 10};
            sendMouse(0, *target);
            return true;
        },
        [=](TfMyMessageDlg&) {
            POINT p{};
            GetCursorPos(&p);
            return p.x == target->x && p.y == target->y;
        },
        [](TfMyMessageDlg&) {
            sendMouse(MOUSEEVENTF_LEFTDOWN);
            sendMouse(MOUSEEVENTF_LEFTUP);
            return true;
        },
    };
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Step closeRequest() {
    return [](TfMyMessageDlg& d) {
        PostMessageA(d.handle(), WM_CLOSE, 0, 0);
        return true;
    };
}

// No window of the dialog's class is left on this thread, shown or hidden.
bool noDialogWindowLeft() {
    bool found = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            if (test::className(w) == "QxForm") *reinterpret_cast<bool*>(lp) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return !found;
}

#define EXPECT_SCRIPT_DONE(script)         \
    do {                                   \
        EXPECT_FALSE((script).timedOut()); \
        EXPECT_TRUE((script).finished());  \
        EXPECT_EQ((script).failure(), ""); \
    } while (0)

// --- colour and buttons by flags ---------------------------------------------------

TEST(MessageDialog, FlagsChooseThePanelColourAndTheButtons) {
    struct Case {
        int flags;
        COLORREF panel;
        bool twoButtons;
    };
    const Case cases[] = {
        {0x10, kRed, false},
        {0x00, kBlue, false},
        {0x14, kRed, true},
        {0x30, kRed, false},
        {0x20, kBlue, false},
        {0x40, kBlue, false},
        {0x05, kBlue, true},
        {0x03, kBlue, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        COLORREF panel = 0, cancelEdge = 0, okEdge = 0;
        bool okVisible = false, cancelVisible = false;
        std::string okCaption, cancelCaption;
        Script script({
            painted(),
            [&](TfMyMessageDlg& d) {
                POINT p = panelPoint(d);
                panel = screenPixel(p.x, p.y);
                okVisible = IsWindowVisible(d.bOK.handle()) != FALSE;
                cancelVisible = IsWindowVisible(d.bCancel.handle()) != FALSE;
                okCaption = d.bOK.caption();
                cancelCaption = d.bCancel.caption();
                // The left edge of each button's place: the button's light
                // bevel, or the panel where the button is hidden.
                RECT ok = screenRect(d.bOK), cancel = screenRect(d.bCancel);
                okEdge = screenPixel(ok.left, ok.top + 24);
                cancelEdge = screenPixel(cancel.left, cancel.top + 24);
                return true;
            },
            closeRequest(),
        });
        EXPECT_EQ(script.run("Message text", "Title", c.flags), mrCancel);
        EXPECT_SCRIPT_DONE(script);
        EXPECT_EQ(panel, c.panel);
        EXPECT_TRUE(okVisible);
        EXPECT_EQ(okCaption, kYes);
        EXPECT_EQ(okEdge, GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
        EXPECT_EQ(cancelVisible, c.twoButtons);
        EXPECT_EQ(cancelCaption, kNo);
        EXPECT_EQ(cancelEdge, c.twoButtons ? GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF : c.panel);
        EXPECT_TRUE(noDialogWindowLeft());
    }
}

// --- results -------------------------------------------------------------------------

TEST(MessageDialog, ButtonsAnswerWithTheirResults) {
    struct Case {
        int flags;
        TfcShapeBtn TfMyMessageDlg::*button;
        int result;
    };
    const Case cases[] = {
        {0x10, &TfMyMessageDlg::bOK, 1},
        {0x14, &TfMyMessageDlg::bOK, 1},
        {0x14, &TfMyMessageDlg::bCancel, 2},
        {0x04, &TfMyMessageDlg::bCancel, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " result " << c.result);
        Script script(std::vector<Step>{painted()} + clickOn(c.button));
        EXPECT_EQ(script.run("Press a button", kErrorTitle, c.flags), c.result);
        EXPECT_SCRIPT_DONE(script);
    }
}

TEST(MessageDialog, CloseRequestAnswersNoEvenWithoutTheNoButton) {
    for (int flags : {0x10, 0x14}) {
        Script script({painted(), closeRequest()});
        EXPECT_EQ(script.run("Closed by the platform", kErrorTitle, flags), mrCancel) << flags;
        EXPECT_SCRIPT_DONE(script);
    }
}

// Counts the key presses this thread's messages carry, so that a test sees
// that keys reached the dialog.
class KeyWatch {
public:
    KeyWatch() {
        count_ = 0;
        hook_ = SetWindowsHookExA(WH_KEYBOARD, &KeyWatch::proc, nullptr, GetCurrentThreadId());
    }
    ~KeyWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    int presses() const { return count_; }

private:
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp) {
        // Bit 31 clear: a key going down; HC_ACTION: taken off the queue.
        if (code == HC_ACTION && !(lp & 0x80000000)) {
            if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB) ++count_;
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline int count_ = 0;
    HHOOK hook_ = nullptr;
};

TEST(MessageDialog, EnterEscapeAndTabDoNothing) {
    for (int flags : {0x10, 0x14}) {
        SCOPED_TRACE(flags);
        KeyWatch keys;
        bool stillOpen = false;
        std::string focus = "unset";
        Script script({
            painted(),
            [](TfMyMessageDlg& d) { return GetActiveWindow() == d.handle(); },
            [](TfMyMessageDlg&) {
                for (WORD vk : {WORD(VK_RETURN), WORD(VK_ESCAPE), WORD(VK_TAB), WORD(VK_RETURN)}) sendKeyStroke(vk);
                return true;
            },
            // Input comes off the queue before the next timer tick: by now
            // every key was handled.
            [&](TfMyMessageDlg& d) {
                if (keys.presses() < 4) return false;
                stillOpen = IsWindowVisible(d.handle()) && d.modalResult() == mrNone;
                HWND f = GetFocus();
                focus = f ? test::className(f) : "";
                return true;
            },
            closeRequest(),
        });
        EXPECT_EQ(script.run("Keys do nothing here", kErrorTitle, flags), mrCancel);
        EXPECT_SCRIPT_DONE(script);
        EXPECT_EQ(keys.presses(), 4);
        EXPECT_TRUE(stillOpen);
        // No control took the focus.
        EXPECT_TRUE(focus == "" || focus == "QxForm" || focus == "QxPanel") << focus;
    }
}

// --- title and text ---------------------------------------------------------------

TEST(MessageDialog, TitleLabelSizesToTheTitleAndAnEmptyTitleHasNoSize) {
    struct Case {
        std::string title;
        bool empty;
    };
    for (const Case& c : {Case{"", true}, Case{kErrorTitle, false}, Case{"\xc8\xb7\xb6\xa8", false}}) {
        SCOPED_TRACE(c.title);
        TRect bounds;
        std::string caption = "unset";
        Script script({
            painted(),
            [&](TfMyMessageDlg& d) {
                bounds = d.fcLabel1.bounds();
                caption = d.fcLabel1.caption();
                return true;
            },
            closeRequest(),
        });
        script.run("Some text", c.title, 0x10);
        EXPECT_SCRIPT_DONE(script);
        EXPECT_EQ(caption, c.title);
        EXPECT_EQ(bounds.left, 8);
        EXPECT_EQ(bounds.top, 8);
        if (c.empty) {
            EXPECT_EQ(bounds.width(), 0);
            EXPECT_EQ(bounds.height(), 0);
        } else {
            EXPECT_GT(bounds.width(), 20);
            EXPECT_GT(bounds.height(), 12);
        }
    }
}

// Which rows and columns of a capture hold the colour.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::vector<bool> rows;
    explicit Ink(const ScreenCapture& cap, COLORREF colour) : rows(cap.height(), false) {
        for (int y = 0; y < cap.height(); ++y)
            for (int x = 0; x < cap.width(); ++x)
                if (cap.pixel(x, y) == colour) {
                    rows[y] = true;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    // Runs of inked rows: the text lines.
    int lines() const {
        int n = 0;
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (rows[y] && (y == 0 || !rows[y - 1])) ++n;
        return n;
    }
};

// How the platform breaks text at a width, in the dialog's text font: the
// number of lines and the width of the widest.
struct Layout {
    int lines = 0;
    int widest = 0;
};
Layout layoutAtWidth(const std::string& text, int width) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(
        -16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, 0, PROOF_QUALITY, VARIABLE_PITCH, "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return {(r.bottom - r.top) / tm.tmHeight, r.right - r.left};
}

int linesAtWidth(const std::string& text, int width) { return layoutAtWidth(text, width).lines; }

TEST(MessageDialog, LongTextWrapsAtTheLabelWidth) {
    // Short words, as many as make the platform break them into a different
    // number of lines at 457 pixels than at a width 25 pixels either side,
    // and no more than the label's height holds. Which words do depends on
    // the font's widths, so a few runs of words are tried.
    const std::vector<std::vector<std::string>> runs = {
        {"ab ", "ab ", "wrap "}, {"a ", "bb ", "ccc "}, {"text ", "i "}, {"word ", "wrap ", "ab ", "x "}};
    std::string text;
    int expectedLines = 0;
    for (const auto& run : runs) {
        for (int words = 20; words < 400 && expectedLines == 0; ++words) {
            std::string candidate;
            for (int i = 0; i < words; ++i) candidate += run[static_cast<size_t>(i) % run.size()];
            const int lines = linesAtWidth(candidate, 457);
            if (lines > 9) break;
            if (lines >= 3 && linesAtWidth(candidate, 432) != lines && linesAtWidth(candidate, 482) != lines) {
                text = candidate;
                expectedLines = lines;
            }
        }
    }
    ASSERT_GT(expectedLines, 0) << "no text tells the widths apart";

    int lines = 0, right = -1, height = 0;
    Script script({
        painted(),
        [&](TfMyMessageDlg& d) {
            RECT r = screenRect(d.lCaption);
            Ink ink(ScreenCapture(r.left, r.top, r.right - r.left, r.bottom - r.top), kWhite);
            lines = ink.lines();
            right = ink.right;
            height = r.bottom - r.top;
            return true;
        },
        closeRequest(),
    });
    script.run(text, kErrorTitle, 0x10);
    EXPECT_SCRIPT_DONE(script);
    EXPECT_EQ(height, 217);
    EXPECT_EQ(lines, expectedLines);
    // The widest line's ink ends near where the platform's layout at the
    // label's width puts its end (the last glyph's ink stops short of its
    // advance), inside the label.
    const int widest = layoutAtWidth(text, 457).widest;
    EXPECT_LT(right, 457);
    // That holds only where the platform draws the label's font as wide as
    // it measures it. Wine's Tahoma as Debian ships it (fonts-wine for the
    // twin's Wine 8, the WoW64 root's Wine 10) does not: its bold face has
    // the regular face's glyph shapes under the bold advances, and at 16
    // pixels Wine draws even the regular face narrower than it measures it.
    TFont regularFont = tahomaBold(-16, clWhite);
    regularFont.bold = false;
    const test::TextInk bold = test::measureTextInk(tahomaBold(-16, clWhite), "Cannot write file");
    const test::TextInk regular = test::measureTextInk(regularFont, "Cannot write file");
    if (!bold.inkEndsAtTheExtent()) {
        GTEST_SKIP() << "the platform draws the label's font narrower than it measures it: \"Cannot write file\" in "
                     << "Tahoma -16 bold: " << bold << "; regular: " << regular << ". The label's ink ends at " << right
                     << " of a " << widest << "-pixel line.";
    }
    EXPECT_GT(right, widest - 20);
}

TEST(MessageDialog, TextBeyondTheLabelIsCutAtItsEdges) {
    // One word far wider than the label, then more lines than fit.
    std::string text(90, 'W');
    for (int i = 0; i < 20; ++i) text += "\r\nline " + std::to_string(i);

    struct Seen {
        int labelRight = -1, labelBottom = -1;
        bool inkRightOfLabel = true, inkBelowLabel = true;
        int inkRight = -1, inkBottom = -1;
    } seen;
    Script script({
        painted(),
        [&](TfMyMessageDlg& d) {
            // The panel's client area inside its one-pixel bevel: ink may
            // only be inside the label (or in the title and the buttons,
            // which lie elsewhere).
            RECT label = screenRect(d.lCaption);
            POINT origin{1, 1};
            ClientToScreen(d.pMsg.handle(), &origin);
            const TRect client = d.pMsg.clientRect();
            ScreenCapture cap(origin.x, origin.y, client.width() - 2, client.height() - 2);
            const int lx = label.left - origin.x, ly = label.top - origin.y;
            const int lr = label.right - origin.x, lb = label.bottom - origin.y;
            seen.labelRight = lr - lx;
            seen.labelBottom = lb - ly;
            seen.inkRightOfLabel = seen.inkBelowLabel = false;
            for (int y = ly; y < lb; ++y)
                for (int x = lr; x < cap.width(); ++x)
                    if (cap.pixel(x, y) == kWhite) seen.inkRightOfLabel = true;
            // Between the label and the buttons.
            for (int y = lb; y < lb + 6; ++y)
                for (int x = 0; x < cap.width(); ++x)
                    if (cap.pixel(x, y) == kWhite) seen.inkBelowLabel = true;
            Ink ink(ScreenCapture(label.left, label.top, label.right - label.left, label.bottom - label.top), kWhite);
            seen.inkRight = ink.right;
            seen.inkBottom = ink.bottom;
            return true;
        },
        closeRequest(),
    });
    script.run(text, kErrorTitle, 0x10);
    EXPECT_SCRIPT_DONE(script);
    EXPECT_EQ(seen.labelRight, 457);
    EXPECT_EQ(seen.labelBottom, 217);
    EXPECT_FALSE(seen.inkRightOfLabel);
    EXPECT_FALSE(seen.inkBelowLabel);
    // The text reaches the edges and is cut there.
    EXPECT_GE(seen.inkRight, 457 - 4);
    EXPECT_GE(seen.inkBottom, 217 - 12);
}

// --- texts through the translation table ---------------------------------------

class MessageDialogTable : public qx::test::TableFolderTest {
protected:
    void SetUp() override {
        TableFolderTest::SetUp();
        FreeCaptionRegistry();
        RegisterCaptionInfos();
    }
    void TearDown() override {
        FreeCaptionRegistry();
        TableFolderTest::TearDown();
    }
    std::map<std::string, datapacket::Row> fileRows() {
        std::map<std::string, datapacket::Row> rows;
        if (auto table = tablefile::load(tableFile().string()))
            for (auto& row : table->rows) rows[row[0]] = row;
        return rows;
    }
    // Shows a dialog and reads its button and title captions.
    void showOnce(std::string* okCaption = nullptr, std::string* cancelCaption = nullptr) {
        Script script({
            painted(),
            [&](TfMyMessageDlg& d) {
                if (okCaption) *okCaption = d.bOK.caption();
                if (cancelCaption) *cancelCaption = d.bCancel.caption();
                return true;
            },
            closeRequest(),
        });
        EXPECT_EQ(script.run("Text", kErrorTitle, 0x14), mrCancel);
        EXPECT_SCRIPT_DONE(script);
    }
};

TEST_F(MessageDialogTable, OpenTableCollectsTheDialogsFourTexts) {
    OpenLanguageTable();
    showOnce();
    ReleaseLanguageTable();

    // The keys of the stand-in with the same names, classes and order.
    std::map<std::string, std::string> expected{{"tfmymessagedlg.caption", "Dialog"}};
    for (const qx::test::DialogRow& r : qx::test::messageDialogRows())
        if (r.key && !isBlank(r.defaultText)) expected[r.key] = r.defaultText;
    ASSERT_EQ(expected.size(), 4u);
    std::map<std::string, std::string> collected;
    for (auto& [id, row] : fileRows()) collected[id] = row[1];
    EXPECT_EQ(collected, expected);
}

TEST_F(MessageDialogTable, ClosedTableCollectsNothing) {
    showOnce();
    ReleaseLanguageTable();
    EXPECT_FALSE(std::filesystem::exists(tableFile()));
}

TEST_F(MessageDialogTable, ChosenLanguageShowsTheTranslatedButtons) {
    OpenLanguageTable();
    showOnce();
    ReleaseLanguageTable();
    std::vector<datapacket::Row> rows;
    for (auto [id, row] : fileRows()) {
        if (id == "tfmymessagedlg.bok.caption") row[2] = "Yes";
        if (id == "tfmymessagedlg.bcancel.caption") row[2] = "No";
        rows.push_back(row);
    }
    tablefile::save(tableFile().string(), rows);

    SetLanguageID(1);
    OpenLanguageTable();
    std::string ok, cancel;
    showOnce(&ok, &cancel);
    ReleaseLanguageTable();
    EXPECT_EQ(ok, "Yes");
    EXPECT_EQ(cancel, "No");
}

// --- pictures ------------------------------------------------------------------------

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Pictures, ResourcesOfThisModuleAreTheCommittedFiles) {
    const char* source = std::getenv("QX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const struct {
        const char* name;
        const char* file;
    } pictures[] = {{kKeysPicture, "keys.bmp"}, {kCrossPicture, "cross.bmp"}, {kTickPicture, "tick.bmp"}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::string file = fileBytes(std::filesystem::path(source) / "resources" / p.file);
        ASSERT_GT(file.size(), 14u);
        HRSRC res = FindResourceA(moduleInstance(), p.name, reinterpret_cast<LPCSTR>(RT_BITMAP));
        ASSERT_NE(res, nullptr);
        const auto* data = static_cast<const char*>(LockResource(LoadResource(moduleInstance(), res)));
        EXPECT_EQ(std::string(data, SizeofResource(moduleInstance(), res)), file.substr(14));
        unique_bitmap bmp = LoadPicture(p.name);
        BITMAP info{};
        GetObjectA(bmp.get(), sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 32);
        EXPECT_EQ(info.bmHeight, 32);
    }
    EXPECT_THROW(LoadPicture("QXNOSUCHPICTURE"), Error);
}

TEST(Pictures, ButtonsShowTheirGlyphsWithTheSurroundLeftOut) {
    struct Seen {
        bool tickWhite = false, tickBlack = false, tickSurround = true;
        bool crossWhite = false, crossBlack = false;
    } seen;
    Script script({
        painted(),
        [&](TfMyMessageDlg& d) {
            auto glyphArea = [](TfcShapeBtn& b) {
                RECT r = screenRect(b);
                const TRect g = b.glyphRect();
                return ScreenCapture(r.left + g.left, r.top + g.top, g.width(), g.height());
            };
            ScreenCapture tick = glyphArea(d.bOK), cross = glyphArea(d.bCancel);
            seen.tickWhite = tick.contains(kWhite);
            seen.tickBlack = tick.contains(RGB(0, 0, 0));
            seen.tickSurround = tick.contains(RGB(0x00, 0xA6, 0x00));
            seen.crossWhite = cross.contains(kWhite);
            seen.crossBlack = cross.contains(RGB(0, 0, 0));
            return d.bOK.glyphRect().width() == 32 && d.bCancel.glyphRect().width() == 32;
        },
        closeRequest(),
    });
    script.run("Pictures", kErrorTitle, 0x14);
    EXPECT_SCRIPT_DONE(script);
    EXPECT_TRUE(seen.tickWhite);
    EXPECT_TRUE(seen.tickBlack);
    // The green surround of the tick is transparent: the face shows instead.
    EXPECT_FALSE(seen.tickSurround);
    EXPECT_TRUE(seen.crossWhite);
    EXPECT_TRUE(seen.crossBlack);
}

}  // namespace
}  // namespace qx
