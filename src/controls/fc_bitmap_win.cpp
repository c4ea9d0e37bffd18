/*
 * Wraps a 24-bit top-down DIB section selected into its own memory DC, so the button can draw into
 * it with GDI and read its pixels directly. It also converts between TfcPixels, whose colour
 * values are 0x00BBGGRR, and 32-bit DIB sections used for glyphs. setSize must run before any
 * drawing or reading; it reallocates the image and fills it with white. Pixel reads call GdiFlush
 * so that batched GDI output has reached the bits. createBitmapFromPixels creates its DIB through
 * a replaceable CreateDIBSection pointer, and pixelsOfBitmap reads any bitmap back as top-down
 * 32-bit rows.
 */
#include "controls/fc_bitmap_win.h"

#include <cstring>

#include "common/error.h"
#include "toolkit/graphics_win.h"

namespace qx {

namespace {

// DIB pixels are stored blue, green, red; colour values are red in the low byte.
std::uint32_t fromBgr(const std::uint8_t* p) {
    // Byte 0 (blue) goes to bits 16–23 and byte 2 (red) to bits 0–7; for example, bytes 0x10,
    // 0x20, 0x30 give 0x00102030.
    return static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[0]) << 16);
}

// A colour value 0x00BBGGRR as a 32-bit DIB pixel 0x00RRGGBB, and back.
std::uint32_t swapRedBlue(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

TfcBitmap::TfcBitmap() : dc_(createMemoryDC(nullptr)) {
    if (!dc_) throw Error("Cannot create the button's drawing surface");
}

TfcBitmap::~TfcBitmap() {
    selected_.reset();  // put the surface's own bitmap back before ours goes
}

void TfcBitmap::setSize(int width, int height) {
    // The old image is deselected and freed first, so the DC never holds a deleted bitmap, and a
    // failed resize leaves the object empty rather than half-sized.
    selected_.reset();
    bitmap_.reset();
    bits_ = nullptr;
    width_ = height_ = stride_ = 0;
    if (width <= 0 || height <= 0) return;
    BITMAPINFO bi = topDownBitmapInfo(width, height, 24);
    void* bits = nullptr;
    bitmap_ = unique_bitmap(CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || !bits) throw Error("Cannot create the button's off-screen image");
    width_ = width;
    height_ = height;
    // Each row is padded to a multiple of 4 bytes; for example, width 5 needs 15 bytes, and (15 +
    // 3) & ~3 gives a stride of 16.
    stride_ = ((width * 3) + 3) & ~3;
    bits_ = static_cast<std::uint8_t*>(bits);
    // Setting every byte to 0xFF, padding included, makes the new picture white.
    std::memset(bits_, 0xFF, static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height));
    // The bitmap is selected only after allocation succeeded, so dc() draws into it only for a
    // valid image.
    selected_.emplace(dc_.get(), bitmap_.get());
}

std::uint32_t TfcBitmap::pixel(int x, int y) const {
    // GDI may batch drawing calls, and the flush makes them reach the bits before the read. The
    // caller must keep x and y inside a non-empty image.
    GdiFlush();
    return fromBgr(bits_ + y * stride_ + x * 3);
}

TfcPixels TfcBitmap::pixels() const {
    TfcPixels out(width_, height_);
    if (empty()) return out;
    GdiFlush();
    for (int y = 0; y < height_; ++y) {
        // Rows are stride_ bytes apart, so the padding bytes at the end of each row are skipped.
        const std::uint8_t* row = bits_ + y * stride_;
        for (int x = 0; x < width_; ++x) out.at(x, y) = fromBgr(row + x * 3);
    }
    return out;
}

void TfcBitmap::copyTo(HDC dc, int x, int y) const {
    if (!empty()) BitBlt(dc, x, y, width_, height_, dc_.get(), 0, 0, SRCCOPY);
}

unique_image_list createImageList(int width, int height, UINT flags, int initial, int grow) {
    return unique_image_list(ImageList_Create(width, height, flags, initial, grow));
}

namespace {
CreateDibSectionFunction& createDibSection() {
    // A function-local static gives the pointer its platform default on first use;
    // setCreateDibSectionFunction writes through the returned reference.
    static CreateDibSectionFunction f = &CreateDIBSection;
    return f;
}
}  // namespace

void setCreateDibSectionFunction(CreateDibSectionFunction f) { createDibSection() = f ? f : &CreateDIBSection; }

unique_bitmap createBitmapFromPixels(const TfcPixels& pixels) {
    if (pixels.empty()) return {};
    BITMAPINFO bi = topDownBitmapInfo(pixels.width, pixels.height, 32);
    void* bits = nullptr;
    // No DC is needed with DIB_RGB_COLORS. Going through the pointer lets a test force the throw
    // below.
    unique_bitmap bmp(createDibSection()(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bmp || !bits) throw Error("Cannot create a glyph image");
    auto* out = static_cast<std::uint32_t*>(bits);
    // A 32-bit row has no padding and the DIB is top-down, so px's row-major order maps index for
    // index; for example, 0x00112233 becomes 0x00332211.
    for (std::size_t i = 0; i < pixels.px.size(); ++i) out[i] = swapRedBlue(pixels.px[i]);
    return bmp;
}

TfcPixels pixelsOfBitmap(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    TfcPixels out(bm.bmWidth, bm.bmHeight);
    BITMAPINFO bi = topDownBitmapInfo(bm.bmWidth, bm.bmHeight, 32);
    // GetDIBits needs a device context, and the screen's serves for the conversion to the 32-bit
    // top-down format described in bi.
    unique_window_dc screen = getWindowDC(nullptr);
    if (!GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(bm.bmHeight), out.px.data(), &bi, DIB_RGB_COLORS))
        throw Error("Cannot read a glyph image");
    // GetDIBits delivered 0x00RRGGBB pixels, and swapping turns them into colour values.
    for (auto& c : out.px) c = swapRedBlue(c);
    return out;
}

}  // namespace qx
