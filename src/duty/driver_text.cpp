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

std::string driverText(std::string_view ansi, std::u16string_view wide) {
    if (wide.empty() || isByteCopy(ansi, wide) || wide.find(u'\uFFFD') != std::u16string_view::npos) {
        return std::string(ansi.empty() ? ansiFromUtf16(wide) : std::string(ansi));
    }
    if (std::optional<std::string> exact = exactAnsiFromUtf16(wide)) return *exact;
    return ansi.empty() ? ansiFromUtf16(wide) : std::string(ansi);
}

}  // namespace qx::odbc
