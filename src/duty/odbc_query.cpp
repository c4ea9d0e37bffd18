#include "duty/odbc_query.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "common/ansi_text.h"
#include "duty/odbc_api.h"

namespace qx {

namespace {

using odbc::check;

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Index just past a quoted run that starts at `begin` with `quote`; a doubled
// quote stands for itself. An unterminated run ends with the text.
size_t skipQuoted(std::string_view sql, size_t begin, char quote) {
    size_t i = begin + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

SQLHSTMT hstmt(const std::optional<odbc::Statement>& statement) { return statement->handle(); }

}  // namespace

ParsedSql parseSqlParameters(std::string_view sql) {
    ParsedSql parsed;
    parsed.text.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"' || c == '`') {
            end = skipQuoted(sql, i, c);
        } else if (c == '-' && sql.substr(i, 2) == "--") {
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && sql.substr(i, 2) == "/*") {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ':' && sql.substr(i, 2) == "::") {
            end = i + 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameChar(sql[i + 1])) {
            end = i + 1;
            while (end < sql.size() && isNameChar(sql[end])) {
                ++end;
            }
            parsed.parameters.emplace_back(sql.substr(i + 1, end - i - 1));
            parsed.text += '?';
            i = end;
            continue;
        }
        parsed.text.append(sql.substr(i, end - i));
        i = end;
    }
    return parsed;
}

namespace {

// Reads exactly `width` digits at `pos`.
bool digits(std::string_view text, size_t pos, size_t width, int& out) {
    if (pos + width > text.size()) {
        return false;
    }
    for (size_t k = pos; k < pos + width; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    std::from_chars(text.data() + pos, text.data() + pos + width, out);
    return true;
}

bool validDate(int y, int m, int d) {
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) {
        return false;
    }
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !leap);
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
    DateTime t;
    if (!digits(text, 0, 4, t.year) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, t.month) ||
        text[7] != '-' || !digits(text, 8, 2, t.day) || !validDate(t.year, t.month, t.day)) {
        return std::nullopt;
    }
    size_t pos = 10;
    if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
        if (!digits(text, pos + 1, 2, t.hour) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
            !digits(text, pos + 4, 2, t.minute)) {
            return std::nullopt;
        }
        pos += 6;
        if (pos < text.size() && text[pos] == ':') {
            if (!digits(text, pos + 1, 2, t.second)) {
                return std::nullopt;
            }
            pos += 3;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                size_t start = pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    ++pos;
                }
                if (pos == start) {
                    return std::nullopt;
                }
            }
        }
        if (t.hour > 23 || t.minute > 59 || t.second > 60) {
            return std::nullopt;
        }
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // A zone offset: the text already shows the local wall-clock time.
        size_t start = ++pos;
        while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == ':')) {
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return t;
}

OdbcQuery::OdbcQuery(odbc::Connection& connection) : connection_(connection) { connection_.attach(*this); }

OdbcQuery::~OdbcQuery() {
    connection_.detach(*this);
    statement_.reset();
}

// The connection goes: what its results looked like goes with it.
void OdbcQuery::releaseStatement() noexcept {
    described_.clear();
    anyOrder_.reset();
    close();
}

// The statement handle goes with its result: the next run gets a fresh one.
// Freeing it sends nothing to the server.
void OdbcQuery::close() {
    statement_.reset();
    active_ = false;
    eof_ = true;
    columns_.clear();
    row_.clear();
    read_.clear();
}

void OdbcQuery::setSql(const std::string& sql) {
    close();
    sql_ = sql;
    // A card sets the same few statements again and again.
    auto known = parsedTexts_.find(sql);
    if (known == parsedTexts_.end()) known = parsedTexts_.emplace(sql, parseSqlParameters(sql)).first;
    parsed_ = known->second;
    parameters_.clear();
    markers_.clear();
    for (const std::string& name : parsed_.parameters) {
        size_t k = 0;
        while (k < parameters_.size() && !equalsIgnoringAsciiCase(parameters_[k].name, name)) {
            ++k;
        }
        if (k == parameters_.size()) {
            parameters_.push_back(Parameter{name, std::nullopt, 0});
        }
        markers_.push_back(k);
    }
}

