// The text codec on the Windows code page functions.
#include <windows.h>

#include "common/text_codec.h"
#include "common/text_codec_platform.h"

namespace qx {

namespace {

UINT windowsPage(unsigned codePage) { return codePage == kAnsiCodePage ? CP_ACP : codePage; }

// UTF-7 is no code page of 8-bit text (and iconv has none by that number):
// it counts as unknown, as natively.
bool usable(UINT page) { return page != CP_UTF7; }

bool hasLoneSurrogate(std::u16string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            ++at;  // a pair
        else if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    }
    return false;
}

std::optional<std::u16string> decode(std::string_view text, UINT page) {
    if (!usable(page)) return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    auto* wide = reinterpret_cast<wchar_t*>(out.data());
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), length, wide, size) != size) return std::nullopt;
    return out;
}

}  // namespace

namespace codec {

struct Encoder::State {
    UINT page;
};

Encoder::Encoder(unsigned codePage) : state_(std::make_unique<State>(State{windowsPage(codePage)})) {}
Encoder::~Encoder() = default;

bool Encoder::known() const {
    return state_->page == CP_ACP || (usable(state_->page) && IsValidCodePage(state_->page));
}

std::optional<std::string> Encoder::exact(std::u16string_view text) {
    const UINT page = state_->page;
    if (!usable(page)) return std::nullopt;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // UTF-8 refuses lone surrogates and has no default character; every
    // other code page is asked for no best-fit look-alikes and to tell when
    // it put its default character in. Lone surrogates are looked for here:
    // Windows XP fails every call that passes WC_ERR_INVALID_CHARS (an
    // unknown flag to it), and without the flag a system converts them.
    const bool utf8 = page == CP_UTF8;
    if (utf8 && hasLoneSurrogate(text)) return std::nullopt;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(page, flags, wide, length, nullptr, 0, nullptr, usedDefaultOut);
    if (size <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(page, flags, wide, length, out.data(), size, nullptr, usedDefaultOut) != size ||
        usedDefault)
        return std::nullopt;
    // WC_NO_BEST_FIT_CHARS is not honoured by every code page: the way back
    // catches a look-alike that slipped through.
    if (!utf8) {
        const std::optional<std::u16string> back = decode(out, page);
        if (!back || *back != text) return std::nullopt;
    }
    return out;
}

std::optional<std::u16string> decodeExact(std::string_view text, unsigned codePage) {
    return decode(text, windowsPage(codePage));
}

}  // namespace codec

std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage) {
    if (text.size() <= maxBytes) return text.size();
    const UINT page = windowsPage(codePage);
    // Whether the bytes decode as a whole, every byte a part of a character.
    auto whole = [&](std::size_t at, std::size_t n) {
        return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data() + at, static_cast<int>(n), nullptr, 0) > 0;
    };
    std::size_t at = 0;
    while (at < maxBytes) {
        // The character starting here: the fewest bytes that decode whole.
        std::size_t length = 1;
        if (static_cast<unsigned char>(text[at]) >= 0x80) {
            for (std::size_t n = 1; n <= 4 && at + n <= text.size(); ++n) {
                if (whole(at, n)) {
                    length = n;
                    break;
                }
            }
        }
        if (at + length > maxBytes) break;
        at += length;
    }
    return at;
}

}  // namespace qx
