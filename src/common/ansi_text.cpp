/*
 * Byte-wise text helpers where only ASCII A–Z has case; every function returns a new string or a
 * bool. Trimming relies on isBlankChar for both ends.
 */
#include "common/ansi_text.h"

#include <algorithm>

namespace qx {

namespace {
char asciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool isBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), isBlankChar); }

std::string trimRight(std::string_view text) {
    auto end = text.size();
    while (end > 0 && isBlankChar(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isBlankChar(text[begin])) ++begin;
    // Strips the leading run, then lets trimRight strip the trailing one; an all-blank text ends
    // up empty.
    return trimRight(text.substr(begin));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLowerChar);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Texts of different lengths compare unequal.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return asciiLowerChar(x) == asciiLowerChar(y); });
}

}  // namespace qx
