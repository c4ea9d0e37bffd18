// The database module: connecting by data source name, the module's life
// over a run, and a connection that the server drops; on the test server of
// the run's engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "duty/odbc_api.h"
#include "support/card_fixture.h"
#include "support/scratch_db.h"
#include "support/test_engine.h"
#include "support/unknown_source.h"

namespace {

using qx::DbError;
using qx::TdmDuty;
using qx::test::backendPid;
using qx::test::scalar;
using qx::test::testDataSource;
using qx::test::words;

TEST(DutyModule, ConnectsToTheNamedDataSourceOrTheDefault) {
    struct Case {
        std::string name;
        std::string dataSource;
    };
    for (const Case& c :
        std::vector<Case>{{"", "dinoraasa"}, {testDataSource(), testDataSource()}, {"dinoraasa", "dinoraasa"}}) {
        SCOPED_TRACE(c.name);
        TdmDuty module;
        module.ConnectDatabase(c.name);
        EXPECT_EQ(module.DataSourceName(), c.dataSource);
        EXPECT_EQ(module.connectionString(),
            "Provider=MSDASQL.1;Password=KRe7tmqB;Persist Security Info=True;User ID=dba;Data Source=" + c.dataSource);
        EXPECT_TRUE(module.ac1.connected());
        // Logged in as the library's user, on the test database.
        EXPECT_EQ(scalar(module.qGetData, words().whoAmISql()), "dba@hotel");
    }
}

TEST(DutyModule, UnknownDataSourceRaisesTheDriverManagersText) {
    TdmDuty module;
    // The same failure twice in a row on one module.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            module.ConnectDatabase("NoSuchSource");
            ADD_FAILURE() << "connected";
        } catch (const DbError& e) {
            const qx::test::ConnectAnswer expected = qx::test::unknownSourceAnswer();
            EXPECT_EQ(e.sqlState(), expected.sqlState) << e.message();
            EXPECT_NE(e.message().find(expected.text), std::string::npos) << e.message();
        }
        EXPECT_EQ(module.DataSourceName(), "NoSuchSource");
        EXPECT_FALSE(module.ac1.connected());
    }
    // The module still connects afterwards.
    module.ConnectDatabase(testDataSource());
    EXPECT_EQ(scalar(module.qGetData, "select 1"), "1");
}

TEST(DutyModule, QueriesNeedAConnection) {
    TdmDuty module;
    module.qGetData.setSql("select 1");
    try {
        module.qGetData.open();
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionError());
    }
}

// Counts the module's COM calls; `counts` tells whether an initialisation
// counted (S_OK, S_FALSE) or not (RPC_E_CHANGED_MODE).
struct ComCounter {
    static inline int initialized = 0;
    static inline int uninitialized = 0;
    static inline bool counts = true;
    qx::ComCalls saved = qx::comCalls();
    explicit ComCounter(bool initialisationCounts = true) {
        initialized = uninitialized = 0;
        counts = initialisationCounts;
        qx::comCalls() = {[] {
                              ++initialized;
                              return counts;
                          },
            [] { ++uninitialized; }};
    }
    ~ComCounter() { qx::comCalls() = saved; }
};

// An initialisation that did not count is not undone; one that did is
// undone also when the module cannot be created.
TEST(DutyModule, UninitialisesComExactlyWhenItsInitialisationCounted) {
    {
        ComCounter com(false);
        qx::OpenDutyModule();
        qx::CloseDutyModule();
        EXPECT_EQ(com.initialized, 1);
        EXPECT_EQ(com.uninitialized, 0);
    }
    ComCounter com;
    qx::DutyModuleFactory saved = qx::dutyModuleFactory();
    qx::dutyModuleFactory() = []() -> std::unique_ptr<TdmDuty> { throw DbError("SQLAllocHandle(ENV) failed"); };
    EXPECT_THROW(qx::OpenDutyModule(), DbError);
    qx::dutyModuleFactory() = saved;
    EXPECT_EQ(qx::dmDuty, nullptr);
    EXPECT_EQ(com.initialized, 1);
    EXPECT_EQ(com.uninitialized, 1);
    qx::CloseDutyModule();
    EXPECT_EQ(com.uninitialized, 1);
}

