/*
 * Implements the standard controls. Panel, label and image draw themselves in paint(), and their
 * setters store a field and then invalidate. Edit box and memo wrap the system "EDIT" class and
 * answer their parent's colour requests themselves. TEdit routes key, character and context-menu
 * messages to callbacks before the default handling. The timer runs on a hidden message-only
 * window and rebuilds its system timer whenever a setting changes. Both image loaders check the
 * bitmap header with dibSizes before loadFromDib converts the picture into a bitmap of its own.
 */
#include "toolkit/controls_win.h"

#include <cstring>

#include "common/error.h"
#include "toolkit/graphics_win.h"
#include "toolkit/setting.h"

namespace qx {

namespace {

// Maps alignment to a DrawText flag; taLeftJustify and any other value give DT_LEFT.
UINT alignmentFlag(TAlignment a) {
    switch (a) {
    case TAlignment::taCenter: return DT_CENTER;
    case TAlignment::taRightJustify: return DT_RIGHT;
    default: return DT_LEFT;
    }
}

// GetKeyState returns a negative value while the key is down; the bits combine, so Shift with Ctrl
// gives 1 | 4 = 5.
unsigned shiftState() {
    unsigned s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    return s;
}

}  // namespace

// ------------------------------------------------------------------ TPanel

TPanel::TPanel(TWindow* parent, int left, int top, int width, int height) : TGraphicControl(parent, false) {
    setParentColor(false);
    CreateParams p("QxPanel", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, boundsRect(left, top, width, height));
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation such as Tab move into the panel's child
    // controls.
    p.exStyle = WS_EX_CONTROLPARENT;
    createWindow(p);
}

void TPanel::setBorderSingle(bool single) {
    // Only the client-edge bit changes; when it already matches, nothing is redrawn.
    LONG ex = GetWindowLongA(handle(), GWL_EXSTYLE);
    LONG wanted = single ? (ex | WS_EX_CLIENTEDGE) : (ex & ~WS_EX_CLIENTEDGE);
    if (wanted == ex) return;
    SetWindowLongA(handle(), GWL_EXSTYLE, wanted);
    // A new extended style takes effect only after SWP_FRAMECHANGED makes the system recompute the
    // non-client frame; position, size and Z order are kept.
    SetWindowPos(
        handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    invalidate();
}

void TPanel::setBevelOuter(TBevelCut cut) {
    bevelOuter_ = cut;
    invalidate();
}

void TPanel::setBevelInner(TBevelCut cut) {
    bevelInner_ = cut;
    invalidate();
}

Property TPanel::property(std::string_view name) {
    if (sameName(name, "caption")) return captionProperty(*this);
    return TControl::property(name);
}

void TPanel::setCaption(const std::string& caption) {
    caption_ = caption;
    setText(caption);
    invalidate();
}

void TPanel::setAlignment(TAlignment alignment) {
    alignment_ = alignment;
    invalidate();
}

void TPanel::paint(HDC dc) {
    TRect r = clientRect();
    // bvNone draws nothing; a raised bevel passes the highlight and shadow colours in the opposite
    // order from a lowered one.
    auto bevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone) return;
        const bool raised = cut == TBevelCut::bvRaised;
        frame3D(dc, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight);
    };
    // The outer bevel is drawn before the inner one, and the fill and caption come after both.
    bevel(bevelOuter_);
    bevel(bevelInner_);
    fillRect(dc, r, color());
    if (caption_.empty()) return;
    drawCaption(dc, fontHandle(), font().color, caption_, r,
        DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER | alignmentFlag(alignment_));
}

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TWindow* parent, int left, int top) : TGraphicControl(parent) {
    // adjustBounds needs the window handle, so it must follow createWindow; 65 by 17 is only the
    // size before the caption is measured.
    createWindow({"QxLabel", WS_VISIBLE, boundsRect(left, top, 65, 17)});
    adjustBounds();
}

