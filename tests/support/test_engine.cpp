/*
 * Chooses the engine for this run from QX_TEST_ENGINE and maps it to its data source, login and
 * fixture script. EngineWords turns each test action into that engine's SQL: column types, session
 * ids and ending a session, raised errors, timeout settings and the texts drivers report,
 * replacing GetDate(), bulk duty history, and staging triggers or rules on OnDuty. Every method
 * branches only on maria(), and each staging call has a matching undo call that drops the same
 * names. words() builds one shared instance for the run's engine.
 */
#include "support/test_engine.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "support/hotel_schema.h"

namespace qx::test {

Engine testEngine() {
    const char* name = std::getenv("QX_TEST_ENGINE");
    const std::string engine = name ? name : "";
    // An unset or empty variable means PostgreSQL; any other unknown name raises rather than
    // running on the wrong server.
    if (engine.empty() || engine == "postgresql") return Engine::PostgreSql;
    if (engine == "mariadb") return Engine::MariaDb;
    throw std::runtime_error("QX_TEST_ENGINE names no engine the tests know: " + engine);
}

const char* engineName(Engine engine) { return engine == Engine::MariaDb ? "MariaDB" : "PostgreSQL"; }

const char* engineDataSource(Engine engine) { return engine == Engine::MariaDb ? "qxmaria" : "qxtest"; }

// kTestLogin with the engine's data source.
std::string engineLogin(Engine engine) {
    std::string login = kTestLogin;
    const std::string dsn = "DSN=qxtest;";
    // Only the leading data source is swapped: "DSN=qxtest;UID=dba;..." becomes
    // "DSN=qxmaria;UID=dba;..." on MariaDB, and the rest of the login stays the same.
    if (login.rfind(dsn, 0) != 0) throw std::logic_error("kTestLogin does not start with " + dsn);
    return login.replace(0, dsn.size(), std::string("DSN=") + engineDataSource(engine) + ";");
}

std::string engineScript(Engine engine) {
    const char* source = std::getenv("QX_SOURCE_DIR");
    if (!source) throw std::runtime_error("QX_SOURCE_DIR is not set");
    return std::string(source) + (engine == Engine::MariaDb ? "/tools/testmaria.sh" : "/tools/testdb.sh");
}

const EngineWords& words() {
    // The engine is read once, at the first call; later changes to QX_TEST_ENGINE are ignored. If
    // the read throws, the next call tries again.
    static const EngineWords words(testEngine());
    return words;
}

std::vector<std::string> EngineWords::createDatabase(const std::string& name) const {
    // The old database is dropped first so that one left by an earlier run does not make the
    // create fail; only PostgreSQL is given the dba owner here.
    return {"drop database if exists " + name,
        maria() ? "create database " + name : "create database " + name + " owner dba"};
}

// This follows the schema's own date-time column type, while the overload below gives a precision:
// dateTimeType(3) is "timestamp(3)" or "datetime(3)".
std::string EngineWords::dateTimeType() const { return columnType(engine_, ColumnType::DateTime); }

std::string EngineWords::dateTimeType(int digits) const {
    return (maria() ? "datetime(" : "timestamp(") + std::to_string(digits) + ")";
}

std::string EngineWords::textType(int size) const {
    // MariaDB's CAST accepts char, not varchar: textType(10) gives "char(10)" there and
    // "varchar(10)" on PostgreSQL, and textType() gives "char" or "text".
    const std::string type = maria() ? "char" : (size > 0 ? "varchar" : "text");
    return size > 0 ? type + "(" + std::to_string(size) + ")" : type;
}

std::string EngineWords::concat(const std::vector<std::string>& parts) const {
    std::string text;
    // The separator goes only between parts: {"a","b"} becomes "concat(a, b)" on MariaDB and "(a
    // || b)" on PostgreSQL.
    for (const std::string& part : parts) text += (text.empty() ? "" : (maria() ? ", " : " || ")) + part;
    return maria() ? "concat(" + text + ")" : "(" + text + ")";
}

std::string EngineWords::columnName(const std::string& name) const {
    if (maria()) return name;
    std::string lower = name;
    // The char goes through unsigned char because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string EngineWords::whoAmISql() const {
    // MariaDB's current_user() gives "user@host", so only the part before '@' is kept before the
    // database name is added.
    return maria() ? "select concat(substring_index(current_user(), '@', 1), '@', database())"
                   : "select current_user || '@' || current_database()";
}

std::string EngineWords::sessionIdSql() const { return maria() ? "select connection_id()" : "select pg_backend_pid()"; }

std::string EngineWords::sessionCountSql(const std::string& id) const {
    return maria() ? "select count(*) from information_schema.processlist where id=" + id
                   : "select count(*) from pg_stat_activity where pid=" + id;
}

std::string EngineWords::endSessionSql(const std::string& id) const {
    return maria() ? "kill " + id : "select pg_terminate_backend(" + id + ")";
}

RaisedError EngineWords::raise(const std::string& text) const {
    if (maria()) return {"signal sqlstate '45000' set message_text = '" + text + "'", "45000"};
    return {"do $$ begin raise exception '" + text + "'; end $$", "P0001"};
}

// npos stands for no limit on PostgreSQL; 128 matches the varchar(128) message that refuseWrites
// uses.
size_t EngineWords::longestRaisedText() const { return maria() ? 128 : std::string::npos; }

std::string EngineWords::statementLimitSetting(int seconds) const {
    return maria() ? "SET SESSION max_statement_time=" + std::to_string(seconds)
                   : "SET statement_timeout = " + std::to_string(seconds * 1000);
}

std::string EngineWords::statementTimeoutText() const {
    return maria() ? "max_statement_time exceeded" : "statement timeout";
}

// MariaDB's driver: "Lost connection to server at 'handshake: reading initial
// communication packet', system error: 110".
std::string EngineWords::loginTimeoutText() const { return maria() ? "handshake" : "timeout"; }

std::string EngineWords::loginTimeoutState() const { return maria() ? "08S01" : "08001"; }

std::string EngineWords::renameView(const std::string& from, const std::string& to) const {
    return maria() ? "rename table " + from + " to " + to : "alter view " + from + " rename to " + to;
}

std::string EngineWords::setColumnType(
    const std::string& table, const std::string& column, const std::string& type) const {
    return maria() ? "alter table " + table + " modify " + column + " " + type
                   : "alter table " + table + " alter column " + column + " type " + type;
}

std::string EngineWords::refuseNull(
    const std::string& table, const std::string& column, const std::string& type) const {
    return maria() ? "alter table " + table + " modify " + column + " " + type + " not null"
                   : "alter table " + table + " alter column " + column + " set not null";
}

std::string EngineWords::dropClock() const { return maria() ? "drop function GetDate" : "drop function GetDate()"; }

std::vector<std::string> EngineWords::nullClock() const {
    // On PostgreSQL, create or replace keeps the function because its return type stays timestamp;
    // textClock changes the return type, which replacing cannot do, so it drops the function
    // first.
    if (maria()) return {dropClock(), "create function GetDate() returns datetime return null"};
    return {"create or replace function GetDate() returns timestamp language sql as $$ select null::timestamp $$"};
}

std::vector<std::string> EngineWords::textClock() const {
    if (maria()) return {dropClock(), "create function GetDate() returns varchar(10) return 'soon'"};
    return {dropClock(), "create function GetDate() returns text language sql as $$ select 'soon' $$"};
}

std::string EngineWords::missingClockText() const {
    return maria() ? "GetDate does not exist" : "getdate() does not exist";
}

std::vector<std::string> EngineWords::dutyHistory(long long rows) const {
    // The series includes both ends, so it runs up to rows - 1: with 1000 rows, numbers 0 to 999
    // give 500 users on 2000-01-01 and 500 on 2000-01-02; user 7 gets id "0007", name "Staff7",
    // pass "P7", on at 08:00 and off at 17:00.
    const std::string last = std::to_string(rows - 1);
    if (maria()) {
        return {
            "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime,OffTime) "
            "select date_format(d, '%Y-%m-%d'), lpad(u, 4, '0'), concat('Staff', u), concat('P', u), "
            "d + interval 8 hour, d + interval 17 hour from "
            "(select date '2000-01-01' + interval (seq div 500) day as d, seq mod 500 as u from seq_0_to_" +
                last + ") s",
            "analyze table OnDuty"};
    }
    return {
        "insert into OnDuty(HotelDate,UserID,UserName,PassNo,OnTime,OffTime) "
        "select to_char(d, 'YYYY-MM-DD'), lpad(u::text, 4, '0'), 'Staff' || u, 'P' || u, "
        "d + time '08:00', d + time '17:00' from "
        "(select date '2000-01-01' + (i / 500)::int as d, i % 500 as u from generate_series(0, " +
            last + ") i) s",
        "analyze OnDuty"};
}

std::string EngineWords::createDutyIndex() const {
    // PostgreSQL builds the index concurrently, which does not block writes to the table but
    // cannot run inside a transaction block.
    return maria() ? "create index onduty_userid_hoteldate on OnDuty (UserID, HotelDate)"
                   : "create index concurrently onduty_userid_hoteldate on onduty (userid, hoteldate)";
}

std::string EngineWords::dropDutyIndex() const {
    return maria() ? "drop index onduty_userid_hoteldate on OnDuty" : "drop index onduty_userid_hoteldate";
}

// MariaDB names a trigger per event; SIGNAL takes its message from a variable.
std::vector<std::string> EngineWords::refuseWrites(const std::string& userId, const std::string& text) const {
    if (maria()) {
        std::vector<std::string> statements;
        for (const char* event : {"insert", "update"}) {
            // MariaDB needs a separate trigger for each event, named refuse_insert and
            // refuse_update to match allowWrites; the message is built in a varchar(128) variable,
            // the longest text SIGNAL takes.
            statements.push_back(std::string("create trigger refuse_") + event + " before " + event +
                                 " on OnDuty for each row begin declare message varchar(128); if new.UserID = '" +
                                 userId + "' then set message = concat('" + text +
                                 "', new.UserID); signal sqlstate '45000' set message_text = message; end if; end");
        }
        return statements;
    }
    // A single PL/pgSQL function handles both events; the trigger's WHEN clause limits it to the
    // user's rows, and '%' in the message is replaced by new.UserID.
    return {
        "create function refuse_duty() returns trigger language plpgsql as $$ begin "
        "raise exception '" +
            text + "%', new.UserID; end $$",
        "create trigger refuse_duty before insert or update on OnDuty for each row "
        "when (new.UserID = '" +
            userId + "') execute function refuse_duty()"};
}

std::vector<std::string> EngineWords::allowWrites() const {
    if (maria()) return {"drop trigger refuse_insert", "drop trigger refuse_update"};
    return {"drop trigger refuse_duty on OnDuty", "drop function refuse_duty()"};
}

std::vector<std::string> EngineWords::endSessionOnInsert(const std::string& userId) const {
    if (maria()) {
        // kill connection_id() ends the session that runs the insert, from inside its own
        // statement.
        return {"create trigger end_session before insert on OnDuty for each row begin if new.UserID = '" + userId +
                "' then kill connection_id(); end if; end"};
    }
    // The function ends its own backend with pg_terminate_backend(pg_backend_pid()) before it
    // would return the new row.
    return {
        "create function drop_session() returns trigger language plpgsql as $$ begin "
        "perform pg_terminate_backend(pg_backend_pid()); return new; end $$",
        "create trigger drop_session before insert on OnDuty for each row "
        "when (new.UserID = '" +
            userId + "') execute function drop_session()"};
}

std::vector<std::string> EngineWords::keepSessionOnInsert() const {
    if (maria()) return {"drop trigger end_session"};
    return {"drop trigger drop_session on OnDuty", "drop function drop_session()"};
}

// PostgreSQL's rules do nothing instead; MariaDB has no rules, and its
// triggers move an insert out of the user's way and leave an update's row as
// it was.
std::vector<std::string> EngineWords::dropWrites(const std::string& userId) const {
    if (maria()) {
        // On insert the user id is set to null; on update the old OnTime and OffTime are written
        // back, so the row keeps its old times.
        return {"create trigger drop_insert before insert on OnDuty for each row begin if new.UserID = '" + userId +
                    "' then set new.UserID = null; end if; end",
            "create trigger drop_update before update on OnDuty for each row begin if old.UserID = '" + userId +
                "' then set new.OnTime = old.OnTime, new.OffTime = old.OffTime; end if; end"};
    }
    return {"create rule drop_insert as on insert to OnDuty where new.UserID = '" + userId + "' do instead nothing",
        "create rule drop_update as on update to OnDuty where old.UserID = '" + userId + "' do instead nothing"};
}

std::vector<std::string> EngineWords::keepWrites() const {
    // The names dropped here are exactly the ones that dropWrites created for that engine.
    if (maria()) return {"drop trigger drop_insert", "drop trigger drop_update"};
    return {"drop rule drop_insert on OnDuty", "drop rule drop_update on OnDuty"};
}

}  // namespace qx::test
