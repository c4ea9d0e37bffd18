/*
 * Measures a line of text twice with the platform's drawing calls: first as the selected font
 * reports it (face, full name, weight, advance), then by drawing it into a 32-bit top-down bitmap
 * and scanning the pixels for ink. The font and then the bitmap are selected into one memory DC,
 * and every reading is taken from that DC.
 */
#include "support/text_ink_win.h"

#include <windows.h>

#include <ostream>
#include <vector>

#include "toolkit/graphics_win.h"

namespace qx::test {

TextInk measureTextInk(const TFont& font, const std::string& text) {
    TextInk ink;
    unique_font handle = createFont(font);
    unique_memory_dc dc = createMemoryDC(nullptr);
    SelectGuard fontSelected(dc.get(), handle.get());

    SIZE size{};
    GetTextExtentPoint32A(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    ink.extent = size.cx;
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc.get(), sizeof face, face);
    ink.face = face;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.get(), &tm);
    ink.weight = tm.tmWeight;
    // A null buffer asks only for the size the outline metrics need; zero means the selected face
    // has none, and fullName stays empty.
    if (UINT needed = GetOutlineTextMetricsA(dc.get(), 0, nullptr)) {
        std::vector<char> buffer(needed);
        // otmpFullName holds an offset from the start of the structure, not a pointer, so it is
        // added to the buffer's base address.
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
        if (GetOutlineTextMetricsA(dc.get(), needed, otm))
            ink.fullName = buffer.data() + reinterpret_cast<std::size_t>(otm->otmpFullName);
    }

    // Room beyond the advance: ink past it counts too.
    const int width = size.cx + 2 * tm.tmMaxCharWidth + 8, height = tm.tmHeight + 8;
    const BITMAPINFO info = topDownBitmapInfo(width, height, 32);
    void* bits = nullptr;
    unique_bitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Without a bitmap the measured fields are returned as they are, with inkRight -1 and
    // inkPixels 0.
    if (!bitmap) return ink;
    SelectGuard bitmapSelected(dc.get(), bitmap.get());
    fillRect(dc.get(), {0, 0, width, height}, clWhite);
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkMode(dc.get(), TRANSPARENT);
    // Drawn at x 0, so a column index is a distance from the text's start; y 4 leaves the same
    // 4-pixel margin above that the extra height leaves below.
    TextOutA(dc.get(), 0, 4, text.c_str(), static_cast<int>(text.size()));
    // Pending drawing has to reach bits before they are read directly.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                // The top byte is masked off, so any pixel that is not pure white, antialiased
                // grey included, counts as ink.
                ++ink.inkPixels;
                if (x > ink.inkRight) ink.inkRight = x;
            }
    return ink;
}

std::ostream& operator<<(std::ostream& out, const TextInk& ink) {
    return out << "face '" << ink.face << "' (" << ink.fullName << "), weight " << ink.weight << ": extent "
               << ink.extent << " px, ink to " << ink.inkRight << " px, " << ink.inkPixels << " ink pixels";
}

}  // namespace qx::test
