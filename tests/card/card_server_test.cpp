// What one card sends to the server, a desk that outlives a server restart,
// and the time limits on a locked record and an unanswered login. All run on
// a server of this program's own, of the run's engine (PostgreSQL, and as
// card_server_tests_mariadb MariaDB).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/card_fixture.h"
#include "duty/duty_messages.h"
#include "support/held_lock.h"
#include "support/time_limits.h"
#include "support/private_cluster.h"
#include "support/test_engine.h"

namespace {

using qx::test::DutyRow;
using qx::test::RecordingView;
using qx::test::TestDatabase;
using qx::test::words;

std::string msg(int number) { return qx::DutyMessages[number]; }

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* dir = std::getenv("QX_TEST_DIR");
        cluster_ = std::make_unique<qx::test::PrivateCluster>(std::string(dir ? dir : ".") + "/card_server_db");
        hotel_ = std::make_unique<qx::test::Hotel>("card_server");
    }
    static void TearDownTestSuite() {
        hotel_.reset();
        cluster_.reset();
    }
    void SetUp() override {
        hotel_->reset();
        hotel_->addUser({"0001", "Zhang", "P-0001", "12345"});
        hotel_->addUser({"0002", "Li", "P-0002", ";67890?"});
        hotel_->setClock("2026-03-04 08:15:00");
    }
    static std::string connection() { return qx::test::connectionString("card_server"); }

    static std::unique_ptr<qx::test::PrivateCluster> cluster_;
    static std::unique_ptr<qx::test::Hotel> hotel_;
};
std::unique_ptr<qx::test::PrivateCluster> ServerTest::cluster_;
std::unique_ptr<qx::test::Hotel> ServerTest::hotel_;

// One statement as the server logged it: its text and its parameters.
struct Logged {
    std::string sql;
    std::string parameters;  // "$1 = '...', $2 = '...'", or empty
    friend bool operator==(const Logged&, const Logged&) = default;
};
std::ostream& operator<<(std::ostream& out, const Logged& l) {
    return out << '"' << l.sql << '"' << (l.parameters.empty() ? "" : " [" + l.parameters + "]");
}

// The server's log from the moment this object was made on: each statement
// one server process logged ("statement: ..." for a plain one, "execute
// <name>: ..." for one with parameters) with its parameters.
class StatementLog {
public:
    explicit StatementLog(std::string path) : path_(std::move(path)) { offset_ = size(); }
    std::vector<Logged> of(const std::string& pid) const {
        const std::string tag = " [" + pid + "] ";
        std::ifstream in(path_, std::ios::binary);
        in.seekg(offset_);
        std::vector<Logged> statements;
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            const std::string rest = line.substr(at + tag.size());
            if (rest.rfind("LOG:  statement: ", 0) == 0) {
                statements.push_back({rest.substr(17), ""});
            } else if (rest.rfind("LOG:  execute ", 0) == 0) {
                statements.push_back({rest.substr(rest.find(": ", 14) + 2), ""});
            } else if (rest.rfind("DETAIL:  parameters: ", 0) == 0 && !statements.empty()) {
                statements.back().parameters = rest.substr(21);
            } else if (rest.rfind("LOG:  ", 0) == 0 || rest.rfind("ERROR:  ", 0) == 0) {
                statements.push_back({rest, "?"});  // anything else is worth seeing
            }
        }
        return statements;
    }

private:
    std::streamoff size() const {
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        return in.tellg();
    }
    std::string path_;
    std::streamoff offset_;
};

// What psqlODBC and the data source send at the start of a session, before
// the program's first statement: the driver's own settings and its look-up
// of the large-object type, the data source's ConnSettings, and the statement
// limit (once, before the first statement).
bool isSessionSetting(const Logged& statement) {
    const std::string& sql = statement.sql;
    auto startsWith = [&](const char* prefix) { return sql.rfind(prefix, 0) == 0; };
    return statement.parameters.empty() && (startsWith("SET ") || startsWith("set ") || startsWith("show ") ||
                                               sql == "select oid, typbasetype from pg_type where typname = 'lo'");
}

const char* const kClock = "select GetDate() from HotelOption";
const char* const kUser = "select UserID,UserName,PassNo from HotelUser_V where AccessCode=$1 or AccessCode=$2";
const char* const kDuty = "select * from OnDuty where HotelDate=$1 and UserID=$2";
const char* const kClockIn = "update OnDuty set OnTime=GetDate(),Offtime=null where HotelDate=$1 and UserID=$2";
const char* const kInsert = "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime) values($1,$2,$3,$4,GetDate())";
const char* const kClockOut = "update OnDuty set OffTime=GetDate() where HotelDate=$1 and UserID=$2";

