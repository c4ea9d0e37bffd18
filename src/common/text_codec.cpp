// The shared half of the text codec: UTF-8 read and written here, the lossy
// rule built on the platform's exact conversion of single characters.
#include "common/text_codec.h"

#include <algorithm>

#include "common/text_codec_platform.h"

namespace qx {

namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The UTF-8 sequence that starts at text[at]: its length and code point, or
// length 0 when the byte starts no sequence of the right form (a stray
// continuation byte, a sequence cut short, an overlong form, a code point
// beyond U+10FFFF). Encoded surrogates are of the right form here.
struct Sequence {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

Sequence sequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, lead};
    const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                                                             : 0;
    if (length == 0 || at + length > text.size()) return {};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return {};
    return {length, c};
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Well-formed UTF-8 as UTF-16; nothing for anything else.
std::optional<std::u16string> utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Sequence s = sequenceAt(text, at);
        if (s.length == 0 || isSurrogate(s.codePoint)) return std::nullopt;
        appendUtf16(out, s.codePoint);
        at += s.length;
    }
    return out;
}

// Well-formed UTF-16 as UTF-8; nothing when it holds a lone surrogate.
std::optional<std::string> utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        if (isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        } else if (isSurrogate(c)) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

// The ANSI code page holds ASCII as it is, on every system: such texts need
// no converter. Other code pages may not (EBCDIC, UTF-7).
template <typename Text>
bool isAsciiInAnsi(const Text& text, unsigned codePage) {
    return codePage == kAnsiCodePage &&
           std::all_of(text.begin(), text.end(), [](auto c) { return static_cast<char32_t>(c) < 0x80; });
}

template <typename Char, typename Text>
std::basic_string<Char> asciiCopy(const Text& text) {
    std::basic_string<Char> out;
    out.reserve(text.size());
    for (auto c : text) out += static_cast<Char>(c);
    return out;
}

}  // namespace

std::string ansiFromUtf16(std::u16string_view text, unsigned codePage) {
    if (text.empty() || isAsciiInAnsi(text, codePage)) return asciiCopy<char>(text);
    codec::Encoder encoder(codePage);
    if (!encoder.known()) {
        std::string out;
        for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
        return out;
    }
    if (std::optional<std::string> whole = encoder.exact(text)) return *whole;
    // Character by character: a surrogate pair together, anything else one
    // unit at a time.
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t units =
            isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1]) ? 2 : 1;
        const std::optional<std::string> character = encoder.exact(text.substr(at, units));
        out += character ? *character : std::string("?");
        at += units;
    }
    return out;
}

std::string ansiFromUtf8(std::string_view text, unsigned codePage) {
    if (text.empty() || isAsciiInAnsi(text, codePage)) return std::string(text);
    if (std::optional<std::u16string> wide = utf16FromUtf8(text)) return ansiFromUtf16(*wide, codePage);
    // The well-formed runs between the bytes that are not.
    std::string out;
    std::u16string run;
    for (std::size_t at = 0; at < text.size();) {
        const Sequence s = sequenceAt(text, at);
        if (s.length != 0 && !isSurrogate(s.codePoint)) {
            appendUtf16(run, s.codePoint);
            at += s.length;
            continue;
        }
        out += ansiFromUtf16(run, codePage);
        run.clear();
        out += '?';
        at += std::max<std::size_t>(s.length, 1);
    }
    return out + ansiFromUtf16(run, codePage);
}

std::optional<std::string> exactAnsiFromUtf16(std::u16string_view text, unsigned codePage) {
    if (text.empty()) return std::string();
    if (isAsciiInAnsi(text, codePage)) return asciiCopy<char>(text);
    return codec::Encoder(codePage).exact(text);
}

std::optional<std::string> exactAnsiFromUtf8(std::string_view text, unsigned codePage) {
    if (text.empty() || isAsciiInAnsi(text, codePage)) return std::string(text);
    std::optional<std::u16string> wide = utf16FromUtf8(text);
    if (!wide) return std::nullopt;
    return codec::Encoder(codePage).exact(*wide);
}

std::optional<std::u16string> exactUtf16FromAnsi(std::string_view text, unsigned codePage) {
    if (text.empty()) return std::u16string();
    if (isAsciiInAnsi(text, codePage)) return asciiCopy<char16_t>(text);
    return codec::decodeExact(text, codePage);
}

std::optional<std::string> exactUtf8FromAnsi(std::string_view text, unsigned codePage) {
    if (text.empty() || isAsciiInAnsi(text, codePage)) return std::string(text);
    std::optional<std::u16string> wide = codec::decodeExact(text, codePage);
    if (!wide) return std::nullopt;
    return utf8FromUtf16(*wide);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace qx
