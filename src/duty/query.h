// The query the card transaction runs its statements on: SQL text with
// `:name` parameters, a select that stands on its first row, and statements
// that return no rows. The database module implements it over ODBC; tests may
// implement it in memory.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace qx {

// A database error: the driver's diagnostic text is the message.
class DbError : public Error {
public:
    DbError(const std::string& message, std::string sqlState = {}, long nativeCode = 0, bool connectionLost = false)
        : Error(message), sqlState_(std::move(sqlState)), nativeCode_(nativeCode), connectionLost_(connectionLost) {}
    const std::string& sqlState() const { return sqlState_; }
    long nativeCode() const { return nativeCode_; }
    // The connection is gone or could not be made: SQLSTATE class 08, or the
    // error was raised as such (a failed login, a connection the driver
    // marked dead; see odbc.cpp and odbc_query.cpp).
    bool isConnectionError() const { return connectionLost_ || sqlState_.rfind("08", 0) == 0; }

private:
    std::string sqlState_;
    long nativeCode_;
    bool connectionLost_;
};

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Query {
public:
    virtual ~Query() = default;

    virtual void close() = 0;
    // Sets the statement text; `:name` marks a parameter. Closes the query.
    virtual void setSql(const std::string& sql) = 0;
    // Sets an input string parameter, looked up by name without the colon
    // (ASCII letters compared without regard to case), with its declared size.
    virtual void setParam(std::string_view name, const std::string& value, int size) = 0;

    // Runs a select; afterwards the query stands on the first row, or at
    // end-of-data when the result is empty.
    virtual void open() = 0;
    virtual bool eof() const = 0;

    // Values of the current row: by position (0 is the first column) or by
    // name (compared without regard to case). Null gives std::nullopt.
    virtual std::optional<std::string> text(int column) const = 0;
    virtual std::optional<std::string> text(std::string_view column) const = 0;
    virtual std::optional<DateTime> dateTime(int column) const = 0;
    virtual std::optional<DateTime> dateTime(std::string_view column) const = 0;

    // Runs a statement that returns no rows; the number of rows it affected.
    virtual long execute() = 0;
};

// A parameter of a statement: its name in the text, without the colon, and
// its declared size in characters. A value that is only compared (a key of a
// select) is declared at least as long as itself, so that nothing is cut off
// before the comparison; a value that is stored is declared with its column's
// size.
struct Parameter {
    const char* name;
    int size;
    bool atLeastValue = false;
};

// A statement's text with its parameters, in the order their values are given.
template <std::size_t N>
struct SqlStatement {
    const char* sql;
    std::array<Parameter, N> parameters;
};

// Sets one parameter's value with its declared size.
inline void setParameter(Query& query, const Parameter& parameter, const std::string& value) {
    const int length = static_cast<int>(std::min<std::size_t>(value.size(), 0x7fffffff));
    query.setParam(parameter.name, value, parameter.atLeastValue ? std::max(parameter.size, length) : parameter.size);
}

// Closes the query and sets the statement on it with a value for each
// parameter, in the statement's order.
template <std::size_t N, typename... Values>
requires(sizeof...(Values) == N && (std::same_as<Values, std::string> && ...)) void prepare(
    Query& query, const SqlStatement<N>& statement, const Values&... values) {
    query.close();
    query.setSql(statement.sql);
    [[maybe_unused]] std::size_t k = 0;
    (setParameter(query, statement.parameters[k++], values), ...);
}

}  // namespace qx
