#include "duty/driver_profile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "common/ansi_text.h"

namespace qx::odbc {

// The ODBC attributes stay the way every driver is asked for the limits first
// (odbc.cpp); a profile adds the driver's or the server's own words where the
// attributes are not enough.
//
// psqlODBC takes both limits from the attributes: it makes the login limit
// libpq's connect_timeout, and has the server keep the statement limit with
// "SET statement_timeout". It counts the rows an update matched. PostgreSQL
// keeps its estimate of a table's rows in pg_class.reltuples (-1 until the
// table is first vacuumed or analysed), and builds an index without holding
// up the table's writes only when asked to ("create index concurrently").
//
// MariaDB Connector/ODBC (3.1) takes neither limit from its attribute: it
// answers SQL_ATTR_QUERY_TIMEOUT with 01S02 "Option value changed to default
// (no timeout)" and keeps no statement limit, and it leaves a login that the
// server takes but does not answer waiting without end whatever
// SQL_ATTR_LOGIN_TIMEOUT says. Its own CONN_TIMEOUT keyword bounds that login,
// and MariaDB's session variable max_statement_time (seconds) has the server
// end a statement that runs longer, a wait for another session's row lock
// included (error 1969, "Query execution was interrupted (max_statement_time
// exceeded)"), as psqlODBC has PostgreSQL do with statement_timeout. The
// driver counts only the rows whose values an update changed unless its
// "found rows" bit (2) is set among its OPTION bits: without it a clock-in
// that changes no value would count no record and add a second one. Its
// failed logins: a refused one arrives as 28000 "Access denied for user",
// an unreachable server as HY000 "Can't connect to server on '...'" and a
// name that does not resolve as "Unknown server host". MariaDB's estimate of
// a table's rows is information_schema.TABLES.TABLE_ROWS; InnoDB builds a
// secondary index online by default. It hands over a
// server's message in the connection's character set (GBK at a Chinese site)
// where unixODBC expects UTF-8, which unixODBC then drops from its own list
// of records (odbc.cpp reads the fields of such a record).

namespace {

// psqlODBC's keepalive settings: its own keywords, and libpq's among the
// blank-separated options of pqopt (which the driver shows only when the
// connection string gave them). Zero and negative values turn keepalives off.
std::optional<std::string> psqlOdbcKeepalive(const ConnectionDescription& completed) {
    auto positive = [](const std::string& value) { return std::strtol(value.c_str(), nullptr, 10) > 0; };
    std::string found;
    auto note = [&](const std::string& setting) { found += (found.empty() ? "" : ", ") + setting; };
    for (const auto& [key, value] : completed.pairs()) {
        const std::string name = asciiLower(key);
        if ((name == "keepalivetime" || name == "keepaliveinterval") && positive(value)) {
            note(key + "=" + value);
        } else if (name == "pqopt") {
            // Split by hand: a string stream would pull the C++ streams and
            // locales into the DLL and double its size.
            const std::string_view options = value;
            for (std::size_t end = 0, start; (start = options.find_first_not_of(" \t\r\n", end)) != options.npos;) {
                end = std::min(options.find_first_of(" \t\r\n", start), options.size());
                const std::string option(options.substr(start, end - start));
                const std::size_t equals = option.find('=');
                const std::string word = asciiLower(option.substr(0, equals));
                if ((word.rfind("keepalives_", 0) == 0 || word == "tcp_user_timeout") && equals != std::string::npos &&
                    positive(option.substr(equals + 1)))
                    note(option);
            }
        }
    }
    return found;
}

// The parameter of the row estimates.
constexpr Parameter kTableName{"tablename", 1, true};

const DriverProfile kPsqlOdbc{
    .name = "psqlODBC",
    .driverWords = {"psqlodbc", "postgresql"},
    .unreachableServerTexts = {"could not connect", "could not translate host name"},
    .keepaliveSettings = psqlOdbcKeepalive,
    .rowEstimate = {"select cast(reltuples as bigint) from pg_class "
                    "where relname=:tablename and relkind='r' and pg_table_is_visible(oid)",
        {kTableName}},
    .createIndexWords = "create index concurrently",
};

const DriverProfile kMariaDbConnector{
    .name = "MariaDB Connector/ODBC",
    .driverWords = {"mariadb", "maodbc"},
    .loginLimitKeyword = "CONN_TIMEOUT",
    .matchedRowsOption = 2,
    .limitServer = "MariaDB",
    .statementLimitSetting = "SET SESSION max_statement_time=",
    .unreachableServerTexts = {"can't connect", "unknown server host"},
    .rowEstimate = {"select TABLE_ROWS from information_schema.TABLES "
                    "where TABLE_SCHEMA=database() and TABLE_NAME=:tablename",
        {kTableName}},
};

// SQL Server's driver says "SQL Server does not exist or access denied" for
// a server it does not reach.
const DriverProfile kOtherDriver{
    .name = "other",
    .unreachableServerTexts = {"does not exist or access denied"},
};

// The bits of an OPTION value; a value that is no number counts as none set,
// as the driver reads it.
std::uint32_t optionBits(std::string_view value) {
    const std::string text = trim(value);
    std::uint32_t bits = 0;
    std::from_chars(text.data(), text.data() + text.size(), bits);
    return bits;
}

}  // namespace

const std::vector<const DriverProfile*>& driverProfiles() {
    static const std::vector<const DriverProfile*> profiles{&kPsqlOdbc, &kMariaDbConnector, &kOtherDriver};
    return profiles;
}

const DriverProfile& driverProfile(std::string_view driverName) {
    const std::string name = asciiLower(driverName);
    for (const DriverProfile* profile : driverProfiles()) {
        for (const char* word : profile->driverWords) {
            if (name.find(word) != std::string::npos) return *profile;
        }
    }
    return kOtherDriver;
}

void DriverProfile::addLoginLimit(ConnectionDescription& description, int seconds) const {
    if (loginLimitKeyword && seconds > 0) description.add(loginLimitKeyword, std::to_string(seconds));
}

// The description's own OPTION (or its alias OPTIONS) goes to the end, with
// the bit added.
void DriverProfile::addMatchedRowCounts(ConnectionDescription& description, std::string_view dataSourceOption) const {
    if (matchedRowsOption == 0) return;
    std::uint32_t bits = optionBits(dataSourceOption);
    for (const auto& [key, value] : description.pairs()) {
        if (equalsIgnoringAsciiCase(key, "OPTION") || equalsIgnoringAsciiCase(key, "OPTIONS")) bits = optionBits(value);
    }
    description.remove("OPTION");
    description.remove("OPTIONS");
    description.add("OPTION", std::to_string(bits | matchedRowsOption));
}

std::string DriverProfile::statementLimitSql(std::string_view dbmsName, int seconds) const {
    if (!limitServer || !equalsIgnoringAsciiCase(dbmsName, limitServer)) return {};
    return statementLimitSetting + std::to_string(seconds < 0 ? 0 : seconds);
}

std::string DriverProfile::createIndexSql(
    std::string_view index, std::string_view table, const std::vector<std::string>& columns) const {
    std::string sql = std::string(createIndexWords) + " " + std::string(index) + " on " + std::string(table) + " (";
    for (std::size_t c = 0; c < columns.size(); ++c) sql += (c ? ", " : "") + columns[c];
    return sql + ")";
}

}  // namespace qx::odbc
