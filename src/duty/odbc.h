// Owned ODBC handles: an environment with one connection, and statements on
// it. Failures of ODBC calls are raised as DbError with the driver's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/unique_resource.h"
#include "duty/connection_description.h"
#include "duty/driver_profile.h"
#include "duty/query.h"

namespace qx::odbc {

// An ODBC handle (SQLHANDLE) without the platform headers.
using RawHandle = void*;

// How long the library waits for the database, in seconds: for a login, and
// for each statement.
inline constexpr int kLoginTimeLimit = 15;
inline constexpr int kStatementTimeLimit = 30;

struct TimeLimits {
    int loginSeconds = kLoginTimeLimit;
    int statementSeconds = kStatementTimeLimit;  // 0: no limit
};
// The limits of the logins and statements started from now on. The library
// never changes them; tests shorten them.
TimeLimits& timeLimits();

// The ODBC handle types (SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT).
inline constexpr short kEnvironmentHandle = 1;
inline constexpr short kConnectionHandle = 2;
inline constexpr short kStatementHandle = 3;

// SQLFreeHandle.
void freeHandle(short type, RawHandle handle) noexcept;

// Frees an ODBC handle of one type.
template <short Type>
struct HandleDeleter {
    static constexpr short type = Type;
    void operator()(RawHandle handle) const noexcept { freeHandle(Type, handle); }
};

using unique_env = UniqueResource<RawHandle, HandleDeleter<kEnvironmentHandle>>;
using unique_dbc = UniqueResource<RawHandle, HandleDeleter<kConnectionHandle>>;
using unique_stmt = UniqueResource<RawHandle, HandleDeleter<kStatementHandle>>;

// Something that keeps statement handles on a connection and must give them
// up before the connection closes.
class ConnectionUser {
public:
    virtual void releaseStatement() noexcept = 0;

protected:
    ~ConnectionUser() = default;
};

// An ODBC 3 environment and one connection handle in it. Connecting never
// prompts. Not copyable and not movable: users keep a reference to it.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects as the description says, with the settings of the driver's
    // profile added, within the login limit. Does nothing when already
    // connected.
    void connect(ConnectionDescription description);
    // The same with a connection string written out ("DSN=...;UID=...").
    void connect(std::string_view connectionString) { connect(ConnectionDescription::parse(connectionString)); }
    // Frees the users' statements, then disconnects. Never fails; does
    // nothing when not connected.
    void disconnect() noexcept;
    bool connected() const { return connected_; }
    // True when the driver knows the connection to be lost.
    bool dead() const noexcept;
    RawHandle handle() const { return dbc_.get(); }
    // The connection string as the driver completed it at the last connect:
    // the data source's settings as the driver took them (password included).
    const std::string& completedConnectionString() const { return completed_; }
    // The file name of the connection's driver (SQL_DRIVER_NAME).
    std::string driverName() const;
    // The connection's current catalogue, the database it is on
    // (SQL_ATTR_CURRENT_CATALOG); empty when the driver does not say.
    std::string currentCatalog() const;
    // The database product (SQL_DBMS_NAME) as the driver named it at the last
    // connect; empty when it did not say.
    const std::string& dbmsName() const { return dbmsName_; }
    // The profile of the driver of the last connect (or attempt).
    const DriverProfile& profile() const { return *profile_; }

    void attach(ConnectionUser& user);
    void detach(ConnectionUser& user);

    // Puts the statement limit on a new statement handle of this connection
    // (see Statement).
    void applyStatementLimit(RawHandle stmt);

private:
    // Who holds a connection's statements to the statement limit: the
    // driver (it takes SQL_ATTR_QUERY_TIMEOUT), the server (the library set
    // the session's own limit), or no one. Found out on the first statement
    // with a limit.
    enum class LimitKeeper { Unknown, Driver, Server, None };

    void allocateConnectionHandle();
    void applyLoginLimit();
    std::string dataSourceDriver(const std::string& dataSource) const;
    static std::string dataSourceOption(const std::string& dataSource);
    void setServerStatementLimit(int seconds);

    unique_env env_;
    unique_dbc dbc_;
    bool connected_ = false;
    std::string completed_;
    std::string dbmsName_;
    const DriverProfile* profile_ = &driverProfile({});
    LimitKeeper limitKeeper_ = LimitKeeper::Unknown;
    int serverLimit_ = 0;  // the session's limit as the library last set it on the server
    std::vector<ConnectionUser*> users_;
};

// The names of the data sources the driver manager lists for this program
// (user and system ones), on an environment of their own.
std::vector<std::string> dataSourceNames();

// A statement handle on a connected Connection, with the statement limit.
class Statement {
public:
    explicit Statement(Connection& connection);
    RawHandle handle() const { return stmt_.get(); }

private:
    unique_stmt stmt_;
};

// The diagnostic records of a handle as a DbError: the first record's text
// in the ANSI code page, SQLSTATE and native code. `call` names the failing
// call when the driver left no record.
DbError diagnostics(short handleType, RawHandle handle, const std::string& call);

}  // namespace qx::odbc