TEST_F(ServerTest, EachCardSendsItsStatementsAndNothingElse) {
    if (words().maria()) GTEST_SKIP() << "reads PostgreSQL's statement log, with the values of each statement";
    const struct {
        const char* name;
        bool onDuty;
        const char* clock;
        const char* card;
        std::vector<Logged> statements;
    } cards[] = {
        {"first clock-in", true, "2026-03-04 08:15:00", "12345",
            {{kClock, ""}, {kUser, "$1 = '12345', $2 = ';12345?'"}, {kDuty, "$1 = '2026-03-04', $2 = '0001'"},
                {kClockIn, "$1 = '2026-03-04', $2 = '0001'"},
                {kInsert, "$1 = '2026-03-04', $2 = '0001', $3 = 'Zhang', $4 = 'P-0001'"},
                {kDuty, "$1 = '2026-03-04', $2 = '0001'"}}},
        {"clock-out", false, "2026-03-04 17:00:00", ";12345?",
            {{kClock, ""}, {kUser, "$1 = ';12345?', $2 = '12345'"}, {kDuty, "$1 = '2026-03-04', $2 = '0001'"},
                {kClockOut, "$1 = '2026-03-04', $2 = '0001'"}, {kDuty, "$1 = '2026-03-04', $2 = '0001'"}}},
        {"clock-in on the complete record", true, "2026-03-04 18:00:00", "12345",
            {{kClock, ""}, {kUser, "$1 = '12345', $2 = ';12345?'"}, {kDuty, "$1 = '2026-03-04', $2 = '0001'"},
                {kClockIn, "$1 = '2026-03-04', $2 = '0001'"}, {kDuty, "$1 = '2026-03-04', $2 = '0001'"}}},
        {"clock-out after midnight", false, "2026-03-05 01:00:00", "12345",
            {{kClock, ""}, {kUser, "$1 = '12345', $2 = ';12345?'"}, {kDuty, "$1 = '2026-03-05', $2 = '0001'"},
                {kDuty, "$1 = '2026-03-04', $2 = '0001'"}, {kClockOut, "$1 = '2026-03-04', $2 = '0001'"},
                {kDuty, "$1 = '2026-03-04', $2 = '0001'"}}},
        {"a quote in the card stays a value", true, "2026-03-05 01:00:00", "12345' --",
            {{kClock, ""}, {kUser, "$1 = '12345'' --', $2 = ';12345'' --?'"}}},
    };

    const StatementLog session(cluster_->logPath());
    TestDatabase database(connection());
    const std::string pid = database.backendPid();
    for (const auto& card : cards) {
        SCOPED_TRACE(card.name);
        hotel_->setClock(card.clock);
        StatementLog log(cluster_->logPath());
        RecordingView view(card.onDuty);
        qx::CardTransaction(database, view).ProcessCard(card.card);
        EXPECT_EQ(view.result, card.statements.size() > 2 ? msg(8) : msg(4));
        EXPECT_EQ(log.of(pid), card.statements);
    }

    // The whole session from its login on: the session settings, the test's
    // own question for the process id, then the cards' statements.
    std::vector<Logged> all = session.of(pid);
    const auto ownQuestion = std::find(all.begin(), all.end(), Logged{"select pg_backend_pid()", ""});
    ASSERT_NE(ownQuestion, all.end());
    const std::vector<Logged> settings(all.begin(), ownQuestion);
    for (const auto& setting : settings) EXPECT_TRUE(isSessionSetting(setting)) << setting;
    EXPECT_EQ(std::count(settings.begin(), settings.end(), Logged{"SET statement_timeout = 30000", ""}), 1);
    std::vector<Logged> cardStatements;
    for (const auto& card : cards) {
        cardStatements.insert(cardStatements.end(), card.statements.begin(), card.statements.end());
    }
    EXPECT_EQ(std::vector<Logged>(ownQuestion + 1, all.end()), cardStatements);
}

TEST_F(ServerTest, TheNextCardAfterAServerRestartIsStored) {
    TestDatabase database(connection());
    RecordingView first(true);
    qx::CardTransaction(database, first).ProcessCard("12345");
    ASSERT_EQ(first.result, msg(8));

    cluster_->halt();
    cluster_->resume();
    hotel_->reconnect();
    RecordingView second(true);
    qx::CardTransaction(database, second).ProcessCard("67890");
    EXPECT_EQ(second.result, msg(8));
    EXPECT_EQ(second.infoColor(), qx::kColorTeal);
    EXPECT_EQ(database.reconnects, 1);

    // With the server down, the one reconnect fails and the card ends in the
    // error, the view as it was; once the server is back, the card goes through.
    hotel_->setClock("2026-03-04 17:00:00");
    cluster_->halt();
    RecordingView third(false);
    EXPECT_THROW(qx::CardTransaction(database, third).ProcessCard("12345"), qx::DbError);
    EXPECT_EQ(third.changes, 0);
    EXPECT_EQ(database.reconnects, 2);
    cluster_->resume();
    hotel_->reconnect();
    qx::CardTransaction(database, third).ProcessCard("12345");
    EXPECT_EQ(third.result, msg(8));
    EXPECT_EQ(database.reconnects, 3);

    EXPECT_EQ(hotel_->duty(),
        (std::vector<DutyRow>{{"2026-03-04", "0001", "Zhang", "P-0001", "2026-03-04 08:15:00", "2026-03-04 17:00:00"},
            {"2026-03-04", "0002", "Li", "P-0002", "2026-03-04 08:15:00", std::nullopt}}));
}

