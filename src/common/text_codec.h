// Conversion between Unicode text (UTF-8 or UTF-16) and the 8-bit text of a
// code page, and the characters of 8-bit text. The code page is the ANSI code
// page unless one is given; natively the ANSI code page is 936 (GBK), as
// everywhere in the library. Code pages are Windows code page numbers (936,
// 1252, 65001 ...); natively they name iconv's converters.
//
// Two rules for what does not convert:
//
// - Lossy (ansiFromUtf16, ansiFromUtf8): every character the code page cannot
//   hold as itself becomes one "?" and the rest of the text converts as it
//   is. A surrogate pair is one character, a lone surrogate is one. In UTF-8
//   every byte that does not begin a sequence of the right form becomes one
//   "?" (a sequence cut short is one "?" per byte, as are overlong forms and
//   code points beyond U+10FFFF); a sequence of the right form that encodes a
//   surrogate is one character the code page lacks. With a code page the
//   system does not know only ASCII converts.
//
// - Exact (the exact... functions): the converted text only when every
//   character converts as itself, with no "?" and no look-alike in its place,
//   and the source is valid throughout: no malformed or incomplete UTF-8, no
//   lone surrogate, no byte sequence that is no character of the code page.
//   Otherwise nothing, as for a code page the system does not know.
//
// Under both rules an empty text converts to an empty text, whatever the code
// page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The ANSI code page: CP_ACP on Windows, 936 natively.
inline constexpr unsigned kAnsiCodePage = 0;

// Unicode into the code page, lossy.
std::string ansiFromUtf16(std::u16string_view text, unsigned codePage = kAnsiCodePage);
std::string ansiFromUtf8(std::string_view text, unsigned codePage = kAnsiCodePage);

// Unicode into the code page, exact.
std::optional<std::string> exactAnsiFromUtf16(std::u16string_view text, unsigned codePage = kAnsiCodePage);
std::optional<std::string> exactAnsiFromUtf8(std::string_view text, unsigned codePage = kAnsiCodePage);

// Text of the code page into Unicode, exact.
std::optional<std::u16string> exactUtf16FromAnsi(std::string_view text, unsigned codePage = kAnsiCodePage);
std::optional<std::string> exactUtf8FromAnsi(std::string_view text, unsigned codePage = kAnsiCodePage);

// The number of bytes of the longest start of `text` that holds whole
// characters of `codePage` and at most `maxBytes` bytes: a double-byte
// character that does not fit is left out entirely. Bytes that are no
// character of the code page count one each. A text of at most `maxBytes`
// bytes is kept whole.
std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage = kAnsiCodePage);

// Appends the UTF-8 bytes of one code point (at most U+10FFFF) to `out`.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace qx
