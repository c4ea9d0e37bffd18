// qxcheck as an administrator runs it, against a database server of this
// program's own, of the run's engine (PostgreSQL, and as
// site_check_program_tests_mariadb MariaDB): a healthy database, and one
// database per fault, each behind a data source of its own. Every run must
// leave only reads in the server's statement log.
#include <gtest/gtest.h>

#include "program_cases.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/card_fixture.h"
#include "support/private_cluster.h"
#include "support/scratch_db.h"
#include "support/test_engine.h"
#include "localisation/table_file.h"

namespace {

namespace fs = std::filesystem;

using qx::test::anyLine;
using qx::test::CheckRun;
using qx::test::readBytes;

// UTF-8 of 张三, the employee whose name the host stores in GBK.
const std::string kZhangUtf8 = "\xe5\xbc\xa0\xe4\xb8\x89";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The statements in a server log from byte `offset` on: PostgreSQL's plain
// ones and executions of prepared ones, MariaDB's plain and prepared ones.
std::vector<std::string> loggedSince(const std::string& log, std::size_t offset) {
    std::vector<std::string> statements;
    std::istringstream lines(log.substr(std::min(offset, log.size())));
    const std::regex entry(qx::test::words().maria() ? R"(^(?:\S+\s+\S+)?\s+\d+ (?:Query|Prepare)\t(.*)$)"
                                                     : R"(\] LOG:  (?:statement|execute [^:]*): (.*))");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, entry)) statements.push_back(m[1].str());
    return statements;
}

using qx::test::onlyReads;

class SiteCheckProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* source = std::getenv("QX_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        dir_ = new fs::path(fs::temp_directory_path() / ("qxcheck-cluster-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        cluster_ = new qx::test::PrivateCluster((*dir_ / "server").string());
        makeDatabases();
    }

    static void TearDownTestSuite() {
        delete cluster_;
        std::error_code ec;
        fs::remove_all(*dir_, ec);
        delete dir_;
    }

    static void exec(const std::string& database, const std::vector<std::string>& statements) {
        qx::test::Hotel hotel(database);
        hotel.addUser({"0001", "Alice", "P-1", "1001"});
        hotel.addUser({"0002", "Bob", "P-2", ";1002?"});
        for (const std::string& sql : statements) hotel.exec(sql);
        sources_.push_back(database);
    }

    // The odbc.ini stanza of a data source on a database of the server, as
    // the fixture script writes them (`how`: MariaDB's "socket" instead of TCP).
    static std::string stanza(const std::string& name, const std::string& database, const std::string& how = {}) {
        const std::string command = quoted(qx::test::engineScript(qx::test::testEngine())) + " ini " +
                                    quoted(cluster_->dir()) + " " + name + " " + database + " " + how;
        std::string text;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("popen failed");
        char buffer[1024];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        if (::pclose(pipe) != 0 || text.empty()) throw std::runtime_error("failed: " + command);
        return text;
    }

    // A site whose dba password is not the library's. PostgreSQL: this
    // database asks for a password, and the role has another one. MariaDB:
    // its data source comes through the server's socket, where another
    // account named dba, with another password, is the one that matches.
    static void stageWrongPassword() {
        qx::odbc::Connection admin;
        admin.connect(qx::test::connectionString());
        qx::OdbcQuery query(admin);
        if (qx::test::words().maria()) {
            qx::test::run(query, {"create user dba@localhost identified by 'not-the-built-in-one'",
                                     "grant all on *.* to dba@localhost"});
            return;
        }
        qx::test::run(query, {"alter role dba password 'not-the-built-in-one'"});
        const std::string data = readBytes(fs::path(cluster_->dir()) / "datadir");
        const fs::path hba = fs::path(data.substr(0, data.find_last_not_of(" \n") + 1)) / "pg_hba.conf";
        const std::string rules = readBytes(hba);
        std::ofstream(hba, std::ios::trunc) << "host qxc_login all 127.0.0.1/32 scram-sha-256\n" << rules;
        query.setSql("select pg_reload_conf()");
        query.open();
    }

    // One database per case, made from the host's schema.
    static void makeDatabases() {
        exec("qxc_healthy", {});
        exec("qxc_noindex", {qx::test::words().dropDutyIndex()});
        for (const auto& fault : qx::test::databaseFaults()) exec(kPrefix + fault.database, fault.statements);
        exec("qxc_login", {});
        stageWrongPassword();

        // A data source per database, beside the server's own.
        std::ofstream ini(*dir_ / "sites.ini");
        ini << readBytes(fs::path(cluster_->dir()) / "odbc.ini");
        for (const std::string& db : sources_) {
            ini << "\n" << stanza(db, db, db == "qxc_login" && qx::test::words().maria() ? "socket" : "");
        }
        // The healthy database through a data source with the site guide's
        // keepalive settings for psqlODBC.
        if (!qx::test::words().maria()) {
            ini << "\n"
                << stanza("qxc_keepalive", "qxc_healthy")
                << "KeepaliveTime=15\nKeepaliveInterval=5\npqopt=keepalives_count=3 tcp_user_timeout=30000\n";
        }
    }

    // Runs qxcheck with `args` in the language of `lang`.
    static CheckRun run(const std::string& args, const std::string& lang = "C") {
        const char* program = std::getenv("QXCHECK_PROGRAM");
        if (!program) throw std::runtime_error("QXCHECK_PROGRAM is not set");
        const std::string logPath = cluster_->logPath();
        const std::size_t offset = readBytes(logPath).size();
        const fs::path errors = *dir_ / "stderr.txt";
        const std::string command = "env -u LC_ALL -u LC_MESSAGES LANG=" + lang +
                                    " ODBCINI=" + quoted((*dir_ / "sites.ini").string()) + " " + quoted(program) + " " +
                                    args + " 2>" + quoted(errors.string());
        CheckRun r;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("popen failed");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
        const int status = ::pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = readBytes(errors);
        r.splitLines();
        r.statements = loggedSince(readBytes(logPath), offset);
        return r;
    }

    static void expectOnlyReads(const CheckRun& r) {
        for (const std::string& s : r.statements) EXPECT_TRUE(onlyReads(s)) << "written: " << s;
    }

    // The databases of this test's cluster begin with it.
    static inline const std::string kPrefix = "qxc_";

    static fs::path* dir_;
    static qx::test::PrivateCluster* cluster_;
    static std::vector<std::string> sources_;
};

