/*
 * Runs qxcheck's site checks in a fixed order and writes one line per finding through Report. It
 * first asks whether the ODBC data source is defined and whether the library's TdmDuty connects.
 * Only on a live connection does it go on to the server clock, the needed columns, the card
 * numbers, the OnDuty index and the keepalive settings; last, if asked, it checks the translation
 * table file and its folder. Pure helpers such as classifyConnectError, judgeColumns,
 * findCardConflicts, findDutyIndex and judgeDutyIndex make the decisions apart from the database.
 * Report counts the OK and PROBLEM lines, and runChecks turns the problem count into the exit
 * code.
 */
#include "site_check/site_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "common/ansi_text.h"
#include "duty/card_transaction.h"
#include "duty/duty_module.h"
#include "duty/driver_profile.h"
#include "duty/duty_schema.h"
#include "duty/odbc_api.h"
#include "localisation/datapacket.h"
#include "localisation/file_system.h"
#include "localisation/table_file.h"

namespace qx::sitecheck {

namespace {

// The statements of the checks besides the card transaction's own clock
// (schema::kClock).
constexpr const char* kOptionRowsSql = "select count(*) from HotelOption";
// Null codes are excluded here and again while reading. UserID and UserName come along so that a
// shared code can name the employees it finds.
constexpr const char* kCardsSql = "select UserID,UserName,AccessCode from HotelUser_V where AccessCode is not null";

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

bool isText(int sqlType) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return true;
    default: return false;
    }
}

// Long text types have no fixed length worth comparing, so the size checks and describeType leave
// their size out.
bool isLongText(int sqlType) { return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR; }

bool isDateTime(int sqlType) { return sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP; }

// A driver's message as a sentence that another may follow.
std::string sentence(const std::string& message) {
    // Makes a driver message end like a sentence so the hint that follows reads on. "Connection
    // refused  " becomes "Connection refused.", "Bad login!" stays as it is, and an empty message
    // becomes ".".
    std::string text = trimRight(message);
    if (text.empty() || (text.back() != '.' && text.back() != '?' && text.back() != '!')) text += '.';
    return text;
}

std::string employeeText(const Employee& e) { return e.userName + " (" + e.userId + ")"; }

std::string employeesText(const std::vector<Employee>& employees) {
    std::vector<std::string> names;
    for (const Employee& e : employees) names.push_back(employeeText(e));
    return join(names, ", ");
}

// A check that failed in a way none of its own lines describes (a driver
// that answers a description call with an error, say) is still a problem.
template <typename F>
void guarded(Report& report, Msg what, F&& check) {
    // The catch also covers std::exception from outside the database layer. Lines the check wrote
    // before it threw stay in the report.
    try {
        check();
    } catch (const std::exception& e) {
        // The check's own name comes first, for example "card numbers: the check itself failed:
        // ...". It counts as one more problem.
        report.problem(Msg::CheckFailed, {report.texts()(what), e.what()});
    }
}

}  // namespace

std::string formatLine(Status status, const std::string& text) {
    switch (status) {
    // Each prefix is nine characters wide so that the texts line up. Info lines get blanks in
    // place of a word, and Summary lines get no prefix.
    case Status::Ok: return "OK       " + text;
    case Status::Problem: return "PROBLEM  " + text;
    case Status::Info: return "         " + text;
    case Status::Skipped: return "SKIPPED  " + text;
    case Status::Advice: return "ADVICE   " + text;
    case Status::Summary: break;
    }
    return text;
}

void StreamSink::line(Status status, const std::string& text) {
    const std::string line = formatLine(status, text) + "\n";
    // The converter sees the whole line, newline included. Flushing after each line makes it
    // appear as soon as its check has finished.
    out_ << (convert_ ? convert_(line) : line);
    out_.flush();
}

