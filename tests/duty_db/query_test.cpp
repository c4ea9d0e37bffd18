// The query over ODBC against the test database of the run's engine
// (PostgreSQL, and as duty_db_tests_mariadb MariaDB): the statements of a
// clock-in and a clock-out, parameters, nulls, date-times, texts in code page
// 936, affected rows, empty results and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "duty/duty_schema.h"
#include "duty/odbc_api.h"
#include "support/scratch_db.h"
#include "support/test_engine.h"
#include "support/time_limits.h"

namespace {

using qx::DateTime;
using qx::DbError;
using qx::test::run;
using qx::test::scalar;
using qx::test::words;

// Fixture that connects the module and creates the scratch tables through `setup`; `q` reads and
// `setup` writes, and the logged-statement test below expects the statements of both under the one
// server session that `setup` reports.
class QueryTest : public ::testing::Test {
protected:
    // Tests call this again at the start of each case, so it must be repeatable on a module that
    // is already connected; the connect comes first because the scratch tables are made through
    // `qSetData`, and a query without a connection raises.
    void SetUp() override {
        module.ConnectDatabase(qx::test::testDataSource());
        qx::test::createScratchTables(module.qSetData);
    }

    // Declared before the two references, because members are initialised in declaration order and
    // `q` and `setup` bind to queries that `module` owns.
    qx::TdmDuty module;
    qx::OdbcQuery& q = module.qGetData;
    qx::OdbcQuery& setup = module.qSetData;
};

// 张三 (Zhang San) and 李四 (Li Si) in GBK.
const std::string kZhang = "\xd5\xc5\xc8\xfd";
// Each name is two double-byte characters in four bytes; the round-trip test counts characters by
// these lead bytes.
const std::string kLi = "\xc0\xee\xcb\xc4";

// One select over fresh tables: `setup` rows are written through the writing query, then `sql`
// runs on `q` and its first row is checked.
struct SelectCase {
    const char* what;
    std::vector<std::string> setup;
    std::string sql;
    // Expected first row by column name; empty means end-of-data. "<null>"
    // stands for a null value.
    std::map<std::string, std::string> row;
};

// The clock cases pin the server's GetDate() with a TestClock row, and GetDate() is selected from
// HotelOption, so deleting the option row gives no row at all; the user cases show that either
// form of AccessCode matches, bare or framed in ';' and '?'.
TEST_F(QueryTest, SelectsStandOnTheirFirstRowOrAtEndOfData) {
    const std::vector<SelectCase> cases = {
        {"server clock, pinned", {"insert into TestClock values ('2026-12-10 01:02:03')"},
            "select GetDate() as clock from HotelOption", {{"clock", "2026-12-10 01:02:03"}}},
        {"server clock without option row", {"delete from HotelOption"}, "select GetDate() from HotelOption", {}},
        {"user by bare number, card framed", {"insert into HotelUser_V values ('0007','" + kZhang + "','P7','12345')"},
            "select UserID,UserName,PassNo from HotelUser_V where AccessCode=';12345?' or AccessCode='12345'",
            {{"UserID", "0007"}, {"USERNAME", kZhang}, {"passno", "P7"}}},
        {"user by framed track, card bare", {"insert into HotelUser_V values ('0008','" + kLi + "',null,';555?')"},
            "select UserID,UserName,PassNo from HotelUser_V where AccessCode='555' or AccessCode=';555?'",
            {{"userid", "0008"}, {"UserName", kLi}, {"PassNo", "<null>"}}},
        {"no such user", {"insert into HotelUser_V values ('0007','x','P7','12345')"},
            "select UserID,UserName,PassNo from HotelUser_V where AccessCode='999' or AccessCode=';999?'", {}},
        {"duty record of the day, still on duty",
            {"insert into OnDuty values ('2026-12-10','0007','" + kZhang + "','P7','2026-12-10 08:00:00',null)",
                "insert into OnDuty values ('2026-12-09','0007','" + kZhang +
                    "','P7','2026-12-09 08:00:00',"
                    "'2026-12-09 17:00:00')"},
            "select * from OnDuty where HotelDate='2026-12-10' and UserID='0007'",
            {{"HotelDate", "2026-12-10"}, {"OnTime", "2026-12-10 08:00:00"}, {"OffTime", "<null>"}}},
        {"previous day's record",
            {"insert into OnDuty values ('2026-12-09','0007','" + kZhang + "','P7','2026-12-09 22:00:00',null)"},
            "select * from OnDuty where HotelDate='2026-12-09' and UserID='0007'",
            {{"UserName", kZhang}, {"OnTime", "2026-12-09 22:00:00"}, {"offtime", "<null>"}}},
        {"no record of the day", {"insert into OnDuty values ('2026-12-09','0007','x','P7',null,null)"},
            "select * from OnDuty where HotelDate='2026-12-10' and UserID='0007'", {}},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a new session: fresh private tables
        for (const std::string& sql : c.setup) {
            run(setup, {sql});
        }
        // Closes any result the previous case left open before the text is replaced.
        q.close();
        q.setSql(c.sql);
        q.open();
        // ASSERT rather than EXPECT: reading a column at end-of-data raises, so a wrong row
        // presence stops this case before the column checks.
        ASSERT_EQ(q.eof(), c.row.empty());
        for (const auto& [column, expected] : c.row) {
            // Column names are matched without regard to case ("USERNAME", "passno"), and a null
            // value comes back as an empty optional, printed here as "<null>".
            EXPECT_EQ(q.text(column).value_or("<null>"), expected) << column;
        }
        // A closed query reports end-of-data rather than raising.
        q.close();
        EXPECT_TRUE(q.eof());
    }
}

TEST_F(QueryTest, ReadsValuesByPositionByNameAndAsDateTime) {
    run(setup, {"insert into OnDuty values ('2026-02-28','0007','n','p','2026-02-28 23:59:58.75',null)"});
    q.setSql("select OnTime, OffTime, HotelDate from OnDuty");
    q.open();
    ASSERT_FALSE(q.eof());
    ASSERT_EQ(q.columnCount(), 3);
    // The server's spelling of the name differs by engine (PostgreSQL folds unquoted names), so
    // the expected name comes from the engine's words.
    EXPECT_EQ(q.columnName(0), words().columnName("OnTime"));  // as the server names it
    EXPECT_EQ(q.text(0), q.text("ONTIME"));
    // The stored 58.75 seconds gives 58: the fraction is dropped, not rounded up to 59.
    EXPECT_EQ(q.dateTime(0), (DateTime{2026, 2, 28, 23, 59, 58}));
    EXPECT_EQ(q.dateTime("OnTime"), q.dateTime(0));
    // A null date-time is an empty optional, not an error, unlike text that is no date.
    EXPECT_EQ(q.dateTime(1), std::nullopt);
    EXPECT_EQ(q.text("offtime"), std::nullopt);
    // A date-only text is midnight of that day.
    EXPECT_EQ(q.dateTime("hoteldate"), (DateTime{2026, 2, 28, 0, 0, 0}));
    // An unknown name, index 3 of a three-column result, and a negative index all raise.
    EXPECT_THROW(q.text("NoSuchColumn"), qx::Error);
    EXPECT_THROW(q.text(3), qx::Error);
    EXPECT_THROW(q.dateTime(-1), qx::Error);
}

TEST_F(QueryTest, UnreadableValuesAndClosedQueriesRaise) {
    q.setSql("select 'soon' as t");
    q.open();
    // 'soon' is present but no date, so dateTime() raises instead of giving an empty optional.
    EXPECT_THROW(q.dateTime("t"), qx::Error);
    q.close();
    // Reading from a closed query raises.
    EXPECT_THROW(q.text(0), qx::Error);
    // No option row has id -1, so the result is empty: end-of-data at once, and reading raises.
    q.setSql("select 1 from HotelOption where OptionID=-1");
    q.open();
    ASSERT_TRUE(q.eof());
    EXPECT_THROW(q.text(0), qx::Error);
}

// Date and date-time columns are fetched as timestamps; any other column is
// text, which dateTime() reads when it holds a date and time.
TEST_F(QueryTest, DateTimesArriveAsTimestampsAndOtherColumnsAsText) {
    // Builds "cast(value as type)", so each case chooses the column type the driver reports.
    auto cast = [](const std::string& value, const std::string& type) { return "cast(" + value + " as " + type + ")"; };
    // Six fractional digits keep the .75 and the millionth; zero gives a whole-second type.
    const std::string stamp = words().dateTimeType(6), wholeStamp = words().dateTimeType(0);
    const struct {
        const char* what;
        std::string value;  // a select expression
        std::optional<std::string> text;
        std::optional<DateTime> dateTime;
        // False where dateTime() must raise; the empty optional of `dateTime` then means null, not
        // unreadable.
        bool readable = true;  // dateTime() gives a value
    } cases[] = {
        {"timestamp", cast("'2026-02-28 23:59:58'", stamp), "2026-02-28 23:59:58", DateTime{2026, 2, 28, 23, 59, 58}},
        {"timestamp with a fraction, which is dropped", cast("'2026-02-28 23:59:58.75'", stamp),
            "2026-02-28 23:59:58.75", DateTime{2026, 2, 28, 23, 59, 58}},
        {"timestamp with a millionth", cast("'2026-12-31 00:00:00.000001'", stamp), "2026-12-31 00:00:00.000001",
            DateTime{2026, 12, 31, 0, 0, 0}},
        {"timestamp of a leap day", cast("'2024-02-29 12:00:00'", wholeStamp), "2024-02-29 12:00:00",
            DateTime{2024, 2, 29, 12, 0, 0}},
        {"date", cast("'2024-02-29'", "date"), "2024-02-29", DateTime{2024, 2, 29, 0, 0, 0}},
        {"null timestamp", cast("null", stamp), std::nullopt, std::nullopt},
        {"null date", cast("null", "date"), std::nullopt, std::nullopt},
        // Columns of other types are text.
        {"date-time kept as text", cast("'2026-02-28 23:59:58'", words().textType(19)), "2026-02-28 23:59:58",
            DateTime{2026, 2, 28, 23, 59, 58}},
        {"date kept as text", cast("'2026-02-28'", words().textType(10)), "2026-02-28", DateTime{2026, 2, 28, 0, 0, 0}},
        {"null text", cast("null", words().textType(10)), std::nullopt, std::nullopt},
        {"text that is no date", cast("'soon'", words().textType()), "soon", std::nullopt, false},
        {"time of day without a date", cast("'08:15:00'", "time"), "08:15:00", std::nullopt, false},
    };
    // Each case is a one-row select of column "v"; its text keeps any fraction ("23:59:58.75")
    // while dateTime() drops it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        q.setSql("select " + c.value + " as v");
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.text("v"), c.text);
        if (c.readable) {
            EXPECT_EQ(q.dateTime("v"), c.dateTime);
        } else {
            EXPECT_THROW(q.dateTime("v"), qx::Error);
        }
        // Closed so the next case's text starts on a query with no open result.
        q.close();
    }
}

