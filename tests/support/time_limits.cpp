/*
 * Puts the given pair into the library's odbc::timeLimits() for this object's life and restores
 * the saved pair when it goes.
 */
#include "support/time_limits.h"

namespace qx::test {

ScopedTimeLimits::ScopedTimeLimits(int loginSeconds, int statementSeconds) : saved_(odbc::timeLimits()) {
    odbc::timeLimits() = {loginSeconds, statementSeconds};
}

ScopedTimeLimits::~ScopedTimeLimits() { odbc::timeLimits() = saved_; }

}  // namespace qx::test