void OdbcQuery::setParam(std::string_view name, const std::string& value, int size) {
    for (Parameter& p : parameters_) {
        if (equalsIgnoringAsciiCase(p.name, name)) {
            p.value = value;
            p.size = size;
            return;
        }
    }
    throw Error("Parameter '" + std::string(name) + "' not found");
}

// Binds the parameters, executes the statement text and leaves the statement
// with its result (if any) open.
//
// Every run has a statement handle of its own. A handle whose parameters were
// reset (SQL_RESET_PARAMS) is never fetched from or executed again: some
// driver managers forget the bindings but not their number after a reset and
// then read through a null pointer on the next fetch.
void OdbcQuery::run() {
    close();
    statement_.emplace(connection_);
    SQLHSTMT stmt = hstmt(statement_);

    // Input strings are read by the driver during SQLExecDirect only, so the
    // buffers can live on this frame. The bindings outlive them on the
    // handle, which is never executed again.
    std::vector<SQLLEN> indicators(markers_.size());
    static char emptyBuffer[1] = {0};
    for (size_t n = 0; n < markers_.size(); ++n) {
        Parameter& p = parameters_[markers_[n]];
        SQLPOINTER buffer = emptyBuffer;
        // The declared size is the column size; without one, the value's own.
        SQLULEN columnSize =
            p.size > 0 ? static_cast<SQLULEN>(p.size) : std::max<SQLULEN>(p.value ? p.value->size() : 0, 1);
        if (p.value) {
            indicators[n] = static_cast<SQLLEN>(p.value->size());
            if (!p.value->empty()) {
                buffer = p.value->data();
            }
        } else {
            indicators[n] = SQL_NULL_DATA;
        }
        check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(n + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                  columnSize, 0, buffer, std::max<SQLLEN>(indicators[n], 0), &indicators[n]),
            SQL_HANDLE_STMT, stmt, "SQLBindParameter");
    }

    std::string text = parsed_.text;
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA: a searched update or delete that touched no row.
    check(rc, SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    active_ = true;
}

// A failed statement may have been the one that found the connection gone:
// the error says so, whatever SQLSTATE the server gave. psqlODBC reports the
// first statement after a server restart as HY000 and only then marks the
// connection dead (SQL_ATTR_CONNECTION_DEAD), so the state alone misses it.
void OdbcQuery::rethrow(const DbError& error) const {
    if (!error.isConnectionError() && connection_.dead()) {
        throw DbError(error.message(), error.sqlState(), error.nativeCode(), true);
    }
    throw error;
}

void OdbcQuery::open() {
    try {
        openResult();
    } catch (const DbError& e) {
        rethrow(e);
    }
}

namespace {

// A text attribute of a result column, asked again with more room when it
// did not fit.
std::string textAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    std::vector<char> buffer(256);
    SQLSMALLINT length = 0;
    auto ask = [&] {
        check(SQLColAttribute(
                  stmt, column, field, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length, nullptr),
            SQL_HANDLE_STMT, stmt, "SQLColAttribute");
    };
    ask();
    if (length >= static_cast<SQLSMALLINT>(buffer.size())) {
        buffer.resize(static_cast<size_t>(length) + 1);
        ask();
    }
    return std::string(buffer.data(), std::min<size_t>(std::max<SQLSMALLINT>(length, 0), buffer.size() - 1));
}

SQLLEN numberAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLLEN value = 0;
    check(SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value), SQL_HANDLE_STMT, stmt, "SQLColAttribute");
    return value;
}

