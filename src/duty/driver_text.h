// The text of a driver's diagnostic record as the library shows it.
#pragma once

#include <string>
#include <string_view>

namespace qx::odbc {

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
std::string driverText(std::string_view ansi, std::u16string_view wide);

}  // namespace qx::odbc
