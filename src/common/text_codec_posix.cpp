#include "common/text_codec.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <iconv.h>

namespace qx {

namespace {

// One conversion descriptor, closed when it goes.
class Converter {
public:
    Converter() : cd_(iconv_open("GBK", "UTF-16LE")) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The conversion; `exact` tells whether every character made it.
std::string convert(std::u16string_view text, bool& exact) {
    exact = true;
    std::string in;
    in.reserve(text.size() * 2);
    for (char16_t unit : text) {
        in += static_cast<char>(unit & 0xFF);
        in += static_cast<char>(unit >> 8);
    }
    Converter converter;
    if (!converter.ok()) {
        std::string ascii;
        for (char16_t unit : text) {
            exact = exact && unit < 0x80;
            ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return ascii;
    }
    std::string out(in.size() * 2 + 8, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter.get(), &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen: two bytes out per unit in at most
        // A character GBK lacks, or a broken surrogate: one "?" for its
        // units (a surrogate pair is two), then on with the rest.
        const unsigned char high = static_cast<unsigned char>(inp[1]);
        const size_t skip = (high >= 0xD8 && high <= 0xDB && inLeft >= 4) ? 4 : 2;
        exact = false;
        *outp++ = '?';
        --outLeft;
        inp += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(outp - out.data()));
    return out;
}

}  // namespace

std::string ansiFromUtf16(std::u16string_view text) {
    bool exact = true;
    return convert(text, exact);
}

std::optional<std::string> exactAnsiFromUtf16(std::u16string_view text) {
    bool exact = true;
    std::string out = convert(text, exact);
    if (!exact) return std::nullopt;
    return out;
}

namespace {

// Whether the bytes are exactly one character of the code page, or the start
// of one (iconv wants more), or neither.
enum class Decoded { Whole, Incomplete, Invalid };

class Decoder {
public:
    explicit Decoder(unsigned codePage) {
        const std::string name = codePage == kAnsiCodePage || codePage == 936 ? std::string("GBK")
                                 : codePage == 65001                           ? std::string("UTF-8")
                                                                               : "CP" + std::to_string(codePage);
        cd_ = iconv_open("UTF-16LE", name.c_str());
    }
    ~Decoder() {
        if (ok()) iconv_close(cd_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    Decoded decode(std::string_view bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes);
        char out[16];
        char* inp = in.data();
        size_t inLeft = in.size();
        char* outp = out;
        size_t outLeft = sizeof out;
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
            return Decoded::Whole;
        }
        return errno == EINVAL ? Decoded::Incomplete : Decoded::Invalid;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage) {
    if (text.size() <= maxBytes) return text.size();
    Decoder decoder(codePage);
    std::size_t at = 0;
    while (at < maxBytes) {
        // The character starting here: the fewest bytes that decode whole.
        std::size_t length = 1;
        if (decoder.ok() && static_cast<unsigned char>(text[at]) >= 0x80) {
            for (std::size_t n = 1; n <= 4 && at + n <= text.size(); ++n) {
                const Decoded d = decoder.decode(text.substr(at, n));
                if (d == Decoded::Whole) {
                    length = n;
                    break;
                }
                if (d == Decoded::Invalid) break;
            }
        }
        if (at + length > maxBytes) break;
        at += length;
    }
    return at;
}

}  // namespace qx
