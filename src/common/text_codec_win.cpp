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

}  // namespace qx
