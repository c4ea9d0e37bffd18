// Prints the statements that make the host's database on an engine, each
// ending with ";" (support/hotel_schema.h): tools/testdb.sh and
// tools/testmaria.sh build it and load its output.
//
//   make_schema postgresql|mariadb
#include <cstdio>
#include <string>

#include "support/hotel_schema.h"

int main(int argc, char** argv) {
    const std::string engine = argc == 2 ? argv[1] : "";
    if (engine != "postgresql" && engine != "mariadb") {
        std::fprintf(stderr, "usage: make_schema postgresql|mariadb\n");
        return 2;
    }
    for (const std::string& statement :
        qx::test::hotelStatements(engine == "mariadb" ? qx::test::Engine::MariaDb : qx::test::Engine::PostgreSql)) {
        std::printf("%s;\n", statement.c_str());
    }
    return 0;
}
