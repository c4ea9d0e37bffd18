// qxcheck.exe as a child process, the way an administrator runs it beside
// qxtable.exe, against databases of its own on the test server of the run's
// engine (PostgreSQL; MariaDB in site_check_wine_tests_mariadb): healthy,
// with faults, behind an unknown data source, one defined for the other
// width only, and with the server stopped. The server's log must show
// nothing but reads from its sessions.
#include <windows.h>

#include <gtest/gtest.h>

#include "program_cases.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/kernel_handles_win.h"
#include "support/card_fixture.h"
#include "support/scratch_db.h"
#include "support/test_engine.h"
#include "common/text_codec.h"

namespace {

namespace fs = std::filesystem;

using qx::test::anyLine;
using qx::test::CheckRun;
using qx::test::kZhangGbk;
using qx::test::readBytes;

const int kBits = static_cast<int>(sizeof(void*) * 8);

using qx::unique_kernel_handle;

// A UTF-8 text in a code page.
std::string inCodePage(const std::string& utf8, UINT codePage) { return qx::ansiFromUtf8(utf8, codePage); }

// Runs qxcheck.exe, which lies beside this program, with `args`; its output
// and errors through one pipe.
CheckRun runCheck(const std::string& args) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string program = (fs::path(self).parent_path() / "qxcheck.exe").string();
    std::string commandLine = "\"" + program + "\" " + args;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    unique_kernel_handle reader(readEnd), writer(writeEnd);
    SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writer.get();
    startup.hStdError = writer.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(
            program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(GetLastError()));
    unique_kernel_handle process(info.hProcess), thread(info.hThread);
    writer.reset();

    CheckRun r;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) r.out.append(buffer, n);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    r.exitCode = static_cast<long>(exitCode);
    r.splitLines();
    return r;
}

// The test cluster's folder, seen through drive Z:.
fs::path clusterFolder() {
    const char* dir = std::getenv("QX_TESTDB_DIR");
    if (!dir) throw std::runtime_error("QX_TESTDB_DIR is not set");
    return fs::path(std::string("Z:") + dir);
}

// The server's statements from byte `offset` of its log on, of the sessions
// that described OnDuty as qxcheck does: qxcheck's own, whatever else runs.
// PostgreSQL's log tags them with the server process, MariaDB's general log
// with the session's thread; a MariaDB driver that keeps the statement limit
// itself sends each statement behind "SET STATEMENT max_statement_time=<n>
// FOR ", which is left out here.
std::vector<std::string> statementsOfChecks(std::size_t offset) {
    const std::string log = readBytes(clusterFolder() / "server.log");
    std::istringstream lines(log.substr(std::min(offset, log.size())));
    const bool maria = qx::test::words().maria();
    const std::regex entry(maria ? R"(^(?:\S+\s+\S+)?\s+([0-9]+) (?:Query|Prepare)\t(.*)$)"
                                 : R"(\[([0-9]+)\] LOG:  (?:statement|execute [^:]*): (.*))");
    const std::regex limit(R"(^SET STATEMENT max_statement_time=[0-9.]+ FOR )", std::regex::icase);
    std::vector<std::pair<std::string, std::string>> all;
    std::set<std::string> checks;
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!std::regex_search(line, m, entry)) continue;
        const std::string text = maria ? std::regex_replace(m[2].str(), limit, "") : m[2].str();
        all.emplace_back(m[1].str(), text);
        if (text == "select * from OnDuty where 1=0") checks.insert(m[1].str());
    }
    std::vector<std::string> statements;
    for (const auto& [pid, text] : all)
        if (checks.count(pid)) statements.push_back(text);
    return statements;
}

using qx::test::onlyReads;

// Halts or resumes the test server through the cluster script's request
// files (a program under Wine cannot run the script itself).
bool testServer(const std::string& command) {
    const fs::path folder = clusterFolder();
    const fs::path done = folder / ("done-" + command);
    fs::remove(done);
    std::ofstream(folder / ("request-" + command)).put('\n');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(done)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(done);
    int status = -1;
    return in >> status && status == 0;
}

const char* const kDataSourcesKey = "Software\\ODBC\\ODBC.INI\\ODBC Data Sources";

