#include "toolkit/window_win.h"

#include <set>
#include <vector>

#include "common/error.h"
#include "toolkit/error_box_win.h"
#include "toolkit/graphics_win.h"

namespace qx {

namespace {

// The window property that holds a window's object (for own classes and
// subclassed system classes alike, so GWLP_USERDATA stays free).
constexpr const char* kObjectProperty = "qx.window";

std::set<std::string>& registeredClasses() {
    static std::set<std::string> names;
    return names;
}

HWND notifyingChild(HWND parent, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem;
    case WM_MEASUREITEM:
        return GetDlgItem(parent, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lp)->CtlID));
    case WM_NOTIFY: return reinterpret_cast<const NMHDR*>(lp)->hwndFrom;
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: (void)wp; return reinterpret_cast<HWND>(lp);
    default: return nullptr;
    }
}

// Messages whose handlers draw. WM_PAINT and WM_NCPAINT come again as long as
// the window is invalid; the others come with each of those.
bool isPaintingMessage(UINT msg) {
    switch (msg) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PRINT:
    case WM_PRINTCLIENT:
    case WM_DRAWITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: return true;
    default: return false;
    }
}

// Posted to a window whose painting failed: shows the error outside the paint.
UINT reportPaintErrorMessage() {
    static const UINT message = RegisterWindowMessageA("QxReportPaintError");
    return message;
}

}  // namespace

HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&moduleInstance), &module);
    return module;
}

TWindow::TWindow(TWindow* parent) : TWindow(parent, parent ? parent->formWindow() : nullptr) {}

TWindow::TWindow(TWindow* parent, TComponent* owner) : TComponent(owner), parent_(parent) {}

// Teardown order: first stop dispatching to this object (its derived parts
// are already gone), then destroy the window.
TWindow::~TWindow() {
    if (!hwnd_) return;
    unhook();
    hwnd_.reset();
}

TWindow* TWindow::fromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<TWindow*>(GetPropA(hwnd, kObjectProperty));
}

TWindow* TWindow::formWindow() {
    for (TWindow* w = this; w; w = w->parent_)
        if (w->asForm()) return w;
    return nullptr;
}

TForm* TWindow::form() {
    TWindow* w = formWindow();
    return w ? w->asForm() : nullptr;
}

HWND TWindow::makeWindow(const CreateParams& p, TWindow* creator) {
    const DWORD style = p.style | (parent_ ? WS_CHILD : 0);
    HWND hwnd = CreateWindowExA(p.exStyle, p.className, p.text.c_str(), style, p.left, p.top, p.width, p.height,
        parent_ ? parentHandle() : p.parentWindow, nullptr, moduleInstance(), creator);
    if (!hwnd) throw Error(std::string("Cannot create window ") + p.className);
    return hwnd;
}

void TWindow::createWindow(const CreateParams& p) {
    HINSTANCE instance = moduleInstance();
    std::string name = p.className;
    if (!registeredClasses().count(name)) {
        WNDCLASSEXA existing{};
        existing.cbSize = sizeof existing;
        // Windows keeps a DLL's classes registered after the DLL is
        // unloaded (unregistering them while it unloads would call user32
        // under the loader lock). A class left behind by an earlier load of
        // this module points at a procedure that is gone: register it afresh.
        if (GetClassInfoExA(instance, p.className, &existing)) UnregisterClassA(p.className, instance);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = p.classStyle;
        wc.lpfnWndProc = &TWindow::windowProc;
        wc.hInstance = instance;
        wc.hCursor = p.cursor ? p.cursor : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.lpszClassName = p.className;
        if (!RegisterClassExA(&wc)) throw Error("Cannot register window class " + name);
        registeredClasses().insert(name);
    }
    makeWindow(p, this);
}

// The window is made without this object and subclassed afterwards, so
// messages sent during creation go straight to the class's own procedure.
void TWindow::createSubclassedWindow(const CreateParams& p) {
    HWND hwnd = makeWindow(p, nullptr);
    hwnd_.reset(hwnd);
    SetPropA(hwnd, kObjectProperty, this);
    classProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindow::windowProc)));
}

void TWindow::attach(HWND hwnd) {
    hwnd_.reset(hwnd);
    SetPropA(hwnd, kObjectProperty, this);
}