// Appends `value` in decimal, with leading zeros to `width` digits.
void appendDigits(std::string& out, unsigned long value, int width) {
    std::array<char, 24> digits;
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(static_cast<size_t>(std::max<long>(0, width - (end - digits.data()))), '0');
    out.append(digits.data(), end);
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" with the fraction's digits up to the
// last one that is not zero: the text form ODBC gives date-times in. Made
// with to_chars: every date-time a card reads goes through here.
std::string dateTimeText(const SQL_TIMESTAMP_STRUCT& t, bool dateOnly) {
    std::string text;
    text.reserve(32);
    if (t.year < 0) text += '-';
    appendDigits(text, static_cast<unsigned long>(t.year < 0 ? -t.year : t.year), t.year < 0 ? 3 : 4);
    text += '-';
    appendDigits(text, t.month, 2);
    text += '-';
    appendDigits(text, t.day, 2);
    if (dateOnly) return text;
    text += ' ';
    appendDigits(text, t.hour, 2);
    text += ':';
    appendDigits(text, t.minute, 2);
    text += ':';
    appendDigits(text, t.second, 2);
    if (t.fraction != 0) {
        // The fraction counts billionths of a second.
        text += '.';
        appendDigits(text, t.fraction % 1000000000, 9);
        text.erase(text.find_last_not_of('0') + 1);
    }
    return text;
}

}  // namespace

// A column's name, and how its values are fetched, from the result's own
// description. SQLDescribeCol or the concise type would say the same more
// directly, but psqlODBC answers those (as the nullability) from the
// server's catalogue, with one more query per table; the name, the verbose
// type and the display size need no round trip. The verbose type of every
// date-time is SQL_DATETIME, and ODBC fixes the display sizes that tell
// them apart: 10 characters for a date ("yyyy-mm-dd"), 16 or more for a
// timestamp ("yyyy-mm-dd hh:mm" and longer), 8 to 15 for a time of day.
OdbcQuery::Column OdbcQuery::describeForFetch(SQLHSTMT stmt, SQLUSMALLINT column) {
    Column described;
    described.name = textAttribute(stmt, column, SQL_DESC_NAME);
    switch (numberAttribute(stmt, column, SQL_DESC_TYPE)) {
    case SQL_DATETIME: {  // also the code of a date to an ODBC 2 driver
        const SQLLEN size = numberAttribute(stmt, column, SQL_DESC_DISPLAY_SIZE);
        described.dateTime = size == 10 || size >= 16;
        described.dateOnly = size == 10;
        break;
    }
    case SQL_TYPE_TIMESTAMP:  // the concise codes, which some drivers give
    case SQL_TIMESTAMP:       // for the verbose type, ODBC 2 ones among them
        described.dateTime = true;
        break;
    case SQL_TYPE_DATE:
        described.dateTime = true;
        described.dateOnly = true;
        break;
    default: break;
    }
    return described;
}

void OdbcQuery::openResult() {
    run();
    readResult(&parsed_.text);
}

// A card runs the same few statements again and again, and describing a
// result's columns takes two or three calls into the driver each: a
// statement's description is kept for the connection (a reconnect describes
// afresh) and used again while the result has as many columns.
void OdbcQuery::readResult(const std::string* key) {
    SQLHSTMT stmt = hstmt(statement_);
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
    if (count <= 0) {
        close();
        throw DbError("The statement returned no result set");
    }
    const auto known = key ? described_.find(*key) : described_.end();
    if (known != described_.end() && known->second.size() == static_cast<size_t>(count)) {
        columns_ = known->second;
    } else {
        columns_.reserve(count);
        for (SQLSMALLINT c = 1; c <= count; ++c) {
            columns_.push_back(describeForFetch(stmt, static_cast<SQLUSMALLINT>(c)));
        }
        if (key) described_.insert_or_assign(*key, columns_);
    }
    fetchRow();
}

void OdbcQuery::openCatalogue(const std::function<short(odbc::RawHandle)>& call, const char* name) {
    close();
    try {
        statement_.emplace(connection_);
        SQLHSTMT stmt = hstmt(statement_);
        check(call(stmt), SQL_HANDLE_STMT, stmt, name);
        active_ = true;
        readResult(nullptr);
    } catch (const DbError& e) {
        rethrow(e);
    }
}