// The description of a result's columns, and its rows one after another.
TEST_F(QueryTest, DescribesColumnsAndMovesThroughRows) {
    // Matches no row, yet the result still carries its column description.
    q.setSql("select * from OnDuty where 1=0");
    q.open();
    EXPECT_TRUE(q.eof());
    ASSERT_EQ(q.columnCount(), 6);
    const qx::ColumnDescription date = q.describeColumn(0);
    EXPECT_EQ(date.name, words().columnName("HotelDate"));
    // HotelDate is a varchar sized by the schema constant, while OnTime is a true timestamp
    // column.
    EXPECT_EQ(date.typeName, "varchar");
    EXPECT_EQ(date.sqlType, SQL_VARCHAR);
    EXPECT_EQ(date.size, static_cast<unsigned long>(qx::schema::kHotelDateSize));
    EXPECT_EQ(date.nullable, SQL_NULLABLE);
    EXPECT_EQ(q.describeColumn(3).size, static_cast<unsigned long>(qx::schema::kPassNoSize));
    const qx::ColumnDescription onTime = q.describeColumn(4);
    EXPECT_EQ(onTime.name, words().columnName("OnTime"));
    EXPECT_EQ(onTime.sqlType, SQL_TYPE_TIMESTAMP);
    // Six columns, so index 6 is one past the end and raises.
    EXPECT_THROW(q.describeColumn(6), qx::Error);
    // next() at end-of-data returns false, while next() on a closed query raises.
    EXPECT_FALSE(q.next());
    q.close();
    EXPECT_THROW(q.describeColumn(0), qx::Error);
    EXPECT_THROW(q.next(), qx::Error);

    // The date text is built per row: n = 2 gives '2026-03-0' + '2' + ' 08:00:00', that is
    // 2026-03-02 08:00:00, day 2.
    q.setSql("select n, cast(" + words().concat({"'2026-03-0'", "n", "' 08:00:00'"}) + " as " + words().dateTimeType() +
             ") from (select 1 as n union all select 2 union all select 3) s order by n");
    q.open();
    std::vector<std::string> seen;
    // next() moves to the following row and eof() turns true after the third, so each row is read
    // exactly once.
    for (; !q.eof(); q.next()) {
        seen.push_back(q.text(0).value_or("<null>") + " " + std::to_string(q.dateTime(1)->day));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1 1", "2 2", "3 3"}));
    // Past the last row, next() stays false and reading raises.
    EXPECT_FALSE(q.next());
    EXPECT_THROW(q.text(0), qx::Error);
}

// One write on a fresh session: `setup` rows are written first, then `sql` with its parameters
// runs through execute().
struct WriteCase {
    const char* what;
    std::vector<std::string> setup;
    std::string sql;
    // The size is passed as setParam's third argument.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> params;  // name, value, size
    long affected;
    std::string check;     // a select of one value after the write
    std::string expected;  // its value ("<eof>", "<null>")
};

// The writes are the schema's own clock-in and clock-out statements; TestClock pins what their
// GetDate() gives, 18:30:15.
TEST_F(QueryTest, WritesBindNamedStringParametersAndCountAffectedRows) {
    const std::string openRow =
        "insert into OnDuty values ('2026-12-10','0007','" + kZhang + "','P7','2026-12-10 08:00:00',null)";
    const std::string doneRow = "insert into OnDuty values ('2026-12-10','0007','" + kZhang +
                                "','P7','2026-12-10 08:00:00',"
                                "'2026-12-10 17:00:00')";
    const std::string clock = "insert into TestClock values ('2026-12-10 18:30:15')";
    // The card transaction's writes.
    const std::string onDuty = qx::schema::kClockInUpdate.sql;
    const std::string insert = qx::schema::kClockInInsert.sql;
    const std::string offDuty = qx::schema::kClockOutUpdate.sql;
    const int dateSize = qx::schema::kHotelDateSize, userSize = qx::schema::kUserIdSize;
    const int nameSize = qx::schema::kUserNameSize, passSize = qx::schema::kPassNoSize;
    // The day and user parameters most cases share, with the schema's column sizes.
    const std::pair<std::string, std::pair<std::string, int>> date{"hoteldate", {"2026-12-10", dateSize}};
    const std::pair<std::string, std::pair<std::string, int>> user{"userid", {"0007", userSize}};
    // A value as text, or `otherwise` for null.
    auto text = [](const std::string& value, const std::string& otherwise) {
        // Null becomes `otherwise`, so concatenating a null column cannot null the whole check
        // value.
        return "coalesce(cast(" + value + " as " + words().textType() + "), " + otherwise + ")";
    };

    // The clock-in update over a complete record sets OnTime to the pinned clock and clears
    // OffTime, hence "18:30:15|null"; in the insert check the null OffTime becomes '', so the text
    // ends at OnTime.
    const std::vector<WriteCase> cases = {
        {"clock-in again over a complete record", {doneRow, clock}, onDuty, {date, user}, 1,
            "select " + words().concat({text("OnTime", "''"), "'|'", text("OffTime", "'null'")}) + " from OnDuty",
            "2026-12-10 18:30:15|null"},
        // Two desks clocking one employee in within one second: the second
        // update changes no value but matches the record, and must say so, or
        // the transaction would add a second record of the day.
        {"clock-in again in the same second counts the record it matched",
            {"insert into OnDuty values ('2026-12-10','0007','" + kZhang + "','P7','2026-12-10 18:30:15',null)", clock},
            onDuty, {date, user}, 1, "select count(*) from OnDuty", "1"},
        {"clock-in without a record touches nothing", {clock}, onDuty, {date, user}, 0, "select count(*) from OnDuty",
            "0"},
        {"clock-in of another user touches nothing", {doneRow, clock}, onDuty, {date, {"userid", {"0008", userSize}}},
            0, "select OffTime from OnDuty", "2026-12-10 17:00:00"},
        {"clock-in inserts", {clock}, insert,
            {date, user, {"username", {kLi, nameSize}}, {"passno", {"P-42", passSize}}}, 1,
            "select " +
                words().concat(
                    {"HotelDate", "UserID", "UserName", "PassNo", text("OnTime", "''"), text("OffTime", "''")}) +
                " from OnDuty",
            "2026-12-100007" + kLi + "P-422026-12-10 18:30:15"},
        {"parameters looked up without regard to case", {clock}, insert,
            {{"HOTELDATE", {"2026-12-10", dateSize}}, {"UserId", {"0007", userSize}}, {"userName", {kZhang, nameSize}},
                {"PassNo", {"", passSize}}},
            1, "select " + words().concat({"UserName", "'|'", "PassNo"}) + " from OnDuty", kZhang + "|"},
        {"clock-out", {openRow, clock}, offDuty, {date, user}, 1, "select OffTime from OnDuty", "2026-12-10 18:30:15"},
        {"clock-out changes every row of the day", {openRow, openRow, clock}, offDuty, {date, user}, 2,
            "select count(*) from OnDuty where OffTime is not null", "2"},
        {"clock-out of the previous day", {openRow, clock}, offDuty, {{"hoteldate", {"2026-12-09", dateSize}}, user}, 0,
            "select " + text("OffTime", "'open'") + " from OnDuty", "open"},
    };
    // SetUp gives each case fresh private tables, so rows from the previous case do not count.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a new session: fresh private tables
        for (const std::string& sql : c.setup) {
            run(setup, {sql});
        }
        q.setSql(c.sql);
        // Parameters are set after setSql because a new text forgets earlier values.
        for (const auto& [name, value] : c.params) {
            q.setParam(name, value.first, value.second);
        }
        // execute() returns the rows the server matched; the same-second case relies on a row
        // counted even when no value changed.
        EXPECT_EQ(q.execute(), c.affected);
        EXPECT_EQ(scalar(setup, c.check), c.expected);
    }
}

