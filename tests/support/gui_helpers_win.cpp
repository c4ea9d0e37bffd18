/*
 * Drives and observes windows for the GUI tests, on this thread and on others. Waiting comes in
 * two forms: pumpUntil dispatches this thread's messages between checks, and waitUntil only
 * sleeps. Windows are found by enumerating a thread's windows, input is injected through
 * SendInput, and MessageWatch hooks this thread's queue to record which messages were taken and
 * which were handled. ScreenCapture copies screen or window pixels into a memory bitmap, which the
 * screenshots, the pixel checks and screenShows read.
 */
#include "support/gui_helpers_win.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qx::test {

// Drains every queued message before each check, so the condition sees the effect of each one.
// Between rounds it waits up to 10 ms, or less when new input arrives. It returns false only when
// a check made after the deadline still fails.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Checks first, so a condition that already holds returns without sleeping; otherwise it polls
// every 10 ms.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string windowText(HWND w) {
    // One extra byte for the terminator; the string is then cut to the count GetWindowTextA
    // returns, which is zero on failure.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(w)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string className(HWND w) {
    char buf[256] = {};
    // Names longer than 255 characters are cut short.
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

// Finds the first visible window of the thread whose class is QxForm and whose client area has
// exactly this size. Skipping `besides` lets a second form of the same size be found.
HWND findShownForm(DWORD threadId, int clientWidth, int clientHeight, HWND besides) {
    struct Search {
        int width, height;
        HWND besides, found = nullptr;
    } search{clientWidth, clientHeight, besides};
    EnumThreadWindows(
        threadId,
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            RECT client{};
            GetClientRect(w, &client);
            if (w != s->besides && IsWindowVisible(w) && className(w) == "QxForm" && client.right == s->width &&
                client.bottom == s->height) {
                s->found = w;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> childWindows(HWND parent) {
    std::vector<HWND> out;
    // EnumChildWindows also descends into grandchildren, so the list holds every descendant.
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

HWND findThreadWindow(DWORD threadId, const std::string& cls) {
    struct Search {
        std::string cls;
        HWND found = nullptr;
    } s{cls};
    EnumThreadWindows(
        threadId,
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            // Any window of the thread that is visible and has that class matches; the first one
            // found is returned.
            if (IsWindowVisible(w) && className(w) == s->cls) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// ------------------------------------------------------------ ScreenCapture

ScreenCapture::ScreenCapture(int left, int top, int width, int height, HWND source)
    : left_(left), top_(top), width_(width), height_(height) {
    // With a source window, left and top are relative to that window's own DC, frame included;
    // without one they are screen coordinates.
    HDC from = source ? GetWindowDC(source) : GetDC(nullptr);
    dc_ = CreateCompatibleDC(from);
    bitmap_ = CreateCompatibleBitmap(from, width, height);
    // The DC's original bitmap is kept so that it can be selected back before the capture is read
    // or deleted.
    old_ = SelectObject(dc_, bitmap_);
    BitBlt(dc_, 0, 0, width, height, from, left, top, SRCCOPY);
    // With a null source this matches the GetDC(nullptr) above.
    ReleaseDC(source, from);
}

// The client origin is converted to screen coordinates; the client rectangle starts at 0,0, so
// right and bottom are the width and height.
ScreenCapture ScreenCapture::ofClient(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    POINT p{0, 0};
    ClientToScreen(w, &p);
    return ScreenCapture(p.x, p.y, r.right, r.bottom);
}

// Copies what the screen shows over the window, including anything that covers it.
ScreenCapture ScreenCapture::ofWindow(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return ScreenCapture(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Copies from the window's own DC, starting at its top-left corner, rather than from the screen.
ScreenCapture ScreenCapture::ofWindowPixels(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return ScreenCapture(0, 0, r.right - r.left, r.bottom - r.top, w);
}

std::vector<DWORD> ScreenCapture::pixels() const {
    // A negative width or height counts as zero and gives an empty result.
    std::vector<DWORD> out(static_cast<size_t>(width_ > 0 ? width_ : 0) * (height_ > 0 ? height_ : 0));
    if (out.empty() || !dc_) return out;
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = width_;
    // A negative height asks for top-down rows, so index y*width+x holds pixel (x,y).
    ih.biHeight = -height_;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    SelectObject(dc_, old_);  // GetDIBits wants the bitmap out of the DC
    if (GetDIBits(dc_, bitmap_, 0, height_, out.data(), reinterpret_cast<BITMAPINFO*>(&ih), DIB_RGB_COLORS) != height_)
        out.clear();
    SelectObject(dc_, bitmap_);
    // The unused top byte is cleared, so two captures compare equal on colour alone.
    for (DWORD& p : out) p &= 0xFFFFFF;
    return out;
}

ScreenCapture::ScreenCapture(ScreenCapture&& o) noexcept
    : left_(o.left_), top_(o.top_), width_(o.width_), height_(o.height_), dc_(o.dc_), bitmap_(o.bitmap_), old_(o.old_) {
    // Only the two handles are cleared; that is enough for the moved-from capture's destructor to
    // do nothing.
    o.dc_ = nullptr;
    o.bitmap_ = nullptr;
}

ScreenCapture::~ScreenCapture() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

// Reads from the bitmap selected in dc_; a point outside it returns CLR_INVALID, which the mask
// turns into 0xFFFFFF.
COLORREF ScreenCapture::pixel(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }

// One GetPixel per point, row by row; it stops at the first match.
bool ScreenCapture::contains(COLORREF c) const {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (pixel(x, y) == c) return true;
    return false;
}

bool ScreenCapture::saveBmp(const std::filesystem::path& file) const {
    if (!dc_ || width_ <= 0 || height_ <= 0) return false;
    // Rows of 24-bit pixels padded to a multiple of 4 bytes; for example, a width of 5 needs 15
    // bytes and is rounded up to 16.
    const int stride = (width_ * 3 + 3) & ~3;
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = width_;
    ih.biHeight = height_;  // bottom-up rows, as the file stores them
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    std::vector<unsigned char> bits(static_cast<size_t>(stride) * height_);
    // GetDIBits wants the bitmap out of the DC.
    SelectObject(dc_, old_);
    const int rows =
        GetDIBits(dc_, bitmap_, 0, height_, bits.data(), reinterpret_cast<BITMAPINFO*>(&ih), DIB_RGB_COLORS);
    SelectObject(dc_, bitmap_);
    if (rows != height_) return false;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;  // "BM"
    // The pixel data follows the two headers directly; 24-bit pixels need no colour table.
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + bits.size());
    ih.biSizeImage = static_cast<DWORD>(bits.size());
    FILE* f = _wfopen(file.c_str(), L"wb");
    if (!f) return false;
    bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
              std::fwrite(bits.data(), bits.size(), 1, f) == 1;
    // fclose runs even when a write failed, and a failed close also fails the save.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// ---------------------------------------------------------------- error box

ErrorBoxSeen closeErrorBox(DWORD threadId) {
    ErrorBoxSeen seen;
    HWND box = nullptr;
    // Waits for a visible window of the standard dialog class on that thread; when none appears
    // within waitUntil's default time, an empty record is returned.
    if (!waitUntil([&] { return (box = findThreadWindow(threadId, "#32770")) != nullptr; })) return seen;
    seen.caption = windowText(box);
    // The system's stop icon, compared by handle with the icon the box's static control shows.
    HICON stop = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND));
    for (HWND c : childWindows(box)) {
        std::string cls = className(c);
        LONG style = GetWindowLongA(c, GWL_STYLE);
        if (cls == "Button") {
            ++seen.buttons;
            // Overwritten by each button in turn, so it reflects the last button enumerated.
            seen.okButton = GetDlgCtrlID(c) == IDOK;
        } else if (cls == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
            seen.stopIcon = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0)) == stop;
        } else if (cls == "Static") {
            std::string t = windowText(c);
            // Empty static texts are skipped; the last non-empty one is kept.
            if (!t.empty()) seen.text = t;
        }
    }
    // Posted rather than sent, so this returns without waiting for the box's thread to close it.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return seen;
}

void pumpFor(int ms) {
    (void)pumpUntil([] { return false; }, ms);  // never holds: the time runs out by design
}

// ----------------------------------------------------------------- keyboard

HWND focusOf(DWORD threadId) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    // Null when the call fails or when the thread has no focus window.
    return GetGUIThreadInfo(threadId, &gi) ? gi.hwndFocus : nullptr;
}

bool receivesKeys(HWND w) {
    HWND fg = GetForegroundWindow();
    // True only when w has the keyboard focus in the thread of the foreground window, which is
    // where injected keys go.
    return fg && w && focusOf(GetWindowThreadProcessId(fg, nullptr)) == w;
}

bool sendKeyStroke(WORD vk, unsigned modifiers) {
    std::vector<INPUT> in;
    const auto key = [&](WORD k, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        // The scan code for the current layout is sent along with the virtual key.
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyA(k, MAPVK_VK_TO_VSC));
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    const WORD mods[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    // Bit 0 is Shift, bit 1 Control and bit 2 Alt. The modifiers are pressed in that order and
    // released in reverse around the key; for modifiers 3 the order is Shift down, Control down,
    // key down, key up, Control up, Shift up.
    for (int b = 0; b < 3; ++b)
        if (modifiers & (1u << b)) key(mods[b], false);
    key(vk, false);
    key(vk, true);
    for (int b = 2; b >= 0; --b)
        if (modifiers & (1u << b)) key(mods[b], true);
    // True only if every event was inserted; a partial insert counts as failure.
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

bool keyForChar(char ch, WORD& vk, unsigned& modifiers) {
    // Both newline and carriage return are typed as Enter.
    if (ch == '\n' || ch == '\r') {
        vk = VK_RETURN;
        modifiers = 0;
        return true;
    }
    // VkKeyScanA returns -1 for a character with no key in the current layout; its high byte holds
    // the shift states, and only the three sendKeyStroke handles are kept.
    const SHORT k = VkKeyScanA(ch);
    if (k == -1) return false;
    vk = LOBYTE(k);
    modifiers = HIBYTE(k) & (kShift | kCtrl | kAlt);
    return true;
}

// Stops at the first character that has no key or that fails to send, and returns false; the
// characters before it have already been typed.
bool sendText(const std::string& text, Typing how, const std::function<void(int ms)>& wait) {
    std::string all = text;
    if (how.enter) all += '\n';
    for (char ch : all) {
        WORD vk = 0;
        unsigned modifiers = 0;
        if (!keyForChar(ch, vk, modifiers) || !sendKeyStroke(vk, modifiers)) return false;
        if (how.keyDelayMs > 0) wait(how.keyDelayMs);
    }
    return true;
}

bool typeText(const std::string& text, Typing how) {
    // Pumps this thread's messages while waiting between keys, so that windows of this thread keep
    // handling them.
    return sendText(text, how, [](int ms) { pumpFor(ms); });
}

BackgroundTyping::BackgroundTyping(std::string text, Typing how, std::function<bool()> ready, int readyTimeoutMs)
    : thread_([this, text = std::move(text), how, ready = std::move(ready), readyTimeoutMs] {
          Outcome o = Outcome::NeverReady;
          // With no condition, typing starts at once; a condition still false when the timeout
          // runs out gives NeverReady and nothing is typed.
          if (!ready || waitUntil(ready, readyTimeoutMs))
              o = sendText(text, how, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
                      ? Outcome::Typed
                      : Outcome::Refused;
          outcome_ = o;
      }) {}

// The destructor joins, so typing never outlives the object.
BackgroundTyping::~BackgroundTyping() { finish(); }

BackgroundTyping::Outcome BackgroundTyping::finish() {
    if (thread_.joinable()) thread_.join();
    return outcome_;
}

// -------------------------------------------------------------------- mouse

bool sendMouse(DWORD flags, POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    // A negative x means no move; only the given button flags are sent.
    if (screen.x >= 0) {
        // Absolute coordinates run from 0 to 65535 across the screen; round
        // up so that the pixel comes out exact.
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        // For example, x 100 on a 1920-pixel-wide screen gives (6553600+1919)/1920 = 3414, which
        // maps back to pixel 100.
        in.mi.dx = (screen.x * 65536 + sw - 1) / sw;
        in.mi.dy = (screen.y * 65536 + sh - 1) / sh;
        in.mi.dwFlags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    return SendInput(1, &in, sizeof in) == 1;
}

// Waits until the cursor reports exactly that point, because the injected move is applied after
// SendInput returns.
bool moveMouseTo(POINT screen, int timeoutMs) {
    if (!sendMouse(0, screen)) return false;
    return waitUntil(
        [&] {
            POINT p{};
            GetCursorPos(&p);
            return p.x == screen.x && p.y == screen.y;
        },
        timeoutMs);
}

bool clickAt(POINT screen) {
    // The button events are sent only after the move is confirmed.
    return moveMouseTo(screen) && sendMouse(MOUSEEVENTF_LEFTDOWN) && sendMouse(MOUSEEVENTF_LEFTUP);
}

POINT centreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A null window gives false without moving the mouse.
bool clickAt(HWND w) { return w && clickAt(centreOf(w)); }

// -------------------------------------------------------- proof of delivery

std::atomic<MessageWatch*> MessageWatch::active_{nullptr};

// Both hooks are set for this thread only; a hook that fails to install leaves its handle null and
// records nothing.
MessageWatch::MessageWatch()
    : taking_(SetWindowsHookExA(WH_GETMESSAGE, &MessageWatch::onTaken, nullptr, GetCurrentThreadId())),
      handling_(SetWindowsHookExA(WH_CALLWNDPROCRET, &MessageWatch::onHandled, nullptr, GetCurrentThreadId())) {
    // The hook procedures receive no context, so they find the watch through the static active_;
    // each new watch replaces the previous one.
    active_ = this;
}

MessageWatch::~MessageWatch() {
    // Cleared before unhooking, so a hook call in between finds no watch.
    active_ = nullptr;
    if (taking_) UnhookWindowsHookEx(taking_);
    if (handling_) UnhookWindowsHookEx(handling_);
}

// A null window or a zero key matches any; the lock guards against a hook recording while counting
// runs.
int MessageWatch::count(const std::vector<Seen>& seen, UINT message, HWND window, WPARAM key) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Seen& s : seen)
        if (s.message == message && (!window || s.window == window) && (!key || s.wp == key)) ++n;
    return n;
}

// Must not throw, since it runs inside system hook callbacks.
void MessageWatch::record(std::vector<Seen>& seen, const Seen& s) noexcept {
    try {
        std::lock_guard lock(mutex_);
        seen.push_back(s);
    } catch (...) {
        // Out of memory: the count stays short and the test fails.
    }
}

LRESULT CALLBACK MessageWatch::onTaken(int code, WPARAM removed, LPARAM lp) {
    MessageWatch* self = active_;
    // Only messages removed from the queue are recorded, so a peek that leaves a message in place
    // adds nothing.
    if (code == HC_ACTION && removed == PM_REMOVE && self) {
        const MSG& m = *reinterpret_cast<const MSG*>(lp);
        self->record(self->taken_, {m.message, m.hwnd, m.wParam});
    }
    // The hook chain always continues, so watching never changes delivery.
    return CallNextHookEx(nullptr, code, removed, lp);
}

LRESULT CALLBACK MessageWatch::onHandled(int code, WPARAM wp, LPARAM lp) {
    MessageWatch* self = active_;
    if (code == HC_ACTION && self) {
        const CWPRETSTRUCT& m = *reinterpret_cast<const CWPRETSTRUCT*>(lp);
        self->record(self->handled_, {m.message, m.hwnd, m.wParam});
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// -------------------------------------------------------------- screenshots

bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // An ntdll that exports wine_get_version is taken to mean the program runs under Wine.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::filesystem::path artifactsDir() {
    std::string dir;
    // A variable that is set but empty falls through to the build's default.
    if (const char* env = std::getenv("QX_ARTIFACTS_DIR"); env && *env)
        dir = env;
    else
#ifdef QX_BUILD_TREE
        dir = std::string(QX_BUILD_TREE) + "/artifacts";
#else
        dir = "artifacts";
#endif
    // Under Wine a Unix absolute path is reached through drive Z:, so /tmp/a becomes Z:/tmp/a.
    if (!dir.empty() && dir[0] == '/' && underWine()) dir = "Z:" + dir;
    return std::filesystem::path(dir);
}

std::filesystem::path saveScreenshot(const std::string& name, HWND w) {
    // Without a window, the whole primary screen is captured.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (w && !GetWindowRect(w, &r)) return {};
    std::string file;
    // Characters other than letters, digits, '-' and '.' become '_', so "Suite.Test/1" is saved as
    // Suite.Test_1.bmp.
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
    std::error_code ec;
    const std::filesystem::path dir = artifactsDir();
    // A failure to create the folder is ignored here; the save then fails and an empty path is
    // returned.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / (file + ".bmp");
    // Flushes this thread's pending drawing before the capture.
    GdiFlush();
    ScreenCapture cap(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!cap.saveBmp(path)) return {};
    return path;
}

ScreenshotOnFailure::~ScreenshotOnFailure() {
    // Only a test that has failed so far gets a screenshot.
    if (!::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "failure";
    const auto path = saveScreenshot(name);
    if (!path.empty()) std::printf("screenshot of the failure: %s\n", path.string().c_str());
}

bool screenShows(HWND w) {
    // The window counts as shown when the screen over it matches its own pixels; an empty capture
    // of its own pixels counts as not shown.
    const std::vector<DWORD> painted = ScreenCapture::ofWindowPixels(w).pixels();
    return !painted.empty() && ScreenCapture::ofWindow(w).pixels() == painted;
}

bool waitUntilOnScreen(HWND w, int timeoutMs) {
    return pumpUntil([&] { return screenShows(w); }, timeoutMs);
}

bool showAndPaint(HWND w) {
    // Shown without being activated, then repainted at once together with its children.
    ShowWindow(w, SW_SHOWNA);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    return waitUntilOnScreen(w);
}

}  // namespace qx::test
