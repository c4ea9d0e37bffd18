/*
 * Splits ODBC connection strings into keyword/value pairs and rebuilds them with MariaDB's own
 * login limit and found-rows OPTION bit, and gives the per-product statements for a server
 * statement limit, a row estimate and an index. connectionPairs is the one parser: connectionValue
 * reads through it, and withMatchedRowCounts reads through it and writes the pairs back, bracing
 * values that need it. Products are told apart by their SQL_DBMS_NAME, compared without regard to
 * ASCII case, and identifier does the quoting for createIndexSql.
 */
#include "duty/driver_settings.h"

#include <charconv>
#include <cstdint>

#include "common/ansi_text.h"

namespace qx::odbc {

// Each segment is "key=value" up to ";". Scanning stops at the first segment without "=", so
// trailing text without one is dropped. Keys are trimmed, unbraced values are not. Example:
// "DSN=a;PWD={x;}}y}" gives ("DSN", "a") and ("PWD", "x;}y").
std::vector<std::pair<std::string, std::string>> connectionPairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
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
                    // A doubled "}" adds one "}" to the value and skips its twin.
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
            // Whatever stands between the closing brace and the next ";" is discarded.
            end = text.find(';', end);
        } else {
            end = text.find(';', end);
            value =
                std::string(text.substr(equals + 1, (end == std::string_view::npos ? text.size() : end) - equals - 1));
        }
        pairs.emplace_back(std::move(key), std::move(value));
        // No further ";" ends the loop; otherwise the next pair starts just after it.
        i = end == std::string_view::npos ? text.size() : end + 1;
    }
    return pairs;
}

// When a keyword repeats, the first occurrence wins.
std::string connectionValue(std::string_view connectionString, std::string_view keyword) {
    for (auto& [key, value] : connectionPairs(connectionString)) {
        if (equalsIgnoringAsciiCase(key, keyword)) return value;
    }
    return {};
}

bool isMariaDbDriver(std::string_view driver) {
    const std::string name = asciiLower(driver);
    return name.find("mariadb") != std::string::npos || name.find("maodbc") != std::string::npos;
}

std::string withLoginLimit(const std::string& connectionString, std::string_view driver, int seconds) {
    // Zero or negative seconds mean no limit, and the string comes back as it was.
    if (seconds <= 0 || !isMariaDbDriver(driver)) return connectionString;
    std::string text = connectionString;
    // The separator is added only when needed, so "DSN=a" with 5 seconds becomes
    // "DSN=a;CONN_TIMEOUT=5", and an empty string gets no leading ";".
    if (!text.empty() && text.back() != ';') text += ';';
    return text + "CONN_TIMEOUT=" + std::to_string(seconds);
}

namespace {

bool isOptionKey(std::string_view key) {
    return equalsIgnoringAsciiCase(key, "OPTION") || equalsIgnoringAsciiCase(key, "OPTIONS");
}

// The bits of an OPTION value; a value that is no number counts as none set,
// as the driver reads it.
std::uint32_t optionBits(std::string_view value) {
    const std::string text = trim(value);
    std::uint32_t bits = 0;
    // On a parse failure or an out-of-range number, from_chars leaves bits at 0. Digits stop at
    // the first other character, so "3x" gives 3.
    std::from_chars(text.data(), text.data() + text.size(), bits);
    return bits;
}

}  // namespace

std::string withMatchedRowCounts(
    const std::string& connectionString, std::string_view driver, std::string_view dataSourceOption) {
    constexpr std::uint32_t kFoundRows = 2;
    if (!isMariaDbDriver(driver)) return connectionString;
    // The data source's bits count only when the string has no OPTION or OPTIONS; if it has
    // several, the last one read wins.
    std::uint32_t bits = optionBits(dataSourceOption);
    // The other pairs in their order, braced where their value needs it; the
    // string's own OPTION goes to the end with the flag added.
    std::string text;
    for (const auto& [key, value] : connectionPairs(connectionString)) {
        if (isOptionKey(key)) {
            bits = optionBits(value);
            continue;
        }
        text += key + "=";
        // A value holding ";", "{" or "}", or starting or ending with spaces, is braced with each
        // "}" doubled, so connectionPairs reads it back unchanged.
        if (value.find_first_of(";{}") != std::string::npos || value != trim(value)) {
            text += '{';
            for (char c : value) text += c == '}' ? std::string("}}") : std::string(1, c);
            text += '}';
        } else {
            text += value;
        }
        text += ';';
    }
    // OPTION always comes last. Example: OPTION=1 in the string gives "...;OPTION=3", and a bit
    // that is already set stays as it is.
    return text + "OPTION=" + std::to_string(bits | kFoundRows);
}

std::string serverStatementLimitSql(std::string_view dbmsName, int seconds) {
    if (!equalsIgnoringAsciiCase(dbmsName, "MariaDB")) return {};
    // A negative limit becomes 0, which MariaDB takes as no limit.
    return "SET SESSION max_statement_time=" + std::to_string(seconds < 0 ? 0 : seconds);
}

namespace {

bool isPostgreSql(std::string_view dbmsName) { return equalsIgnoringAsciiCase(dbmsName, "PostgreSQL"); }

// A name as the product's statements reach the stored one.
std::string identifier(std::string_view dbmsName, const std::string& name) {
    const bool postgres = isPostgreSql(dbmsName);
    // A name stays unquoted only when it is not empty, does not start with a digit, and holds only
    // lower-case letters, digits and "_", or also capitals except on PostgreSQL. So "UserID" stays
    // bare on MariaDB but becomes "\"UserID\"" on PostgreSQL.
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        const bool lower = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        const bool upper = c >= 'A' && c <= 'Z';
        if (!lower && !(upper && !postgres)) plain = false;
    }
    if (plain) return name;
    const char quote = postgres ? '"' : '`';
    std::string quoted(1, quote);
    for (char c : name) {
        quoted += c;
        // A quote character inside the name is doubled: a`b becomes `a``b`.
        if (c == quote) quoted += c;
    }
    return quoted + quote;
}

}  // namespace

std::string tableRowEstimateSql(std::string_view dbmsName) {
    // When reltuples is negative, the live-row count from the statistics view stands in.
    if (isPostgreSql(dbmsName)) {
        // reltuples is -1 until the table is first analysed (or vacuumed).
        return "select case when c.reltuples >= 0 then cast(c.reltuples as bigint) "
               "else (select s.n_live_tup from pg_stat_all_tables s where s.relid = c.oid) end "
               "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
               "where n.nspname = :owner and c.relname = :table";
    }
    if (equalsIgnoringAsciiCase(dbmsName, "MariaDB") || equalsIgnoringAsciiCase(dbmsName, "MySQL")) {
        return "select TABLE_ROWS from information_schema.TABLES where TABLE_SCHEMA = :owner and TABLE_NAME = :table";
    }
    // Any other product gets an empty text: no estimate.
    return {};
}

// Each part of the table name is quoted on its own and the parts are joined with "."; columns are
// joined with ", ".
std::string createIndexSql(std::string_view dbmsName, const std::string& index, const std::vector<std::string>& table,
    const std::vector<std::string>& columns) {
    std::string sql = "create index " + identifier(dbmsName, index) + " on ";
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0) sql += '.';
        sql += identifier(dbmsName, table[i]);
    }
    sql += " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += identifier(dbmsName, columns[i]);
    }
    return sql + ")";
}

}  // namespace qx::odbc
