// The text codec: Unicode into and out of code pages under the lossy and
// the exact rule, and where a text is cut so that no double-byte character of
// the ANSI code page (GBK in the tests, natively and under Wine's Chinese
// locale) is split.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/text_codec.h"

namespace {

const std::string kZhang = "\xd5\xc5";  // one GBK character, two bytes

constexpr unsigned kGbk = 936;
constexpr unsigned kWestern = 1252;
constexpr unsigned kUtf8 = 65001;
constexpr unsigned kUnknown = 99999;  // no code page anywhere

// "员工上班" (staff on duty) in its three forms.
const std::u16string kStaffUtf16 = u"\u5458\u5de5\u4e0a\u73ed";
const std::string kStaffUtf8 = "\xe5\x91\x98\xe5\xb7\xa5\xe4\xb8\x8a\xe7\x8f\xad";
const std::string kStaffGbk = "\xd4\xb1\xb9\xa4\xc9\xcf\xb0\xe0";

// A text with code units that no string literal may hold (lone surrogates).
std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

std::string shown(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "nothing"; }

// Valid Unicode text, in both of its forms, into a code page: what the lossy
// and the exact rule make of it, and the exact result read back.
TEST(TextCodec, UnicodeIntoACodePageUnderBothRules) {
    const struct {
        const char* name;
        std::u16string utf16;
        std::string utf8;
        unsigned codePage;
        std::string lossy;
        std::optional<std::string> exact;
    } cases[] = {
        {"empty", u"", "", qx::kAnsiCodePage, "", ""},
        {"empty, in a code page no one knows", u"", "", kUnknown, "", ""},
        {"ASCII", u"Clock in 12:00", "Clock in 12:00", qx::kAnsiCodePage, "Clock in 12:00", "Clock in 12:00"},
        {"Chinese in the ANSI code page", kStaffUtf16, kStaffUtf8, qx::kAnsiCodePage, kStaffGbk, kStaffGbk},
        {"Chinese in 936", u"x" + kStaffUtf16, "x" + kStaffUtf8, kGbk, "x" + kStaffGbk, "x" + kStaffGbk},
        {"GBK lacks a Thai letter", u"x\u0e01y", "x\xe0\xb8\x81y", kGbk, "x?y", std::nullopt},
        {"GBK lacks it; the rest converts", u"\u4e2d\u0e01\u4e2d", "\xe4\xb8\xad\xe0\xb8\x81\xe4\xb8\xad",
            qx::kAnsiCodePage, "\xd6\xd0?\xd6\xd0", std::nullopt},
        {"beyond the basic plane: one character", u"a\U0001F600b",
            "a\xf0\x9f\x98\x80"
            "b",
            kGbk, "a?b", std::nullopt},
        {"1252: accents and the euro sign",
            u"Caf\u00e9 \u20ac"
            "5",
            "Caf\xc3\xa9 \xe2\x82\xac"
            "5",
            kWestern,
            "Caf\xe9 \x80"
            "5",
            "Caf\xe9 \x80"
            "5"},
        {"1252 lacks Chinese", u"a\u4e2d", "a\xe4\xb8\xad", kWestern, "a?", std::nullopt},
        {"1252: no look-alike for a letter it lacks",
            u"\u0100"
            "B",
            "\xc4\x80"
            "B",
            kWestern, "?B", std::nullopt},
        {"65001", kStaffUtf16 + u"\U0001F600", kStaffUtf8 + "\xf0\x9f\x98\x80", kUtf8, kStaffUtf8 + "\xf0\x9f\x98\x80",
            kStaffUtf8 + "\xf0\x9f\x98\x80"},
        {"a code page no one knows: ASCII only", u"A\u4e2d", "A\xe4\xb8\xad", kUnknown, "A?", std::nullopt},
        {"a code page no one knows, even for ASCII", u"A", "A", kUnknown, "A", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::ansiFromUtf16(c.utf16, c.codePage), c.lossy);
        EXPECT_EQ(qx::ansiFromUtf8(c.utf8, c.codePage), c.lossy);
        EXPECT_EQ(shown(qx::exactAnsiFromUtf16(c.utf16, c.codePage)), shown(c.exact));
        EXPECT_EQ(shown(qx::exactAnsiFromUtf8(c.utf8, c.codePage)), shown(c.exact));
        if (c.exact) {
            // And back: the round trip gives the text itself.
            EXPECT_EQ(qx::exactUtf16FromAnsi(*c.exact, c.codePage), c.utf16);
            EXPECT_EQ(shown(qx::exactUtf8FromAnsi(*c.exact, c.codePage)), shown(c.utf8));
        }
    }
}

// Unicode that is not well formed: the lossy rule marks each fault with "?",
// the exact rule gives nothing.
TEST(TextCodec, MalformedUnicodeIsNoText) {
    const struct {
        const char* name;
        std::u16string utf16;
        std::string lossy;
    } wide[] = {
        {"a lone high surrogate", units({u'a', 0xD800, u'b'}), "a?b"},
        {"a lone low surrogate at the end", units({u'a', 0xDC00}), "a?"},
        {"a pair the wrong way round", units({0xDE00, 0xD83D}), "??"},
    };
    for (unsigned codePage : {qx::kAnsiCodePage, kWestern, kUtf8}) {
        for (const auto& c : wide) {
            SCOPED_TRACE(std::string(c.name) + ", code page " + std::to_string(codePage));
            EXPECT_EQ(qx::ansiFromUtf16(c.utf16, codePage), c.lossy);
            EXPECT_EQ(shown(qx::exactAnsiFromUtf16(c.utf16, codePage)), "nothing");
        }
    }
    const struct {
        const char* name;
        std::string utf8;
        std::string lossy;
    } narrow[] = {
        {"a sequence cut short: one per byte",
            "a\xe4\xb8"
            "b",
            "a??b"},
        {"cut short at the end", "\xe4\xb8\xad\xe4", "\xd6\xd0?"},
        {"a continuation byte alone",
            "a\x80"
            "b",
            "a?b"},
        {"a byte that starts nothing", "\xe4\xb8\xad\xff\xe4\xb8\xad", "\xd6\xd0?\xd6\xd0"},
        {"an overlong form: one per byte",
            "a\xc0\xaf"
            "b",
            "a??b"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "???"},
        {"encoded surrogates: one per sequence",
            "a\xed\xa0\xbd\xed\xb8\x80"
            "b",
            "a??b"},
        {"beyond U+10FFFF: one per byte",
            "a\xf4\x90\x80\x80"
            "b",
            "a????b"},
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::ansiFromUtf8(c.utf8, kGbk), c.lossy);
        EXPECT_EQ(shown(qx::exactAnsiFromUtf8(c.utf8, kGbk)), "nothing");
        EXPECT_EQ(shown(qx::exactAnsiFromUtf8(c.utf8, kUtf8)), "nothing");
    }
}

