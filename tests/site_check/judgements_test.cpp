// The site check's judgements without a database: which card codes find two
// employees, which columns cannot hold what the library writes, what a failed
// connect means, the command line, the clock difference and the texts.
#include "site_check/site_check.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "duty/duty_schema.h"
#include "duty/odbc_api.h"

namespace {

using namespace qx::sitecheck;

// ---- OnDuty's index -----------------------------------------------------------

// Each index as "name:column,column,..." in SQLStatistics' order of rows.
std::vector<IndexColumn> indexRows(const std::vector<std::string>& indexes) {
    // Splits each "name:col,col" string into one IndexColumn per column, numbered from 1;
    // "b:HotelDate,UserID,OnTime" gives (b,1,HotelDate), (b,2,UserID) and (b,3,OnTime), while "a:"
    // adds no row at all.
    std::vector<IndexColumn> rows;
    for (const std::string& index : indexes) {
        // Without a ':' both find calls return npos, so npos + 1 wraps to 0 and the whole string
        // serves as both the name and the column list.
        const std::string name = index.substr(0, index.find(':'));
        std::string rest = index.substr(index.find(':') + 1);
        for (int position = 1; !rest.empty(); ++position) {
            const std::size_t comma = rest.find(',');
            rows.push_back({name, position, rest.substr(0, comma)});
            // The last column has no comma after it, and emptying rest ends the loop.
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
    }
    return rows;
}

// The cases expect a match only when UserID and HotelDate fill positions 1 and 2 of one index, in
// either order and any letter case, with any columns after them. The matching index's name is
// returned, and nullopt when no index matches.
TEST(DutyIndex, AnIndexLeadingWithUserIdAndHotelDateInEitherOrderServesACard) {
    struct Case {
        const char* what;
        std::vector<std::string> indexes;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"user first", {"a:UserID,HotelDate"}, "a"},
        {"date first, more columns after", {"b:HotelDate,UserID,OnTime"}, "b"},
        {"names as stored in lower case", {"c:hoteldate,userid"}, "c"},
        {"the right one among others", {"x:OnTime", "y:UserID", "z:UserID,HotelDate"}, "z"},
        {"no index", {}, std::nullopt},
        {"only UserID", {"u:UserID"}, std::nullopt},
        {"only HotelDate", {"d:HotelDate"}, std::nullopt},
        {"one of them not leading", {"e:PassNo,UserID,HotelDate"}, std::nullopt},
        {"both, but apart", {"f:UserID,OnTime,HotelDate"}, std::nullopt},
        {"each in an index of its own", {"g:UserID", "h:HotelDate"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findDutyIndex(indexRows(c.indexes)), c.expected);
    }
    // Rows may come in any order; the positions tell.
    std::vector<IndexColumn> shuffled{{"k", 2, "UserID"}, {"k", 1, "HotelDate"}, {"k", 3, "OnTime"}};
    // Index k matches although its rows arrive as positions 2, 1, 3: the position field decides,
    // not the order of the rows.
    EXPECT_EQ(findDutyIndex(shuffled), "k");
    // Lists index k's columns in position order, joined by ", ".
    EXPECT_EQ(indexColumnsText(shuffled, "k"), "HotelDate, UserID, OnTime");
}

TEST(DutyIndex, WithoutItASmallTableGetsAdviceAndALargeOneIsAProblem) {
    // With the index present the verdict is Ok whatever the row estimate, even when there is none.
    EXPECT_EQ(judgeDutyIndex(true, 50'000'000), IndexVerdict::Ok);
    EXPECT_EQ(judgeDutyIndex(true, std::nullopt), IndexVerdict::Ok);
    EXPECT_EQ(judgeDutyIndex(false, 0), IndexVerdict::Advice);
    // Without the index the estimate decides: fewer than kLargeDutyTable rows gives Advice, and
    // kLargeDutyTable or more gives Problem.
    EXPECT_EQ(judgeDutyIndex(false, kLargeDutyTable - 1), IndexVerdict::Advice);
    EXPECT_EQ(judgeDutyIndex(false, kLargeDutyTable), IndexVerdict::Problem);
    EXPECT_EQ(judgeDutyIndex(false, 10'000'000), IndexVerdict::Problem);
    // A server that gives no estimate: advice, since nothing shows a problem.
    EXPECT_EQ(judgeDutyIndex(false, std::nullopt), IndexVerdict::Advice);
}

// ---- card numbers ----------------------------------------------------------

struct CardCase {
    const char* what;
    std::vector<Employee> employees;
    // Each conflict as its codes joined by "|" and the UserIDs it names.
    std::vector<std::pair<std::string, std::vector<std::string>>> expected;
};

// Turns conflicts into comparable values: codes {"777", ";777?"} become "777|;777?", and the
// employees become their UserIDs in the order given.
std::vector<std::pair<std::string, std::vector<std::string>>> summarise(const std::vector<CardConflict>& conflicts) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const CardConflict& c : conflicts) {
        std::string codes;
        // (k ? "|" : "") puts a separator only before the second and later codes.
        for (std::size_t k = 0; k < c.codes.size(); ++k) codes += (k ? "|" : "") + c.codes[k];
        std::vector<std::string> ids;
        for (const Employee& e : c.employees) ids.push_back(e.userId);
        out.emplace_back(codes, ids);
    }
    return out;
}

