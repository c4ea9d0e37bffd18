#include "duty/connection_description.h"

#include "common/ansi_text.h"

namespace qx::odbc {

ConnectionDescription ConnectionDescription::parse(std::string_view text) {
    ConnectionDescription description;
    size_t i = 0;
    while (i < text.size()) {
        const size_t equals = text.find('=', i);
        if (equals == std::string_view::npos) break;
        std::string key = trim(text.substr(i, equals - i));
        std::string value;
        size_t end = equals + 1;
        if (end < text.size() && text[end] == '{') {
            // Up to the "}" that is not doubled.
            for (++end; end < text.size(); ++end) {
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        value += '}';
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += text[end];
            }
            end = text.find(';', end);
        } else {
            end = text.find(';', end);
            value =
                std::string(text.substr(equals + 1, (end == std::string_view::npos ? text.size() : end) - equals - 1));
        }
        description.add(std::move(key), std::move(value));
        i = end == std::string_view::npos ? text.size() : end + 1;
    }
    return description;
}

std::optional<std::string> ConnectionDescription::value(std::string_view keyword) const {
    for (const auto& [key, value] : pairs_) {
        if (equalsIgnoringAsciiCase(key, keyword)) return value;
    }
    return std::nullopt;
}

void ConnectionDescription::add(std::string keyword, std::string value) {
    pairs_.emplace_back(std::move(keyword), std::move(value));
}

void ConnectionDescription::remove(std::string_view keyword) {
    std::erase_if(pairs_, [&](const Pair& pair) { return equalsIgnoringAsciiCase(pair.first, keyword); });
}

namespace {

// A value stands bare unless it holds a separator or a brace, or begins or
// ends with blanks, which the driver would trim; then it goes in braces, with
// "}" doubled, so that it cannot end early or add keywords of its own.
std::string quoted(const std::string& value) {
    if (value.find_first_of(";{}=") == std::string::npos && value == trim(value)) return value;
    std::string braced = "{";
    for (char c : value) {
        braced += c;
        if (c == '}') braced += '}';
    }
    return braced + "}";
}

}  // namespace

std::string ConnectionDescription::text() const {
    std::string text;
    for (const auto& [key, value] : pairs_) {
        if (!text.empty()) text += ';';
        text += key + "=" + quoted(value);
    }
    return text;
}

}  // namespace qx::odbc
