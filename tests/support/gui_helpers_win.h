// Helpers for tests that drive real windows under Wine: pumping messages
// until a condition holds, finding windows from a second thread, reading
// pixels back from the screen, typing and clicking through the platform's
// input queue, and saving screenshots for a person to look at.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The waits below say whether what they waited for happened; a test that
// drops the answer would not notice a time-out. Dropping it is an error in
// every file that includes this one: a wait whose time-out is fine says so
// with (void) and a comment.
#pragma GCC diagnostic error "-Wunused-result"

namespace qx::test {

// Dispatches this thread's messages until cond() holds; false on timeout.
[[nodiscard]] bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Polls (from any thread) until cond() holds; false on timeout.
[[nodiscard]] bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

std::string windowText(HWND w);

std::string className(HWND w);

// A visible top-level form of the library ("QxForm") on the given thread
// with that client size, other than `besides`, or nullptr; callable from any
// thread.
HWND findShownForm(DWORD threadId, int clientWidth, int clientHeight, HWND besides = nullptr);

std::vector<HWND> childWindows(HWND parent);

// A visible top-level window of the given thread and class, or nullptr.
HWND findThreadWindow(DWORD threadId, const std::string& cls);

// The pixels of a screen rectangle, copied with BitBlt from the screen.
class ScreenCapture {
public:
    // A rectangle of the screen; with source, a rectangle of that window's
    // own pixels as its window DC holds them (left, top relative to the
    // window), whether or not the screen shows them yet.
    ScreenCapture(int left, int top, int width, int height, HWND source = nullptr);
    // The client area of a window.
    static ScreenCapture ofClient(HWND w);
    // The whole window rectangle as the screen shows it.
    static ScreenCapture ofWindow(HWND w);
    // The whole window as it has painted itself.
    static ScreenCapture ofWindowPixels(HWND w);
    // Every pixel, 32 bits each, top row first.
    std::vector<DWORD> pixels() const;
    ScreenCapture(ScreenCapture&& o) noexcept;
    ScreenCapture(const ScreenCapture&) = delete;
    ~ScreenCapture();
    // x, y relative to the captured rectangle.
    COLORREF pixel(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(COLORREF c) const;
    // Writes the pixels as a 24-bit bitmap file; false on failure.
    bool saveBmp(const std::filesystem::path& file) const;

private:
    int left_, top_, width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Reads the error box that a failing handler shows, from a second thread,
// and closes it with its OK button.
struct ErrorBoxSeen {
    std::string caption, text;
    int buttons = 0;
    bool okButton = false, stopIcon = false;
};

ErrorBoxSeen closeErrorBox(DWORD threadId);

// Dispatches this thread's messages for ms milliseconds.
void pumpFor(int ms);

// ---------------------------------------------------------------- keyboard
//
// Keys go through SendInput into the platform's input queue and reach the
// focused window of the foreground thread, as a keyboard's or a card
// reader's keys do: key-down, character and key-up messages, shift state
// included.

// How a text is typed: the pause after each character, and whether Enter
// follows the text.
struct Typing {
    int keyDelayMs = 4;
    bool enter = true;
};

// A magnetic card reader: a character every few milliseconds, then Enter;
// a whole card arrives well within a second.
inline constexpr Typing kCardReader{4, true};

// A person typing one character every delayMs.
constexpr Typing slowTyping(int delayMs, bool enter = true) { return Typing{delayMs, enter}; }

// The keyboard focus of a thread's input, asked from any thread.
HWND focusOf(DWORD threadId);

// Whether keys sent now reach w: it is the focus of the foreground window's
// thread.
bool receivesKeys(HWND w);

// Modifier bits as VkKeyScan reports them.
enum : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };

// One stroke (down and up) of a virtual key with the given modifiers held.
bool sendKeyStroke(WORD vk, unsigned modifiers = 0);

// The key and modifiers that type ch on the current layout; false when the
// layout has none. "\n" is Enter; control characters are Ctrl+letter.
bool keyForChar(char ch, WORD& vk, unsigned& modifiers);

// Types text, waiting how.keyDelayMs after each character through wait
// (pumping messages on the window's own thread, sleeping on a second one),
// then Enter when asked. False when a character has no key or the input
// queue refused a stroke; nothing after it is sent.
bool sendText(const std::string& text, Typing how, const std::function<void(int ms)>& wait);

// Types on this thread, pumping its messages between the keys.
bool typeText(const std::string& text, Typing how = kCardReader);

// Types from a second thread while this thread runs a modal loop: waits
// until ready() holds (say, receivesKeys(cardBox)), then types. The thread
// is joined by finish() or the destructor; the loop must end on its own
// (close the dialog by another helper, or check finished() in a timer).
class BackgroundTyping {
public:
    enum class Outcome { Running, Typed, NeverReady, Refused };