// A subclassed window gets its class's own procedure back so that its last
// messages still have a home.
void TWindow::unhook() noexcept {
    HWND hwnd = hwnd_.get();
    if (classProc_) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
    RemovePropA(hwnd, kObjectProperty);
}

// The platform destroyed the window (its parent went, or DestroyWindow was
// called elsewhere): forget the handle without destroying it again.
void TWindow::detach() {
    unhook();
    (void)hwnd_.release();
}

LRESULT CALLBACK TWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    TWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        if (self) self->attach(hwnd);
    } else {
        self = fromHandle(hwnd);
    }
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    return self->dispatch(msg, wp, lp);
}

template <class F>
void TWindow::runHandler(UINT msg, F&& f) noexcept {
    try {
        f();
        if (msg == failedPaint_) failedPaint_ = 0;
    } catch (...) {
        handlerFailed(msg);
    }
}

// Errors of ordinary messages are shown at once. A box opened while painting
// would paint what is below it, fail again and open the next box, so an error
// while painting is shown once, after the paint, through a posted message,
// and not again for this window until the message that failed paints.
void TWindow::handlerFailed(UINT msg) noexcept {
    if (!isPaintingMessage(msg)) {
        showCurrentException();
        return;
    }
    // A paint that failed before it began or ended would be asked for again
    // at once, for ever.
    if (msg == WM_PAINT) ValidateRect(hwnd_.get(), nullptr);
    if (failedPaint_) return;
    try {
        pendingError_ = currentExceptionMessage();
    } catch (...) {
        pendingError_.clear();
    }
    failedPaint_ = msg;
    PostMessageA(hwnd_.get(), reportPaintErrorMessage(), 0, 0);
}

void TWindow::reportPaintError() noexcept {
    std::string message;
    message.swap(pendingError_);
    try {
        showErrorBox(message.empty() ? "Unknown error" : message);
    } catch (...) {
        // Out of memory for the box: nothing more can be done here.
    }
}

// No exception leaves this function: a handler's error is shown in the error
// box and the message gets the answer 0, and the window carries on.
LRESULT TWindow::dispatch(UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == reportPaintErrorMessage()) {
        reportPaintError();
        return 0;
    }
    if (HWND childHandle = notifyingChild(hwnd_.get(), msg, wp, lp)) {
        TWindow* child = fromHandle(childHandle);
        if (child && child != this) {
            std::optional<LRESULT> answer;
            child->runHandler(msg, [&] { answer = child->handleParentNotification(msg, wp, lp); });
            if (answer) return *answer;
        }
    }
    LRESULT result = 0;
    HWND hwnd = hwnd_.get();
    runHandler(msg, [&] { result = handleMessage(msg, wp, lp); });
    if (msg == WM_NCDESTROY && hwnd_.get() == hwnd) {
        detach();
        runGuarded([&] { windowDestroyed(); });
    }
    return result;
}

LRESULT TWindow::handleMessage(UINT msg, WPARAM wp, LPARAM lp) { return defaultHandler(msg, wp, lp); }

LRESULT TWindow::defaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    if (classProc_) return CallWindowProcA(classProc_, hwnd_.get(), msg, wp, lp);
    return DefWindowProcA(hwnd_.get(), msg, wp, lp);
}

std::optional<LRESULT> TWindow::handleParentNotification(UINT, WPARAM, LPARAM) { return std::nullopt; }

LRESULT TWindow::perform(UINT msg, WPARAM wp, LPARAM lp) { return SendMessageA(hwnd_.get(), msg, wp, lp); }

