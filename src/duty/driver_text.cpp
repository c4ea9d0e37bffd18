#include "duty/driver_text.h"

#include <algorithm>
#include <optional>

#include "common/text_codec.h"

namespace qx::odbc {

namespace {

bool isByteCopy(std::string_view ansi, std::u16string_view wide) {
    return ansi.size() == wide.size() &&
           std::equal(ansi.begin(), ansi.end(), wide.begin(),
               [](char byte, char16_t unit) { return static_cast<unsigned char>(byte) == unit; });
}

}  // namespace

// One record's text comes in two forms: the ANSI call's bytes and the wide
// call's characters. Driver managers differ in how they make one from the
// other. Windows' converts between the ANSI code page and UTF-16, and then
// the two agree. Wine's decodes a Unix driver's bytes in the locale's
// character set (UTF-8), which is right for the messages of the driver's
// client library and wrong for the server's, which come in the connection's
// encoding (GBK at a Chinese site, the same as the ANSI code page).
// unixODBC, for an ANSI driver, copies each byte into one wide character
// without decoding.
//
// The wide form is taken when the ANSI code page holds it character for
// character; the bytes are taken when the wide form is a copy of them byte
// for byte, when it holds U+FFFD (bytes the manager could not decode), or when
// it does not fit the code page.
std::string driverText(std::string_view ansi, std::u16string_view wide) {
    if (wide.empty() || isByteCopy(ansi, wide) || wide.find(u'\uFFFD') != std::u16string_view::npos) {
        return std::string(ansi.empty() ? ansiFromUtf16(wide) : std::string(ansi));
    }
    if (std::optional<std::string> exact = exactAnsiFromUtf16(wide)) return *exact;
    return ansi.empty() ? ansiFromUtf16(wide) : std::string(ansi);
}

}  // namespace qx::odbc
