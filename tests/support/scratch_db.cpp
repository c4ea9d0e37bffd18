/*
 * Small helpers that test programs use on their Query connections: running statements, reading one
 * value, making the session's private tables, and watching a server session by its id. sessionGone
 * polls the server for a session until it disappears, and loggedStatements reads the server's log
 * file and keeps the lines of one session, with each engine's log format matched by its own
 * regular expression.
 */
#include "support/scratch_db.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "support/hotel_schema.h"
#include "support/test_engine.h"

namespace qx::test {

std::string testDataSource() { return engineDataSource(testEngine()); }

void run(Query& query, std::initializer_list<std::string> statements) {
    for (const std::string& sql : statements) {
        query.setSql(sql);
        query.execute();
    }
}

std::string scalar(Query& query, const std::string& sql) {
    query.setSql(sql);
    query.open();
    // eof() is checked before text(0) is read, so an empty result gives "<eof>", while a row whose
    // first column is null gives "<null>".
    std::string result = query.eof() ? "<eof>" : query.text(0).value_or("<null>");
    query.close();
    return result;
}

void createScratchTables(Query& query) {
    for (const std::string& sql : scratchHotelStatements(testEngine())) {
        query.setSql(sql);
        query.execute();
    }
}

std::string backendPid(Query& query) { return scalar(query, words().sessionIdSql()); }

bool sessionGone(Query& observer, const std::string& pid) {
    // The count is asked again every 20 ms; one last check runs before the deadline is looked at,
    // so a session that ends just in time still counts as gone.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (scalar(observer, words().sessionCountSql(pid)) == "0") {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> loggedStatements(const std::string& pid) {
    const char* dir = std::getenv("QX_TESTDB_DIR");
    // The log is looked for in QX_TESTDB_DIR, or in the current folder when that variable is
    // unset.
    std::string path = std::string(dir ? dir : ".") + "/server.log";
#ifdef _WIN32
    path = "Z:" + path;  // the host's file system under Wine
#endif
    std::ifstream log(path);
    std::vector<std::string> statements;
    std::string line;
    std::smatch m;
    if (words().maria()) {
        // "[time] <id> Query|Prepare\t<text>"; Execute repeats a prepared
        // text with its values.
        const std::regex entry("^(?:\\S+\\s+\\S+)?\\s+" + pid + " (?:Query|Prepare)\t(.*)$");
        while (std::getline(log, line)) {
            if (std::regex_search(line, m, entry)) statements.push_back(m[1].str());
        }
        return statements;
    }
    // PostgreSQL writes "[pid] LOG:  statement: ..." for plain statements and "execute <name>:
    // ..." for prepared ones; both are taken.
    const std::regex entry("\\[" + pid + "\\] LOG:  (?:statement|execute [^:]*): (.*)");
    const std::regex marker("\\$[0-9]+");
    while (std::getline(log, line)) {
        if (std::regex_search(line, m, entry)) {
            // Numbered markers become ?, so "where UserID=$1" is returned as "where UserID=?",
            // which is how the library writes its statements.
            statements.push_back(std::regex_replace(m[1].str(), marker, "?"));
        }
    }
    return statements;
}

}  // namespace qx::test
