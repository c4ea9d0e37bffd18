// Another session's open transaction, holding the row locks of one statement
// until it ends, as a front-office program editing a record holds them.
#pragma once

#include <string>

#include "duty/odbc.h"

namespace qx::test {

class HeldLock {
public:
    // Connects, turns autocommit off and runs `sql`, which must lock a row.
    HeldLock(const std::string& odbcConnectionString, const std::string& sql);
    // Rolls back, if not released before.
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    void release();

private:
    odbc::Connection connection_;
    bool held_ = false;
};

}  // namespace qx::test