TEST_F(QueryTest, ParametersRepeatAndKeepTheirValuesUntilTheTextChanges) {
    // ":a" and ":A" name one parameter, since names are matched without regard to case, so two
    // values fill three places: "x-y-x".
    q.setSql("select " + words().concat({":a", "'-'", ":b", "'-'", ":A"}));
    q.setParam("a", "x", 1);
    q.setParam("b", "y", 1);
    q.open();
    EXPECT_EQ(q.text(0), "x-y-x");
    // Opening again reruns the statement with the values still bound.
    q.open();  // the same statement again with the same values
    EXPECT_EQ(q.text(0), "x-y-x");

    // A new text forgets the values: an unset parameter is null.
    q.setSql("select coalesce(:a, 'unset')");
    q.open();
    EXPECT_EQ(q.text(0), "unset");
    // "b" does not occur in the new text, so setting it raises.
    EXPECT_THROW(q.setParam("b", "y", 1), qx::Error);
}

// Only ":p" is a parameter; colons inside string literals, inside quoted names and in PostgreSQL's
// "::" cast are left as text.
TEST_F(QueryTest, ColonsInLiteralsCastsAndQuotedNamesAreNotParameters) {
    // Each engine's quoted names, and PostgreSQL's casts.
    q.setSql(words().maria() ? "select concat(':lit', 'it''s :x', :p, '12', `x:y`) from (select 'q' as `x:y`) s"
                             : "select ':lit' || 'it''s :x' || :p::text || '12'::varchar || \"x:y\" "
                               "from (select 'q' as \"x:y\") s");
    // The value itself starts with a colon and is bound as data, giving ":v" in the result.
    q.setParam("p", ":v", 5);
    q.open();
    EXPECT_EQ(q.text(0), ":litit's :x:v12q");
}

