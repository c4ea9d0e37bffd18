/*
 * Makes the raw ODBC calls that the site check issues itself: listing data source names through a
 * fresh environment, describing the columns of a select's result, and fetching every row of a
 * select as optional text. runSelect executes the statement and insists on a result set.
 * describeResult and readAll both start from it and differ only in whether they read column
 * attributes or fetch data. Every ODBC return code passes through odbc::check, and the loops look
 * at the code it returns to notice SQL_NO_DATA. bufferText turns each reported length into a
 * string no longer than the buffer allows.
 */
#include "site_check/odbc_reading.h"

#include <algorithm>
#include <array>

#include "duty/odbc_api.h"

namespace qx::sitecheck {

namespace {

using odbc::check;

// A text that an ODBC call wrote into `buffer`, `length` long, cut to the
// buffer when the driver reported more than fits.
std::string bufferText(const std::vector<char>& buffer, SQLLEN length) {
    // A negative length, such as SQL_NO_TOTAL or SQL_NULL_DATA, counts as zero characters.
    const auto size = static_cast<std::size_t>(std::max<SQLLEN>(length, 0));
    // One byte of the buffer is kept for the terminating zero. With a 256-byte buffer and a
    // reported length of 300, this gives the first 255 characters. The buffer must not be empty.
    return std::string(buffer.data(), std::min(size, buffer.size() - 1));
}

odbc::UniqueHandle environment() {
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError("SQLAllocHandle(ENV) failed: the ODBC driver manager is not available");
    // The handle goes into its owner before the next call, so it is already owned if SQLSetEnvAttr
    // fails.
    odbc::UniqueHandle owned(SQL_HANDLE_ENV, env);
    // The environment is given ODBC 3 behaviour before it is used for SQLDataSources.
    check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)),
                        0),
          SQL_HANDLE_ENV, env, "SQLSetEnvAttr");
    return owned;
}

// A statement with the result of `sql`, which must be a select.
odbc::Statement runSelect(const odbc::Connection& connection, const std::string& sql, SQLSMALLINT& columns) {
    odbc::Statement statement(connection);
    SQLHSTMT stmt = statement.handle();
    // SQLExecDirect takes a non-const SQLCHAR pointer, so it gets a copy of the text rather than
    // the caller's string.
    std::string text = sql;
    check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())),
          SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    // Reset first, so the caller's count is zero should SQLNumResultCols fail.
    columns = 0;
    check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
    // A statement that yields no columns, such as an update, is refused here. Callers can
    // therefore loop over columns 1..count without a further test.
    if (columns <= 0) throw DbError("The statement returned no result set");
    return statement;
}

std::string textAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    std::vector<char> buffer(256);
    SQLSMALLINT length = 0;
    auto ask = [&] {
        check(SQLColAttribute(stmt, column, field, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length,
                              nullptr),
              SQL_HANDLE_STMT, stmt, "SQLColAttribute");
    };
    // The first call tries a 256-byte buffer. length receives the full byte count the attribute
    // needs, without its terminator.
    ask();
    // A length that does not fit means the text was cut. The buffer grows to length + 1 and the
    // attribute is read again. For example, a 300-byte name leads to a 301-byte buffer on the
    // second call.
    if (length >= static_cast<SQLSMALLINT>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(length) + 1);
        ask();
    }
    return bufferText(buffer, length);
}

// A numeric attribute comes back through the last argument, so there is no character buffer and no
// length.
SQLLEN numberAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLLEN value = 0;
    check(SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value), SQL_HANDLE_STMT, stmt,
          "SQLColAttribute");
    return value;
}

}  // namespace

std::string driverName(const odbc::Connection& connection) {
    std::vector<char> name(256);
    SQLSMALLINT length = 0;
    // A name longer than 255 bytes is cut to 255 by bufferText; it is not read again.
    check(SQLGetInfo(connection.handle(), SQL_DRIVER_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()), &length),
          SQL_HANDLE_DBC, connection.handle(), "SQLGetInfo(SQL_DRIVER_NAME)");
    return bufferText(name, length);
}

