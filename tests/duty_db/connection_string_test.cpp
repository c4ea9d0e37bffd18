// The library's connection string and the connection it makes.
#include <gtest/gtest.h>

#include "duty/duty_module.h"

namespace {

TEST(ConnectionString, TheDataSourceNameIsInsertedUnchanged) {
    for (const std::string name : {"dinoraasa", "qxtest", "My Hotel", "x;y", "%s", "\xbe\xc6\xb5\xea"}) {
        SCOPED_TRACE(name);
        std::string text = qx::buildConnectionString(name);
        EXPECT_EQ(text.rfind("Provider=MSDASQL.1;Password=KRe7tmqB;Persist Security Info=True;User ID=dba;", 0), 0u);
        const std::string tail = "Data Source=" + name;
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

TEST(ConnectionString, BecomesAnOdbcLoginWithTheSameSourceUserAndPassword) {
    struct Case {
        std::string dataSource;
        std::string odbc;
    };
    const std::vector<Case> cases = {
        {"dinoraasa", "DSN=dinoraasa;UID=dba;PWD=KRe7tmqB"},
        {"My Hotel", "DSN=My Hotel;UID=dba;PWD=KRe7tmqB"},
        // A name that cannot stand bare in an ODBC string is braced, so it
        // cannot add keys of its own.
        {"{x}=y", "DSN={{x}}=y};UID=dba;PWD=KRe7tmqB"},
        {" padded ", "DSN={ padded };UID=dba;PWD=KRe7tmqB"},
        // A ";" in the name ends the value, as it does in the connection string.
        {"x;PWD=other", "DSN=x;UID=dba;PWD=KRe7tmqB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSource);
        const qx::odbc::ConnectionDescription description = qx::connectionDescription(c.dataSource);
        EXPECT_EQ(description.text(), c.odbc);
        // Written out and read back, every value is the same.
        EXPECT_EQ(qx::odbc::ConnectionDescription::parse(description.text()), description);
    }
}

}  // namespace