// One line per check: the line breaks and tabs of a driver's message become
// spaces.
void Report::add(Status status, Msg msg, const Args& args) {
    // Only OK and PROBLEM lines count as checks; info, advice, skipped and summary lines count as
    // neither.
    if (status == Status::Ok || status == Status::Problem) ++checks_;
    if (status == Status::Problem) ++problems_;
    std::string text;
    for (char c : texts_(msg, args)) {
        // Runs of whitespace collapse to one space and leading whitespace is dropped, so "a\r\n\tb
        // " ends up as "a b" after trimRight.
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (!space)
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    sink_.line(status, trimRight(text));
}

Options parseArguments(const std::vector<std::string>& args) {
    Options options;
    bool haveSource = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help only sets a flag. Parsing goes on, so a bad argument after -h still throws.
        if (a == "-h" || a == "--help" || a == "/?") {
            options.help = true;
        } else if (a == "--table") {
            // The file name must be present and non-empty; "--table" as the last argument is a
            // usage error.
            if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError{Msg::UsageTableFile, {}};
            if (options.tableFile) throw UsageError{Msg::UsageTableTwice, {}};
            options.tableFile = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{Msg::UsageUnknownOption, {a}};
        } else if (haveSource) {
            // The message names both the first data source and the second one given.
            throw UsageError{Msg::UsageTwoSources, {options.dataSource, a}};
        } else {
            options.dataSource = a;
            haveSource = true;
        }
    }
    return options;
}

// The drivers' own words for a server they did not reach come first: some
// of them also speak of access or a password.
ConnectFault classifyConnectError(const DbError& error) {
    // Matching is done on the lowercased message, so every word compared here and in the profiles'
    // texts only matches when written in lowercase.
    const std::string text = asciiLower(error.message());
    const std::string& state = error.sqlState();
    auto says = [&](const char* words) { return text.find(words) != std::string::npos; };
    for (const odbc::DriverProfile* profile : odbc::driverProfiles()) {
        // The profiles come first, so a driver's wording for an unreachable server wins even when
        // the message also says "password".
        if (std::any_of(profile->unreachableServerTexts.begin(), profile->unreachableServerTexts.end(), says))
            return ConnectFault::Unreachable;
    }
    // SQLSTATE class 28 is the class for invalid authorisation. A state of "28000", for example,
    // gives LoginRefused unless a profile's text matched first.
    if (state.rfind("28", 0) == 0 || says("password") || says("authentication failed") || says("login failed") ||
        says("access denied"))
        return ConnectFault::LoginRefused;
    if (state == "IM002" || says("data source name not found") || says("no default driver"))
        return ConnectFault::UnknownSource;
    if (says("without a diagnostic record")) return ConnectFault::NoReason;
    // These states and words come last, so a login message that also mentions a timeout is still
    // classed as a refused login.
    if (state == "08001" || state == "08S01" || state == "HYT00" || says("connection refused") || says("timeout") ||
        says("timed out") || says("no route to host"))
        return ConnectFault::Unreachable;
    return ConnectFault::Other;
}

const std::vector<TableNeed>& tableNeeds() {
    using Kind = ColumnNeed::Kind;
    // Built once on first use. The fields are, in order, name, kind, minimum size, must take null
    // and purpose text; OffTime is the only column that must accept null.
    static const std::vector<TableNeed> needs{
        {schema::kEmployeeView, {{"UserID", Kind::Readable}, {"UserName", Kind::Readable}, {"PassNo", Kind::Readable},
                                    {"AccessCode", Kind::Readable}}},
        {schema::kDutyTable, {{"HotelDate", Kind::Text, schema::kHotelDateSize, false, Msg::PurposeDate},
                                 {"UserID", Kind::Text, schema::kUserIdSize, false, Msg::PurposeUserId},
                                 {"UserName", Kind::Text, schema::kUserNameSize, false, Msg::PurposeUserName},
                                 {"PassNo", Kind::Text, schema::kPassNoSize, false, Msg::PurposePassNo},
                                 {"OnTime", Kind::DateTime}, {"OffTime", Kind::DateTime, 0, true}}},
    };
    return needs;
}

// Each finding points into need.columns and columns, so the findings are valid only while both of
// those live.
std::vector<ColumnFinding> judgeColumns(const TableNeed& need, const std::vector<ColumnInfo>& columns) {
    using Kind = ColumnFinding::Kind;
    std::vector<ColumnFinding> findings;
    for (const ColumnNeed& c : need.columns) {
        auto found = std::find_if(columns.begin(), columns.end(),
            [&](const ColumnInfo& info) { return equalsIgnoringAsciiCase(info.name, c.name); });
        if (found == columns.end()) {
            // A missing column gives a finding with no ColumnInfo and no further tests.
            findings.push_back({Kind::Missing, &c, nullptr});
            continue;
        }
        const ColumnInfo* info = &*found;
        switch (c.kind) {
        case ColumnNeed::Kind::Readable: break;
        case ColumnNeed::Kind::Text:
            if (!isText(info->sqlType))
                findings.push_back({Kind::NotText, &c, info});
            else if (!isLongText(info->sqlType) && info->size < c.minSize)
                findings.push_back({Kind::TooShort, &c, info});
            break;
        case ColumnNeed::Kind::DateTime:
            if (!isDateTime(info->sqlType)) findings.push_back({Kind::NotDateTime, &c, info});
            break;
        }
        // This runs after the kind test, so a column can give two findings, for example
        // NotDateTime and NoNull for OffTime.
        if (c.mustTakeNull && info->nullable == SQL_NO_NULLS) findings.push_back({Kind::NoNull, &c, info});
    }
    return findings;
}