unsigned TLabel::textFlags() const {
    // With showAccelChar_ off, DT_NOPREFIX makes "&" draw as itself instead of underlining the
    // next character.
    return DT_EXPANDTABS | alignmentFlag(alignment_) | (showAccelChar_ ? 0 : DT_NOPREFIX);
}

Property TLabel::property(std::string_view name) {
    if (sameName(name, "caption")) return captionProperty(*this);
    return TControl::property(name);
}

void TLabel::setCaption(const std::string& caption) {
    caption_ = caption;
    setText(caption);
    // Bounds are adjusted before invalidating, so the repaint happens at the new size.
    adjustBounds();
    invalidate();
}

void TLabel::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    adjustBounds();
    invalidate();
}

void TLabel::setAlignment(TAlignment alignment) {
    alignment_ = alignment;
    invalidate();
}

void TLabel::setShowAccelChar(bool show) {
    showAccelChar_ = show;
    adjustBounds();
    invalidate();
}

void TLabel::fontChanged() {
    // The label is measured with the new font before the base class handles the change.
    adjustBounds();
    TControl::fontChanged();
}

// An empty caption is measured as one space, so that the label keeps the
// height of a line.
void TLabel::adjustBounds() {
    // With AutoSize off, or before the window exists, the bounds stay as they are.
    if (!autoSize_ || !handle()) return;
    // Text is measured on a screen device context with the label's font selected into it for the
    // length of this call.
    unique_window_dc screen = getWindowDC(nullptr);
    SelectGuard font(screen.get(), fontHandle());
    // Centre and right flags are masked off so the measured rectangle starts at 0; r.right is then
    // the text width and r.bottom its height.
    const TRect r = calcText(
        screen.get(), caption_.empty() ? std::string_view(" ") : caption_, {}, textFlags() & ~DT_CENTER & ~DT_RIGHT);
    TRect b = bounds();
    int left = b.left;
    // A right-justified label keeps its right edge: left 100 and width 65 with text 40 wide gives
    // left 125, so the right edge stays at 165.
    if (alignment_ == TAlignment::taRightJustify) left += b.width() - r.right;
    setBounds(left, b.top, r.right, r.bottom);
}

void TLabel::paint(HDC dc) {
    TRect r = clientRect();
    fillRect(dc, r, color());
    drawCaption(dc, fontHandle(), font().color, caption_, r, textFlags());
}

// ------------------------------------------------------------- EditColours

LRESULT EditColours::apply(HDC dc, TColor text, TColor background) {
    // WM_CTLCOLOR* expects the colours set on the device context and a background brush returned
    // as the result.
    SetTextColor(dc, colorToRGB(text));
    SetBkColor(dc, colorToRGB(background));
    // The brush is reused while the background colour stays the same; a system colour gets a new
    // brush on every call, since the RGB it maps to can change while the TColor does not.
    if (!brush_ || brushColour_ != background || isSystemColor(background)) {
        brush_ = createSolidBrush(colorToRGB(background));
        brushColour_ = background;
    }
    return reinterpret_cast<LRESULT>(brush_.get());
}

// ------------------------------------------------------------ TEditControl

TEditControl::TEditControl(TWindow* parent, DWORD style, DWORD exStyle, int left, int top, int width, int height)
    : TControl(parent) {
    setParentColor(false);
    setColor(clWindow);
    CreateParams p("EDIT", style, boundsRect(left, top, width, height));
    p.exStyle = exStyle;
    createSubclassedWindow(p);
    // FALSE means no redraw while the window is being created; fontChanged passes TRUE so a live
    // control repaints at once.
    perform(WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle()), FALSE);
}

void TEditControl::fontChanged() {
    if (handle()) perform(WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle()), TRUE);
    TControl::fontChanged();
}

// A read-only edit asks with WM_CTLCOLORSTATIC, an editable one with
// WM_CTLCOLOREDIT; both get the control's colours.
std::optional<LRESULT> TEditControl::handleParentNotification(UINT msg, WPARAM wp, LPARAM) {
    // Both messages get the control's font colour and colour, so read-only and editable boxes look
    // alike.
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC)
        return colours_.apply(reinterpret_cast<HDC>(wp), font().color, color());
    return std::nullopt;
}

