// qx::Query over an ODBC statement handle.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duty/odbc.h"
#include "duty/query.h"

namespace qx {

// A statement text with its `:name` parameters replaced by ODBC's `?`
// markers, and the parameter names in the order they occur (a name that
// occurs twice is listed twice). Colons inside quoted literals, quoted names
// ("name" and `name`) and comments, and the `::` cast, are left alone.
struct ParsedSql {
    std::string text;
    std::vector<std::string> parameters;
};
ParsedSql parseSqlParameters(std::string_view sql);

// Parses a date-time held as text: "YYYY-MM-DD", "YYYY-MM-DD
// HH:MM[:SS[.fraction]]" (a "T" may stand for the space; a trailing zone
// offset is ignored). Fractions are dropped.
std::optional<DateTime> parseDateTime(std::string_view text);

// A result column as the driver describes it.
struct ColumnDescription {
    std::string name;
    std::string typeName;  // the driver's name of the type
    int sqlType = 0;       // SQL_VARCHAR, SQL_TYPE_TIMESTAMP, ...
    unsigned long size = 0;
    int nullable = 2;  // SQL_NO_NULLS 0, SQL_NULLABLE 1, SQL_NULLABLE_UNKNOWN 2
};

class OdbcQuery final : public Query, private odbc::ConnectionUser {
public:
    explicit OdbcQuery(odbc::Connection& connection);
    ~OdbcQuery() override;
    OdbcQuery(const OdbcQuery&) = delete;
    OdbcQuery& operator=(const OdbcQuery&) = delete;

    void close() override;
    void setSql(const std::string& sql) override;
    const std::string& sql() const { return sql_; }
    void setParam(std::string_view name, const std::string& value, int size) override;

    void open() override;
    // The result of a catalogue function instead of a statement, open as
    // open() leaves a select's result: SQLTables for the tables of a
    // catalogue (of every one the driver shows when empty), of any schema,
    // whose names match `tablePattern` (the driver's search pattern: "%" for
    // all), and SQLStatistics for every
    // index of one table (SQL_INDEX_ALL) with the statistics the server
    // already has (SQL_QUICK). An empty catalogue or schema is passed as
    // none. The columns are those ODBC defines for each, in its order.
    void openTables(const std::string& catalog, const std::string& tablePattern);
    void openStatistics(const std::string& catalog, const std::string& schema, const std::string& table);
    bool eof() const override { return eof_; }
    // Moves to the next row of the open result; false at end-of-data.
    bool next();
    bool active() const { return active_; }

    std::optional<std::string> text(int column) const override;
    std::optional<std::string> text(std::string_view column) const override;
    std::optional<DateTime> dateTime(int column) const override;
    std::optional<DateTime> dateTime(std::string_view column) const override;
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const std::string& columnName(int column) const;
    // The driver's description of a column of the open result, asked for on
    // each call (some drivers ask the server's catalogue for part of it).
    ColumnDescription describeColumn(int column) const;

    long execute() override;

private:
    struct Parameter {
        std::string name;
        std::optional<std::string> value;  // never set: bound as null
        int size = 0;
    };

    void releaseStatement() noexcept override;
    void run();
    void openResult();
    // Describes the open result's columns (from `described_` when `key`,
    // a statement's text, was described before) and fetches its first row.
    void readResult(const std::string* key);
    // Runs a catalogue function (`call`, returning its SQLRETURN) on a new
    // statement handle and reads its result.
    void openCatalogue(const std::function<short(odbc::RawHandle)>& call, const char* name);
    [[noreturn]] void rethrow(const DbError& error) const;
    // A result column: its name, and whether its values are fetched as
    // date-times (SQL_C_TYPE_TIMESTAMP) or as text.
    struct Column {
        std::string name;
        bool dateTime = false;
        bool dateOnly = false;  // a date without a time of day
    };
    // A value of the current row: its text and, when fetched as a timestamp,
    // its date and time (none when the driver's is no valid date).
    struct Value {
        std::string text;
        std::optional<DateTime> dateTime;
    };

    // SQLHSTMT and SQLUSMALLINT, without the platform headers.
    static Column describeForFetch(odbc::RawHandle stmt, unsigned short column);
    // Fetches the next row. Its values are read when first asked for (see
    // readValue), or all at once from a driver that reads the columns of a
    // row only in their order.
    void fetchRow();
    void readValue(size_t column) const;
    bool readsAnyOrder() const;
    int columnIndex(std::string_view name) const;
    const std::optional<Value>& value(int column) const;

    odbc::Connection& connection_;
    std::optional<odbc::Statement> statement_;
    std::string sql_;
    ParsedSql parsed_;
    std::vector<Parameter> parameters_;  // one per distinct name
    std::vector<size_t> markers_;        // parameter of each `?`, in order
    bool active_ = false;                // a result set is open
    bool eof_ = true;
    std::vector<Column> columns_;
    mutable std::vector<std::optional<Value>> row_;  // nothing: null
    mutable std::vector<bool> read_;                 // the values of row_ read so far
    mutable std::optional<bool> anyOrder_;           // SQL_GD_ANY_ORDER, once asked
    // The columns of each statement text run on this connection, as first
    // described (see openResult).
    std::map<std::string, std::vector<Column>, std::less<>> described_;
    // The statement texts set on this query, with their markers.
    std::map<std::string, ParsedSql, std::less<>> parsedTexts_;
};

}  // namespace qx