std::vector<std::string> dataSourceNames() {
    odbc::UniqueHandle env = environment();
    std::vector<std::string> names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        // Fresh buffers are made on every pass. The description is read because SQLDataSources
        // fills it, but it is not kept.
        std::vector<char> name(SQL_MAX_DSN_LENGTH + 1);
        std::vector<char> description(512);
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        SQLRETURN rc = check(SQLDataSources(env.get(), direction, reinterpret_cast<SQLCHAR*>(name.data()),
                                            static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                            reinterpret_cast<SQLCHAR*>(description.data()),
                                            static_cast<SQLSMALLINT>(description.size()), &descriptionLength),
                             SQL_HANDLE_ENV, env.get(), "SQLDataSources");
        // SQL_NO_DATA after the last name ends the list. With no data source defined at all, the
        // first call already returns it and the result is empty.
        if (rc == SQL_NO_DATA) break;
        names.push_back(bufferText(name, nameLength));
        // Only the first call uses SQL_FETCH_FIRST, which starts the enumeration over from the
        // beginning; every later call continues it.
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// The size, type and nullability come from SQLColAttribute: SQL_DESC_LENGTH
// is the column's length in characters for character types, which is what
// the library's declared parameter sizes count.
std::vector<ColumnInfo> describeResult(const odbc::Connection& connection, const std::string& sql) {
    SQLSMALLINT count = 0;
    odbc::Statement statement = runSelect(connection, sql, count);
    SQLHSTMT stmt = statement.handle();
    std::vector<ColumnInfo> columns;
    // ODBC numbers result columns from 1.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        ColumnInfo info;
        info.name = textAttribute(stmt, c, SQL_DESC_NAME);
        info.typeName = textAttribute(stmt, c, SQL_DESC_TYPE_NAME);
        info.sqlType = static_cast<int>(numberAttribute(stmt, c, SQL_DESC_CONCISE_TYPE));
        // A negative length reported by a driver becomes 0, so the size cannot wrap around to a
        // huge unsigned value.
        info.size = static_cast<unsigned long>(std::max<SQLLEN>(numberAttribute(stmt, c, SQL_DESC_LENGTH), 0));
        // Kept as the driver's SQL_NO_NULLS, SQL_NULLABLE or SQL_NULLABLE_UNKNOWN. judgeColumns
        // treats only SQL_NO_NULLS as refusing null.
        info.nullable = static_cast<int>(numberAttribute(stmt, c, SQL_DESC_NULLABLE));
        columns.push_back(std::move(info));
    }
    return columns;
}

std::vector<Row> readAll(const odbc::Connection& connection, const std::string& sql) {
    SQLSMALLINT count = 0;
    odbc::Statement statement = runSelect(connection, sql, count);
    SQLHSTMT stmt = statement.handle();
    std::vector<Row> rows;
    // One 1024-byte buffer serves every column of every row, and each piece is copied out before
    // the next call.
    std::vector<char> buffer(1024);
    while (check(SQLFetch(stmt), SQL_HANDLE_STMT, stmt, "SQLFetch") != SQL_NO_DATA) {
        Row row;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
            std::string value;
            bool isNull = false;
            // A long value comes in pieces; each but the last fills the buffer
            // less its terminating zero.
            for (;;) {
                SQLLEN indicator = 0;
                SQLRETURN rc = check(SQLGetData(stmt, c, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                                                &indicator),
                                     SQL_HANDLE_STMT, stmt, "SQLGetData");
                // SQL_NO_DATA on a later call means the previous piece was the last one.
                if (rc == SQL_NO_DATA) break;
                if (indicator == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // Unless the driver reports a smaller remaining length, the piece is the full
                // buffer less its terminator. A 2500-character value, for example, arrives as 1023
                // + 1023 + 454.
                std::size_t piece = buffer.size() - 1;
                if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) < piece)
                    piece = static_cast<std::size_t>(indicator);
                value.append(buffer.data(), piece);
                // SQL_SUCCESS marks the final piece. SQL_SUCCESS_WITH_INFO means the value was cut
                // and more is to come.
                if (rc == SQL_SUCCESS) break;
            }
            // Null and an empty string stay distinct: a null value is nullopt, while an empty
            // value is an empty string.
            row.push_back(isNull ? std::nullopt : std::optional<std::string>(std::move(value)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qx::sitecheck