fs::path* SiteCheckProgram::dir_ = nullptr;
qx::test::PrivateCluster* SiteCheckProgram::cluster_ = nullptr;
std::vector<std::string> SiteCheckProgram::sources_;

TEST_F(SiteCheckProgram, AHealthySiteIsAllOk) {
    const fs::path table = *dir_ / "host" / "qxempduty_str.cds";
    fs::create_directories(table.parent_path());
    qx::tablefile::save(table.string(),
        std::vector<qx::datapacket::Row>{{"0", "error", "Error", "", " "}, {"1", "on duty", "On duty", "", "Im Dienst"},
            {"tfempdutydlg.label1.caption", "card", "", "", ""}});
    const CheckRun r = run("qxc_healthy --table " + quoted(table.string()));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.problems.empty()) << r.out;
    for (const char* ok : {"data source \"qxc_healthy\" is defined",
             "connected to \"qxc_healthy\" as the library does (user dba)", "HotelOption has 1 row(s)",
             "GetDate() answers", "HotelUser_V has the columns the library uses: UserID, UserName, PassNo, AccessCode",
             "OnDuty has the columns the library uses: HotelDate, UserID, UserName, PassNo, OnTime, OffTime",
             "card numbers: 2 employee(s) with an access code", "OnDuty has index onduty_userid_hoteldate on (",
             "3 row(s); translated texts: NewString 2, NewString2 0, NewString3 1", "takes new files"})
        EXPECT_TRUE(anyLine(r.lines, "OK ", ok)) << ok << "\n" << r.out;
    EXPECT_TRUE(anyLine(r.lines, " ", "server time ")) << r.out;
    // A psqlODBC data source without keepalive settings gets advice, not a
    // problem; MariaDB's driver has no such settings to advise.
    EXPECT_EQ(anyLine(r.lines, "ADVICE ", "\"qxc_healthy\" has no keepalive settings"), !qx::test::words().maria())
        << r.out;
    EXPECT_EQ(r.lines.back(), "10 checks, all OK");
    // The folder probe leaves nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(table.parent_path()), fs::directory_iterator()), 1);

    // The library's own statement ran, and nothing but reads did.
    EXPECT_NE(
        std::find(r.statements.begin(), r.statements.end(), "select GetDate() from HotelOption"), r.statements.end());
    expectOnlyReads(r);
}

TEST_F(SiteCheckProgram, KeepaliveSettingsOfTheDataSourceAreShownWithoutAdvice) {
    if (qx::test::words().maria()) GTEST_SKIP() << "psqlODBC's keepalive settings";
    const CheckRun r = run("qxc_keepalive");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(
        anyLine(r.lines, " ", "\"qxc_keepalive\" has keepalive settings (KeepaliveTime=15, KeepaliveInterval=5)"))
        << r.out;
    EXPECT_FALSE(anyLine(r.lines, "ADVICE ", "")) << r.out;
}