namespace {

// A catalogue function's name argument: none for an empty text.
SQLCHAR* catalogueName(const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data()));
}
SQLSMALLINT catalogueLength(const std::string& text) { return static_cast<SQLSMALLINT>(text.size()); }

}  // namespace

void OdbcQuery::openTables(const std::string& catalog, const std::string& tablePattern) {
    openCatalogue(
        [&](odbc::RawHandle stmt) {
            return SQLTables(stmt, catalogueName(catalog), catalogueLength(catalog), nullptr, 0,
                catalogueName(tablePattern), catalogueLength(tablePattern), nullptr, 0);
        },
        "SQLTables");
}

void OdbcQuery::openStatistics(const std::string& catalog, const std::string& schema, const std::string& table) {
    openCatalogue(
        [&](odbc::RawHandle stmt) {
            return SQLStatistics(stmt, catalogueName(catalog), catalogueLength(catalog), catalogueName(schema),
                catalogueLength(schema), catalogueName(table), catalogueLength(table), SQL_INDEX_ALL, SQL_QUICK);
        },
        "SQLStatistics");
}

bool OdbcQuery::next() {
    if (!active_) {
        throw Error("The query is not open");
    }
    if (!eof_) {
        try {
            fetchRow();
        } catch (const DbError& e) {
            rethrow(e);
        }
    }
    return !eof_;
}

// Whether the driver reads a row's columns in any order (SQL_GETDATA_EXTENSIONS
// has SQL_GD_ANY_ORDER), asked once per connection.
bool OdbcQuery::readsAnyOrder() const {
    if (!anyOrder_) {
        SQLUINTEGER extensions = 0;
        anyOrder_ = SQL_SUCCEEDED(SQLGetInfo(
                        connection_.handle(), SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)) &&
                    (extensions & SQL_GD_ANY_ORDER) != 0;
    }
    return *anyOrder_;
}

// Fetches the next row. A card's statements read two of the six columns of
// "select *": where the driver allows, a value is read only when it is asked
// for; otherwise the whole row is read here, in column order.
void OdbcQuery::fetchRow() {
    SQLHSTMT stmt = hstmt(statement_);
    row_.clear();
    read_.clear();
    const SQLRETURN rc = check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, "SQLFetch");
    if (rc == SQL_NO_DATA) {
        eof_ = true;
        return;
    }
    eof_ = false;
    row_.resize(columns_.size());
    read_.assign(columns_.size(), false);
    if (!readsAnyOrder()) {
        for (size_t c = 0; c < columns_.size(); ++c) readValue(c);
    }
}

// Reads one value of the current row: a column the driver describes as a
// date or a timestamp into a timestamp structure (SQL_C_TYPE_TIMESTAMP),
// every other column as text. Text is all the driver has to give for a date
// kept in a character column (as OnDuty.HotelDate may be), for a GetDate() of
// a database whose function answers text, or for a driver that does not tell
// a date-time's display size; those are the values dateTime() parses. A time
// of day stays text too: as a timestamp, ODBC would add today's date to it.
void OdbcQuery::readValue(size_t index) const {
    SQLHSTMT stmt = hstmt(statement_);
    const auto c = static_cast<SQLUSMALLINT>(index + 1);
    const Column& column = columns_[index];
    read_[index] = true;
    SQLRETURN rc = SQL_SUCCESS;
    if (column.dateTime) {
        SQL_TIMESTAMP_STRUCT stamp{};
        SQLLEN indicator = 0;
        rc = check(SQLGetData(stmt, c, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
        if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) return;
        Value value{dateTimeText(stamp, column.dateOnly), std::nullopt};
        // Fractions of a second are dropped, as they are from a text.
        DateTime t{stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second};
        if (validDate(t.year, t.month, t.day) && t.hour <= 23 && t.minute <= 59 && t.second <= 60) {
            value.dateTime = t;
        }
        row_[index] = std::move(value);
        return;
    }
    std::string value;
    std::array<char, 4096> buffer;
    // A long value arrives in pieces: every call but the last fills the
    // buffer (less its terminating zero) and reports truncation.
    for (;;) {
        SQLLEN indicator = 0;
        rc = check(SQLGetData(stmt, c, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()), &indicator),
            SQL_HANDLE_STMT, stmt, "SQLGetData");
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (indicator == SQL_NULL_DATA) {
            return;
        }
        size_t piece = buffer.size() - 1;
        if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) < piece) {
            piece = static_cast<size_t>(indicator);
        }
        value.append(buffer.data(), piece);
        if (rc == SQL_SUCCESS) {
            break;
        }
    }
    row_[index] = Value{std::move(value), std::nullopt};
}