std::string describeType(const ColumnInfo& column) {
    // A driver without a type name gives "type N" with its SQL type number. Fixed-length text
    // types add their size, as in "VARCHAR(8)".
    std::string name = column.typeName.empty() ? "type " + std::to_string(column.sqlType) : column.typeName;
    if (isText(column.sqlType) && !isLongText(column.sqlType)) name += "(" + std::to_string(column.size) + ")";
    return name;
}

std::vector<CardConflict> findCardConflicts(const std::vector<Employee>& employees) {
    // The employees each code finds, distinct by UserID, in the order read.
    std::map<std::string, std::vector<const Employee*>> byCode;
    for (const Employee& e : employees) {
        // Codes are keys exactly as stored. A second row of the same UserID under one code is
        // counted once.
        auto& found = byCode[e.accessCode];
        if (std::none_of(found.begin(), found.end(), [&](const Employee* f) { return f->userId == e.userId; }))
            found.push_back(&e);
    }
    // A card whose text is code a finds the codes a and AlternateCardText(a),
    // as the card transaction looks them up; every card that finds two
    // employees finds one of the stored codes this way.
    std::vector<CardConflict> conflicts;
    std::set<std::vector<std::string>> reported;
    for (const auto& [code, found] : byCode) {
        std::vector<std::string> codes{code};
        // together starts with the employees the code finds itself and takes in those of its
        // alternate code, again distinct by UserID.
        std::vector<const Employee*> together = found;
        auto other = byCode.find(AlternateCardText(code));
        if (other != byCode.end()) {
            codes.push_back(other->first);
            for (const Employee* e : other->second)
                if (std::none_of(
                        together.begin(), together.end(), [&](const Employee* t) { return t->userId == e->userId; }))
                    together.push_back(e);
        }
        // A code that finds at most one employee, even counting its alternate, is no conflict.
        if (together.size() < 2) continue;
        std::sort(codes.begin(), codes.end());
        // Sorting the codes first means a pair found from either of its two codes is reported only
        // once.
        if (!reported.insert(codes).second) continue;
        // The pointers all point into the one employees vector, so sorting them by address
        // restores the order of reading.
        std::sort(together.begin(), together.end());  // back into the order read
        CardConflict conflict{codes, {}};
        for (const Employee* e : together) conflict.employees.push_back(*e);
        conflicts.push_back(std::move(conflict));
    }
    return conflicts;
}

long long secondsAhead(const DateTime& server, const DateTime& local) {
    namespace c = std::chrono;
    // Calendar arithmetic with C++20 sys_days, so month and year boundaries need no special
    // handling.
    auto at = [](const DateTime& t) {
        const c::sys_days date{
            c::year{t.year} / c::month{static_cast<unsigned>(t.month)} / c::day{static_cast<unsigned>(t.day)}};
        return date + c::hours{t.hour} + c::minutes{t.minute} + c::seconds{t.second};
    };
    // Local minus server: server 10:00:00 against local 10:00:05 gives 5, which becomes "is 5 s
    // ahead of it".
    return c::duration_cast<c::seconds>(at(local) - at(server)).count();
}

