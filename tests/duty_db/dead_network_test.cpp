// A network that drops every packet without a word, as a pulled cable or a
// dead switch does: what the data source's keepalive settings make of a
// statement sent into it. The program moves into a network namespace of its
// own, where its cluster listens and where a firewall rule can drop the
// server's packets without touching anyone else's.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "support/card_fixture.h"
#include "support/private_cluster.h"
#include "duty/odbc.h"
#include "duty/odbc_query.h"
#include "duty/query.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<qx::test::PrivateCluster> cluster;

// The site guide's advice for psqlODBC data sources: keepalive probes after
// 15 s of silence, every 5 s, three unanswered ones end the connection, and
// data unacknowledged for 30 s ends it too.
const char* const kKeepalive =
    ";KeepaliveTime=15;KeepaliveInterval=5;pqopt={keepalives_count=3 tcp_user_timeout=30000}";

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Drops every packet to and from the cluster's port while it lives.
class DeadNetwork {
public:
    explicit DeadNetwork(int port) {
        const std::string p = std::to_string(port);
        shell(
            "nft add table inet qxdead && "
            "nft add chain inet qxdead out '{ type filter hook output priority 0; }' && "
            "nft add rule inet qxdead out tcp dport " +
            p +
            " drop && "
            "nft add rule inet qxdead out tcp sport " +
            p + " drop");
    }
    ~DeadNetwork() { std::system("nft delete table inet qxdead"); }
    DeadNetwork(const DeadNetwork&) = delete;
    DeadNetwork& operator=(const DeadNetwork&) = delete;
};

// A connection of the library's own, with its first statement done while the
// network still carried packets.
struct Session {
    explicit Session(const std::string& extra) : query(connection) {
        connection.connect(qx::test::kTestLogin + extra);
        query.setSql("select 1");
        query.open();
        query.close();
    }
    // One statement, and how it ended: the seconds it took and its error.
    struct Outcome {
        double seconds = 0;
        std::optional<qx::DbError> error;
    };
    Outcome statement() {
        Outcome outcome;
        const auto start = Clock::now();
        try {
            query.setSql("select 2");
            query.open();
            query.close();
        } catch (const qx::DbError& e) {
            outcome.error = e;
        }
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return outcome;
    }
    qx::odbc::Connection connection;
    qx::OdbcQuery query;
};

TEST(DeadNetwork, KeepaliveSettingsEndAStatementWithinHalfAMinuteWithoutThemItWaits) {
    Session guarded(kKeepalive);
    Session bare("");
    std::future<Session::Outcome> guardedOutcome, bareOutcome;
    Session::Outcome guardedEnd;
    bool bareStillWaiting = false;
    double bareWaitedAtLeast = 0;
    {
        DeadNetwork dead(cluster->port());
        const auto cut = Clock::now();
        guardedOutcome = std::async(std::launch::async, [&] { return guarded.statement(); });
        bareOutcome = std::async(std::launch::async, [&] { return bare.statement(); });
        ASSERT_EQ(guardedOutcome.wait_for(std::chrono::seconds(90)), std::future_status::ready)
            << "the statement with keepalive settings still waits after 90 s";
        guardedEnd = guardedOutcome.get();
        // Ten seconds on, the statement without them still waits.
        bareStillWaiting = bareOutcome.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        bareWaitedAtLeast = std::chrono::duration<double>(Clock::now() - cut).count();
    }
    std::printf("[ figures  ] dead network: with keepalive settings the statement failed after %.1f s (%s)\n",
        guardedEnd.seconds, guardedEnd.error ? guardedEnd.error->sqlState().c_str() : "no error");
    std::printf("[ figures  ] dead network: without them it %s after %.1f s\n",
        bareStillWaiting ? "was still waiting" : "had ended", bareWaitedAtLeast);
    ASSERT_TRUE(guardedEnd.error) << "the statement succeeded through a dead network";
    EXPECT_TRUE(guardedEnd.error->isConnectionError()) << guardedEnd.error->message();
    EXPECT_GT(guardedEnd.seconds, 20.0);
    EXPECT_LT(guardedEnd.seconds, 45.0);
    EXPECT_TRUE(bareStillWaiting);

    // With the packets flowing again, TCP's next retransmission carries the
    // waiting statement through.
    ASSERT_EQ(bareOutcome.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const Session::Outcome bareEnd = bareOutcome.get();
    std::printf(
        "[ figures  ] dead network: the statement without them ended after %.1f s, the network back at %.1f s\n",
        bareEnd.seconds, bareWaitedAtLeast);
    EXPECT_FALSE(bareEnd.error) << bareEnd.error->message();
}

}  // namespace

// The namespace is entered before any thread starts: threads made later
// inherit it, and so do the server processes the cluster's script starts.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (unshare(CLONE_NEWNET) != 0) {
        std::perror("unshare(CLONE_NEWNET), which needs root");
        return 1;
    }
    try {
        shell("ip link set lo up");
        const char* dir = std::getenv("QX_TEST_DIR");
        cluster = std::make_unique<qx::test::PrivateCluster>(std::string(dir ? dir : ".") + "/dead_network_db");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    cluster.reset();
    return result;
}
