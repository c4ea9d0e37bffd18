// What a connect to a data source that nobody defined answers on the
// platform the tests run on.
#pragma once

#include <string>

namespace qx::test {

struct ConnectAnswer {
    std::string sqlState;
    std::string text;  // part of the message
};

// The driver manager's IM002 "Data source name not found" on Windows, under
// unixODBC and under Wine 8, whose odbc32 hands the name to unixODBC. Wine 9
// and later look the name up in the registry first and, not finding it, fail
// without a diagnostic record, which the library reports as such.
ConnectAnswer unknownSourceAnswer();

}  // namespace qx::test