    BackgroundTyping(std::string text, Typing how, std::function<bool()> ready = {}, int readyTimeoutMs = 10000);
    BackgroundTyping(const BackgroundTyping&) = delete;
    BackgroundTyping& operator=(const BackgroundTyping&) = delete;
    ~BackgroundTyping();

    bool finished() const { return outcome_ != Outcome::Running; }
    // Waits for the thread and tells how it went.
    Outcome finish();

private:
    std::atomic<Outcome> outcome_{Outcome::Running};
    std::thread thread_;  // last: starts once the members above exist
};

// ------------------------------------------------------------------- mouse

// One mouse event through SendInput; with a screen point, moved there first.
bool sendMouse(DWORD flags, POINT screen = {-1, -1});

// Moves the pointer to a screen point and waits until it is there.
[[nodiscard]] bool moveMouseTo(POINT screen, int timeoutMs = 3000);

// A left click (press and release) at a screen point.
bool clickAt(POINT screen);

// The centre of a window on the screen.
POINT centreOf(HWND w);

// A left click at the centre of a control, as a user's mouse gives it. Works
// from any thread; the click is handled when the window's thread pumps.
bool clickAt(HWND w);

// ------------------------------------------------------ proof of delivery

// Records the messages the windows of the creating thread get: posted ones
// (input among them) as the thread takes them off its queue, sent ones once
// their window procedure has returned. A test that some input does nothing
// shows with it first that the input arrived, then that nothing happened.
// Readable from any thread; one at a time.
class MessageWatch {
public:
    MessageWatch();
    ~MessageWatch();
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    bool hooked() const { return taking_ && handling_; }
    // Posted messages taken off the queue for `window` (any window of the
    // thread when nullptr); for key messages `key` restricts the count to
    // one virtual key.
    int taken(UINT message, HWND window = nullptr, WPARAM key = 0) const { return count(taken_, message, window, key); }
    // Sent messages whose window procedure has returned.
    int handled(UINT message, HWND window = nullptr) const { return count(handled_, message, window, 0); }

private:
    struct Seen {
        UINT message;
        HWND window;
        WPARAM wp;
    };
    int count(const std::vector<Seen>& seen, UINT message, HWND window, WPARAM key) const;
    // Called from the hooks: nothing may be thrown through the platform.
    void record(std::vector<Seen>& seen, const Seen& s) noexcept;
    static LRESULT CALLBACK onTaken(int code, WPARAM removed, LPARAM lp);
    static LRESULT CALLBACK onHandled(int code, WPARAM wp, LPARAM lp);

    static std::atomic<MessageWatch*> active_;
    HHOOK taking_;
    HHOOK handling_;
    mutable std::mutex mutex_;
    std::vector<Seen> taken_, handled_;
};

// ------------------------------------------------------------- screenshots

// Whether this program runs under Wine.
bool underWine();

// Where tests leave files for a person to look at: $QX_ARTIFACTS_DIR, else
// the artifacts folder of the build tree. A Linux path is reached under Wine
// through drive Z:.
std::filesystem::path artifactsDir();

// Saves what the screen shows of window w (its whole window rectangle), or
// the whole screen when w is nullptr, as name.bmp in artifactsDir(). Returns
// the file's path, or an empty path on failure.
std::filesystem::path saveScreenshot(const std::string& name, HWND w = nullptr);

// Saves a screenshot of the screen, named after the running test, when the
// test has failed by the time this goes out of scope.
class ScreenshotOnFailure {
public:
    ~ScreenshotOnFailure();
};

// Whether the screen shows, everywhere in the top-level window w's
// rectangle, the pixels that w has painted.
bool screenShows(HWND w);

// Pumps this thread's messages until the screen shows what the top-level
// window w has painted. Under Wine a window paints into memory, and the X
// display gets those pixels only when Wine pushes them there from the
// message loop: a screen read straight after painting may still see what
// was there before (on Xvfb, black).
[[nodiscard]] bool waitUntilOnScreen(HWND w, int timeoutMs = 3000);

// Makes the top-level window visible, paints it and its children now, and
// waits until the screen shows it; false if it never does.
[[nodiscard]] bool showAndPaint(HWND w);

}  // namespace qx::test