// OnDuty without the index, while it is small: advice with the statement
// that makes the index, not a problem; in Chinese too.
TEST_F(SiteCheckProgram, ASmallOnDutyWithoutTheIndexGetsAdvice) {
    const std::string create = qx::test::words().createDutyIndex();
    const CheckRun r = run("qxc_noindex");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // PostgreSQL has no estimate of a table it never analysed; MariaDB says 0.
    EXPECT_TRUE(anyLine(r.lines, "ADVICE ", "OnDuty has no index that starts with UserID and HotelDate")) << r.out;
    EXPECT_TRUE(anyLine(r.lines, "ADVICE ", ". Create it")) << r.out;
    EXPECT_TRUE(anyLine(r.lines, "ADVICE ", ": " + create)) << r.out;
    EXPECT_FALSE(anyLine(r.lines, "OK ", "has index")) << r.out;
    expectOnlyReads(r);

    const CheckRun zh = run("qxc_noindex", "zh_CN.UTF-8");
    EXPECT_TRUE(
        anyLine(zh.lines, "ADVICE ", "\xe5\xbb\xba\xe7\xab\x8b\xe7\xb4\xa2\xe5\xbc\x95: " + create))  // 建立索引
        << zh.out;
}

// The faults of the host's database, as under Wine, and those that only this
// test's own cluster and file system can stage.
TEST_F(SiteCheckProgram, EachFaultGivesItsProblemAndExitCodeOne) {
    const fs::path garbage = *dir_ / "garbage_str.cds";
    std::ofstream(garbage, std::ios::binary) << "this is not a data packet";
    const std::string missingFolder = (*dir_ / "none").string();
    std::vector<qx::test::FaultCase> cases{
        {"unknown data source", "nosuchsource", 2,
            {{"data source \"nosuchsource\" is not defined; defined: "}, {"qxc_healthy"},
                {"cannot connect to \"nosuchsource\": [unixODBC][Driver Manager]Data source name not found"},
                {"The driver manager does not know the data source"}}},
        {"wrong password", "qxc_login", 1,
            {{"cannot connect to \"qxc_login\": "},
                {qx::test::words().maria() ? "Access denied for user 'dba'" : "password authentication failed"},
                {"The server refused the login"}}},
        {"unreadable table file", "qxc_healthy --table " + quoted(garbage.string()), 1,
            {{"table file " + garbage.string() + " cannot be read: "}}},
        {"table file in a folder that is not there", "qxc_healthy --table " + quoted(missingFolder + "/t.cds"), 2,
            {{"there is no table file"}, {"cannot write in folder " + missingFolder}}},
    };
    for (const auto& fault : qx::test::databaseFaults()) cases.push_back(fault.withPrefix(kPrefix));
    // qxcheck speaks English in the C locale, and UTF-8.
    qx::test::expectFaultsReported(
        cases, [](const std::string& args) { return run(args); },
        [](const qx::test::Said& said) { return said.english; });
}

TEST_F(SiteCheckProgram, AStoppedServerIsReportedAsUnreachable) {
    cluster_->halt();
    const CheckRun r = run("qxc_healthy");
    cluster_->resume();
    EXPECT_EQ(r.exitCode, 1) << r.out;
    ASSERT_EQ(r.problems.size(), 1u) << r.out;
    EXPECT_NE(r.problems[0].find("The database server cannot be reached"), std::string::npos) << r.out;
    EXPECT_TRUE(anyLine(r.lines, "SKIPPED", "card numbers: not checked")) << r.out;
}

TEST_F(SiteCheckProgram, ChineseInAChineseLocale) {
    const CheckRun r = run("qxc_cards", "zh_CN.UTF-8");
    EXPECT_EQ(r.exitCode, 1);
    // The texts and the name read from the database, both in UTF-8.
    EXPECT_TRUE(anyLine(r.lines, "OK ", "\xe5\xb7\xb2\xe6\x8c\x89\xe6\x9c\xac\xe5\xba\x93")) << r.out;  // 已按本库
    EXPECT_TRUE(anyLine(r.problems, "PROBLEM", kZhangUtf8 + " (0003)")) << r.out;
    EXPECT_NE(r.lines.back().find("\xe9\xa1\xb9\xe6\x9c\x89\xe9\x97\xae\xe9\xa2\x98"), std::string::npos)  // 项有问题
        << r.out;
}

TEST_F(SiteCheckProgram, UsageErrorsExitWithTwo) {
    for (const char* args : {"a b", "--table", "--verbose"}) {
        const CheckRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.out;
        EXPECT_NE(r.err.find("usage: qxcheck [DATASOURCE] [--table FILE]"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.statements.empty());
    }
    const CheckRun help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: qxcheck [DATASOURCE] [--table FILE]", 0), 0u) << help.out;
}

}  // namespace