TEST(CardConflicts, FindsEveryCardThatFindsTwoEmployees) {
    const std::vector<CardCase> cases{
        {"distinct codes", {{"1", "A", "100"}, {"2", "B", "200"}, {"3", "C", ";300?"}}, {}},
        {"one code, two employees", {{"1", "A", "100"}, {"2", "B", "100"}}, {{"100", {"1", "2"}}}},
        {"one code, three employees, in the order read", {{"7", "G", "5"}, {"3", "C", "5"}, {"5", "E", "5"}},
            {{"5", {"7", "3", "5"}}}},
        {"one employee listed twice with one code", {{"1", "A", "100"}, {"1", "A", "100"}}, {}},
        {"one employee with both forms of a code", {{"1", "A", "100"}, {"1", "A", ";100?"}}, {}},
        {"bare and framed forms", {{"1", "A", "777"}, {"2", "B", ";777?"}}, {{"777|;777?", {"1", "2"}}}},
        {"a frame inside a frame: two cards, each finding two",
            {{"1", "A", ";;9??"}, {"2", "B", ";9?"}, {"3", "C", "9"}},
            {{"9|;9?", {"2", "3"}}, {";9?|;;9??", {"1", "2"}}}},
        {"the empty code and the empty frame (Enter in an empty box)", {{"1", "A", ""}, {"2", "B", ";?"}},
            {{"|;?", {"1", "2"}}}},
        {"a lone ';' is not framed", {{"1", "A", ";"}, {"2", "B", ";;?"}}, {{";|;;?", {"1", "2"}}}},
        {"codes differing in case are different cards", {{"1", "A", "ab"}, {"2", "B", "AB"}}, {}},
    };
    for (const CardCase& c : cases) {
        // With no SCOPED_TRACE here, c.what in the message names the failing case.
        EXPECT_EQ(summarise(findCardConflicts(c.employees)), c.expected) << c.what;
    }
}

// ---- columns ---------------------------------------------------------------

ColumnInfo text(const char* name, unsigned long size, int type = SQL_VARCHAR) {
    // Makes a nullable text column whose size is its length; the type can be overridden to try
    // other text types.
    return ColumnInfo{name, "varchar", type, size, SQL_NULLABLE};
}
ColumnInfo stamp(const char* name, int nullable = SQL_NULLABLE) {
    // Makes a timestamp column that is nullable unless told otherwise.
    return ColumnInfo{name, "timestamp", SQL_TYPE_TIMESTAMP, 26, nullable};
}

// Throwing for an unknown table name makes a misspelt name fail the test instead of judging
// against nothing.
const TableNeed& need(const std::string& table) {
    for (const TableNeed& n : tableNeeds())
        if (n.table == table) return n;
    throw std::logic_error("no need for " + table);
}

// The sizes the library writes (duty_schema.h).
constexpr unsigned long kDateSize = qx::schema::kHotelDateSize;
// These come from the schema header, so the cases follow the library's sizes if they change.
constexpr unsigned long kUserIdSize = qx::schema::kUserIdSize;
constexpr unsigned long kUserNameSize = qx::schema::kUserNameSize;
constexpr unsigned long kPassNoSize = qx::schema::kPassNoSize;