// The driver under which the test prefix registered a data source in the
// 32-bit view (its driver's name in odbcinst.ini), or "" when it did not.
std::string registeredDriver(const std::string& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDataSourcesKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) !=
        ERROR_SUCCESS)
        return {};
    const qx::unique_registry_key key(opened);
    char value[256] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(key.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

// Adds (or removes) a data source name, of the given driver, in one registry
// view, where the Wine of the i686 build looks data sources up.
void registerSource(const std::string& name, const std::string& driver, REGSAM view, bool add) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDataSourcesKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened,
            nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open the registry's data sources");
    const qx::unique_registry_key key(opened);
    if (add)
        RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(driver.c_str()),
            static_cast<DWORD>(driver.size() + 1));
    else
        RegDeleteValueA(key.get(), name.c_str());
}

// The settings of a data source in an odbc.ini text, the lines after its
// [name] up to the next section.
std::vector<std::string> settingsOf(const std::string& ini, const std::string& name) {
    std::istringstream lines(ini);
    std::vector<std::string> settings;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            if (inside) break;
            inside = line == "[" + name + "]";
        } else if (inside && !line.empty()) {
            settings.push_back(line);
        }
    }
    if (settings.empty()) throw std::runtime_error("no data source " + name + " in ODBCINI");
    return settings;
}

class SiteCheckUnderWine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // unixODBC reads the settings of every data source from ODBCINI, the
        // test prefix's; the suite's own go at its end for as long as it
        // runs, each a copy of the test data source's on a database of its
        // own, registered under the same driver.
        const char* ini = std::getenv("ODBCINI");
        ASSERT_NE(ini, nullptr);
        ini_ = new fs::path(std::string("Z:") + ini);
        original_ = new std::string(readBytes(*ini_));
        const std::vector<std::string> settings = settingsOf(*original_, qx::test::testDataSource());
        driver_ = new std::string(registeredDriver(qx::test::testDataSource()));
        auto stanza = [&](const std::string& name, const std::string& database) {
            std::string text = "\n[" + name + "]\n";
            for (const std::string& line : settings)
                text += (line.rfind("Database=", 0) == 0 ? "Database=" + database : line) + "\n";
            return text;
        };

        auto make = [](const std::string& db, const std::vector<std::string>& statements) {
            qx::test::Hotel hotel(db);
            hotel.addUser({"0001", "Alice", "P-1", "1001"});
            hotel.addUser({"0002", "Bob", "P-2", ";1002?"});
            for (const std::string& sql : statements) hotel.exec(sql);
        };
        make(kPrefix + "healthy", {});
        for (const auto& fault : qx::test::databaseFaults()) make(kPrefix + fault.database, fault.statements);

        std::ofstream out(*ini_, std::ios::binary | std::ios::app);
        for (const std::string& db : databases()) out << stanza(db, db);
        out << stanza("qxcw_other_width", kPrefix + "healthy");
        for (const std::string& db : databases()) registerSource(db, *driver_, KEY_WOW64_32KEY, true);
        // Defined for the 64-bit programs only: where the library's 32 bits
        // do not see it.
        registerSource("qxcw_other_width", *driver_, KEY_WOW64_64KEY, true);
    }

    static void TearDownTestSuite() {
        for (const std::string& db : databases()) registerSource(db, *driver_, KEY_WOW64_32KEY, false);
        registerSource("qxcw_other_width", *driver_, KEY_WOW64_64KEY, false);
        std::ofstream(*ini_, std::ios::binary | std::ios::trunc) << *original_;
        delete ini_;
        delete original_;
        delete driver_;
    }

    // The check's lines are in the console's code page; with no console
    // that is the ANSI one.
    static std::string expected(const std::string& utf8) {
        const UINT console = GetConsoleOutputCP();
        return inCodePage(utf8, console ? console : GetACP());
    }

    // qxcheck's language: the system's user-interface language.
    static bool chinese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE; }
    // A text in the language qxcheck speaks here, in the console's code page.
    static std::string say(const std::string& english, const std::string& chineseUtf8) {
        return chinese() ? expected(chineseUtf8) : english;
    }

    static std::size_t logSize() { return readBytes(clusterFolder() / "server.log").size(); }

    // The databases of this suite on the test cluster begin with it.
    static inline const std::string kPrefix = "qxcw_";
    // Each with a data source of its name, for 32-bit programs.
    static std::vector<std::string> databases() {
        std::vector<std::string> names{kPrefix + "healthy"};
        for (const auto& fault : qx::test::databaseFaults()) names.push_back(kPrefix + fault.database);
        return names;
    }

    static fs::path* ini_;
    static std::string* original_;
    static std::string* driver_;
};

fs::path* SiteCheckUnderWine::ini_ = nullptr;
std::string* SiteCheckUnderWine::original_ = nullptr;
std::string* SiteCheckUnderWine::driver_ = nullptr;

