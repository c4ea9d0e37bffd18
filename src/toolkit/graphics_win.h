// Colours and fonts turned into GDI values and objects.
#pragma once

#include <windows.h>

#include <string_view>

#include "toolkit/colour.h"
#include "toolkit/font.h"
#include "toolkit/geometry.h"
#include "toolkit/handles_win.h"

namespace qx {

// The RGB value of a colour; system colours are looked up now, so they follow
// the user's scheme. clNone has no RGB value: callers skip it.
COLORREF colorToRGB(TColor colour);

LOGFONTA toLogFont(const FontDescription& description);
unique_font createFont(const TFont& font, int rotationDegrees = 0);

inline RECT toRECT(const TRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline TRect fromRECT(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// The header of an uncompressed top-down DIB (rows from the top).
BITMAPINFO topDownBitmapInfo(int width, int height, int bitCount);

// Fills r with a solid colour.
void fillRect(HDC dc, const TRect& r, TColor colour);
// A one-pixel 3-D frame: top and left in topLeft, bottom and right in
// bottomRight; r shrinks by one pixel on each side.
void frame3D(HDC dc, TRect& r, TColor topLeft, TColor bottomRight);

// Text on dc without background until the guard goes; the previous
// background mode and text colour come back then.
class TransparentText {
public:
    explicit TransparentText(HDC dc);
    TransparentText(const TransparentText&) = delete;
    TransparentText& operator=(const TransparentText&) = delete;
    ~TransparentText();

private:
    HDC dc_;
    int oldBkMode_;
    COLORREF oldTextColor_;
};

// Draws text in r as DrawTextEx does with the DT_* flags.
void drawText(HDC dc, std::string_view text, const TRect& r, UINT flags);
// The rectangle DrawTextEx computes for text from r (DT_CALCRECT is added).
TRect calcText(HDC dc, std::string_view text, const TRect& r, UINT flags);
// drawText in font and colour without background; dc is left as it was.
void drawCaption(HDC dc, HFONT font, TColor colour, std::string_view text, const TRect& r, UINT flags);

}  // namespace qx
