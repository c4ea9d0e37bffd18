// What the library adds for the drivers that do not take its limits from the
// ODBC attributes, and the connection descriptions it adds them to.
#include <gtest/gtest.h>

#include "duty/driver_profile.h"

namespace {

using qx::odbc::ConnectionDescription;
using qx::odbc::driverProfile;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ConnectionDescription, ConnectionStringsSplitIntoKeywordsAndValues) {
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
        EXPECT_EQ(ConnectionDescription::parse(c.text).pairs(), c.pairs);
    }
    EXPECT_EQ(ConnectionDescription::parse("dsn=qxmaria;UID=dba").value("DSN"), "qxmaria");
    EXPECT_EQ(ConnectionDescription::parse("DSN=qxmaria;UID=dba").value("Driver"), std::nullopt);
}

TEST(DriverProfile, IsChosenByTheDriversNameOrItsFile) {
    const struct {
        const char* driver;
        const char* profile;
    } cases[] = {
        {"MariaDB ODBC 3.1 Driver", "MariaDB Connector/ODBC"},
        {"MariaDB Unicode", "MariaDB Connector/ODBC"},
        {"/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so", "MariaDB Connector/ODBC"},
        {"maodbc.dll", "MariaDB Connector/ODBC"},
        {"MARIADB", "MariaDB Connector/ODBC"},
        {"PostgreSQL ANSI", "psqlODBC"},
        {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "psqlODBC"},
        {"PSQLODBC35W.DLL", "psqlODBC"},
        {"SQL Server", "other"},
        {"", "other"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(driverProfile(c.driver).name, c.profile) << c.driver;
    }
}

// MariaDB's driver bounds a login only by its own keyword; any other driver
// gets the description unchanged.
TEST(DriverProfile, TheLoginLimitIsAddedInMariaDbsWordsOnly) {
    const std::string login = "DSN=qxmaria;UID=dba;PWD=KRe7tmqB";
    const struct {
        std::string driver;
        int seconds;
        std::string expected;
    } cases[] = {
        {"MariaDB Unicode", 15, login + ";CONN_TIMEOUT=15"},
        {"libmaodbc.so", 3, login + ";CONN_TIMEOUT=3"},
        {"MariaDB Unicode", 0, login},
        {"PostgreSQL ANSI", 15, login},
        {"", 15, login},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver + " / " + std::to_string(c.seconds));
        ConnectionDescription description = ConnectionDescription::parse(login);
        driverProfile(c.driver).addLoginLimit(description, c.seconds);
        EXPECT_EQ(description.text(), c.expected);
    }
}

// MariaDB's driver counts only the rows whose values changed unless its
// "found rows" bit (2) is set; the data source's other bits are kept.
TEST(DriverProfile, MariaDbsDriverIsAskedForMatchedRowCounts) {
    const std::string login = "DSN=qxmaria;UID=dba;PWD=KRe7tmqB";
    const struct {
        std::string text, driver, dataSourceOption, expected;
    } cases[] = {
        {login, "MariaDB Unicode", "", login + ";OPTION=2"},
        {login, "libmaodbc.so", "8", login + ";OPTION=10"},
        {login, "libmaodbc.so", "2", login + ";OPTION=2"},
        {login, "libmaodbc.so", " 67108866 ", login + ";OPTION=67108866"},
        {login, "libmaodbc.so", "junk", login + ";OPTION=2"},
        // The description's own bits come before the data source's, wherever they stand.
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
        ConnectionDescription description = ConnectionDescription::parse(c.text);
        driverProfile(c.driver).addMatchedRowCounts(description, c.dataSourceOption);
        EXPECT_EQ(description.text(), c.expected);
    }
}

TEST(DriverProfile, MariaDbServersTakeTheStatementLimitAsASessionSetting) {
    const qx::odbc::DriverProfile& maria = driverProfile("MariaDB Unicode");
    EXPECT_EQ(maria.statementLimitSql("MariaDB", 30), "SET SESSION max_statement_time=30");
    EXPECT_EQ(maria.statementLimitSql("mariadb", 0), "SET SESSION max_statement_time=0");
    EXPECT_EQ(maria.statementLimitSql("MariaDB", -1), "SET SESSION max_statement_time=0");
    // Others keep the limit in the driver, or have no setting the library knows.
    EXPECT_EQ(driverProfile("PostgreSQL ANSI").statementLimitSql("PostgreSQL", 30), "");
    EXPECT_EQ(maria.statementLimitSql("MySQL", 30), "");
    EXPECT_EQ(driverProfile("").statementLimitSql("MariaDB", 30), "");
    EXPECT_EQ(maria.statementLimitSql("", 30), "");
}

}  // namespace