TEST_F(QueryTest, NullEmptyLongAndDoubleByteTextsRoundTrip) {
    std::string longGbk;
    // 1500 'a's and 1500 four-byte names: 7500 bytes and 4500 characters.
    for (int i = 0; i < 3000; ++i) {
        longGbk += (i % 2) ? kZhang : "a";  // odd byte offsets, so a piece may end mid-character
    }
    const std::vector<std::pair<const char*, std::optional<std::string>>> values = {
        {"empty", std::string()},
        {"blank", std::string("  ")},
        {"gbk", kZhang + kLi + "!"},
        {"long", std::string(10000, 'x')},
        {"long gbk", longGbk},
        {"null", std::nullopt},
    };
    for (const auto& [what, value] : values) {
        SCOPED_TRACE(what);
        const std::string text = "cast(:v as " + words().textType() + ")";
        q.setSql("select " + text + " as v, char_length(" + text + ") as n");
        if (value) {
            // The size 10 is smaller than the long values, yet they come back whole; the null case
            // sets nothing and relies on an unset parameter being null.
            q.setParam("v", *value, 10);
        }
        q.open();
        EXPECT_EQ(q.text("v"), value);
        if (value) {
            // The server counted characters, not bytes: the GBK text arrived
            // as GBK.
            size_t chars = 0;
            // A byte of 0x81 or more begins a two-byte character and takes the next byte with it:
            // kZhang + kLi + "!" is 9 bytes and 5 characters, and the blank text is 2.
            for (size_t i = 0; i < value->size(); ++i, ++chars) {
                if (static_cast<unsigned char>((*value)[i]) >= 0x81) {
                    ++i;
                }
            }
            EXPECT_EQ(q.text("n"), std::to_string(chars));
        }
    }
}

