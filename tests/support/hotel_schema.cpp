/*
 * Builds lists of SQL statements for a test hotel database from one static description of its
 * tables, seed rows, view and indexes. hotelStatements creates the permanent tables, the view and
 * a GetDate() clock for the given engine. scratchHotelStatements creates temporary copies, naming
 * a table a view reads after that view. emptyHotelStatements clears every table back to its seed
 * rows. columnType supplies each engine's spelling of the column types for all of them.
 */
#include "support/hotel_schema.h"

#include <stdexcept>

#include "duty/duty_schema.h"

namespace qx::test {

namespace {

using qx::schema::kHotelDateSize;
using qx::schema::kPassNoSize;
using qx::schema::kUserIdSize;
using qx::schema::kUserNameSize;

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    // The separator is added only once the text so far is non-empty: {"a","b"} with "," gives
    // "a,b", an empty list gives "", and a leading empty part gets no separator after it.
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string columnDefinition(Engine engine, const SchemaColumn& column) {
    // Clauses follow in a fixed order, so OptionID becomes "OptionID integer primary key default
    // 1" and UserID becomes "UserID varchar(n) not null".
    std::string text = column.name + " " + columnType(engine, column.type, column.size);
    if (column.primaryKey) text += " primary key";
    if (!column.defaultValue.empty()) text += " default " + column.defaultValue;
    if (column.notNull) text += " not null";
    return text;
}

std::vector<std::string> columnNames(const SchemaTable& table) {
    std::vector<std::string> names;
    for (const SchemaColumn& column : table.columns) names.push_back(column.name);
    return names;
}

// Throws std::logic_error when a view names a table the schema lacks.
const SchemaTable& tableNamed(const std::string& name) {
    for (const SchemaTable& table : hotelSchema().tables) {
        if (table.name == name) return table;
    }
    throw std::logic_error("the hotel schema has no table " + name);
}

void addRows(std::vector<std::string>& statements, const std::string& name, const SchemaTable& table) {
    for (const std::string& row : table.rows) {
        // Each row string is already a values list in column order: HotelOption's "1" gives
        // "insert into HotelOption(OptionID) values (1)".
        statements.push_back("insert into " + name + "(" + join(columnNames(table), ",") + ") values (" + row + ")");
    }
}

// The table under `name`, with its rows and its indexes, made by `create`
// ("create table").
void addTable(std::vector<std::string>& statements, Engine engine, const std::string& create, const std::string& name,
    const SchemaTable& table) {
    std::vector<std::string> columns;
    for (const SchemaColumn& column : table.columns) columns.push_back(columnDefinition(engine, column));
    // The seed rows go in before the indexes are made.
    statements.push_back(create + " " + name + " (" + join(columns, ", ") + ")");
    addRows(statements, name, table);
    for (const SchemaIndex& index : hotelSchema().indexes) {
        // Indexes are matched on the schema's table name but built on `name`, so a scratch copy
        // under a view's name still gets its table's indexes.
        if (index.table == table.name) {
            statements.push_back("create index " + index.name + " on " + name + " (" + join(index.columns, ", ") + ")");
        }
    }
}

// The server's clock. A test pins it by putting one instant into TestClock;
// with TestClock empty it is the real time, to the second.
std::string clockFunction(Engine engine) {
    // Any engine other than MariaDB gets the PostgreSQL form, with localtimestamp(0) cutting the
    // real time to whole seconds like now() on MariaDB.
    if (engine == Engine::MariaDb) {
        return "create function GetDate() returns datetime not deterministic reads sql data\n"
               "  return coalesce((select Instant from TestClock limit 1), now())";
    }
    return "create function GetDate() returns timestamp language sql stable as $$\n"
           "  select coalesce((select Instant from TestClock limit 1), localtimestamp(0))\n"
           "$$";
}

}  // namespace

const HotelSchema& hotelSchema() {
    // The helpers leave every other column field at its default, so only text columns built with
    // notNull true get "not null".
    auto text = [](const char* name, int size, bool notNull = false) {
        return SchemaColumn{.name = name, .type = ColumnType::Text, .size = size, .notNull = notNull};
    };
    auto dateTime = [](const char* name) { return SchemaColumn{.name = name, .type = ColumnType::DateTime}; };
    // A function-local static: built on the first call, and every call returns the same object.
    static const HotelSchema schema{
        .tables =
            {
                // The business-day options of the host; GetDate() is selected once per row.
                {.name = "HotelOption",
                    .columns =
                        {{.name = "OptionID", .type = ColumnType::Integer, .primaryKey = true, .defaultValue = "1"}},
                    .rows = {"1"}},
                // Staff, as the host keeps them; the library reads only the view.
                {.name = "HotelUser",
                    .columns = {text("UserID", kUserIdSize, true), text("UserName", kUserNameSize),
                        text("PassNo", kPassNoSize), text("AccessCode", 40)}},
                {.name = "OnDuty",
                    .columns = {text("HotelDate", kHotelDateSize), text("UserID", kUserIdSize),
                        text("UserName", kUserNameSize), text("PassNo", kPassNoSize), dateTime("OnTime"),
                        dateTime("OffTime")}},
                // The instant GetDate() answers, when a test pins it.
                {.name = "TestClock", .columns = {dateTime("Instant")}},
            },
        .views = {{.name = "HotelUser_V", .table = "HotelUser"}},
        // The indexes the site guide recommends: a card finds the duty record
        // and the employee without reading the whole table.
        .indexes = {{.name = "onduty_userid_hoteldate", .table = "OnDuty", .columns = {"UserID", "HotelDate"}},
            {.name = "hoteluser_accesscode", .table = "HotelUser", .columns = {"AccessCode"}}},
    };
    return schema;
}

// MariaDB's timestamp is a different type (seconds since 1970 in UTC, up to
// 2038): its date-times are datetime.
std::string columnType(Engine engine, ColumnType type, int size) {
    switch (type) {
    case ColumnType::Integer: return "integer";
    case ColumnType::Text: return "varchar(" + std::to_string(size) + ")";
    case ColumnType::DateTime: return engine == Engine::MariaDb ? "datetime" : "timestamp";
    }
    // Reached only for a value outside the enumerators; it gives an empty type.
    return {};
}

std::vector<std::string> hotelStatements(Engine engine) {
    std::vector<std::string> statements;
    // Keeps PostgreSQL from reporting notices while the statements run.
    if (engine == Engine::PostgreSql) statements.push_back("set client_min_messages = warning");
    // Tables come first because the view selects from HotelUser, and the clock function last
    // because it reads TestClock.
    for (const SchemaTable& table : hotelSchema().tables)
        addTable(statements, engine, "create table", table.name, table);
    for (const SchemaView& view : hotelSchema().views) {
        statements.push_back("create view " + view.name + " as select " +
                             join(columnNames(tableNamed(view.table)), ", ") + " from " + view.table);
    }
    statements.push_back(clockFunction(engine));
    return statements;
}

std::vector<std::string> scratchHotelStatements(Engine engine) {
    // Temporary tables belong to the session that creates them; no view or GetDate() function is
    // made here.
    const std::string create = engine == Engine::MariaDb ? "create temporary table" : "create temp table";
    std::vector<std::string> statements;
    for (const SchemaTable& table : hotelSchema().tables) {
        std::string name = table.name;
        for (const SchemaView& view : hotelSchema().views) {
            // HotelUser is created as HotelUser_V, so queries against the view name read the
            // scratch table.
            if (view.table == table.name) name = view.name;
        }
        addTable(statements, engine, create, name, table);
    }
    return statements;
}

std::vector<std::string> emptyHotelStatements() {
    std::vector<std::string> statements;
    for (const SchemaTable& table : hotelSchema().tables) {
        // Deleting and then re-inserting leaves each table with only its seed rows, such as
        // HotelOption's single row 1.
        statements.push_back("delete from " + table.name);
        addRows(statements, table.name, table);
    }
    return statements;
}

}  // namespace qx::test