// Text of a code page into Unicode: the bytes must be characters of that
// code page throughout.
TEST(TextCodec, CodePageTextIntoUnicodeExactly) {
    const struct {
        const char* name;
        std::string bytes;
        unsigned codePage;
        std::optional<std::string> utf8;
    } cases[] = {
        {"empty", "", qx::kAnsiCodePage, ""},
        {"empty, in a code page no one knows", "", kUnknown, ""},
        {"ASCII", "Clock out", qx::kAnsiCodePage, "Clock out"},
        {"GBK in the ANSI code page", kStaffGbk + "!", qx::kAnsiCodePage, kStaffUtf8 + "!"},
        {"GBK in 936", kStaffGbk, kGbk, kStaffUtf8},
        {"the same bytes in 1252", "\xd6\xd0", kWestern, "\xc3\x96\xc3\x90"},
        {"1252: accents and the euro sign", "Caf\xe9 \x80", kWestern, "Caf\xc3\xa9 \xe2\x82\xac"},
        {"65001", kStaffUtf8, kUtf8, kStaffUtf8},
        {"GBK: a lead byte without its trail byte", "a\xd6", kGbk, std::nullopt},
        {"GBK: a lead byte before a space", "B\x81\x20", kGbk, std::nullopt},
        {"65001: malformed", "a\xc3(", kUtf8, std::nullopt},
        {"a code page no one knows", "A", kUnknown, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(qx::exactUtf8FromAnsi(c.bytes, c.codePage)), shown(c.utf8));
        const std::optional<std::u16string> utf16 = qx::exactUtf16FromAnsi(c.bytes, c.codePage);
        EXPECT_EQ(utf16.has_value(), c.utf8.has_value());
        // The UTF-16 form holds the same characters: it converts into the
        // UTF-8 one.
        if (utf16 && c.utf8) {
            EXPECT_EQ(shown(qx::exactAnsiFromUtf16(*utf16, kUtf8)), shown(c.utf8));
        }
    }
}

TEST(WholeCharacters, ATextIsCutBeforeADoubleByteCharacterThatDoesNotFit) {
    const struct {
        const char* name;
        std::string text;
        std::size_t kept;
    } cases[] = {
        {"ASCII, 249 bytes", std::string(249, 'a'), 249},
        {"ASCII, 250 bytes", std::string(250, 'a'), 250},
        {"ASCII, 251 bytes", std::string(251, 'a'), 250},
        {"GBK, 250 bytes in 125 characters",
            [] {
                std::string t;
                for (int i = 0; i < 125; ++i) t += kZhang;
                return t;
            }(),
            250},
        {"GBK, 252 bytes: the 126th character does not fit",
            [] {
                std::string t;
                for (int i = 0; i < 126; ++i) t += kZhang;
                return t;
            }(),
            250},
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