// Another session holds the employee's duty record locked, as the front
// office does while it edits it: the write step waits out the statement
// limit, fails with the driver's timeout in the view, writes nothing, and the
// same connection stores the card once the lock is gone.
TEST_F(ServerTest, ALockedDutyRecordFailsTheCardWithinTheStatementLimit) {
    const struct {
        const char* name;
        bool onDuty;
        DutyRow before;
        DutyRow after;
    } cases[] = {
        {"clock-in on the complete record", true,
            {"2026-03-04", "0001", "Zhang", "P-0001", "2026-03-04 08:00:00", "2026-03-04 12:00:00"},
            {"2026-03-04", "0001", "Zhang", "P-0001", "2026-03-04 13:00:00", std::nullopt}},
        {"clock-out of the open record", false,
            {"2026-03-04", "0001", "Zhang", "P-0001", "2026-03-04 08:00:00", std::nullopt},
            {"2026-03-04", "0001", "Zhang", "P-0001", "2026-03-04 08:00:00", "2026-03-04 13:00:00"}},
    };
    constexpr int kLimit = 2;
    qx::test::ScopedTimeLimits limits(qx::odbc::kLoginTimeLimit, kLimit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hotel_->exec("delete from OnDuty");
        hotel_->addDuty(c.before);
        hotel_->setClock("2026-03-04 13:00:00");
        TestDatabase database(connection());
        qx::test::HeldLock lock(
            qx::test::connectionString("card_server"), "select * from OnDuty where UserID='0001' for update");

        RecordingView locked(c.onDuty);
        const auto start = Clock::now();
        qx::CardTransaction(database, locked).ProcessCard("12345");
        const double waited = secondsSince(start);
        std::printf("[ figures  ] %s: a locked record answered after %.2f s (limit %d s)\n", c.name, waited, kLimit);
        EXPECT_GE(waited, kLimit - 0.2);
        EXPECT_LT(waited, kLimit + 6.0);
        EXPECT_EQ(locked.result, msg(4));
        EXPECT_EQ(locked.infoColor(), qx::kColorRed);
        EXPECT_THAT(locked.memo, ::testing::HasSubstr(words().statementTimeoutText()));
        EXPECT_EQ(locked.sounds, std::vector<bool>{false});
        EXPECT_EQ(hotel_->duty(), std::vector<DutyRow>{c.before});

        lock.release();
        RecordingView next(c.onDuty);
        qx::CardTransaction(database, next).ProcessCard("12345");
        EXPECT_EQ(next.result, msg(8));
        EXPECT_EQ(hotel_->duty(), std::vector<DutyRow>{c.after});
        EXPECT_EQ(database.reconnects, 0);
    }
}

// A server that takes the connection and then does not answer the login (its
// postmaster stopped): a fresh connect and the desk's reconnect after a lost
// connection both give up within the login limit, and once the server answers
// again the next card connects afresh and is stored.
TEST_F(ServerTest, ALoginTheServerDoesNotAnswerFailsWithinTheLoginLimit) {
    constexpr int kLimit = 3;
    qx::test::ScopedTimeLimits limits(kLimit, qx::odbc::kStatementTimeLimit);
    TestDatabase database(connection());
    hotel_->exec(words().endSessionSql(database.backendPid()));
    RecordingView view(true);
    {
        qx::test::PausedServer paused(cluster_->dir());

        auto start = Clock::now();
        try {
            qx::odbc::Connection connection;
            connection.connect(qx::test::connectionString("card_server"));
            ADD_FAILURE() << "connected to a stopped server";
        } catch (const qx::DbError& error) {
            EXPECT_EQ(error.sqlState(), words().loginTimeoutState());
            EXPECT_THAT(error.message(), ::testing::HasSubstr(words().loginTimeoutText()));
            EXPECT_TRUE(error.isConnectionError());
        }
        double waited = secondsSince(start);
        std::printf("[ figures  ] a login without answer failed after %.2f s (limit %d s)\n", waited, kLimit);
        EXPECT_GE(waited, kLimit - 1.5);
        EXPECT_LT(waited, kLimit + 5.0);

        start = Clock::now();
        EXPECT_THROW(qx::CardTransaction(database, view).ProcessCard("12345"), qx::DbError);
        waited = secondsSince(start);
        std::printf("[ figures  ] the desk's reconnect failed after %.2f s (limit %d s)\n", waited, kLimit);
        EXPECT_LT(waited, kLimit + 5.0);
        EXPECT_EQ(database.reconnects, 1);
        EXPECT_EQ(view.changes, 0);
    }
    qx::CardTransaction(database, view).ProcessCard("12345");
    EXPECT_EQ(view.result, msg(8));
    EXPECT_EQ(database.reconnects, 2);
}

}  // namespace
