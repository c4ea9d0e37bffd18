// The text codec on iconv. Code page 936, and the ANSI code page with it, is
// iconv's "GBK"; 65001 is "UTF-8"; any other number n is "CPn".
#include <iconv.h>

#include <cerrno>
#include <string>

#include "common/text_codec.h"
#include "common/text_codec_platform.h"
#include "common/unique_resource.h"

namespace qx {

namespace {

std::string iconvName(unsigned codePage) {
    if (codePage == kAnsiCodePage || codePage == 936) return "GBK";
    if (codePage == 65001) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// iconv_open's "no descriptor" is (iconv_t)-1.
struct IconvDeleter {
    static iconv_t none() { return reinterpret_cast<iconv_t>(-1); }
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using unique_iconv = UniqueResource<iconv_t, IconvDeleter>;

// One conversion descriptor, closed when it goes.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}

    bool ok() const { return static_cast<bool>(cd_); }

    // All of `in` converted, from the initial state; nothing at the first
    // sequence that does not convert or is cut short (error() tells which).
    // No //TRANSLIT, no //IGNORE: iconv stops there rather than guess.
    std::optional<std::string> convert(std::string_view in) {
        iconv(cd_.get(), nullptr, nullptr, nullptr, nullptr);
        std::string input(in);
        std::string out(input.size() * 2 + 16, '\0');
        char* inp = input.data();
        std::size_t inLeft = input.size();
        std::size_t done = 0;
        for (bool flushing = false;;) {
            char* outp = out.data() + done;
            std::size_t outLeft = out.size() - done;
            const std::size_t rc = flushing ? iconv(cd_.get(), nullptr, nullptr, &outp, &outLeft)
                                            : iconv(cd_.get(), &inp, &inLeft, &outp, &outLeft);
            done = static_cast<std::size_t>(outp - out.data());
            if (rc == static_cast<std::size_t>(-1)) {
                if (errno != E2BIG) {
                    error_ = errno;
                    return std::nullopt;
                }
                out.resize(out.size() * 2);
                continue;
            }
            if (flushing) break;
            flushing = true;  // then the shift back to the initial state, if any
        }
        out.resize(done);
        return out;
    }

    // EILSEQ for a sequence that does not convert, EINVAL for one cut short.
    int error() const { return error_; }

private:
    unique_iconv cd_;
    int error_ = 0;
};

std::string littleEndianBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace

namespace codec {

struct Encoder::State {
    explicit State(unsigned codePage) : converter(iconvName(codePage), "UTF-16LE") {}
    Iconv converter;
};

Encoder::Encoder(unsigned codePage) : state_(std::make_unique<State>(codePage)) {}
Encoder::~Encoder() = default;

bool Encoder::known() const { return state_->converter.ok(); }

std::optional<std::string> Encoder::exact(std::u16string_view text) {
    if (!known()) return std::nullopt;
    return state_->converter.convert(littleEndianBytes(text));
}

std::optional<std::u16string> decodeExact(std::string_view text, unsigned codePage) {
    Iconv converter("UTF-16LE", iconvName(codePage));
    if (!converter.ok()) return std::nullopt;
    const std::optional<std::string> bytes = converter.convert(text);
    if (!bytes) return std::nullopt;
    std::u16string out;
    out.reserve(bytes->size() / 2);
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
        out += static_cast<char16_t>(
            static_cast<unsigned char>((*bytes)[i]) | static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    }
    return out;
}

}  // namespace codec

namespace {

// Whether the bytes are exactly one character of the code page, or the start
// of one (iconv wants more), or neither.
enum class Decoded { Whole, Incomplete, Invalid };

class CharacterReader {
public:
    explicit CharacterReader(unsigned codePage) : converter_("UTF-16LE", iconvName(codePage)) {}
    bool ok() const { return converter_.ok(); }

    Decoded decode(std::string_view bytes) {
        if (converter_.convert(bytes)) return Decoded::Whole;
        return converter_.error() == EINVAL ? Decoded::Incomplete : Decoded::Invalid;
    }

private:
    Iconv converter_;
};

}  // namespace

std::size_t wholeCharacterLength(std::string_view text, std::size_t maxBytes, unsigned codePage) {
    if (text.size() <= maxBytes) return text.size();
    CharacterReader reader(codePage);
    std::size_t at = 0;
    while (at < maxBytes) {
        // The character starting here: the fewest bytes that decode whole.
        std::size_t length = 1;
        if (reader.ok() && static_cast<unsigned char>(text[at]) >= 0x80) {
            for (std::size_t n = 1; n <= 4 && at + n <= text.size(); ++n) {
                const Decoded d = reader.decode(text.substr(at, n));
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