TEST(DutyModule, OpenAndCloseAreIdempotentAndPairTheComCalls) {
    ComCounter com;
    qx::CloseDutyModule();  // no module: nothing, in particular no COM call
    EXPECT_EQ(qx::dmDuty, nullptr);
    EXPECT_EQ(com.uninitialized, 0);

    qx::OpenDutyModule();
    TdmDuty* first = qx::dmDuty.get();
    ASSERT_NE(first, nullptr);
    qx::OpenDutyModule();
    EXPECT_EQ(qx::dmDuty.get(), first);
    EXPECT_EQ(com.initialized, 1);
    EXPECT_FALSE(first->ac1.connected());
    EXPECT_EQ(first->DataSourceName(), "");
    EXPECT_EQ(first->connectionString(),
        "Provider=MSDASQL.1;Password=KRe7tmqB;Persist Security Info=True;User ID=dba;Data Source=dinoraasa");

    qx::CloseDutyModule();
    EXPECT_EQ(qx::dmDuty, nullptr);
    EXPECT_EQ(com.uninitialized, 1);
    qx::CloseDutyModule();
    EXPECT_EQ(com.uninitialized, 1);
}

TEST(DutyModule, FreeingTheModuleClosesItsSession) {
    TdmDuty observer;
    observer.ConnectDatabase(testDataSource());

    qx::OpenDutyModule();
    qx::dmDuty->ConnectDatabase(testDataSource());
    // Leave a result open on the query, as an interrupted swipe would.
    qx::dmDuty->qGetData.setSql("select 1 union all select 2 union all select 3");
    qx::dmDuty->qGetData.open();
    std::string pid = backendPid(qx::dmDuty->qSetData);
    qx::CloseDutyModule();
    EXPECT_TRUE(qx::test::sessionGone(observer.qGetData, pid));
}

TEST(DutyModule, ReconnectsAfterTheServerDroppedTheSession) {
    TdmDuty observer;
    observer.ConnectDatabase(testDataSource());
    TdmDuty module;
    module.ConnectDatabase(testDataSource());
    std::string pid = backendPid(module.qGetData);

    qx::test::run(observer.qGetData, {words().endSessionSql(pid)});
    ASSERT_TRUE(qx::test::sessionGone(observer.qGetData, pid));
    module.qGetData.setSql("select 1");
    try {
        module.qGetData.open();
        ADD_FAILURE() << "the dropped session still answered";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionError()) << e.sqlState() << " " << e.message();
    }

    module.reconnect();
    EXPECT_NE(backendPid(module.qGetData), pid);
    EXPECT_EQ(module.DataSourceName(), testDataSource());
}

}  // namespace

namespace {

// A failed login is a connection error whatever state the driver gives it.
TEST(OdbcConnection, FailedLoginsRaiseTheDriversDiagnostic) {
    struct Case {
        const char* what;
        std::string odbc;
        std::string sqlState;
        std::string text;  // part of the message
    };
    const std::string unknownUser = std::string("DSN=") + testDataSource() + ";UID=nobody;PWD=x";
    const std::vector<Case> cases = {
        {"unknown data source", "DSN=NoSuchSource;UID=dba;PWD=KRe7tmqB", qx::test::unknownSourceAnswer().sqlState,
            qx::test::unknownSourceAnswer().text},
        words().maria() ? Case{"unknown user", unknownUser, "28000", "Access denied for user 'nobody'"}
                        : Case{"unknown user", unknownUser, "08001", "role \"nobody\" does not exist"},
    };
    qx::odbc::Connection connection;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            connection.connect(c.odbc);
            ADD_FAILURE() << "connected";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), c.sqlState) << e.message();
            EXPECT_NE(e.message().find(c.text), std::string::npos) << e.message();
            EXPECT_TRUE(e.isConnectionError());
        }
        EXPECT_FALSE(connection.connected());
    }
    // The same handle connects once given a usable login.
    connection.connect(qx::test::connectionString());
    EXPECT_TRUE(connection.connected());
}