// What the server says, in each engine's words.
struct Diagnostic {
    // The SQLSTATE the driver reports for the failure.
    std::string sqlState;
    std::string serverText;  // part of the driver's message
};

// One failing statement with each engine's diagnostic; expected() chooses by the run's engine.
struct ErrorCase {
    const char* what;
    std::string sql;
    Diagnostic postgresql;
    Diagnostic mariadb;
    const Diagnostic& expected() const { return words().maria() ? mariadb : postgresql; }
};

// Each failure must be a statement error, not a connection error, and the same query must run the
// next statement.
TEST_F(QueryTest, FailingStatementsRaiseTheDriversDiagnostic) {
    const std::vector<ErrorCase> cases = {
        {"unknown table", "select * from NoSuchTable", {"42P01", "relation \"nosuchtable\" does not exist"},
            {"42S02", "Table '"}},
        {"syntax", "selec 1", {"42601", "syntax error"}, {"42000", "You have an error in your SQL syntax"}},
        {"value too long", "insert into OnDuty(UserID) values ('12345')", {"22001", "value too long"},
            {"22001", "Data too long for column 'UserID'"}},
        {"division", "insert into OnDuty(UserID) values (cast(1/0 as char(4)))", {"22012", "division by zero"},
            {"22012", "Division by 0"}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        q.setSql(c.sql);
        try {
            // Statements starting with "select" go through open(), the others through execute(),
            // because open() of a statement without rows raises.
            if (c.sql.rfind("select", 0) == 0) {
                q.open();
            } else {
                q.execute();
            }
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.sqlState(), c.expected().sqlState);
            EXPECT_NE(e.message().find(c.expected().serverText), std::string::npos) << e.message();
            EXPECT_FALSE(e.isConnectionError());
        }
        // The query is usable again after the error.
        EXPECT_EQ(scalar(q, "select count(*) from HotelOption"), "1");
    }
}

