// Conversion of UTF-16 text into the ANSI code page (natively: code page
// 936, GBK, as everywhere in the library). One implementation per platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The ANSI bytes of a UTF-16 text. A character the code page cannot hold,
// and a lone surrogate, becomes "?": the rest of the text stays readable.
std::string ansiFromUtf16(std::u16string_view text);
// The ANSI bytes of a UTF-16 text that the code page holds whole, character
// for character; nothing when it does not.
std::optional<std::string> exactAnsiFromUtf16(std::u16string_view text);

}  // namespace qx
