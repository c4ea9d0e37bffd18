// The database engines the tests run against.
#pragma once

namespace qx::test {

enum class Engine { PostgreSql, MariaDb };

}  // namespace qx::test
