#include "support/card_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "duty/duty_schema.h"
#include "support/test_engine.h"

namespace qx::test {

std::string connectionString(const std::string& database) {
    std::string text = engineLogin(testEngine());
    if (!database.empty()) text += ";Database=" + database;
    return text;
}

TestDatabase::TestDatabase(std::string connectionString)
    : connectionString_(std::move(connectionString)), query_(connection_) {
    connection_.connect(connectionString_);
}

void TestDatabase::reconnect() {
    ++reconnects;
    connection_.disconnect();
    connection_.connect(connectionString_);
}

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

namespace {

// The engine's schema file (tests/db/schema.sql, ...) with the library's
// column sizes put in for its :HotelDateSize, ..., as tools/lib.sh has them
// put in.
std::string readSchema() {
    const char* source = std::getenv("QX_SOURCE_DIR");
    if (!source) throw std::runtime_error("QX_SOURCE_DIR is not set");
    const std::string file = words().schemaFile();
    std::ifstream in(std::string(source) + "/" + file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string schema = text.str();
    const std::pair<const char*, int> sizes[] = {
        {"HotelDateSize", qx::schema::kHotelDateSize},
        {"UserIdSize", qx::schema::kUserIdSize},
        {"UserNameSize", qx::schema::kUserNameSize},
        {"PassNoSize", qx::schema::kPassNoSize},
    };
    // Each ":Name" of a size becomes its value; a ":...Size" without one is
    // an error (as psql leaves it, which the server refuses); any other colon
    // stays.
    std::string out;
    for (size_t at = 0; at < schema.size();) {
        if (schema[at] != ':') {
            out += schema[at++];
            continue;
        }
        size_t end = at + 1;
        while (end < schema.size() && std::isalnum(static_cast<unsigned char>(schema[end]))) ++end;
        const std::string name = schema.substr(at + 1, end - at - 1);
        const auto size =
            std::find_if(std::begin(sizes), std::end(sizes), [&](const auto& s) { return name == s.first; });
        if (size != std::end(sizes)) {
            out += std::to_string(size->second);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, "Size") == 0) {
            throw std::runtime_error(file + ": no value for :" + name);
        } else {
            out += schema.substr(at, end - at);
        }
        at = end;
    }
    return out;
}

// The statements of a schema file: each ends with ";" at the end of a line.
std::vector<std::string> statementsOf(const std::string& text) {
    std::vector<std::string> statements;
    std::string statement;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        statement += line + "\n";
        if (!line.empty() && line.back() == ';') {
            statement.erase(statement.find_last_of(';'));
            statements.push_back(statement);
            statement.clear();
        }
    }
    if (statement.find_first_not_of(" \n") != std::string::npos) statements.push_back(statement);
    return statements;
}

}  // namespace

Hotel::Hotel(const std::string& database) : database_(database), query_(connection_) {
    {
        qx::odbc::Connection admin;
        admin.connect(connectionString());
        qx::OdbcQuery query(admin);
        for (const std::string& sql : words().createDatabase(database)) {
            query.setSql(sql);
            query.execute();
        }
    }
    connection_.connect(connectionString(database));
    for (const std::string& sql : statementsOf(readSchema())) exec(sql);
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
    exec("delete from OnDuty");
    exec("delete from HotelUser");
    exec("delete from TestClock");
    exec("delete from HotelOption");
    exec("insert into HotelOption(OptionID) values (1)");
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
    if (row.offTime) query_.setParam("offtime", *row.offTime, 19);
    query_.execute();
}

void Hotel::setClock(const std::string& instant) {
    exec("delete from TestClock");
    query_.setSql("insert into TestClock values(cast(:instant as " + words().dateTimeType() + "))");
    query_.setParam("instant", instant, 19);
    query_.execute();
}

std::vector<DutyRow> Hotel::duty() {
    // Times as text to the second, "YYYY-MM-DD HH:MM:SS".
    auto time = [this](const char* column) -> std::optional<std::string> {
        const std::optional<qx::DateTime> t = query_.dateTime(column);
        if (!t) return std::nullopt;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute,
            t->second);
        return text;
    };
    query_.setSql("select HotelDate,UserID,UserName,PassNo,OnTime,OffTime from OnDuty");
    query_.open();
    std::vector<DutyRow> rows;
    for (; !query_.eof(); query_.next()) {
        rows.push_back(DutyRow{query_.text("HotelDate").value_or(""), query_.text("UserID").value_or(""),
            query_.text("UserName").value_or(""), query_.text("PassNo").value_or(""), time("OnTime"), time("OffTime")});
    }
    query_.close();
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace qx::test
