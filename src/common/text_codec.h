// Conversion of UTF-16 text into the ANSI code page (natively: code page
// 936, GBK, as everywhere in the library), and the characters of 8-bit text.
// One implementation per platform.
#pragma once

#include <cstddef>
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

// The ANSI code page, for the functions below.
inline constexpr unsigned kAnsiCodePage = 0;

// The number of bytes of the longest start of `text` that holds whole
// characters of `codePage` and at most `maxBytes` bytes: a double-byte
// character that does not fit is left out entirely. Bytes that are no
// character of the code page count one each. A text of at most `maxBytes`
// bytes is kept whole.
std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage = kAnsiCodePage);

}  // namespace qx