TEST_F(SiteCheckUnderWine, AHealthySiteIsAllOkAndOnlyRead) {
    const std::size_t offset = logSize();
    const CheckRun r = runCheck("qxcw_healthy");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(r.problems.empty()) << r.out;
    EXPECT_EQ(
        std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.rfind("OK ", 0) == 0; }), 8)
        << r.out;
    // The data source's line names this program's width.
    EXPECT_TRUE(anyLine(r.lines, "OK ", "qxcw_healthy") && anyLine(r.lines, "OK ", std::to_string(kBits))) << r.out;

    const std::vector<std::string> statements = statementsOfChecks(offset);
    EXPECT_NE(std::find(statements.begin(), statements.end(), "select GetDate() from HotelOption"), statements.end());
    for (const std::string& s : statements) EXPECT_TRUE(onlyReads(s)) << "written: " << s;
}

// The faults of the host's database, as natively, and a data source that no
// one defined.
TEST_F(SiteCheckUnderWine, FaultsGiveTheirProblemsAndExitCodeOne) {
    const std::string bits = std::to_string(kBits);
    std::vector<qx::test::FaultCase> cases{
        {"unknown data source", "nosuchsource", 2,
            {{"data source \"nosuchsource\" is not defined for " + bits + "-bit programs",
                 "数据源 \"nosuchsource\" 没有为 " + bits + " 位程序定义"},
                {"qxcw_healthy, "}, {"cannot connect to \"nosuchsource\"", "无法连接到 \"nosuchsource\""}}},
    };
    for (const auto& fault : qx::test::databaseFaults()) cases.push_back(fault.withPrefix(kPrefix));
    qx::test::expectFaultsReported(
        cases,
        [](const std::string& args) {
            const std::size_t offset = logSize();
            CheckRun r = runCheck(args);
            r.statements = statementsOfChecks(offset);
            return r;
        },
        [](const qx::test::Said& said) { return expected(said.in(chinese())); });
}

// The case the check exists for: defined in the registry, but for programs of
// the other width. The connect fails without a reason under this Wine; the
// data source's line says what is wrong.
TEST_F(SiteCheckUnderWine, ADataSourceOfTheOtherWidthIsNamedAsSuch) {
    if (kBits != 32) GTEST_SKIP() << "the x86_64 build's Wine keeps one list of data sources for both widths";
    const CheckRun r = runCheck("qxcw_other_width");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    ASSERT_EQ(r.problems.size(), 2u) << r.out;
    EXPECT_NE(r.problems[0].find("\"qxcw_other_width\""), std::string::npos) << r.out;
    EXPECT_NE(r.problems[0].find(say("is not defined for 32-bit programs", "没有为 32 位程序定义")), std::string::npos)
        << r.out;
    EXPECT_NE(r.problems[0].find("qxcw_healthy"), std::string::npos) << "the defined ones are listed\n" << r.out;
    EXPECT_NE(r.problems[1].find("\"qxcw_other_width\""), std::string::npos) << r.out;
}

TEST_F(SiteCheckUnderWine, AStoppedServerIsUnreachable) {
    ASSERT_TRUE(testServer("halt"));
    const CheckRun r = runCheck("qxcw_healthy");
    ASSERT_TRUE(testServer("resume"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    ASSERT_EQ(r.problems.size(), 1u) << r.out;
    EXPECT_NE(
        r.problems[0].find(say("The database server cannot be reached", "无法到达数据库服务器")), std::string::npos)
        << r.out;
}

// A console that shows another code page than the ANSI one gets the texts
// converted, the names read from the database included.
TEST_F(SiteCheckUnderWine, OutputFollowsTheConsolesCodePage) {
    // A test program run from a terminal-less shell has no console of its
    // own (code page 0): it makes one for the child to inherit.
    const bool ownConsole = GetConsoleOutputCP() == 0;
    if (ownConsole) {
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
    }
    const UINT before = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(CP_UTF8));
    const CheckRun r = runCheck("qxcw_cards");
    SetConsoleOutputCP(before);
    if (ownConsole) FreeConsole();
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(anyLine(r.problems, "PROBLEM", inCodePage("张三 (0003)", CP_UTF8))) << r.out;
    EXPECT_FALSE(anyLine(r.problems, "PROBLEM", kZhangGbk)) << r.out;
    if (chinese()) {
        EXPECT_TRUE(anyLine(r.lines, "OK ", inCodePage("已按本库的方式连接到", CP_UTF8))) << r.out;
    }
}

}  // namespace
