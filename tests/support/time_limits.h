// The library's time limits for the length of one test, shortened so that a
// test of an expired limit does not wait the shipped half minute.
#pragma once

#include "duty/odbc.h"

namespace qx::test {

class ScopedTimeLimits {
public:
    ScopedTimeLimits(int loginSeconds, int statementSeconds);
    ~ScopedTimeLimits();
    ScopedTimeLimits(const ScopedTimeLimits&) = delete;
    ScopedTimeLimits& operator=(const ScopedTimeLimits&) = delete;

private:
    odbc::TimeLimits saved_;
};

}  // namespace qx::test
