// The database engine a test program runs against: PostgreSQL, the qx_db
// fixture's cluster, unless QX_TEST_ENGINE says "mariadb", the qx_maria
// fixture's server. CTest runs a program on MariaDB as a test of its own
// (<name>_mariadb, see qx_test in cmake/QxHelpers.cmake).
//
// The library sends the same statements to either engine. The tests' own
// statements around them (making databases, staging faults, reading back)
// are written in each engine's words here, so that a table of cases holds
// for both.
#pragma once

#include <string>
#include <vector>

#include "support/engine.h"

namespace qx::test {

// The test cluster's login, for connections of the tests' own.
inline constexpr const char* kTestLogin = "DSN=qxtest;UID=dba;PWD=KRe7tmqB";

// The engine of this run, from QX_TEST_ENGINE; an unknown name raises.
Engine testEngine();
// "PostgreSQL" or "MariaDB".
const char* engineName(Engine engine);

// The data source of the engine's test database: "qxtest" or "qxmaria".
const char* engineDataSource(Engine engine);
// The tests' login on that data source, as the library's own: user dba.
std::string engineLogin(Engine engine);
// The fixture script of the engine's servers: tools/testdb.sh or
// tools/testmaria.sh (start, stop, halt, resume, pause, unpause, pid, ini).
std::string engineScript(Engine engine);

// An error the test has the server raise, and the SQLSTATE it arrives with.
struct RaisedError {
    std::string sql;
    std::string sqlState;
};

// The tests' statements in one engine's words.
class EngineWords {
public:
    explicit EngineWords(Engine engine) : engine_(engine) {}
    Engine engine() const { return engine_; }
    bool maria() const { return engine_ == Engine::MariaDb; }

    // Drops and creates a database that dba owns.
    std::vector<std::string> createDatabase(const std::string& name) const;
    // The type of the schema's date-time columns (timestamp, datetime), and
    // one with `digits` digits of fractions of a second.
    std::string dateTimeType() const;
    std::string dateTimeType(int digits) const;
    // The type of a cast to text, of at most `size` characters (0: any).
    std::string textType(int size = 0) const;
    // A text made of SQL expressions.
    std::string concat(const std::vector<std::string>& parts) const;
    // The name the server gives a result column selected by the unquoted
    // name `name` (PostgreSQL folds it to lower case).
    std::string columnName(const std::string& name) const;
    // "user@database" of the session.
    std::string whoAmISql() const;

    // The session's own number, its presence among the server's sessions,
    // and the statement that ends it from another session.
    std::string sessionIdSql() const;
    std::string sessionCountSql(const std::string& id) const;
    std::string endSessionSql(const std::string& id) const;

    // A statement that fails with `text` as the server's message, and the
    // longest text it takes (MariaDB's SIGNAL: 128 characters).
    RaisedError raise(const std::string& text) const;
    size_t longestRaisedText() const;
    // The session setting that holds statements to a limit on the server, as
    // the server logs it: psqlODBC's for PostgreSQL, the library's for
    // MariaDB.
    std::string statementLimitSetting(int seconds) const;
    // Parts of the driver's messages for a statement that ran out of the
    // statement limit, and for a login the server did not answer within the
    // login limit, with the SQLSTATE of the latter.
    std::string statementTimeoutText() const;
    std::string loginTimeoutText() const;
    std::string loginTimeoutState() const;
    // Renames a view.
    std::string renameView(const std::string& from, const std::string& to) const;
    // Changes a column's type (keeping it nullable) or makes it refuse null.
    std::string setColumnType(const std::string& table, const std::string& column, const std::string& type) const;
    std::string refuseNull(const std::string& table, const std::string& column, const std::string& type) const;
    // GetDate() gone, answering null, and answering the text 'soon'.
    std::string dropClock() const;
    std::vector<std::string> nullClock() const;
    std::vector<std::string> textClock() const;
    // The part of the server's message for a call of GetDate() that does
    // not exist.
    std::string missingClockText() const;

    // OnDuty's history made by the server: `rows` records of 500 staff, one
    // a day each, and the table's statistics taken, as a site's server takes
    // them on its own.
    std::vector<std::string> dutyHistory(long long rows) const;
    // The index on OnDuty(UserID, HotelDate) that the site guide recommends
    // and the test schema has: the statement qxcheck gives to make it, and
    // the one that drops it.
    std::string createDutyIndex() const;
    std::string dropDutyIndex() const;

    // Staging on OnDuty, and undoing it: writes of the user's records fail
    // with `text` and the user id; an insert of the user's record ends its
    // own session; the user's inserts and updates are silently not done.
    std::vector<std::string> refuseWrites(const std::string& userId, const std::string& text) const;
    std::vector<std::string> allowWrites() const;
    std::vector<std::string> endSessionOnInsert(const std::string& userId) const;
    std::vector<std::string> keepSessionOnInsert() const;
    std::vector<std::string> dropWrites(const std::string& userId) const;
    std::vector<std::string> keepWrites() const;

private:
    Engine engine_;
};

// The words of this run's engine.
const EngineWords& words();

}  // namespace qx::test
