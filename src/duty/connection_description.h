// An ODBC connection string as what it is: keywords and their values, in
// order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::odbc {

class ConnectionDescription {
public:
    using Pair = std::pair<std::string, std::string>;

    ConnectionDescription() = default;
    ConnectionDescription(std::initializer_list<Pair> pairs) : pairs_(pairs) {}

    // Reads a connection string written by someone else (a test's login, the
    // string a driver completed). A value in braces may hold ";", with "}}"
    // for "}"; text without "=" ends the pairs.
    static ConnectionDescription parse(std::string_view text);

    const std::vector<Pair>& pairs() const { return pairs_; }
    // The value of a keyword (compared without regard to case), if present.
    std::optional<std::string> value(std::string_view keyword) const;
    // Adds a pair at the end.
    void add(std::string keyword, std::string value);
    // Takes out every pair of the keyword (any case).
    void remove(std::string_view keyword);

    // The connection string given to the driver.
    std::string text() const;

    friend bool operator==(const ConnectionDescription&, const ConnectionDescription&) = default;

private:
    std::vector<Pair> pairs_;
};

}  // namespace qx::odbc