std::string dateTimeText(const DateTime& t) {
    char buffer[40];
    // The 40-byte buffer has room even for out-of-range fields. Each field is zero-padded, as in
    // "2024-03-07 08:05:00".
    std::snprintf(
        buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

// ---- the checks ----------------------------------------------------------

void checkDataSourceDefined(Report& report, const std::string& dataSource, int programBits) {
    std::vector<std::string> names;
    try {
        names = odbc::dataSourceNames();
    } catch (const DbError& e) {
        // Without the list the rest of this check has nothing to compare with; the connection is
        // still tried afterwards.
        report.problem(Msg::DsnListFailed, {e.message()});
        return;
    }
    // Names compare without regard to ASCII case.
    const bool defined = std::any_of(
        names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoringAsciiCase(n, dataSource); });
    const std::string bits = std::to_string(programBits);
    if (defined) {
        if (programBits)
            report.ok(Msg::DsnDefinedWidth, {dataSource, bits});
        else
            report.ok(Msg::DsnDefined, {dataSource});
        return;
    }
    const std::string list = names.empty() ? report.texts()(Msg::DsnNone) : join(names, ", ");
    // programBits 0 means the width is unknown, and the messages then leave it out. Any width
    // other than 32 is given the 64-bit administrator's path.
    if (programBits)
        report.problem(Msg::DsnMissingWidth,
            {dataSource, bits, list, report.texts()(programBits == 32 ? Msg::OdbcAdmin32 : Msg::OdbcAdmin64)});
    else
        report.problem(Msg::DsnMissing, {dataSource, list});
}

bool checkConnection(Report& report, TdmDuty& module, const std::string& dataSource, int programBits) {
    try {
        module.ConnectDatabase(dataSource);
    } catch (const DbError& e) {
        // Even with programBits 0, the hint names this program's own pointer width, for example
        // "64". HintNoReason and HintUnknownSource use it.
        const std::string bits = std::to_string(programBits ? programBits : static_cast<int>(sizeof(void*) * 8));
        Msg hint = Msg::HintOther;
        switch (classifyConnectError(e)) {
        case ConnectFault::UnknownSource:
            hint = programBits ? Msg::HintUnknownSource : Msg::HintUnknownSourceNoWidth;
            break;
        case ConnectFault::NoReason: hint = Msg::HintNoReason; break;
        case ConnectFault::Unreachable: hint = Msg::HintUnreachable; break;
        case ConnectFault::LoginRefused: hint = Msg::HintLoginRefused; break;
        case ConnectFault::Other: break;
        }
        // The driver's message and then the hint, for example: cannot connect to "x": Login
        // failed. The server refused the login: ...
        report.problem(
            Msg::ConnectFailed, {module.DataSourceName(), sentence(e.message()), report.texts()(hint, {bits})});
        return false;
    }
    report.ok(Msg::ConnectOk, {module.DataSourceName()});
    return true;
}

void checkServerClock(Report& report, TdmDuty& module, const Platform& platform) {
    // This is the module's own query, reused for both statements, so every path closes it before
    // going on or leaving.
    OdbcQuery& query = module.qGetData;
    std::string rows;
    try {
        query.setSql(kOptionRowsSql);
        query.open();
        // A null count becomes "0" and is reported as an empty HotelOption.
        rows = query.text(0).value_or("0");
        query.close();
    } catch (const DbError& e) {
        query.close();
        report.problem(Msg::OptionUnreadable, {e.message()});
        report.skipped(Msg::GetDateNotAsked);
        return;
    }
    // The count is compared as text, so only exactly "0" counts as empty.
    if (rows == "0")
        report.problem(Msg::OptionEmpty);
    else
        report.ok(Msg::OptionRows, {rows});

    // The library's own statement, read as the card transaction reads it. On
    // an empty HotelOption it still tells whether the function exists.
    std::optional<DateTime> serverTime;
    try {
        query.setSql(schema::kClock.sql);
        query.open();
        // No row means there is no answer to judge; the function is not reported as missing.
        if (query.eof()) {
            query.close();
            report.skipped(Msg::GetDateNotAsked);
            return;
        }
        // The raw text is read before the conversion so that a failed conversion can show it.
        const std::string answer = query.text(0).value_or("");
        try {
            serverTime = query.dateTime(0);
        } catch (const DbError&) {
            throw;
        } catch (const Error&) {
            query.close();
            report.problem(Msg::GetDateNotDate, {answer});
            return;
        }
        query.close();
    } catch (const DbError& e) {
        query.close();
        report.problem(Msg::GetDateFailed, {sentence(e.message())});
        return;
    }
    // A null answer leaves serverTime empty and is reported as such.
    if (!serverTime) {
        report.problem(Msg::GetDateNull);
        return;
    }
    report.ok(Msg::GetDateOk);
    // Without a local clock the check ends with the OK line and no comparison.
    if (!platform.localNow) return;
    const long long ahead = secondsAhead(*serverTime, platform.localNow());
    const std::string difference = ahead > 0   ? report.texts()(Msg::ClockAhead, {std::to_string(ahead)})
                                   : ahead < 0 ? report.texts()(Msg::ClockBehind, {std::to_string(-ahead)})
                                               : report.texts()(Msg::ClockSame);
    report.info(Msg::ClockInfo, {dateTimeText(*serverTime), difference});
}

void checkColumns(Report& report, odbc::Connection& connection) {
    for (const TableNeed& need : tableNeeds()) {
        std::vector<ColumnInfo> columns;
        try {
            // The result holds no row: its description is all there is.
            OdbcQuery query(connection);
            // "where 1=0" returns no rows on any server, yet the result still describes every
            // column.
            query.setSql(std::string("select * from ") + need.table + " where 1=0");
            query.open();
            // describeColumn counts from 0 here, unlike the ODBC column numbers.
            for (int c = 0; c < query.columnCount(); ++c) columns.push_back(query.describeColumn(c));
        } catch (const DbError& e) {
            report.problem(Msg::ColumnsUnreadable, {need.table, e.message()});
            // One unreadable table does not stop the check of the other.
            continue;
        }
        const std::vector<ColumnFinding> findings = judgeColumns(need, columns);
        if (findings.empty()) {
            std::vector<std::string> names;
            for (const ColumnNeed& c : need.columns) names.push_back(c.name);
            report.ok(Msg::ColumnsOk, {need.table, join(names, ", ")});
            continue;
        }
        for (const ColumnFinding& f : findings) {
            const std::string table = need.table, column = f.need->name;
            const std::string type = f.column ? describeType(*f.column) : std::string();
            // Needs without a purpose of their own give PurposeNone's text; the purpose messages
            // take their size from the schema.
            const std::string purpose = report.texts()(f.need->purpose);
            const std::string size = std::to_string(f.need->minSize);
            switch (f.kind) {
            case ColumnFinding::Kind::Missing: report.problem(Msg::ColumnMissing, {table, column}); break;
            case ColumnFinding::Kind::NotText:
                report.problem(Msg::ColumnNotText, {table, column, type, purpose, size});
                break;
            case ColumnFinding::Kind::TooShort:
                report.problem(Msg::ColumnTooShort, {table, column, type, purpose, size});
                break;
            case ColumnFinding::Kind::NotDateTime: report.problem(Msg::ColumnNotDateTime, {table, column, type}); break;
            case ColumnFinding::Kind::NoNull: report.problem(Msg::ColumnNoNull, {table, column}); break;
            }
        }
    }
}

void checkCardNumbers(Report& report, odbc::Connection& connection) {
    std::vector<Employee> employees;
    try {
        OdbcQuery query(connection);
        query.setSql(kCardsSql);
        query.open();
        for (; !query.eof(); query.next()) {
            const std::optional<std::string> code = query.text(2);
            // A null code is skipped here as well as in the statement, so no employee with a null
            // code reaches findCardConflicts.
            if (!code) continue;
            employees.push_back({query.text(0).value_or(""), query.text(1).value_or(""), *code});
        }
    } catch (const DbError& e) {
        report.problem(Msg::CardsUnreadable, {e.message()});
        return;
    }
    const std::vector<CardConflict> conflicts = findCardConflicts(employees);
    for (const CardConflict& c : conflicts) {
        if (c.codes.size() == 1)
            report.problem(Msg::CardShared, {c.codes[0], employeesText(c.employees)});
        else
            report.problem(Msg::CardFramed, {c.codes[0], c.codes[1], employeesText(c.employees)});
    }
    if (conflicts.empty()) {
        std::set<std::string> ids;
        for (const Employee& e : employees) ids.insert(e.userId);
        // Employees are counted by distinct UserID, so a person listed twice counts once.
        report.ok(Msg::CardsOk, {std::to_string(ids.size())});
    }
}

std::optional<std::string> findDutyIndex(const std::vector<IndexColumn>& columns) {
    // The leading two columns of each index, by name.
    std::map<std::string, std::array<std::string, 2>> leading;
    std::vector<std::string> order;
    for (const IndexColumn& c : columns) {
        // Only the first two positions matter. Other positions, and an ordinal read as 0, are
        // ignored.
        if (c.position < 1 || c.position > 2) continue;
        // order keeps the catalogue's order of first appearance, so the first qualifying index is
        // the one named.
        if (!leading.count(c.index)) order.push_back(c.index);
        leading[c.index][static_cast<std::size_t>(c.position - 1)] = c.column;
    }
    for (const std::string& index : order) {
        const auto& [first, second] = leading[index];
        const bool userFirst = equalsIgnoringAsciiCase(first, "UserID") && equalsIgnoringAsciiCase(second, "HotelDate");
        const bool dateFirst = equalsIgnoringAsciiCase(first, "HotelDate") && equalsIgnoringAsciiCase(second, "UserID");
        // Either order of the two columns qualifies. An index on (HotelDate, UserID, OnTime) is
        // accepted; one on (UserID, OnTime) is not.
        if (userFirst || dateFirst) return index;
    }
    return std::nullopt;
}

std::string indexColumnsText(const std::vector<IndexColumn>& columns, const std::string& index) {
    std::map<int, std::string> ordered;
    for (const IndexColumn& c : columns)
        if (c.index == index) ordered[c.position] = c.column;
    std::vector<std::string> names;
    for (const auto& [position, name] : ordered) names.push_back(name);
    return join(names, ", ");
}

IndexVerdict judgeDutyIndex(bool hasIndex, std::optional<long long> rows) {
    if (hasIndex) return IndexVerdict::Ok;
    // A table of unknown size without the index gets advice, not a problem; only a known estimate
    // at or above kLargeDutyTable is a problem.
    return rows && *rows >= kLargeDutyTable ? IndexVerdict::Problem : IndexVerdict::Advice;
}

namespace {

// A table as SQLTables lists it.
struct CatalogueTable {
    std::string catalog, schema, name;
};

// The table the library's statements reach by `wanted`, as the catalogue
// spells it: the catalogue functions of some drivers (psqlODBC) compare names
// exactly, and PostgreSQL keeps an unquoted OnDuty as "onduty". The exact
// spelling first, else any other. Only the connection's own database: some
// drivers (MariaDB's) list the tables of every database on the server.
std::optional<CatalogueTable> findTable(odbc::Connection& connection, const std::string& wanted) {
    const std::string catalog = connection.currentCatalog();
    OdbcQuery query(connection);
    // "%" matches every table name in the connection's catalogue; the filter below picks the one
    // wanted.
    query.openTables(catalog, "%");
    std::optional<CatalogueTable> found;
    for (; !query.eof(); query.next()) {
        const std::string name = query.text(2).value_or("");
        const std::string type = asciiLower(query.text(3).value_or(""));
        const std::string tableCatalog = query.text(0).value_or("");
        // Columns 0 to 3 of the SQLTables result are the catalogue, schema, name and type. "TABLE"
        // passes, while "VIEW" and "SYSTEM TABLE" do not. Another catalogue is skipped only when
        // both catalogue names are known.
        if (!equalsIgnoringAsciiCase(name, wanted) || type.find("table") == std::string::npos ||
            type.find("system") != std::string::npos ||
            (!catalog.empty() && !tableCatalog.empty() && tableCatalog != catalog))
            continue;
        CatalogueTable table{query.text(0).value_or(""), query.text(1).value_or(""), name};
        // An exact spelling is taken at once. Otherwise the first match ignoring case is kept, for
        // example "onduty".
        if (name == wanted) return table;
        if (!found) found = std::move(table);
    }
    return found;
}

std::vector<IndexColumn> indexColumns(odbc::Connection& connection, const CatalogueTable& table) {
    std::vector<IndexColumn> columns;
    OdbcQuery query(connection);
    query.openStatistics(table.catalog, table.schema, table.name);
    for (; !query.eof(); query.next()) {
        // The table's own statistics row has no index.
        const std::optional<std::string> type = query.text(6), index = query.text(5);
        // Column 5 is the index name and column 6 the type. The row of type SQL_TABLE_STAT
        // describes the table itself and has no index.
        if (!index || std::atoi(type.value_or("0").c_str()) == SQL_TABLE_STAT) continue;
        // Columns 7 and 8 are the ordinal position and the column name. An ordinal that cannot be
        // read becomes 0.
        columns.push_back({*index, std::atoi(query.text(7).value_or("0").c_str()), query.text(8).value_or("")});
    }
    return columns;
}

// The server's estimate of the table's rows, by the driver's profile; nothing
// when the engine gives none or has none yet.
std::optional<long long> rowEstimate(odbc::Connection& connection, const CatalogueTable& table) {
    const SqlStatement<1>& estimate = connection.profile().rowEstimate;
    // A driver profile without an estimate statement means the size is unknown.
    if (!estimate.sql) return std::nullopt;
    try {
        OdbcQuery query(connection);
        // The table name goes in as the catalogue spells it, not as schema::kDutyTable spells it.
        prepare(query, estimate, table.name);
        query.open();
        const std::optional<std::string> rows = query.eof() ? std::nullopt : query.text(0);
        if (!rows || rows->empty()) return std::nullopt;
        char* end = nullptr;
        const long long value = std::strtoll(rows->c_str(), &end, 10);
        // Text that is not a number, or a negative estimate, counts as no estimate.
        if (end == rows->c_str() || value < 0) return std::nullopt;
        return value;
    } catch (const DbError&) {
        // A server that does not let this login read its statistics.
        return std::nullopt;
    }
}

// The names of OnDuty's UserID and HotelDate as the server gives them back.
std::vector<std::string> dutyKeyColumns(odbc::Connection& connection) {
    OdbcQuery query(connection);
    query.setSql(std::string("select UserID,HotelDate from ") + schema::kDutyTable + " where 1=0");
    query.open();
    // These names give the index statement the server's own spelling of the two key columns.
    return {query.columnName(0), query.columnName(1)};
}

}  // namespace

void checkIndexes(Report& report, odbc::Connection& connection) {
    const std::optional<CatalogueTable> table = findTable(connection, schema::kDutyTable);
    if (!table) {
        report.skipped(Msg::IndexNoTable);
        return;
    }
    const std::vector<IndexColumn> columns = indexColumns(connection, *table);
    const std::optional<std::string> index = findDutyIndex(columns);
    const std::optional<long long> rows = rowEstimate(connection, *table);
    const std::string rowsText =
        rows ? report.texts()(Msg::RowsEstimated, {std::to_string(*rows)}) : report.texts()(Msg::RowsUnknown);
    if (index) {
        report.ok(Msg::IndexOk, {schema::kDutyTable, *index, indexColumnsText(columns, *index), rowsText});
        return;
    }
    // By the name the library's statements use, as they find the table.
    const std::string create =
        connection.profile().createIndexSql("onduty_userid_hoteldate", table->name, dutyKeyColumns(connection));
    if (judgeDutyIndex(false, rows) == IndexVerdict::Problem)
        report.problem(Msg::IndexMissingLarge, {schema::kDutyTable, rowsText, create});
    else if (rows)
        report.advice(Msg::IndexMissingSmall, {schema::kDutyTable, rowsText, create});
    else
        report.advice(Msg::IndexMissingUnknownSize, {schema::kDutyTable, create});
}

std::optional<std::string> keepaliveSettings(const std::string& driverName, const std::string& completedConnection) {
    const odbc::DriverProfile& profile = odbc::driverProfile(driverName);
    // A driver profile without keepalive settings gives nothing. Otherwise the profile reads them
    // from the completed connection string.
    if (!profile.keepaliveSettings) return std::nullopt;
    return profile.keepaliveSettings(odbc::ConnectionDescription::parse(completedConnection));
}

void checkKeepalive(Report& report, const odbc::Connection& connection, const std::string& dataSource) {
    const std::optional<std::string> settings =
        keepaliveSettings(connection.driverName(), connection.completedConnectionString());
    // Drivers whose profile offers nothing write no line at all.
    if (!settings) return;
    // An empty result means the profile found none of its settings; any other text lists the
    // settings found.
    if (settings->empty())
        report.advice(Msg::KeepaliveMissing, {dataSource});
    else
        report.info(Msg::KeepaliveSet, {dataSource, *settings});
}

namespace {

std::string folderOf(const std::string& path) {
    // Cuts at the last slash, backslash or colon. "a/b/t.xml" gives "a/b", "/t.xml" gives "/",
    // "C:t.xml" gives "C:" and "t.xml" gives ".".
    const std::size_t cut = path.find_last_of("/\\:");
    if (cut == std::string::npos) return ".";
    if (path[cut] == ':') return path.substr(0, cut + 1);
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

// The library saves through a new file beside the table, so that is what the
// folder has to take: one is made and removed again.
void probeFolder(Report& report, const std::string& path) {
    const std::string folder = folderOf(path);
    // The probe uses the path's own separator: a backslash if the path contains one, else a slash.
    const char separator = path.find('\\') != std::string::npos ? '\\' : '/';
    std::string probe;
    // Tries qxcheck-probe0.tmp through qxcheck-probe99.tmp and takes the first name that reads as
    // no file.
    for (int n = 0; n < 100; ++n) {
        std::string candidate = folder + separator + "qxcheck-probe" + std::to_string(n) + ".tmp";
        if (!files::readFile(candidate)) {
            probe = candidate;
            break;
        }
    }
    try {
        // If all hundred names are taken, this counts as a folder that cannot be written.
        if (probe.empty()) throw Error("no free name for a test file");
        // The probe is written the same way the library saves, so a folder that refuses that write
        // is reported.
        files::writeFileDurably(probe, "");
    } catch (const Error& e) {
        report.problem(Msg::FolderNotWritable, {folder, e.what()});
        return;
    }
    files::removeFile(probe);
    report.ok(Msg::FolderWritable, {folder});
}

}  // namespace

void checkTableFile(Report& report, const std::string& path) {
    try {
        // A missing file gives nothing rather than an error; an unreadable file throws.
        std::optional<datapacket::Table> table = tablefile::load(path);
        if (!table) {
            report.problem(Msg::TableMissing, {path});
        } else {
            bool complete = true;
            for (std::size_t c = 0; c < datapacket::kColumnCount; ++c) {
                // Each missing column is its own problem. A table with any column missing gets no
                // OK line.
                if (!table->hasColumn[c]) {
                    report.problem(Msg::TableColumnMissing, {path, datapacket::kColumnNames[c]});
                    complete = false;
                }
            }
            if (complete) {
                std::array<std::size_t, 3> translated{};
                for (const datapacket::Row& row : table->rows)
                    for (std::size_t k = 0; k < translated.size(); ++k)
                        if (!isBlank(row[2 + k])) ++translated[k];
                report.ok(Msg::TableOk, {path, std::to_string(table->rows.size()), std::to_string(translated[0]),
                                            std::to_string(translated[1]), std::to_string(translated[2])});
            }
        }
    } catch (const Error& e) {
        report.problem(Msg::TableUnreadable, {path, e.what()});
    }
    // The folder is probed whatever became of the file, because the library would save there in
    // every case.
    probeFolder(report, path);
}

int runChecks(const Options& options, Report& report, const Platform& platform) {
    // An empty data source argument means the default.
    const std::string dataSource = options.dataSource.empty() ? std::string(kDefaultDataSource) : options.dataSource;
    checkDataSourceDefined(report, dataSource, platform.programBits);

    std::optional<TdmDuty> module;
    try {
        module.emplace();
    } catch (const DbError& e) {
        // Without the module, the connection checks are skipped in the else branch below.
        report.problem(Msg::OdbcMissing, {e.message()});
    }
    if (module && checkConnection(report, *module, dataSource, platform.programBits)) {
        guarded(report, Msg::WhatClock, [&] { checkServerClock(report, *module, platform); });
        guarded(report, Msg::WhatColumns, [&] { checkColumns(report, module->ac1); });
        guarded(report, Msg::WhatCards, [&] { checkCardNumbers(report, module->ac1); });
        guarded(report, Msg::WhatIndexes, [&] { checkIndexes(report, module->ac1); });
        // The keepalive check runs last, after the index check, and uses the module's own data
        // source name.
        guarded(report, Msg::WhatKeepalive, [&] { checkKeepalive(report, module->ac1, module->DataSourceName()); });
    } else {
        // Each database check that could not run gets a skipped line. The keepalive check has no
        // entry here.
        for (Msg what : {Msg::WhatClock, Msg::WhatColumns, Msg::WhatCards, Msg::WhatIndexes})
            report.skipped(Msg::NotCheckedNoConnection, {report.texts()(what)});
    }
    // The connection ends here, before the table file check, which does not use it.
    module.reset();

    if (options.tableFile) checkTableFile(report, *options.tableFile);

    const std::string checks = std::to_string(report.checks());
    const bool allWell = report.problems() == 0;
    if (allWell)
        report.summary(Msg::SummaryOk, {checks});
    else
        report.summary(Msg::SummaryProblems, {checks, std::to_string(report.problems())});
    // Exit code 0 when no problem was counted, 1 otherwise. Advice lines and skipped checks leave
    // it at 0.
    return allWell ? 0 : 1;
}

}  // namespace qx::sitecheck
