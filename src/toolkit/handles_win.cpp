/*
 * Holds the live-handle counters and the functions that obtain Win32 handles. Each function wraps
 * a new handle in its counted owner, or throws Error when the platform returns none, so a failed
 * call leaves nothing owned. The counts rise and fall through the Counted base of each deleter.
 */
#include "toolkit/handles_win.h"

#include "common/error.h"

namespace qx {

// The handles alive per kind, which tests read to show that a run leaks
// nothing (GetGuiResources cannot tell under Wine).
namespace detail {
// Atomics with static storage start at zero, so every count begins at 0.
std::atomic<long> liveHandleCounts[static_cast<int>(HandleKind::Count)];
}

long liveHandles(HandleKind kind) { return detail::liveHandleCounts[static_cast<int>(kind)].load(); }

long liveHandlesTotal() {
    long total = 0;
    // Each count is read on its own, so while other threads work the sum is not one snapshot.
    for (auto& c : detail::liveHandleCounts) total += c.load();
    return total;
}

unique_window_dc getWindowDC(HWND window) {
    HDC dc = GetDC(window);
    if (!dc) throw Error("Cannot get a device context");
    // The window is kept in the deleter because ReleaseDC needs the window GetDC was called for.
    return unique_window_dc(dc, WindowDCDeleter{{}, window});
}

unique_paint_dc beginPaint(HWND window) {
    // The deleter is built first because BeginPaint fills its PAINTSTRUCT, which EndPaint later
    // needs.
    PaintDCDeleter d{{}, window, {}};
    HDC dc = BeginPaint(window, &d.ps);
    // EndPaint must run even when BeginPaint hands back no DC.
    if (!dc) {
        EndPaint(window, &d.ps);
        throw Error("Cannot begin painting");
    }
    return unique_paint_dc(dc, d);
}

unique_memory_dc createMemoryDC(HDC dc) {
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) throw Error("Cannot create a memory device context");
    return unique_memory_dc(mem);
}

unique_font createFont(const LOGFONTA& lf) {
    HFONT f = CreateFontIndirectA(&lf);
    if (!f) throw Error("Cannot create font");
    return unique_font(f);
}

unique_brush createSolidBrush(COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    if (!b) throw Error("Cannot create brush");
    return unique_brush(b);
}

unique_pen createPen(int style, int width, COLORREF colour) {
    HPEN p = CreatePen(style, width, colour);
    if (!p) throw Error("Cannot create pen");
    return unique_pen(p);
}

unique_bitmap createCompatibleBitmap(HDC dc, int width, int height) {
    HBITMAP b = CreateCompatibleBitmap(dc, width, height);
    if (!b) throw Error("Cannot create bitmap");
    return unique_bitmap(b);
}

}  // namespace qx
