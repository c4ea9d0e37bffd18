/*
 * Opens its own ODBC session with autocommit off and runs one locking statement, keeping that
 * transaction open until release() or the destructor rolls it back.
 */
#include "support/held_lock.h"

#include "duty/odbc_api.h"
#include "duty/odbc_query.h"

namespace qx::test {

HeldLock::HeldLock(const std::string& odbcConnectionString, const std::string& sql) {
    connection_.connect(odbcConnectionString);
    odbc::check(SQLSetConnectAttr(connection_.handle(), SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, connection_.handle(), "SQLSetConnectAttr(AUTOCOMMIT)");
    OdbcQuery query(connection_);
    query.setSql(sql);
    // Fewer than one affected row means nothing is locked, so construction fails instead.
    if (query.execute() < 1) throw Error("the lock statement touched no row: " + sql);
    held_ = true;
}

HeldLock::~HeldLock() {
    try {
        release();
    } catch (...) {
        // The session ends with the connection; the server rolls back then.
    }
}

void HeldLock::release() {
    if (!held_) return;
    // Cleared before the rollback, so a failing SQLEndTran is not tried again by the destructor.
    held_ = false;
    odbc::check(SQLEndTran(SQL_HANDLE_DBC, connection_.handle(), SQL_ROLLBACK), SQL_HANDLE_DBC, connection_.handle(),
        "SQLEndTran");
}

}  // namespace qx::test
