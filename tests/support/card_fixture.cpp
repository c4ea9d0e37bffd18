/*
 * Builds the databases and the module's connection for the card tests. connectionString adds a
 * database to the engine's login; TestDatabase keeps one connection and one query, reused for
 * every statement. Hotel creates its database over a separate admin connection, then connects to
 * it and runs the hotel schema. All of Hotel's helpers go through its single query, so each one
 * sets its SQL and parameters anew before executing. duty reads OnDuty back as DutyRow values with
 * times to the second, sorted so that comparisons do not depend on the server's row order.
 */
#include "support/card_fixture.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "duty/duty_schema.h"
#include "support/hotel_schema.h"
#include "support/test_engine.h"

namespace qx::test {

// An empty name keeps the login's own database; "orders" gives engineLogin's text followed by
// ";Database=orders".
std::string connectionString(const std::string& database) {
    std::string text = engineLogin(testEngine());
    if (!database.empty()) text += ";Database=" + database;
    return text;
}

// query_ is bound to connection_ before the connect; the header declares connection_ ahead of
// query_, so that member already exists.
TestDatabase::TestDatabase(std::string connectionString)
    : connectionString_(std::move(connectionString)), query_(connection_) {
    connection_.connect(connectionString_);
}

void TestDatabase::reconnect() {
    // Counted first, so the attempt shows in the count even when the connect that follows fails.
    ++reconnects;
    connection_.disconnect();
    connection_.connect(connectionString_);
}

// Runs the engine's session-id statement on the shared query and takes column 0 of the first row;
// a null value gives an empty string.
std::string TestDatabase::backendPid() {
    query_.setSql(words().sessionIdSql());
    query_.open();
    std::string pid = query_.text(0).value_or("");
    query_.close();
    return pid;
}

std::ostream& operator<<(std::ostream& out, const DutyRow& row) {
    return out << '{' << row.hotelDate << ", " << row.userId << ", " << row.userName << ", " << row.passNo << ", "
               << row.onTime.value_or("null") << ", " << row.offTime.value_or("null") << '}';
}

// The inner block limits the admin connection and its query to the creation step, so both are
// destroyed before this object's own connection opens the new database.
Hotel::Hotel(const std::string& database) : database_(database), query_(connection_) {
    {
        qx::odbc::Connection admin;
        admin.connect(connectionString());
        qx::OdbcQuery query(admin);
        // The engine's create statements run in order on the admin connection, which has no
        // database named.
        for (const std::string& sql : words().createDatabase(database)) {
            query.setSql(sql);
            query.execute();
        }
    }
    connection_.connect(connectionString(database));
    // The schema runs on the new database, through the same query the helpers use.
    for (const std::string& sql : hotelStatements(testEngine())) exec(sql);
}

void Hotel::reconnect() {
    connection_.disconnect();
    connection_.connect(connectionString(database_));
}

void Hotel::exec(const std::string& sql) {
    query_.setSql(sql);
    query_.execute();
}

void Hotel::reset() {
    for (const std::string& sql : emptyHotelStatements()) exec(sql);
}

void Hotel::addUser(const User& user) {
    query_.setSql("insert into HotelUser(UserID,UserName,PassNo,AccessCode) values(:id,:name,:passno,:code)");
    query_.setParam("id", user.userId, qx::schema::kUserIdSize);
    query_.setParam("name", user.userName, qx::schema::kUserNameSize);
    query_.setParam("passno", user.passNo, qx::schema::kPassNoSize);
    query_.setParam("code", user.accessCode, 40);
    query_.execute();
}

void Hotel::addDuty(const DutyRow& row) {
    // The date-time type name comes from the engine's words, so the casts are spliced into the SQL
    // text; only the values are bound.
    const std::string dateTime = words().dateTimeType();
    query_.setSql(
        "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime,OffTime) "
        "values(:d,:id,:name,:passno,cast(:ontime as " +
        dateTime + "),cast(:offtime as " + dateTime + "))");
    query_.setParam("d", row.hotelDate, qx::schema::kHotelDateSize);
    query_.setParam("id", row.userId, qx::schema::kUserIdSize);
    query_.setParam("name", row.userName, qx::schema::kUserNameSize);
    query_.setParam("passno", row.passNo, qx::schema::kPassNoSize);
    // A parameter never set is bound as null.
    if (row.onTime) query_.setParam("ontime", *row.onTime, 19);
    // Like the on time, bound as 19 characters, the length of "YYYY-MM-DD HH:MM:SS".
    if (row.offTime) query_.setParam("offtime", *row.offTime, 19);
    query_.execute();
}

void Hotel::setClock(const std::string& instant) {
    // Emptied first, so the table holds exactly one row: the pinned instant.
    exec("delete from TestClock");
    query_.setSql("insert into TestClock values(cast(:instant as " + words().dateTimeType() + "))");
    query_.setParam("instant", instant, 19);
    query_.execute();
}

std::vector<DutyRow> Hotel::duty() {
    // Times as text to the second, "YYYY-MM-DD HH:MM:SS".
    auto time = [this](const char* column) -> std::optional<std::string> {
        // A null column gives no time, so a DutyRow tells a null apart from any date.
        const std::optional<qx::DateTime> t = query_.dateTime(column);
        if (!t) return std::nullopt;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute,
            t->second);
        return text;
    };
    // There is no order by; the rows are sorted at the end by DutyRow's defaulted comparison,
    // which compares the fields in declaration order, hotelDate first.
    query_.setSql("select HotelDate,UserID,UserName,PassNo,OnTime,OffTime from OnDuty");
    query_.open();
    std::vector<DutyRow> rows;
    for (; !query_.eof(); query_.next()) {
        // Null text columns become empty strings, unlike the two times.
        rows.push_back(DutyRow{query_.text("HotelDate").value_or(""), query_.text("UserID").value_or(""),
            query_.text("UserName").value_or(""), query_.text("PassNo").value_or(""), time("OnTime"), time("OffTime")});
    }
    query_.close();
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace qx::test
