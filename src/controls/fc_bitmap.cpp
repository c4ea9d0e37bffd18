/*
 * Off-screen pixel work for button glyphs: choosing and cutting one frame from a strip, drawing a
 * disabled look, reading the transparent colour, and scanning a picture into per-row rectangles
 * for a window region. Colours are compared with the fourth byte masked off.
 */
#include "controls/fc_bitmap.h"

namespace qx {

// The order of checks gives disabled priority: with 3 frames, a disabled pressed button shows
// frame 1, and cursor-over counts only with exactly 4 frames.
int GlyphFrameIndex(bool enabled, bool down, bool mouseOver, int numGlyphs) {
    if (!enabled && numGlyphs >= 2) return 1;
    if (down && numGlyphs >= 3) return 2;
    if (mouseOver && numGlyphs == 4) return 3;
    return 0;
}

TfcPixels GlyphFrame(const TfcPixels& glyph, int f, int frameWidth) {
    TfcPixels out(frameWidth, glyph.height);
    if (out.empty()) return out;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const int sx = f * frameWidth + x;
            // Columns past the glyph's edge become 0: with frameWidth 16, f 3 and glyph width 56,
            // x from 8 on reads sx 56 or more.
            out.at(x, y) = sx < glyph.width ? glyph.at(sx, y) & 0x00FFFFFF : 0;
        }
    return out;
}

TfcPixels EmbossedFrame(const TfcPixels& frame, std::uint32_t face, std::uint32_t highlight, std::uint32_t shadow) {
    TfcPixels out(frame.width, frame.height, face);
    const auto black = [&](int x, int y) { return (frame.at(x, y) & 0x00FFFFFF) == 0; };
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (black(x, y) && x + 1 < frame.width && y + 1 < frame.height) out.at(x + 1, y + 1) = highlight;
    // Shadow is drawn second, so it overwrites any highlight that landed on a black pixel.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (black(x, y)) out.at(x, y) = shadow;
    return out;
}

std::uint32_t TransparentColorOf(const TfcPixels& frame) {
    return frame.empty() ? 0 : frame.at(0, frame.height - 1) & 0x00FFFFFF;
}

std::vector<TRect> RegionRuns(const TfcPixels& image, std::uint32_t keyColor) {
    std::vector<TRect> runs;
    if (image.empty()) return runs;
    keyColor &= 0x00FFFFFF;
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            while (x < image.width && (image.at(x, y) & 0x00FFFFFF) == keyColor) ++x;
            const int x0 = x;
            while (x < image.width && (image.at(x, y) & 0x00FFFFFF) != keyColor) ++x;
            if (x > x0) runs.push_back({x0, y, x, y + 1});
        }
    }
    return runs;
}

}  // namespace qx
