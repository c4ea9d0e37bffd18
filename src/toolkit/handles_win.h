// Owned Win32 handles: every window, device context and GDI object the
// library makes is held, and released, by one of these types, and counted.
#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

#include "common/unique_resource.h"

namespace qx {

enum class HandleKind { Window, WindowDC, PaintDC, MemoryDC, Font, Brush, Pen, Region, Bitmap, ImageList, Count };

namespace detail {
extern std::atomic<long> liveHandleCounts[static_cast<int>(HandleKind::Count)];
inline void countAcquired(HandleKind k) { ++liveHandleCounts[static_cast<int>(k)]; }
inline void countReleased(HandleKind k) { --liveHandleCounts[static_cast<int>(k)]; }
}  // namespace detail

// Number of handles of that kind currently owned by the owners below.
long liveHandles(HandleKind kind);
// Sum over all kinds.
long liveHandlesTotal();

// The toolkit's owners are UniqueResource with a deleter per kind; each
// deleter derives from Counted<kind>, which keeps the count of its kind.
template <HandleKind K>
struct Counted {
    static constexpr HandleKind kind = K;
    void owned() const { detail::countAcquired(K); }
    void disowned() const { detail::countReleased(K); }
};

struct WindowDeleter : Counted<HandleKind::Window> {
    void operator()(HWND h) const { DestroyWindow(h); }
};
struct WindowDCDeleter : Counted<HandleKind::WindowDC> {
    HWND window = nullptr;  // nullptr: the screen
    void operator()(HDC dc) const { ReleaseDC(window, dc); }
};
struct PaintDCDeleter : Counted<HandleKind::PaintDC> {
    HWND window = nullptr;
    PAINTSTRUCT ps{};
    void operator()(HDC) const { EndPaint(window, &ps); }
};
struct MemoryDCDeleter : Counted<HandleKind::MemoryDC> {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
template <class H, HandleKind K>
struct GdiObjectDeleter : Counted<K> {
    void operator()(H h) const { DeleteObject(h); }
};

using unique_window = UniqueResource<HWND, WindowDeleter>;
using unique_window_dc = UniqueResource<HDC, WindowDCDeleter>;
using unique_paint_dc = UniqueResource<HDC, PaintDCDeleter>;
using unique_memory_dc = UniqueResource<HDC, MemoryDCDeleter>;
using unique_font = UniqueResource<HFONT, GdiObjectDeleter<HFONT, HandleKind::Font>>;
using unique_brush = UniqueResource<HBRUSH, GdiObjectDeleter<HBRUSH, HandleKind::Brush>>;
using unique_pen = UniqueResource<HPEN, GdiObjectDeleter<HPEN, HandleKind::Pen>>;
using unique_region = UniqueResource<HRGN, GdiObjectDeleter<HRGN, HandleKind::Region>>;
using unique_bitmap = UniqueResource<HBITMAP, GdiObjectDeleter<HBITMAP, HandleKind::Bitmap>>;

// The device context of a window's client area (nullptr: the screen).
unique_window_dc getWindowDC(HWND window);
// BeginPaint / EndPaint; the PAINTSTRUCT stays reachable through paintStruct().
unique_paint_dc beginPaint(HWND window);
inline const PAINTSTRUCT& paintStruct(const unique_paint_dc& dc) { return dc.get_deleter().ps; }
// A memory DC compatible with dc (nullptr: the screen).
unique_memory_dc createMemoryDC(HDC dc);
unique_font createFont(const LOGFONTA& lf);
unique_brush createSolidBrush(COLORREF colour);
unique_pen createPen(int style, int width, COLORREF colour);
unique_bitmap createCompatibleBitmap(HDC dc, int width, int height);

// Selects an object into a DC and puts the previous one back when it goes.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    SelectGuard(SelectGuard&& o) noexcept
        : dc_(std::exchange(o.dc_, nullptr)), previous_(std::exchange(o.previous_, nullptr)) {}
    ~SelectGuard() {
        if (dc_ && previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace qx