// The OnDuty of the host's schema, as PostgreSQL describes it (lower case).
std::vector<ColumnInfo> healthyOnDuty() {
    // Every text column sits exactly at the size the library writes, and both times are nullable.
    // This is the baseline each column case alters, and unchanged it must yield no finding.
    return {text("hoteldate", kDateSize), text("userid", kUserIdSize), text("username", kUserNameSize),
        text("passno", kPassNoSize), stamp("ontime"), stamp("offtime")};
}

struct ColumnCase {
    const char* what;
    // Alters a fresh copy of healthyOnDuty() into the columns of the case.
    std::function<void(std::vector<ColumnInfo>&)> change;
    // Each finding as "kind column"; empty: the table is fine.
    std::vector<std::string> expected;
};

// Gives each kind a short word so findings compare as text; "?" covers a value outside the listed
// kinds.
std::string kindName(ColumnFinding::Kind kind) {
    switch (kind) {
    case ColumnFinding::Kind::Missing: return "missing";
    case ColumnFinding::Kind::NotText: return "not-text";
    case ColumnFinding::Kind::TooShort: return "too-short";
    case ColumnFinding::Kind::NotDateTime: return "not-date-time";
    case ColumnFinding::Kind::NoNull: return "no-null";
    }
    return "?";
}