long OdbcQuery::execute() {
    try {
        run();
        SQLHSTMT stmt = hstmt(statement_);
        SQLLEN rows = 0;
        check(SQLRowCount(stmt, &rows), SQL_HANDLE_STMT, stmt, "SQLRowCount");
        close();
        return static_cast<long>(rows);
    } catch (const DbError& e) {
        rethrow(e);
    }
}

const std::string& OdbcQuery::columnName(int column) const {
    if (column < 0 || column >= columnCount()) {
        throw Error("Column index " + std::to_string(column) + " out of range");
    }
    return columns_[static_cast<size_t>(column)].name;
}

// The size, type and nullability come from SQLColAttribute: SQL_DESC_LENGTH
// is the column's length in characters for character types, which is what
// the declared parameter sizes count.
ColumnDescription OdbcQuery::describeColumn(int column) const {
    if (!active_) {
        throw Error("The query is not open");
    }
    (void)columnName(column);  // in range
    SQLHSTMT stmt = hstmt(statement_);
    const auto c = static_cast<SQLUSMALLINT>(column + 1);
    ColumnDescription description;
    description.name = columns_[static_cast<size_t>(column)].name;
    description.typeName = textAttribute(stmt, c, SQL_DESC_TYPE_NAME);
    description.sqlType = static_cast<int>(numberAttribute(stmt, c, SQL_DESC_CONCISE_TYPE));
    description.size = static_cast<unsigned long>(std::max<SQLLEN>(numberAttribute(stmt, c, SQL_DESC_LENGTH), 0));
    description.nullable = static_cast<int>(numberAttribute(stmt, c, SQL_DESC_NULLABLE));
    return description;
}

int OdbcQuery::columnIndex(std::string_view name) const {
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (equalsIgnoringAsciiCase(columns_[c].name, name)) {
            return static_cast<int>(c);
        }
    }
    throw Error("Field '" + std::string(name) + "' not found");
}

const std::optional<OdbcQuery::Value>& OdbcQuery::value(int column) const {
    if (!active_) {
        throw Error("The query is not open");
    }
    if (eof_) {
        throw Error("The query has no current row");
    }
    if (column < 0 || static_cast<size_t>(column) >= row_.size()) {
        throw Error("Column index " + std::to_string(column) + " out of range");
    }
    const auto index = static_cast<size_t>(column);
    if (!read_[index]) {
        try {
            readValue(index);
        } catch (const DbError& e) {
            rethrow(e);
        }
    }
    return row_[index];
}

std::optional<std::string> OdbcQuery::text(int column) const {
    const std::optional<Value>& v = value(column);
    if (!v) {
        return std::nullopt;
    }
    return v->text;
}

std::optional<std::string> OdbcQuery::text(std::string_view column) const { return text(columnIndex(column)); }

// A date or timestamp column gives the driver's timestamp; a text column
// (see fetchRow) is read as "YYYY-MM-DD[ HH:MM[:SS[.fraction]]]".
std::optional<DateTime> OdbcQuery::dateTime(int column) const {
    const std::optional<Value>& v = value(column);
    if (!v) {
        return std::nullopt;
    }
    std::optional<DateTime> t = columns_[static_cast<size_t>(column)].dateTime ? v->dateTime : parseDateTime(v->text);
    if (!t) {
        throw Error("'" + v->text + "' is not a valid date and time");
    }
    return t;
}

std::optional<DateTime> OdbcQuery::dateTime(std::string_view column) const { return dateTime(columnIndex(column)); }

}  // namespace qx
