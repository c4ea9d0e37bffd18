// The database engine a test program runs against: PostgreSQL, the qx_db
// fixture's cluster, unless QX_TEST_ENGINE says "mariadb", the qx_maria
// fixture's server. CTest runs a program on MariaDB as a test of its own
// (<name>_mariadb, see qx_test in cmake/QxHelpers.cmake).
#pragma once

#include <string>

namespace qx::test {

enum class Engine { PostgreSql, MariaDb };

// The engine of this run, from QX_TEST_ENGINE; an unknown name raises.
Engine testEngine();
// "PostgreSQL" or "MariaDB".
const char* engineName(Engine engine);

// The data source of the engine's test database: "qxtest" or "qxmaria".
const char* engineDataSource(Engine engine);
// The tests' login on that data source, as the library's own: user dba.
std::string engineLogin(Engine engine);

}  // namespace qx::test