// The texts staff see in the red box come from these paths: server errors,
// one longer than the first buffer and one in Chinese (the connection's
// characters are GBK), and a disconnect the driver refuses.
TEST(OdbcConnection, AServerErrorArrivesWholeInTheAnsiCodePage) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"longer than the first buffer", "raised by the server: " + std::string(1500, 'x') + " end"},
        // "the desk is closed" then "timeout", GBK
        {"Chinese", "\xcc\xa8\xb9\xf1\xd2\xd1\xb9\xd8\xb1\xd5: \xb3\xac\xca\xb1"},
    };
    qx::odbc::Connection connection;
    connection.connect(qx::test::connectionString());
    qx::OdbcQuery query(connection);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MariaDB's server messages are at most 512 bytes, and its SIGNAL
        // takes 128 characters: there no message is longer than the buffer.
        if (c.text.size() > words().longestRaisedText()) continue;
        const qx::test::RaisedError raised = words().raise(c.text);
        query.setSql(raised.sql);
        try {
            query.execute();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), raised.sqlState);
            EXPECT_NE(e.message().find(c.text), std::string::npos) << e.message().size() << " bytes: " << e.message();
        }
    }
}

// The profile of the engine's driver, chosen at the connect, and its own
// statements on the server: a table's row estimate once the server has
// looked at the table, and the index an administrator makes on a table in use.
TEST(OdbcConnection, TheDriversProfileEstimatesATablesRowsAndMakesItsIndex) {
    qx::test::Hotel hotel("profile_rows");
    for (int n = 1; n <= 40; ++n) {
        char userId[8];
        std::snprintf(userId, sizeof userId, "%04d", n);
        hotel.addDuty({"2026-03-04", userId, "Zhang", "P-1", "2026-03-04 08:00:00", std::nullopt});
    }
    hotel.exec(words().maria() ? "analyze table OnDuty" : "analyze OnDuty");

    qx::odbc::Connection connection;
    connection.connect(qx::test::connectionString(hotel.database()));
    const qx::odbc::DriverProfile& profile = connection.profile();
    EXPECT_STREQ(profile.name, words().maria() ? "MariaDB Connector/ODBC" : "psqlODBC");
    qx::OdbcQuery query(connection);
    qx::prepare(query, profile.rowEstimate, words().columnName("OnDuty"));
    query.open();
    ASSERT_FALSE(query.eof());
    const long estimate = std::stol(query.text(0).value_or("<null>"));
    EXPECT_GE(estimate, 20);
    EXPECT_LE(estimate, 80);
    qx::prepare(query, profile.rowEstimate, std::string("NoSuchTable"));
    query.open();
    EXPECT_TRUE(query.eof());

    hotel.exec(profile.createIndexSql("onduty_user_day", "OnDuty", {"UserID", "HotelDate"}));
    EXPECT_EQ(scalar(query, words().maria() ? "select count(distinct INDEX_NAME) from information_schema.STATISTICS "
                                              "where TABLE_SCHEMA=database() and INDEX_NAME='onduty_user_day'"
                                            : "select count(*) from pg_indexes where indexname='onduty_user_day'"),
        "1");
}

TEST(OdbcConnection, AFailedDisconnectLeavesAFreshHandleThatConnectsAgain) {
    qx::odbc::Connection connection;
    connection.connect(qx::test::connectionString());
    // A statement of someone else's on the connection, left waiting for
    // data at execution: the driver manager refuses to disconnect.
    SQLHANDLE waiting = SQL_NULL_HANDLE;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &waiting)));
    SQLLEN atExecution = SQL_DATA_AT_EXEC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(waiting, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0,
        reinterpret_cast<SQLPOINTER>(1), 0, &atExecution)));
    std::string sql = "select ?";
    ASSERT_EQ(SQLExecDirect(waiting, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_NEED_DATA);
    ASSERT_FALSE(SQL_SUCCEEDED(SQLDisconnect(connection.handle()))) << "disconnected with a statement waiting";

    const qx::odbc::RawHandle before = connection.handle();
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
    EXPECT_NE(connection.handle(), nullptr);
    EXPECT_NE(connection.handle(), before);
    // The handle that failed is not used again; the fresh one connects and
    // runs statements.
    connection.connect(qx::test::connectionString());
    EXPECT_TRUE(connection.connected());
    qx::OdbcQuery again(connection);
    EXPECT_EQ(scalar(again, "select 40 + 2"), "42");
}

}  // namespace
