// Which form of a driver's diagnostic text the library shows: the ANSI
// call's bytes or the wide call's characters in the ANSI code page (GBK).
#include <gtest/gtest.h>

#include <string>

#include "duty/driver_text.h"

namespace {

const std::string kTimeoutGbk = "\xb3\xac\xca\xb1";           // "timeout", GBK
const std::string kTimeoutUtf8 = "\xe8\xb6\x85\xe6\x97\xb6";  // the same, UTF-8

// The bytes, each as one wide character, as a manager that does not decode
// hands them on.
std::u16string widened(const std::string& bytes) {
    std::u16string units;
    for (char byte : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return units;
}

TEST(DriverText, TheFormThatHoldsTheCharactersIsShown) {
    const struct {
        const char* name;
        std::string ansi;
        std::u16string wide;
        std::string shown;
    } cases[] = {
        {"the two agree (Windows)", "ERROR: " + kTimeoutGbk, u"ERROR: \u8d85\u65f6", "ERROR: " + kTimeoutGbk},
        {"plain ASCII", "timeout expired", u"timeout expired", "timeout expired"},
        {"bytes copied without decoding (unixODBC)", "ERROR: " + kTimeoutGbk, widened("ERROR: " + kTimeoutGbk),
            "ERROR: " + kTimeoutGbk},
        {"client library text in UTF-8, decoded by the manager (Wine)", "failed: " + kTimeoutUtf8,
            u"failed: \u8d85\u65f6", "failed: " + kTimeoutGbk},
        {"server text in GBK the manager could not decode", "ERROR: " + kTimeoutGbk, u"ERROR: \ufffd\ufffd",
            "ERROR: " + kTimeoutGbk},
        {"characters the code page lacks keep the bytes", "x?", u"x\u0e01", "x?"},
        {"no ANSI record: the wide one, converted", "", u"\u8d85\u65f6", kTimeoutGbk},
        {"no wide record: the bytes", kTimeoutGbk, u"", kTimeoutGbk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::odbc::driverText(c.ansi, c.wide), c.shown);
    }
}

}  // namespace