TRect TWindow::bounds() const {
    RECT r{};
    GetWindowRect(hwnd_.get(), &r);
    if (HWND p = GetParent(hwnd_.get()); p && (GetWindowLongA(hwnd_.get(), GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, p, reinterpret_cast<POINT*>(&r), 2);
    return fromRECT(r);
}

void TWindow::setBounds(int left, int top, int width, int height) {
    SetWindowPos(hwnd_.get(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TRect TWindow::clientRect() const {
    RECT r{};
    GetClientRect(hwnd_.get(), &r);
    return fromRECT(r);
}

bool TWindow::visible() const { return (GetWindowLongA(hwnd_.get(), GWL_STYLE) & WS_VISIBLE) != 0; }

void TWindow::setVisible(bool value) {
    if (value == visible()) return;
    ShowWindow(hwnd_.get(), value ? SW_SHOWNA : SW_HIDE);
}

bool TWindow::enabled() const { return IsWindowEnabled(hwnd_.get()) != FALSE; }

void TWindow::setEnabled(bool value) { EnableWindow(hwnd_.get(), value); }

bool TWindow::canFocus() const {
    for (const TWindow* w = this; w; w = w->parent_)
        if (!w->visible() || !w->enabled()) return false;
    return true;
}

bool TWindow::focused() const { return hwnd_.get() && GetFocus() == hwnd_.get(); }

void TWindow::setFocus() {
    TWindow* f = formWindow();
    if (f && f != this && f->focusOnActivation(this)) return;
    SetFocus(hwnd_.get());
}

std::string TWindow::text() const {
    int n = GetWindowTextLengthA(hwnd_.get());
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(hwnd_.get(), s.data(), n + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

void TWindow::setText(const std::string& value) { SetWindowTextA(hwnd_.get(), value.c_str()); }

void TWindow::invalidate(bool erase) { InvalidateRect(hwnd_.get(), nullptr, erase); }

void TWindow::update() { UpdateWindow(hwnd_.get()); }

// ---------------------------------------------------------------- TControl

TControl::TControl(TWindow* parent) : TWindow(parent) {}

TControl* TControl::parentControl() const { return dynamic_cast<TControl*>(parent()); }

TColor TControl::color() const {
    if (parentColor_)
        if (TControl* p = parentControl()) return p->color();
    return color_;
}

namespace {

// Colour and font are each the control's own setting or its parent's; these
// switch one of them and answer whether it may have changed.

// Makes value the control's own setting.
template <class T>
bool takeOwn(T& own, bool& fromParent, const T& value) {
    if (!fromParent && value == own) return false;
    own = value;
    fromParent = false;
    return true;
}

// Follows the parent or not; a setting that stops following keeps the
// current value as its own.
template <class T>
bool followParent(T& own, bool& fromParent, bool value, const T& current) {
    if (value == fromParent) return false;
    if (!value) own = current;
    fromParent = value;
    return true;
}

}  // namespace

void TControl::setColor(TColor colour) {
    if (takeOwn(color_, parentColor_, colour)) colorChanged();
}

void TControl::setParentColor(bool value) {
    if (followParent(color_, parentColor_, value, color())) colorChanged();
}

const TFont& TControl::font() const {
    if (parentFont_)
        if (TControl* p = parentControl()) return p->font();
    return font_;
}

void TControl::setFont(const TFont& value) {
    if (takeOwn(font_, parentFont_, value)) fontChanged();
}

void TControl::setParentFont(bool value) {
    if (followParent(font_, parentFont_, value, font())) fontChanged();
}

HFONT TControl::fontHandle() {
    if (!fontHandle_ || !(fontHandleFor_ == font())) {
        fontHandle_ = createFont(font());
        fontHandleFor_ = font();
    }
    return fontHandle_.get();
}

LRESULT TControl::handleMessage(UINT msg, WPARAM wp, LPARAM lp) { return TWindow::handleMessage(msg, wp, lp); }

void TControl::colorChanged() {
    if (handle()) invalidate(true);
    notifyChildren(true);
}

void TControl::fontChanged() {
    if (handle()) invalidate(true);
    notifyChildren(false);
}

void TControl::notifyChildren(bool colour) {
    if (!handle()) return;
    std::vector<TControl*> children;
    for (HWND c = GetWindow(handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (auto* control = dynamic_cast<TControl*>(fromHandle(c))) children.push_back(control);
    for (TControl* c : children) {
        if (colour && c->parentColor_) c->colorChanged();
        if (!colour && c->parentFont_) c->fontChanged();
    }
}

// ---------------------------------------------------------- TGraphicControl

// The background is never erased first; a mouse-transparent control answers
// hit tests as a control without a window of its own would.
LRESULT TGraphicControl::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCHITTEST:
        if (mouseTransparent_) return HTTRANSPARENT;
        break;
    case WM_ERASEBKGND: return 1;  // paint() covers every pixel
    case WM_PAINT: {
        unique_paint_dc dc = beginPaint(handle());
        paint(dc.get());
        return 0;
    }
    }
    return TControl::handleMessage(msg, wp, lp);
}

}  // namespace qx
