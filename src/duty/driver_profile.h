// Everything that differs between the ODBC drivers and database engines the
// library knows, one profile a driver; a connection chooses its profile once,
// from the driver's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "duty/connection_description.h"
#include "duty/query.h"

namespace qx::odbc {

struct DriverProfile {
    // The driver as messages and tests name it.
    const char* name;
    // Parts of a driver's name (lower case) that choose this profile: of its
    // registered name or of its file.
    std::vector<const char*> driverWords{};

    // The driver's connection keyword that bounds a login (seconds), where
    // SQL_ATTR_LOGIN_TIMEOUT does not; none: the attribute does.
    const char* loginLimitKeyword = nullptr;
    // The bit of the driver's OPTION keyword that has a row count tell the
    // rows a statement matched; 0: the driver counts them so already.
    std::uint32_t matchedRowsOption = 0;
    // For a driver that keeps no statement limit of its own: the database
    // product (SQL_DBMS_NAME) that takes one as a session setting, and the
    // statement that sets it, followed by the seconds.
    const char* limitServer = nullptr;
    const char* statementLimitSetting = nullptr;

    // Parts of the driver's messages (lower case) that say a login did not
    // reach the server.
    std::vector<const char*> unreachableServerTexts;
    // The keepalive settings of a connection string the driver completed
    // ("" when there are none); none: the driver's settings are not known.
    std::optional<std::string> (*keepaliveSettings)(const ConnectionDescription& completed) = nullptr;

    // The server's estimate of a table's rows, read without counting them:
    // one row, one number; :tablename is the table's name as the server
    // stores it (SQLTables). A negative number: the server has none yet. No
    // text: the engine gives no estimate.
    SqlStatement<1> rowEstimate{};
    // The words that make an index on a table in use without holding up its
    // writes meanwhile.
    const char* createIndexWords = "create index";

    // Adds the login limit in the driver's own words, where it needs them.
    void addLoginLimit(ConnectionDescription& description, int seconds) const;
    // Sets the driver's matched-rows bit in OPTION: the description's own
    // bits, else `dataSourceOption` (the data source's setting), keep the
    // others. Nothing for a driver that counts matched rows already.
    void addMatchedRowCounts(ConnectionDescription& description, std::string_view dataSourceOption) const;
    // The statement that gives a session of the database product the
    // statement limit (0: none); empty when the library leaves the limit to
    // the driver.
    std::string statementLimitSql(std::string_view dbmsName, int seconds) const;
    // The statement an administrator runs to make an index on a table in use.
    std::string createIndexSql(
        std::string_view index, std::string_view table, const std::vector<std::string>& columns) const;
};

// The profile of a driver, by its registered name or its file; drivers the
// library knows nothing particular of share one.
const DriverProfile& driverProfile(std::string_view driverName);
// Every profile, that of the other drivers last.
const std::vector<const DriverProfile*>& driverProfiles();

}  // namespace qx::odbc
