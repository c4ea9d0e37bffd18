// What the library adds for the drivers that do not take its limits from the
// ODBC attributes, and the connection strings it reads them from.
#include <gtest/gtest.h>

#include "duty/driver_settings.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(DriverSettings, ConnectionStringsSplitIntoKeywordsAndValues) {
    const struct {
        std::string text;
        Pairs pairs;
    } cases[] = {
        {"DSN=qxmaria;UID=dba;PWD=KRe7tmqB", {{"DSN", "qxmaria"}, {"UID", "dba"}, {"PWD", "KRe7tmqB"}}},
        {"DSN=a;", {{"DSN", "a"}}},
        {"", {}},
        // Braces hold separators, "}}" stands for "}".
        {"DSN={x;y}}=z};PWD=p", {{"DSN", "x;y}=z"}, {"PWD", "p"}}},
        {"pqopt={keepalives_count=3 tcp_user_timeout=30000};KeepaliveTime=15",
            {{"pqopt", "keepalives_count=3 tcp_user_timeout=30000"}, {"KeepaliveTime", "15"}}},
        {" DSN = a ;UID=", {{"DSN", " a "}, {"UID", ""}}},
        // A value runs to the next ";"; text without "=" ends the pairs.
        {"DSN=a=b;junk", {{"DSN", "a=b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qx::odbc::connectionPairs(c.text), c.pairs);
    }
    EXPECT_EQ(qx::odbc::connectionValue("dsn=qxmaria;UID=dba", "DSN"), "qxmaria");
    EXPECT_EQ(qx::odbc::connectionValue("DSN=qxmaria;UID=dba", "Driver"), "");
}

TEST(DriverSettings, MariaDbsDriverIsKnownByItsNameOrItsFile) {
    for (const char* driver : {"MariaDB ODBC 3.1 Driver", "MariaDB Unicode",
             "/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so", "maodbc.dll", "MARIADB"}) {
        EXPECT_TRUE(qx::odbc::isMariaDbDriver(driver)) << driver;
    }
    for (const char* driver : {"PostgreSQL ANSI", "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "SQL Server", ""}) {
        EXPECT_FALSE(qx::odbc::isMariaDbDriver(driver)) << driver;
    }
}

// MariaDB's driver bounds a login only by its own keyword; any other driver
// gets the string unchanged.
TEST(DriverSettings, TheLoginLimitIsAddedInMariaDbsWordsOnly) {
    const std::string login = "DSN=qxmaria;UID=dba;PWD=KRe7tmqB";
    EXPECT_EQ(qx::odbc::withLoginLimit(login, "MariaDB Unicode", 15), login + ";CONN_TIMEOUT=15");
    EXPECT_EQ(qx::odbc::withLoginLimit(login + ";", "libmaodbc.so", 3), login + ";CONN_TIMEOUT=3");
    EXPECT_EQ(qx::odbc::withLoginLimit(login, "MariaDB Unicode", 0), login);
    EXPECT_EQ(qx::odbc::withLoginLimit(login, "PostgreSQL ANSI", 15), login);
    EXPECT_EQ(qx::odbc::withLoginLimit(login, "", 15), login);
}

// MariaDB's driver counts only the rows whose values changed unless its
// "found rows" bit (2) is set; the data source's other bits are kept.
TEST(DriverSettings, MariaDbsDriverIsAskedForMatchedRowCounts) {
    const std::string login = "DSN=qxmaria;UID=dba;PWD=KRe7tmqB";
    const struct {
        std::string text, driver, dataSourceOption, expected;
    } cases[] = {
        {login, "MariaDB Unicode", "", login + ";OPTION=2"},
        {login, "libmaodbc.so", "8", login + ";OPTION=10"},
        {login, "libmaodbc.so", "2", login + ";OPTION=2"},
        {login, "libmaodbc.so", " 67108866 ", login + ";OPTION=67108866"},
        {login, "libmaodbc.so", "junk", login + ";OPTION=2"},
        // The string's own bits come before the data source's, wherever they stand.
        {"Option=16;" + login, "libmaodbc.so", "8", login + ";OPTION=18"},
        {login + ";OPTIONS=3;", "libmaodbc.so", "", login + ";OPTION=3"},
        // Values that need braces keep them.
        {"DSN={a;b}}c};PWD= p ", "libmaodbc.so", "", "DSN={a;b}}c};PWD={ p };OPTION=2"},
        // Any other driver counts matched rows already.
        {login, "PostgreSQL ANSI", "8", login},
        {login, "", "", login},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.driver + " / " + c.dataSourceOption);
        EXPECT_EQ(qx::odbc::withMatchedRowCounts(c.text, c.driver, c.dataSourceOption), c.expected);
    }
}

TEST(DriverSettings, MariaDbServersTakeTheStatementLimitAsASessionSetting) {
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("MariaDB", 30), "SET SESSION max_statement_time=30");
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("mariadb", 0), "SET SESSION max_statement_time=0");
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("MariaDB", -1), "SET SESSION max_statement_time=0");
    // Others keep the limit in the driver, or have no setting the library knows.
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("PostgreSQL", 30), "");
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("MySQL", 30), "");
    EXPECT_EQ(qx::odbc::serverStatementLimitSql("", 30), "");
}

// The statement reaches the stored names: PostgreSQL folds unquoted names to
// lower case, so a stored name with capitals (or any other character) is
// quoted; MariaDB keeps the case and quotes only other characters.
TEST(DriverSettings, CreateIndexQuotesTheNamesAnUnquotedStatementWouldMiss) {
    struct Case {
        const char* dbms;
        std::vector<std::string> table, columns;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"PostgreSQL", {"public", "onduty"}, {"userid", "hoteldate"},
            "create index ix on public.onduty (userid, hoteldate)"},
        {"PostgreSQL", {"Front Office", "OnDuty"}, {"UserID", "hoteldate"},
            "create index ix on \"Front Office\".\"OnDuty\" (\"UserID\", hoteldate)"},
        {"PostgreSQL", {"on\"duty"}, {"1st"}, "create index ix on \"on\"\"duty\" (\"1st\")"},
        {"MariaDB", {"OnDuty"}, {"UserID", "HotelDate"}, "create index ix on OnDuty (UserID, HotelDate)"},
        {"MariaDB", {"On Duty"}, {"User`ID"}, "create index ix on `On Duty` (`User``ID`)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(qx::odbc::createIndexSql(c.dbms, "ix", c.table, c.columns), c.expected);
    }
}

TEST(DriverSettings, RowEstimatesComeFromEachEnginesOwnStatistics) {
    for (const char* dbms : {"PostgreSQL", "MariaDB"}) {
        const std::string sql = qx::odbc::tableRowEstimateSql(dbms);
        SCOPED_TRACE(sql);
        EXPECT_NE(sql.find(":owner"), std::string::npos);
        EXPECT_NE(sql.find(":table"), std::string::npos);
        // Never a count of the table itself.
        EXPECT_EQ(sql.find("count("), std::string::npos);
    }
    EXPECT_NE(qx::odbc::tableRowEstimateSql("PostgreSQL").find("reltuples"), std::string::npos);
    EXPECT_NE(qx::odbc::tableRowEstimateSql("MariaDB").find("TABLE_ROWS"), std::string::npos);
    EXPECT_EQ(qx::odbc::tableRowEstimateSql("SQLite"), "");
}

}  // namespace