// Findings use the need's spelling (HotelDate), not the server's lower case. They come in the
// need's column order, as "missing HotelDate" before "missing PassNo" shows.
TEST(Columns, OnDutyMustHoldWhatTheLibraryWrites) {
    // Returns the named column for a case to alter; an unknown name throws, so a typo in a case
    // cannot pass silently.
    auto at = [](std::vector<ColumnInfo>& c, const char* name) -> ColumnInfo& {
        for (ColumnInfo& info : c)
            if (info.name == name) return info;
        throw std::logic_error(name);
    };
    const std::vector<ColumnCase> cases{
        {"the host's schema", [](auto&) {}, {}},
        {"names in any case",
            [](auto& c) {
                // Upper-cases every name to show that columns are matched regardless of case.
                for (auto& i : c)
                    for (auto& ch : i.name) ch = static_cast<char>(std::toupper(ch));
            },
            {}},
        {"wider columns and fixed-width or wide types",
            [&](auto& c) {
                // SQL_CHAR and SQL_WVARCHAR are expected to count as text, and a user name longer
                // than needed is accepted.
                at(c, "hoteldate") = text("hoteldate", kDateSize, SQL_CHAR);
                at(c, "username") = text("username", 40, SQL_WVARCHAR);
            },
            {}},
        {"an unbounded text", [&](auto& c) { at(c, "passno") = text("passno", 0, SQL_LONGVARCHAR); }, {}},
        {"a business date one character short", [&](auto& c) { at(c, "hoteldate").size = kDateSize - 1; },
            {"too-short HotelDate"}},
        {"a user number one character short", [&](auto& c) { at(c, "userid").size = kUserIdSize - 1; },
            {"too-short UserID"}},
        {"a user name one character short", [&](auto& c) { at(c, "username").size = kUserNameSize - 1; },
            {"too-short UserName"}},
        {"a pass number one character short", [&](auto& c) { at(c, "passno").size = kPassNoSize - 1; },
            {"too-short PassNo"}},
        {"a business date held as a number",
            [&](auto& c) {
                // An integer type counts as NotText even though its size of 10 would be long
                // enough.
                at(c, "hoteldate") = ColumnInfo{"hoteldate", "int4", SQL_INTEGER, 10, SQL_NULLABLE};
            },
            {"not-text HotelDate"}},
        {"a clock-in time held as text", [&](auto& c) { at(c, "ontime") = text("ontime", 30); },
            {"not-date-time OnTime"}},
        {"a clock-in time holding no time of day",
            [&](auto& c) {
                // A DATE column holds no time of day, so it counts as NotDateTime just as a text
                // column does.
                at(c, "ontime") = ColumnInfo{"ontime", "date", SQL_TYPE_DATE, 10, SQL_NULLABLE};
            },
            {"not-date-time OnTime"}},
        {"a clock-out time that refuses null", [&](auto& c) { at(c, "offtime").nullable = SQL_NO_NULLS; },
            {"no-null OffTime"}},
        {"a clock-in time that refuses null (always written)",
            [&](auto& c) { at(c, "ontime").nullable = SQL_NO_NULLS; }, {}},
        {"nullability the driver does not know", [&](auto& c) { at(c, "offtime").nullable = SQL_NULLABLE_UNKNOWN; },
            {}},
        {"two columns gone",
            [](auto& c) {
                // PassNo at index 3 is erased first, because erasing index 0 first would shift
                // PassNo down to index 2.
                c.erase(c.begin() + 3);
                c.erase(c.begin());
            },
            {"missing HotelDate", "missing PassNo"}},
    };
    for (const ColumnCase& c : cases) {
        // A fresh copy for each case keeps one case's changes out of the next.
        std::vector<ColumnInfo> columns = healthyOnDuty();
        c.change(columns);
        std::vector<std::string> found;
        for (const ColumnFinding& f : judgeColumns(need("OnDuty"), columns))
            found.push_back(kindName(f.kind) + " " + f.need->name);
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

// For HotelUser_V only presence counts: an integer userid and a one-character username both pass,
// and the absent passno is the only finding.
TEST(Columns, TheViewNeedsItsFourColumnsOfAnyType) {
    std::vector<ColumnInfo> view{
        ColumnInfo{"userid", "int4", SQL_INTEGER, 10, SQL_NO_NULLS}, text("username", 1), text("accesscode", 40)};
    std::vector<std::string> found;
    for (const ColumnFinding& f : judgeColumns(need("HotelUser_V"), view))
        found.push_back(kindName(f.kind) + " " + f.need->name);
    EXPECT_EQ(found, std::vector<std::string>{"missing PassNo"});
}

// ---- connect errors --------------------------------------------------------

TEST(ConnectErrors, TheDriversMessagesSayWhatUsuallyWentWrong) {
    // The expected verdicts depend on SQLSTATE and text together. 08001 is Unreachable or
    // LoginRefused by its words, and MariaDB's HY000 is Unreachable or Other, so the state alone
    // cannot decide.
    struct Case {
        const char* state;
        const char* text;
        ConnectFault expected;
    };
    const std::vector<Case> cases{
        {"IM002", "[unixODBC][Driver Manager]Data source name not found and no default driver specified",
            ConnectFault::UnknownSource},
        {"IM002", "[Microsoft][ODBC Driver Manager] Data source name not found and no default driver specified",
            ConnectFault::UnknownSource},
        {"", "SQLDriverConnect failed without a diagnostic record", ConnectFault::NoReason},
        {"08001",
            "connection to server at \"127.0.0.1\", port 5 failed: Connection refused\n\tIs the server running on that "
            "host and accepting TCP/IP connections?",
            ConnectFault::Unreachable},
        {"08001", "could not connect to server: No route to host", ConnectFault::Unreachable},
        {"08001", "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.",
            ConnectFault::Unreachable},
        {"HYT00", "Login timeout expired", ConnectFault::Unreachable},
        {"08001", "FATAL:  password authentication failed for user \"dba\"", ConnectFault::LoginRefused},
        {"28000", "[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'dba'.",
            ConnectFault::LoginRefused},
        // MariaDB's driver.
        {"HY000", "[ma-3.1.15]Can't connect to server on '127.0.0.1' (115)", ConnectFault::Unreachable},
        {"HY000", "[ma-3.1.15]Unknown server host 'db.hotel' (-2)", ConnectFault::Unreachable},
        {"08S01",
            "[ma-3.1.15]Lost connection to server at 'handshake: reading initial communication packet', system error: "
            "110",
            ConnectFault::Unreachable},
        {"28000", "[ma-3.1.15]Access denied for user 'dba'@'localhost' (using password: YES)",
            ConnectFault::LoginRefused},
        {"HY000", "out of memory", ConnectFault::Other},
    };
    for (const Case& c : cases) {
        // DbError takes the message first and the SQLSTATE second.
        EXPECT_EQ(classifyConnectError(qx::DbError(c.text, c.state)), c.expected) << c.text;
    }
}

// ---- keepalive settings ----------------------------------------------------

TEST(Keepalive, PsqlOdbcSettingsAreFoundInTheCompletedConnectionString) {
    // A completed connection string with no keepalive key; each case appends its own keys to it.
    const std::string base = "DSN=site;DATABASE=hotel;SERVER=db;PORT=5432;UID=dba;PWD=x;SSLmode=disable;";
    const struct {
        const char* driver;
        std::string completed;
        // An empty string means a psqlODBC driver with nothing set, and nullopt means a driver
        // whose settings are unknown. The driver's file name, in lower or upper case, decides
        // which applies.
        std::optional<std::string> settings;
    } cases[] = {
        {"psqlodbca.so", base + "D6=-101;OptionalErrors=0;", ""},
        {"PSQLODBC35W.DLL", base + "KeepaliveTime=15;KeepaliveInterval=5;D6=-101;",
            "KeepaliveTime=15, KeepaliveInterval=5"},
        {"psqlodbcw.so",
            base + "pqopt={keepalives_count=3 tcp_user_timeout=30000};KeepaliveTime=15;KeepaliveInterval=5;",
            "keepalives_count=3, tcp_user_timeout=30000, KeepaliveTime=15, KeepaliveInterval=5"},
        // Zero and negative values turn keepalives off; other libpq options are not keepalive settings.
        {"psqlodbca.so", base + "KeepaliveTime=0;KeepaliveInterval=-1;pqopt={sslmode=require keepalives=0};", ""},
        {"psqlodbca.so", base + "pqopt={tcp_user_timeout=20000};", "tcp_user_timeout=20000"},
        // Other drivers have their own settings, which this check does not know.
        {"SQLSRV32.DLL", base + "KeepaliveTime=15;", std::nullopt},
        {"libmaodbc.so", base, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        // The expected settings are joined by ", ", with pqopt's keepalive options included, in
        // the order they appear in the string in these cases.
        EXPECT_EQ(keepaliveSettings(c.driver, c.completed), c.settings) << c.driver;
    }
}

// ---- command line ----------------------------------------------------------

TEST(CommandLine, DataSourceAndTableFile) {
    // A positional argument is the data source, "--table" takes the next argument before or after
    // it, and "--help" sets only help. "-" counts as a data source, not an option.
    struct Case {
        std::vector<std::string> args;
        std::string dataSource;
        std::optional<std::string> table;
        bool help;
    };
    const std::vector<Case> cases{
        {{}, "", std::nullopt, false},
        {{"hotel2"}, "hotel2", std::nullopt, false},
        {{"hotel2", "--table", "x_str.cds"}, "hotel2", "x_str.cds", false},
        {{"--table", "C:\\host\\x_str.cds", "hotel2"}, "hotel2", "C:\\host\\x_str.cds", false},
        {{"--help"}, "", std::nullopt, true},
        {{"-"}, "-", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Options o = parseArguments(c.args);
        EXPECT_EQ(o.dataSource, c.dataSource);
        EXPECT_EQ(o.tableFile, c.table);
        EXPECT_EQ(o.help, c.help);
    }
}

// Each case must throw UsageError with its reason: --table with no value or an empty one, --table
// twice, an unknown option, or a second data source.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        Msg reason;
    };
    const std::vector<Case> cases{
        {{"--table"}, Msg::UsageTableFile},
        {{"a", "--table", ""}, Msg::UsageTableFile},
        {{"--table", "a", "--table", "b"}, Msg::UsageTableTwice},
        {{"-v"}, Msg::UsageUnknownOption},
        {{"a", "b"}, Msg::UsageTwoSources},
    };
    for (const Case& c : cases) {
        try {
            parseArguments(c.args);
            // This is reached only if the arguments were accepted; any other exception type
            // escapes the catch and fails the test too.
            ADD_FAILURE() << "accepted " << c.args.size() << " arguments";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.reason, c.reason);
        }
    }
}

// ---- clock -----------------------------------------------------------------

TEST(Clock, DifferenceAcrossDaysMonthsAndLeapDays) {
    // secondsAhead is local minus server in seconds, so a local clock behind the server gives a
    // negative value: 11:00 against 12:00 is -3600.
    struct Case {
        qx::DateTime server, local;
        long long ahead;
    };
    // 2024 has a 29 February and 2023 does not, yet 23:59:50 to 00:00:05 the next day is 15
    // seconds in both. From 23:00 on the year's last day to 01:00 on 1 January is 7200.
    const std::vector<Case> cases{
        {{2024, 5, 1, 12, 0, 0}, {2024, 5, 1, 12, 0, 0}, 0},
        {{2024, 5, 1, 12, 0, 0}, {2024, 5, 1, 12, 1, 3}, 63},
        {{2024, 5, 1, 12, 0, 0}, {2024, 5, 1, 11, 0, 0}, -3600},
        {{2024, 2, 28, 23, 59, 50}, {2024, 2, 29, 0, 0, 5}, 15},
        {{2023, 2, 28, 23, 59, 50}, {2023, 3, 1, 0, 0, 5}, 15},
        {{2024, 12, 31, 23, 0, 0}, {2025, 1, 1, 1, 0, 0}, 7200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(secondsAhead(c.server, c.local), c.ahead) << dateTimeText(c.local);
    }
    // Every field is zero-padded to a fixed width.
    EXPECT_EQ(dateTimeText({2024, 2, 9, 7, 5, 3}), "2024-02-09 07:05:03");
}

// ---- texts -----------------------------------------------------------------

TEST(Texts, PlaceholdersAreFilledOnceAndOnlyWithValues) {
    EXPECT_EQ(fill("{0} and {1}", {"a", "b"}), "a and b");
    // A placeholder may repeat and may appear in any order.
    EXPECT_EQ(fill("{1}{0}{1}", {"a", "b"}), "bab");
    // A value is never read as a pattern: a driver message may hold braces.
    EXPECT_EQ(fill("{0}: {1}", {"{1}", "x"}), "{1}: x");
    // The expected result shows "{{" giving one literal "{", the "0}}" after it kept as written,
    // and {2} left untouched because there is no third value.
    EXPECT_EQ(fill("{{0}} {2}", {"a"}), "{0}} {2}");
    // A non-digit between braces and a lone trailing brace stay as written.
    EXPECT_EQ(fill("{x} {", {"a"}), "{x} {");
}

// Every message of both languages, filled with markers for its values.
std::vector<std::string> allTexts(const Texts& texts) {
    // Six markers, "<0>" to "<5>", show every value that a message using up to {5} takes;
    // markersIn recognises single digits only.
    Args markers;
    for (int i = 0; i < 6; ++i) markers.push_back("<" + std::to_string(i) + ">");
    std::vector<std::string> out;
    // Walks every Msg from 0 up to Count_, so a new message is covered without changing this test.
    for (int m = 0; m < static_cast<int>(Msg::Count_); ++m) out.push_back(texts(static_cast<Msg>(m), markers));
    return out;
}

std::set<std::string> markersIn(const std::string& text) {
    // A set, so a repeated or reordered placeholder still compares equal across the languages.
    std::set<std::string> found;
    const std::regex marker("<[0-9]>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

TEST(Texts, ChineseTextsCarryTheSameValuesAsTheEnglishOnes) {
    const Texts english;
    // This converter returns the UTF-8 unchanged, so no Chinese text fails to convert and the
    // language stays Chinese.
    const Texts chinese(Language::Chinese, [](std::string_view utf8) { return std::optional<std::string>(utf8); });
    ASSERT_EQ(chinese.language(), Language::Chinese);
    const std::vector<std::string> e = allTexts(english), z = allTexts(chinese);
    for (std::size_t m = 0; m < e.size(); ++m) {
        // A Chinese text that drops or adds a value compared with its English one fails here.
        EXPECT_EQ(markersIn(z[m]), markersIn(e[m])) << e[m];
        // Only the program's name before a reason is the same in both.
        if (static_cast<Msg>(m) != Msg::UsageError) {
            // Any other message that reads the same in both languages is taken as untranslated.
            EXPECT_NE(z[m], e[m]) << "not translated: " << e[m];
        }
    }
}

TEST(Texts, ChineseFallsBackToEnglishWhenTheCodePageCannotHoldIt) {
    // A code page without Chinese characters converts only ASCII.
    const ToAnsi asciiOnly = [](std::string_view utf8) -> std::optional<std::string> {
        // Refuses any byte of 0x80 or more, so only pure ASCII converts.
        for (char c : utf8)
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        return std::string(utf8);
    };
    const Texts texts(Language::Chinese, asciiOnly);
    // The Chinese texts cannot convert, so the Texts reports English and produces the English
    // messages.
    EXPECT_EQ(texts.language(), Language::English);
    // The count passed in appears as the number of checks.
    EXPECT_EQ(texts(Msg::SummaryOk, {"7"}), "7 checks, all OK");
    // Built without a converter, a Chinese Texts is also expected to come out as English here.
    EXPECT_EQ(Texts(Language::Chinese).language(), Language::English);
}

}  // namespace
