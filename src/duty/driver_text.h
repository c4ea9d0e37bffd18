// The text of a driver's diagnostic record as the library shows it.
#pragma once

#include <string>
#include <string_view>

namespace qx::odbc {

// One diagnostic record's text from its two forms, the ANSI call's bytes and
// the wide call's characters: the form that holds the characters.
std::string driverText(std::string_view ansi, std::u16string_view wide);

}  // namespace qx::odbc
