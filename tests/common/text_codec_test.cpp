// The characters of 8-bit text: where a text is cut so that no double-byte
// character of the ANSI code page (GBK in the tests) is split.
#include <gtest/gtest.h>

#include <string>

#include "common/text_codec.h"

namespace {

const std::string kZhang = "\xd5\xc5";  // one GBK character, two bytes

TEST(WholeCharacters, ATextIsCutBeforeADoubleByteCharacterThatDoesNotFit) {
    const struct {
        const char* name;
        std::string text;
        std::size_t kept;
    } cases[] = {
        {"ASCII, 249 bytes", std::string(249, 'a'), 249},
        {"ASCII, 250 bytes", std::string(250, 'a'), 250},
        {"ASCII, 251 bytes", std::string(251, 'a'), 250},
        {"GBK, 250 bytes in 125 characters", [] {
             std::string t;
             for (int i = 0; i < 125; ++i) t += kZhang;
             return t;
         }(), 250},
        {"GBK, 252 bytes: the 126th character does not fit", [] {
             std::string t;
             for (int i = 0; i < 126; ++i) t += kZhang;
             return t;
         }(), 250},
        {"a lead byte at byte 250", std::string(249, 'a') + kZhang + "b", 249},
        {"a character ending at byte 250", std::string(248, 'a') + kZhang + "b", 250},
        {"a lead byte at byte 250, 251 bytes", std::string(249, 'a') + kZhang, 249},
        {"a character ending at byte 250, 250 bytes", std::string(248, 'a') + kZhang, 250},
        {"short texts stay whole", "a" + kZhang, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::wholeCharacterLength(c.text, 250), c.kept);
    }
}

TEST(WholeCharacters, OtherCodePagesAreCutByTheirOwnCharacters) {
    // "é" in UTF-8 is two bytes; in code page 1252 each byte is a character.
    const std::string text = std::string(3, 'a') + "\xc3\xa9";
    EXPECT_EQ(qx::wholeCharacterLength(text, 4, 65001), 3u);
    EXPECT_EQ(qx::wholeCharacterLength(text, 4, 1252), 4u);
    // Big5 (950) has lead bytes where GBK has them.
    EXPECT_EQ(qx::wholeCharacterLength("ab\xa4\xa4", 3, 950), 2u);
}

}  // namespace