// ------------------------------------------------------------------- TEdit

TEdit::TEdit(TWindow* parent, int left, int top, int width, int height)
    : TEditControl(parent, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, left, top, width, height) {}

Property TEdit::property(std::string_view name) {
    if (sameName(name, "text"))
        return Property::text([this] { return text(); }, [this](const std::string& s) { setText(s); });
    return TControl::property(name);
}

void TEdit::setPasswordChar(char ch) {
    perform(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch));
    invalidate();
}

char TEdit::passwordChar() const { return static_cast<char>(SendMessageA(handle(), EM_GETPASSWORDCHAR, 0, 0)); }

LRESULT TEdit::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
        // The callback may rewrite the key; 0 swallows the message without default processing, and
        // any other value is passed on in wp.
        if (onKeyDown) {
            WORD key = static_cast<WORD>(wp);
            onKeyDown(key, shiftState());
            if (key == 0) return 0;
            wp = key;
        }
        break;
    case WM_CHAR:
        if (onKeyPress) {
            char ch = static_cast<char>(wp);
            onKeyPress(ch);
            if (ch == 0) return 0;
            // The character goes back through unsigned char so that a byte such as 0xE9 becomes wp
            // 233 rather than a sign-extended value.
            wp = static_cast<unsigned char>(ch);
        }
        break;
    case WM_CONTEXTMENU:
        if (onContextPopup) {
            // Screen coordinates are signed 16-bit values; (-1, -1) means the menu was asked for
            // from the keyboard and is passed on unconverted.
            POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            if (pt.x != -1 || pt.y != -1) ScreenToClient(handle(), &pt);
            bool handled = false;
            onContextPopup({pt.x, pt.y}, handled);
            if (handled) return 0;
        }
        break;
    default: break;
    }
    // Every other message, and any event not swallowed above, takes the base class's handling.
    return TControl::handleMessage(msg, wp, lp);
}

// ------------------------------------------------------------------- TMemo

namespace {

DWORD memoStyle(TAlignment alignment, bool readOnly) {
    // No border style is set here and TMemo passes exStyle 0; taLeftJustify adds no flag.
    DWORD style = WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | (readOnly ? ES_READONLY : 0);
    if (alignment == TAlignment::taCenter) style |= ES_CENTER;
    if (alignment == TAlignment::taRightJustify) style |= ES_RIGHT;
    return style;
}

}  // namespace

TMemo::TMemo(TWindow* parent, int left, int top, int width, int height, TAlignment alignment, bool readOnly)
    : TEditControl(parent, memoStyle(alignment, readOnly), 0, left, top, width, height) {}

Property TMemo::property(std::string_view name) {
    if (sameName(name, "lines")) return Property::object(&lines_);
    return TControl::property(name);
}

// The whole window text is split at CR LF, so "a\r\nb" gives {"a", "b"}.
std::vector<std::string> TMemo::lines() const {
    const std::string all = text();
    std::vector<std::string> out;
    for (std::string_view line : splitAtCrLf(all)) out.emplace_back(line);
    return out;
}

// Lines are joined with CR LF and no trailing break: {"a", "b"} becomes "a\r\nb", and an empty
// list clears the text.
void TMemo::setLines(const std::vector<std::string>& lines) {
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) all += "\r\n";
        all += lines[i];
    }
    setText(all);
}

// Appending reads, splits and rewrites the whole text, so the cost grows with the memo's length.
void TMemo::addLine(const std::string& line) {
    auto all = lines();
    all.push_back(line);
    setLines(all);
}

void TMemo::clear() { setText(""); }

// ------------------------------------------------------------------ TTimer

