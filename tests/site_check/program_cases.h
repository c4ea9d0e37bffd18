// What qxcheck must report about a faulty site, shared by the test of the
// native program and the test of qxcheck.exe under Wine: the faults of a
// host's database as one table of cases, and the checks of one run. Each
// test makes the databases on its own cluster and runs qxcheck its own way.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "read_only_statement.h"
#include "support/table_test_support.h"
#include "support/test_engine.h"

namespace qx::test {

// One run of qxcheck: its exit code, what it printed, and the statements
// that its sessions left in the server's log meanwhile.
struct CheckRun {
    long exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines;
    std::vector<std::string> problems;  // the PROBLEM lines
    std::vector<std::string> statements;

    // Splits `out` into lines, without the CR of a CR LF.
    void splitLines() {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (line.rfind("PROBLEM", 0) == 0) problems.push_back(line);
        }
    }
};

inline bool anyLine(const std::vector<std::string>& lines, const std::string& start, const std::string& part) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0 && l.find(part) != std::string::npos) return true;
    return false;
}

// A text qxcheck prints, in English and in Chinese, UTF-8; or one that is the
// same in both (a name, the driver's words).
struct Said {
    Said(std::string both) : english(both), chinese(std::move(both)) {}
    Said(std::string inEnglish, std::string inChinese) : english(std::move(inEnglish)), chinese(std::move(inChinese)) {}

    const std::string& in(bool inChinese) const { return inChinese ? chinese : english; }

    std::string english;
    std::string chinese;
};

// A run of qxcheck with `args` that must end with exit code 1 and
// `problemLines` PROBLEM lines, which between them hold each of `parts`.
struct FaultCase {
    std::string what;
    std::string args;
    std::size_t problemLines;
    std::vector<Said> parts;
};

// A fault of the host's database: a database made from the host's schema,
// with Alice (0001, code 1001) and Bob (0002, code ;1002?), then
// `statements`, in the words of the run's engine. Its name follows the prefix
// that each test gives its own.
struct DatabaseFault {
    const char* what;
    const char* database;
    std::vector<std::string> statements;
    std::size_t problemLines;
    std::vector<Said> parts;

    FaultCase withPrefix(const std::string& prefix) const { return {what, prefix + database, problemLines, parts}; }
};

// GBK of 张三, an employee's name, as the host stores it.
inline const std::string kZhangGbk = "\xd5\xc5\xc8\xfd";

// OnDuty past the size at which a card without the index takes long, and
// without the index.
inline std::vector<std::string> largeWithoutIndex() {
    std::vector<std::string> statements{words().dropDutyIndex()};
    for (const std::string& sql : words().dutyHistory(150000)) statements.push_back(sql);
    return statements;
}

inline const std::vector<DatabaseFault>& databaseFaults() {
    const EngineWords& sql = words();
    static const std::vector<DatabaseFault> faults{
        {"view without a column", "noview_column",
            {"drop view HotelUser_V", "create view HotelUser_V as select UserID, UserName, AccessCode from HotelUser"},
            1, {{"HotelUser_V has no column PassNo, which the library reads", "HotelUser_V 没有本库读取的列 PassNo"}}},
        {"empty HotelOption", "no_option", {"delete from HotelOption"}, 1,
            {{"HotelOption has no row: the library finds no business date", "HotelOption 没有行: 本库找不到营业日期"}}},
        {"no GetDate()", "no_getdate", {sql.dropClock()}, 1,
            {{"GetDate() does not answer: ", "GetDate() 没有应答: "}, {sql.missingClockText()}}},
        {"GetDate() answering null", "null_getdate", sql.nullClock(), 1,
            {{"GetDate() answers null: the library finds no business date", "GetDate() 返回空值: 本库找不到营业日期"}}},
        {"GetDate() answering a text", "text_getdate", sql.textClock(), 1,
            {{"GetDate() answers \"soon\", which the library cannot read as a date and time",
                "GetDate() 返回 \"soon\", 本库无法把它读作日期和时间"}}},
        {"too short HotelDate", "short_date", {sql.setColumnType("OnDuty", "HotelDate", "varchar(8)")}, 1,
            {{"OnDuty.HotelDate is varchar(8), too short for the business date (YYYY-MM-DD, 10 characters): make it at "
              "least 10 characters",
                "OnDuty.HotelDate 是 varchar(8), 容纳不下营业日期(YYYY-MM-DD, 10 个字符): 请改为至少 10 个字符"}}},
        {"clock-out time that refuses null", "offtime_not_null",
            {sql.refuseNull("OnDuty", "OffTime", sql.dateTimeType())}, 1,
            {{"OnDuty.OffTime does not accept null", "OnDuty.OffTime 不接受空值"}}},
        // Bob takes Alice's code; 张三 and Dan have one card, with and without
        // its frame; Eve a code of her own.
        {"shared card numbers", "cards",
            {"update HotelUser set AccessCode = '1001' where UserID = '0002'",
                "insert into HotelUser(UserID, UserName, PassNo, AccessCode) values ('0003', '" + kZhangGbk +
                    "', 'P-3', '777')",
                "insert into HotelUser(UserID, UserName, PassNo, AccessCode) values ('0004', 'Dan', 'P-4', ';777?')",
                "insert into HotelUser(UserID, UserName, PassNo, AccessCode) values ('0005', 'Eve', 'P-5', '5005')"},
            2,
            {{"access code \"1001\" is shared by Alice (0001), Bob (0002)",
                 "门禁码 \"1001\" 由 Alice (0001), Bob (0002) 共用"},
                {"access codes \"777\" and \";777?\" are one card with and without its ;...? frame: 张三 (0003), Dan "
                 "(0004)",
                    "门禁码 \"777\" 和 \";777?\" 去掉 ;...? 框后是同一张卡: 张三 (0003), Dan (0004)"}}},
        // Past the size at which a card without the index takes long.
        {"a large OnDuty without its index", "large_noindex", largeWithoutIndex(), 1,
            {{"OnDuty has no index that starts with UserID and HotelDate; about ",
                 "OnDuty 没有以 UserID 和 HotelDate 开头的索引; 约 "},
                {"Create it: " + sql.createDutyIndex(), "请建立索引: " + sql.createDutyIndex()}}},
    };
    return faults;
}

// qxcheck run with the given arguments, as a test starts it.
using RunCheck = std::function<CheckRun(const std::string& args)>;
// A text as that qxcheck prints it: in its language and its code page.
using Render = std::function<std::string(const Said&)>;

// Runs every case and checks its exit code, its PROBLEM lines, the summary
// and that the server saw nothing but reads.
inline void expectFaultsReported(const std::vector<FaultCase>& cases, const RunCheck& run, const Render& render) {
    const std::string summary = render({"with a problem", "项有问题"});
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.problems.size(), c.problemLines) << r.out;
        for (const Said& part : c.parts) {
            const std::string shown = render(part);
            EXPECT_TRUE(anyLine(r.problems, "PROBLEM", shown)) << shown << "\n" << r.out;
        }
        EXPECT_TRUE(!r.lines.empty() && r.lines.back().find(summary) != std::string::npos) << r.out;
        for (const std::string& s : r.statements) EXPECT_TRUE(onlyReads(s)) << "written: " << s;
    }
}

}  // namespace qx::test
