#include "support/test_engine.h"

#include <cstdlib>
#include <stdexcept>

#include "support/card_fixture.h"

namespace qx::test {

Engine testEngine() {
    const char* name = std::getenv("QX_TEST_ENGINE");
    const std::string engine = name ? name : "";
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
    if (login.rfind(dsn, 0) != 0) throw std::logic_error("kTestLogin does not start with " + dsn);
    return login.replace(0, dsn.size(), std::string("DSN=") + engineDataSource(engine) + ";");
}

}  // namespace qx::test