namespace {
// The function-local static starts as the system SetTimer; setSetTimerFunction(nullptr) puts
// SetTimer back.
TTimer::SetTimerFunction& setTimerFunction() {
    static TTimer::SetTimerFunction f = &SetTimer;
    return f;
}
// Each timer owns its own window, so one fixed id per window is enough.
constexpr UINT_PTR kTimerId = 1;
}  // namespace

void TTimer::setSetTimerFunction(SetTimerFunction f) { setTimerFunction() = f ? f : &SetTimer; }

TTimer::TTimer(TComponent* owner) : TWindow(nullptr, owner) {
    CreateParams p;
    p.className = "QxTimer";
    // A message-only window is never shown; it only receives the WM_TIMER messages for this timer.
    p.parentWindow = HWND_MESSAGE;
    createWindow(p);
}

TTimer::~TTimer() {
    // The system timer is killed only if update started it.
    if (running_ && handle()) KillTimer(handle(), kTimerId);
}

void TTimer::setEnabled(bool value) {
    // update runs only when assignChanged reports a change, so setting the same value leaves a
    // running timer and its period alone.
    if (assignChanged(enabled_, value)) update();
}

void TTimer::setInterval(unsigned milliseconds) {
    if (assignChanged(interval_, milliseconds)) update();
}

void TTimer::update() {
    // A running timer is always stopped first, so a new interval starts a full period from now.
    if (running_) {
        KillTimer(handle(), kTimerId);
        running_ = false;
    }
    // An interval of 0 leaves the timer stopped even while enabled_ stays true.
    if (enabled_ && interval_ > 0) {
        if (setTimerFunction()(handle(), kTimerId, interval_, nullptr) == 0) {
            // enabled_ is cleared before throwing so the state matches a timer that is not
            // running.
            enabled_ = false;
            throw Error("Not enough timers available");
        }
        running_ = true;
    }
}

LRESULT TTimer::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Only this timer's id is handled here; the message is consumed even when there is no callback
    // or the timer is disabled.
    if (msg == WM_TIMER && wp == kTimerId) {
        if (enabled_ && onTimer) onTimer();
        return 0;
    }
    return TWindow::handleMessage(msg, wp, lp);
}

// ------------------------------------------------------------------ TImage

TImage::TImage(TWindow* parent, int left, int top, int width, int height) : TGraphicControl(parent) {
    createWindow({"QxImage", WS_VISIBLE, boundsRect(left, top, width, height)});
}

namespace {

// Bytes of the colour table and pixel rows a DIB header announces.
bool dibSizes(const BITMAPINFOHEADER& h, size_t& colourBytes, size_t& pixelBytes) {
    // Width must be positive, height non-zero (negative means top-down), one plane, and the data
    // uncompressed or bitfields.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
    const unsigned bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // At 8 bits per pixel or fewer, biClrUsed 0 means a full palette: 8 bpp gives 256 entries,
    // i.e. 1024 bytes.
    size_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : h.biClrUsed;
    if (colours > 256) return false;
    colourBytes = colours * sizeof(RGBQUAD);
    // Bitfields with a plain 40-byte header are followed by three DWORD colour masks, 12 bytes,
    // before the pixels.
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) colourBytes += 12;
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    // Rows are padded to 32-bit boundaries: width 10 at 24 bpp is 240 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes.
    const long long stride = ((static_cast<long long>(h.biWidth) * bpp + 31) / 32) * 4;
    if (height > 32768 || h.biWidth > 32768) return false;
    pixelBytes = static_cast<size_t>(stride * height);
    return true;
}

}  // namespace

