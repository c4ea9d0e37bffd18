// What the library tells a driver, or the database behind it, besides the
// ODBC attributes: the limits for the drivers that do not take them from the
// attributes. The ODBC attributes stay the way every driver is asked first
// (see odbc.cpp); these add the driver's or the server's own words.
//
// MariaDB Connector/ODBC (3.1) takes neither limit from its attribute: it
// answers SQL_ATTR_QUERY_TIMEOUT with 01S02 "Option value changed to default
// (no timeout)" and keeps no statement limit, and it leaves a login that the
// server takes but does not answer waiting without end whatever
// SQL_ATTR_LOGIN_TIMEOUT says. Its own CONN_TIMEOUT keyword bounds that login,
// and MariaDB's session variable max_statement_time (seconds) has the server
// end a statement that runs longer, a wait for another session's row lock
// included (error 1969, "Query execution was interrupted (max_statement_time
// exceeded)"), as psqlODBC has PostgreSQL do with statement_timeout.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::odbc {

// The keywords and values of an ODBC connection string, in order. A value in
// braces may hold ";" and "}}" for "}".
std::vector<std::pair<std::string, std::string>> connectionPairs(std::string_view connectionString);

// The value of a keyword (compared without regard to case); empty when the
// string does not have it.
std::string connectionValue(std::string_view connectionString, std::string_view keyword);

// Whether a driver, as the driver manager names it (a data source's driver:
// its registered name, or its file under unixODBC), is MariaDB Connector/ODBC.
bool isMariaDbDriver(std::string_view driver);

// The connection string with the login limit added in the driver's own words
// where its attribute is not enough: ";CONN_TIMEOUT=<seconds>" for MariaDB's
// driver. Unchanged for any other driver, or without a limit.
std::string withLoginLimit(const std::string& connectionString, std::string_view driver, int seconds);

// The connection string with MariaDB's "found rows" flag (2) set in the
// driver's OPTION bits, so that a row count tells the rows a statement
// matched, as other drivers count them, not only those whose values it
// changed. The bits come from the string's own OPTION (or OPTIONS), else from
// `dataSourceOption`, the data source's setting; the other bits stay as they
// are. Unchanged for any other driver.
std::string withMatchedRowCounts(
    const std::string& connectionString, std::string_view driver, std::string_view dataSourceOption);

// The statement that gives a session the statement limit on the server, for
// a database product (SQL_DBMS_NAME) whose driver keeps no limit of its own:
// "SET SESSION max_statement_time=<seconds>" for MariaDB (0: none). Empty
// when the product has no such setting the library knows.
std::string serverStatementLimitSql(std::string_view dbmsName, int seconds);

// A select that answers an estimate of a table's rows from what the server
// keeps about the table, without reading it, for a database product
// (SQL_DBMS_NAME): PostgreSQL's pg_class.reltuples (its live-row count
// while the table has never been analysed), MariaDB's
// information_schema.TABLES.TABLE_ROWS. Its parameters are :owner, the
// table's schema as SQLTables names it (for MariaDB, which has none, its
// catalogue: the database), and :table, its name as stored. One row with
// one number, or null or no row when the server has no estimate. Empty when
// the product has no such statement the library knows.
std::string tableRowEstimateSql(std::string_view dbmsName);

// "create index <index> on <table> (<column>, ...)" in a database product's
// words, each name as the server stores it (SQLTables, SQLColumns and result
// descriptions give it so) and quoted where an unquoted name would not reach
// it: on PostgreSQL one with capitals or other characters than letters,
// digits and "_" (unquoted names are folded to lower case), elsewhere one
// with other characters. `table` may be "schema.table" parts: each part is
// quoted on its own.
std::string createIndexSql(std::string_view dbmsName, const std::string& index, const std::vector<std::string>& table,
    const std::vector<std::string>& columns);

}  // namespace qx::odbc
