// The host's database as the tests and the demo make it: the tables, the view
// and the clock function the library reads and writes, described once and
// written out in each engine's words. The columns the library fills take
// their sizes from duty/duty_schema.h. The test programs run the statements
// themselves; tools/testdb.sh and tools/testmaria.sh load them through
// tests/db/make_schema.cpp.
#pragma once

#include <string>
#include <vector>

#include "support/engine.h"

namespace qx::test {

enum class ColumnType { Integer, Text, DateTime };

struct SchemaColumn {
    std::string name;
    ColumnType type = ColumnType::Text;
    int size = 0;  // characters, of a text column
    bool notNull = false;
    bool primaryKey = false;
    std::string defaultValue{};  // an SQL expression, or empty
};

struct SchemaTable {
    std::string name;
    std::vector<SchemaColumn> columns;
    // The rows it holds when made or emptied, each a list of SQL values for
    // all its columns: "1".
    std::vector<std::string> rows{};
};

// A view of every column of one table.
struct SchemaView {
    std::string name;
    std::string table;
};

struct SchemaIndex {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
};

struct HotelSchema {
    std::vector<SchemaTable> tables;
    std::vector<SchemaView> views;
    std::vector<SchemaIndex> indexes;
};

// The description.
const HotelSchema& hotelSchema();

// The name of a column type on an engine: "varchar(10)", "timestamp", ...
std::string columnType(Engine engine, ColumnType type, int size = 0);

// The statements that make the whole database on a fresh one: tables with
// their rows, views, indexes and GetDate(), which reads TestClock.
std::vector<std::string> hotelStatements(Engine engine);

// The statements that make the same tables as temporary tables of one
// session, which hide the real ones: a view becomes a table of its own in
// place of its table, so that a test fills the view directly.
std::vector<std::string> scratchHotelStatements(Engine engine);

// The statements that empty every table and put back the rows it starts with.
std::vector<std::string> emptyHotelStatements();

}  // namespace qx::test