void TImage::loadFromBmpFile(std::span<const unsigned char> bytes) {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    if (bytes.size() < sizeof fh + sizeof ih) throw Error("Bitmap image is not valid");
    std::memcpy(&fh, bytes.data(), sizeof fh);
    std::memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
    size_t colourBytes = 0, pixelBytes = 0;
    // 0x4D42 is "BM" read little-endian; bfOffBits is compared with the size before it is
    // subtracted, so the subtraction cannot wrap.
    if (fh.bfType != 0x4D42 || !dibSizes(ih, colourBytes, pixelBytes) ||
        sizeof fh + ih.biSize + colourBytes > bytes.size() || fh.bfOffBits > bytes.size() ||
        bytes.size() - fh.bfOffBits < pixelBytes)
        throw Error("Bitmap image is not valid");
    // The header and colour table are copied so that they are aligned.
    std::vector<unsigned char> info(bytes.begin() + sizeof fh, bytes.begin() + sizeof fh + ih.biSize + colourBytes);
    // The pixels are read from bfOffBits, which may lie beyond the end of the colour table.
    loadFromDib(reinterpret_cast<const BITMAPINFO*>(info.data()), bytes.data() + fh.bfOffBits);
}

void TImage::loadFromResource(HINSTANCE module, const char* name) {
    HRSRC res = FindResourceA(module, name, reinterpret_cast<LPCSTR>(RT_BITMAP));
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const auto* p = data ? static_cast<const unsigned char*>(LockResource(data)) : nullptr;
    // A bitmap resource is a DIB without a file header; its pixels follow the colour table
    // directly.
    const size_t size = res ? SizeofResource(module, res) : 0;
    BITMAPINFOHEADER ih{};
    size_t colourBytes = 0, pixelBytes = 0;
    if (!p || size < sizeof ih) throw Error(std::string("Bitmap resource not found: ") + name);
    std::memcpy(&ih, p, sizeof ih);
    if (!dibSizes(ih, colourBytes, pixelBytes) || ih.biSize + colourBytes + pixelBytes > size)
        throw Error("Bitmap image is not valid");
    loadFromDib(reinterpret_cast<const BITMAPINFO*>(p), p + ih.biSize + colourBytes);
}

// The picture is kept as a 32-bit top-down DIB, whatever the source format.
void TImage::loadFromDib(const BITMAPINFO* info, const void* bits) {
    // The source's orientation stays in info, and SetDIBitsToDevice uses it to place the rows;
    // only the positive height is needed here.
    const int w = info->bmiHeader.biWidth;
    const int h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // The target is always 32 bpp top-down, whatever the source depth; GDI converts the pixels.
    const BITMAPINFO bi = topDownBitmapInfo(w, h, 32);
    void* pixels = nullptr;
    unique_bitmap bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0));
    if (!bitmap) throw Error("Cannot create bitmap");
    unique_memory_dc mem = createMemoryDC(nullptr);
    {
        // The bitmap is selected only inside this block, so it is deselected again before it is
        // stored.
        SelectGuard sel(mem.get(), bitmap.get());
        SetDIBitsToDevice(mem.get(), 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
            bits, info, DIB_RGB_COLORS);
    }
    // The old picture is replaced only after every step has succeeded, so a throw above leaves it
    // intact.
    bitmap_ = std::move(bitmap);
    size_ = {w, h};
    TRect b = bounds();
    setBounds(b.left, b.top, w, h);
    invalidate();
}

void TImage::setTransparent(bool transparent) {
    transparent_ = transparent;
    invalidate();
}

void TImage::paint(HDC dc) {
    // The control's colour fills the whole client area first, so any area the picture does not
    // cover is repainted.
    fillRect(dc, clientRect(), color());
    if (!bitmap_) return;
    unique_memory_dc mem = createMemoryDC(dc);
    SelectGuard sel(mem.get(), bitmap_.get());
    if (transparent_) {
        // In the top-down bitmap the last row, size_.cy - 1, is the bottom, so its first pixel
        // gives the transparent colour.
        const COLORREF key = GetPixel(mem.get(), 0, size_.cy - 1);
        TransparentBlt(dc, 0, 0, size_.cx, size_.cy, mem.get(), 0, 0, size_.cx, size_.cy, key);
    } else {
        BitBlt(dc, 0, 0, size_.cx, size_.cy, mem.get(), 0, 0, SRCCOPY);
    }
}

}  // namespace qx
