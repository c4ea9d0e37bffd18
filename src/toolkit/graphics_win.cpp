/*
 * Turns toolkit colours, font descriptions and rectangles into GDI values and draws with them.
 * Fonts go from TFont through describeFont and toLogFont to the counted createFont of the handle
 * layer. The drawing helpers put back whatever DC state they change (background colour, background
 * mode, text colour, selected font), so callers can use them on a shared DC.
 */
#include "toolkit/graphics_win.h"

#include <cstring>
#include <string>

namespace qx {

COLORREF colorToRGB(TColor colour) {
    if (isSystemColor(colour)) return GetSysColor(systemColorIndex(colour));
    // A COLORREF uses only the low three bytes, so the high byte is cleared.
    return static_cast<COLORREF>(colour & 0x00FFFFFFu);
}

LOGFONTA toLogFont(const FontDescription& d) {
    LOGFONTA lf{};
    lf.lfHeight = d.height;
    lf.lfWidth = d.width;
    lf.lfEscapement = d.escapement;
    lf.lfOrientation = d.orientation;
    lf.lfWeight = d.weight;
    lf.lfItalic = d.italic;
    lf.lfUnderline = d.underline;
    lf.lfStrikeOut = d.strikeOut;
    lf.lfCharSet = static_cast<BYTE>(d.charset);
    lf.lfOutPrecision = static_cast<BYTE>(d.outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(d.clipPrecision);
    lf.lfQuality = static_cast<BYTE>(d.quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(d.pitchAndFamily);
    // lf was zeroed and at most LF_FACESIZE - 1 bytes are copied, so the last byte stays a
    // terminator even for a longer name.
    std::strncpy(lf.lfFaceName, d.faceName.c_str(), LF_FACESIZE - 1);
    return lf;
}

unique_font createFont(const TFont& font, int rotationDegrees) {
    return createFont(toLogFont(describeFont(font, rotationDegrees)));
}

BITMAPINFO topDownBitmapInfo(int width, int height, int bitCount) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, with row 0 at the top.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

void fillRect(HDC dc, const TRect& r, TColor colour) {
    // ExtTextOut with an opaque rectangle fills without a brush object.
    RECT rc = toRECT(r);
    COLORREF old = SetBkColor(dc, colorToRGB(colour));
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void frame3D(HDC dc, TRect& r, TColor topLeft, TColor bottomRight) {
    // An empty or inverted rectangle draws nothing and leaves r unchanged.
    if (r.width() <= 0 || r.height() <= 0) return;
    // Top and left stop one pixel short, so the bottom-right colour takes the corners: for
    // {0,0,10,10} the top fills x 0 to 8 and the right fills x 9 from y 0 to 9.
    fillRect(dc, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);        // top
    fillRect(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);      // left
    fillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);    // right
    fillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);  // bottom
    // For {0,0,10,10} this leaves {1,1,9,9}.
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// The text colour is only saved here; restoring it undoes the SetTextColor a caller such as
// drawCaption makes while the guard lives.
TransparentText::TransparentText(HDC dc)
    : dc_(dc), oldBkMode_(SetBkMode(dc, TRANSPARENT)), oldTextColor_(GetTextColor(dc)) {}

TransparentText::~TransparentText() {
    SetBkMode(dc_, oldBkMode_);
    SetTextColor(dc_, oldTextColor_);
}

// DrawTextExA takes a writable text (DT_MODIFYSTRING may write to it), so the
// text is drawn from a copy.
void drawText(HDC dc, std::string_view text, const TRect& r, UINT flags) {
    std::string buffer(text);
    RECT rc = toRECT(r);
    DrawTextExA(dc, buffer.data(), static_cast<int>(buffer.size()), &rc, flags, nullptr);
}

TRect calcText(HDC dc, std::string_view text, const TRect& r, UINT flags) {
    std::string buffer(text);
    RECT rc = toRECT(r);
    // With DT_CALCRECT, DrawTextEx measures instead of drawing and widens or lowers rc to fit the
    // text.
    DrawTextExA(dc, buffer.data(), static_cast<int>(buffer.size()), &rc, flags | DT_CALCRECT, nullptr);
    return fromRECT(rc);
}

void drawCaption(HDC dc, HFONT font, TColor colour, std::string_view text, const TRect& r, UINT flags) {
    // The guards go in reverse order: the background mode and text colour come back first, then
    // the previous font.
    SelectGuard selected(dc, font);
    TransparentText transparent(dc);
    SetTextColor(dc, colorToRGB(colour));
    drawText(dc, text, r, flags);
}

}  // namespace qx