// open() of a delete raises because it produces no result, but the statement has already run on
// the server.
TEST_F(QueryTest, OpenOfAStatementWithoutRowsRaises) {
    run(setup, {"insert into TestClock values ('2026-12-10 00:00:00')"});
    q.setSql("delete from TestClock");
    EXPECT_THROW(q.open(), DbError);
    // The failed open leaves the query at end-of-data.
    EXPECT_TRUE(q.eof());
    // ... after running it: the row is gone.
    EXPECT_EQ(scalar(setup, "select count(*) from TestClock"), "0");
}

}  // namespace

namespace {

TEST_F(QueryTest, SendsNothingButTheStatementsThemselves) {
    run(setup, {"insert into HotelUser_V values ('0007','" + kZhang + "','P7','12345')"});
    // The marker is located in the server's log, so only statements from it on are compared.
    const std::string marker = "select 'statements follow'";
    qx::test::scalar(q, marker);
    // Getting the pid runs the engine's session-id statement, which is why it is the second
    // expected entry, straight after the marker.
    const std::string pid = qx::test::backendPid(setup);

    // One clock-in and one clock-out, as the card transaction runs them, and
    // each as the server logs it: named parameters become positional ones
    // (shown here as "?"). The logged texts are written out here: they are
    // the texts the library has always sent.
    using namespace qx::schema;
    const struct {
        const char* sql;
        bool select;
        const char* logged;
    } statements[] = {
        {kClock.sql, true, "select GetDate() from HotelOption"},
        {kEmployee.sql, true, "select UserID,UserName,PassNo from HotelUser_V where AccessCode=? or AccessCode=?"},
        {kDuty.sql, true, "select * from OnDuty where HotelDate=? and UserID=?"},
        {kClockInUpdate.sql, false, "update OnDuty set OnTime=GetDate(),Offtime=null where HotelDate=? and UserID=?"},
        {kClockInInsert.sql, false,
            "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime) values(?,?,?,?,GetDate())"},
        {kDuty.sql, true, "select * from OnDuty where HotelDate=? and UserID=?"},
        {kClockOutUpdate.sql, false, "update OnDuty set OffTime=GetDate() where HotelDate=? and UserID=?"},
        {kDuty.sql, true, "select * from OnDuty where HotelDate=? and UserID=?"},
    };
    // The values for every parameter the card transaction's statements use, with their schema
    // sizes.
    const std::map<std::string, std::pair<std::string, int>> parameters = {{"card", {"12345", 5}},
        {"altcard", {";12345?", 7}}, {"hoteldate", {"2026-12-10", kHotelDateSize}}, {"userid", {"0007", kUserIdSize}},
        {"username", {kZhang, kUserNameSize}}, {"passno", {"P7", kPassNoSize}}};
    std::vector<std::string> expected = {marker, words().sessionIdSql()};
    for (const auto& [sql, select, loggedText] : statements) {
        // Closed before each new text, so no result stays open between statements.
        q.close();
        q.setSql(sql);
        for (const auto& [name, value] : parameters) {
            // Only names that occur in this text are set, because setting a name the text lacks
            // raises.
            if (std::string_view(sql).find(":" + name) != std::string_view::npos) {
                q.setParam(name, value.first, value.second);
            }
        }
        if (select) {
            q.open();
            // Reads every column of the first row, as the card transaction does; an empty result
            // reads nothing.
            for (int c = 0; !q.eof() && c < q.columnCount(); ++c) {
                (void)q.text(c);
            }
        } else {
            q.execute();
        }
        expected.push_back(loggedText);
    }
    q.close();

    // The log must match exactly from the marker on, so any extra statement sent by the library,
    // such as a setting repeated before each statement, makes this fail.
    std::vector<std::string> logged = qx::test::loggedStatements(pid);
    // The session's statements from the marker on.
    auto first = std::find(logged.begin(), logged.end(), marker);
    ASSERT_NE(first, logged.end()) << "statement log not found or empty";
    EXPECT_EQ(std::vector<std::string>(first, logged.end()), expected);
}

// The server holds the session to the statement limit (psqlODBC sets it for
// PostgreSQL, the library for MariaDB, whose driver keeps none): set before
// the session's first statement, and again only when the limit changes.
TEST_F(QueryTest, TheStatementLimitIsSetOnTheServerOnceAndAgainWhenItChanges) {
    // The limit the library sets by default, compared with 7 below.
    const int shipped = qx::odbc::kStatementTimeLimit;
    auto select = [&] { EXPECT_EQ(scalar(q, "select count(*) from HotelOption"), "1"); };
    // The first select sets the shipped limit, the second sets nothing, the first inside the scope
    // sets 7, and the select after the scope sets the shipped limit again: three settings in all.
    select();
    select();
    {
        // While `shorter` lives the limit is 7 seconds, as the second expected setting shows.
        qx::test::ScopedTimeLimits shorter(qx::odbc::kLoginTimeLimit, 7);
        select();
        select();
    }
    select();
    std::vector<std::string> settings;
    // Keeps only the session's limit settings, in the order the server logged them.
    for (const std::string& statement : qx::test::loggedStatements(qx::test::backendPid(setup))) {
        for (const int seconds : {shipped, 7}) {
            if (statement == words().statementLimitSetting(seconds)) settings.push_back(statement);
        }
    }
    EXPECT_EQ(settings, (std::vector<std::string>{words().statementLimitSetting(shipped),
                            words().statementLimitSetting(7), words().statementLimitSetting(shipped)}));
}

}  // namespace
