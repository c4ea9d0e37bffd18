#include "common/text_codec.h"

#include <windows.h>

namespace qx {

namespace {

// The conversion; `exact` tells whether every character made it as itself
// (no default character, no "best fit" look-alike).
std::string convert(std::u16string_view text, bool& exact) {
    exact = true;
    if (text.empty()) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0) {
        exact = false;
        return std::string(text.size(), '?');
    }
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, length, out.data(), size, nullptr, &usedDefault);
    exact = !usedDefault;
    return out;
}

}  // namespace

std::string ansiFromUtf16(std::u16string_view text) {
    bool exact = true;
    return convert(text, exact);
}

std::optional<std::string> exactAnsiFromUtf16(std::u16string_view text) {
    bool exact = true;
    std::string out = convert(text, exact);
    if (!exact) return std::nullopt;
    return out;
}

std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage) {
    if (text.size() <= maxBytes) return text.size();
    const UINT page = codePage == kAnsiCodePage ? CP_ACP : codePage;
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
