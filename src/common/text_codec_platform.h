// What text_codec.cpp asks of the platform's converter, one implementation
// per platform (iconv natively, the Windows code page functions there). The
// UTF-8 side and the lossy rule are shared and live in text_codec.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qx::codec {

// A converter from UTF-16 into one code page, for one conversion after
// another. The text given is never empty.
class Encoder {
public:
    explicit Encoder(unsigned codePage);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Whether the system knows the code page.
    bool known() const;
    // The text in the code page when every character converts as itself.
    std::optional<std::string> exact(std::u16string_view text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The bytes as UTF-16 when they are valid text of the code page throughout.
// The text given is never empty.
std::optional<std::u16string> decodeExact(std::string_view text, unsigned codePage);

}  // namespace qx::codec
