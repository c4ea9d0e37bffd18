#include "duty/odbc.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/ansi_text.h"
#include "duty/driver_text.h"
#include "duty/odbc_api.h"

namespace qx::odbc {

TimeLimits& timeLimits() {
    static TimeLimits limits;
    return limits;
}

namespace {

// One diagnostic record as read by the ANSI call (SQLCHAR) or the wide one
// (SQLWCHAR).
template <typename Char>
struct Record {
    bool found = false;
    std::basic_string<Char> state;
    long native = 0;
    std::basic_string<Char> text;
};

template <typename Char, typename Read>
Record<Char> readRecord(Read read) {
    std::array<Char, 6> state{};
    SQLINTEGER native = 0;
    std::vector<Char> text(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = read(state.data(), &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &length);
    // A message that did not fit is asked for again with more room. Drivers
    // tell it differently: with SQL_SUCCESS_WITH_INFO and the full length,
    // or (psqlODBC) with SQL_SUCCESS and the length of what fitted, a full
    // buffer. The buffer's size is a SQLSMALLINT: 32767 characters at most.
    constexpr size_t kLargest = 32767;
    while (SQL_SUCCEEDED(rc) && static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) + 1 >= text.size() &&
           text.size() < kLargest) {
        text.assign(std::min(kLargest, std::max(text.size() * 2, static_cast<size_t>(length) + 2)), 0);
        rc = read(state.data(), &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &length);
    }
    Record<Char> record;
    if (!SQL_SUCCEEDED(rc)) return record;
    record.found = true;
    const size_t size = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), text.size() - 1);
    record.text.assign(text.data(), size);
    size_t stateLength = 0;
    while (stateLength < 5 && state[stateLength] != 0) ++stateLength;
    record.state.assign(state.data(), stateLength);
    record.native = static_cast<long>(native);
    return record;
}

// The first record read field by field (SQLGetDiagField), in the ANSI form.
Record<SQLCHAR> readFields(short handleType, RawHandle handle) {
    return readRecord<SQLCHAR>(
        [&](SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT size, SQLSMALLINT* length) {
            SQLSMALLINT stateLength = 0;
            SQLRETURN rc = SQLGetDiagField(handleType, handle, 1, SQL_DIAG_SQLSTATE, state, 6, &stateLength);
            if (!SQL_SUCCEEDED(rc)) return rc;
            rc = SQLGetDiagField(handleType, handle, 1, SQL_DIAG_NATIVE, native, 0, nullptr);
            if (!SQL_SUCCEEDED(rc)) return rc;
            return SQLGetDiagField(handleType, handle, 1, SQL_DIAG_MESSAGE_TEXT, text, size, length);
        });
}

}  // namespace

// The record is read through both calls, and driverText() picks the form
// that holds the characters: the driver manager alone knows how a driver's
// bytes are meant, and not every manager knows it for every message.
//
// unixODBC keeps its own copy of a Unicode driver's records, made through
// the wide form, and drops a record whose text it cannot convert: a driver
// that hands over a server message in the connection's GBK where unixODBC
// expects UTF-8 (driver_profile.cpp), and SQLGetDiagRec then finds no record (SQL_DIAG_NUMBER 0)
// while the driver still answers for the fields of record 1. Those are read
// when neither call found the record.
DbError diagnostics(short handleType, RawHandle handle, const std::string& call) {
    const Record<SQLWCHAR> wide = readRecord<SQLWCHAR>(
        [&](SQLWCHAR* state, SQLINTEGER* native, SQLWCHAR* text, SQLSMALLINT size, SQLSMALLINT* length) {
            return SQLGetDiagRecW(handleType, handle, 1, state, native, text, size, length);
        });
    Record<SQLCHAR> narrow = readRecord<SQLCHAR>(
        [&](SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT size, SQLSMALLINT* length) {
            return SQLGetDiagRec(handleType, handle, 1, state, native, text, size, length);
        });
    if (!wide.found && !narrow.found) {
        narrow = readFields(handleType, handle);
    }
    if (!wide.found && !narrow.found) {
        return DbError(call + " failed without a diagnostic record");
    }
    const std::string ansi(narrow.text.begin(), narrow.text.end());
    const std::u16string units(wide.text.begin(), wide.text.end());
    std::string message = driverText(ansi, units);
    // Drivers like to end their texts with line breaks.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    std::string state = narrow.found ? std::string(narrow.state.begin(), narrow.state.end())
                                     : std::string(wide.state.begin(), wide.state.end());  // ASCII
    return DbError(message, std::move(state), narrow.found ? narrow.native : wide.native);
}

// SQL_PARAM_DATA_AVAILABLE of ODBC 3.8, which not every header declares.
constexpr SQLRETURN kParamDataAvailable = 101;

SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, std::string_view call) {
    switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
    case SQL_NO_DATA: return rc;
    case SQL_ERROR: throw diagnostics(handleType, handle, std::string(call));
    case SQL_INVALID_HANDLE: throw DbError(std::string(call) + ": invalid handle");
    case SQL_STILL_EXECUTING:
    case SQL_NEED_DATA:
    case kParamDataAvailable:
        // Asynchronous calls and data at execution are never asked for.
        throw DbError(std::string(call) + " returned " + std::to_string(rc) + ", which this library never asks for");
    default:
        // A driver manager that failed in a way of its own (a fault caught
        // and its code handed back) must not pass for a success.
        throw DbError(std::string(call) + " returned " + std::to_string(rc) + ", not an ODBC return code");
    }
}

static_assert(
    kEnvironmentHandle == SQL_HANDLE_ENV && kConnectionHandle == SQL_HANDLE_DBC && kStatementHandle == SQL_HANDLE_STMT);

void freeHandle(short type, RawHandle handle) noexcept { SQLFreeHandle(type, handle); }

namespace {

// A new handle of the owner's type.
template <class Owner>
Owner allocate(SQLHANDLE parent, SQLSMALLINT parentType, const char* call) {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    SQLRETURN rc = SQLAllocHandle(Owner::deleter_type::type, parent, &handle);
    if (!SQL_SUCCEEDED(rc)) {
        // A failed allocation leaves its diagnostics on the parent handle.
        if (parent != SQL_NULL_HANDLE) {
            check(SQL_ERROR, parentType, parent, call);
        }
        throw DbError(std::string(call) + " failed: the ODBC driver manager is not available");
    }
    return Owner(handle);
}

// An ODBC 3 environment.
unique_env newEnvironment() {
    unique_env env = allocate<unique_env>(SQL_NULL_HANDLE, 0, "SQLAllocHandle(ENV)");
    check(SQLSetEnvAttr(
              env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
        SQL_HANDLE_ENV, env.get(), "SQLSetEnvAttr");
    return env;
}

// A text an ODBC call wrote into `buffer`, `length` long, cut to the buffer
// when the driver reported more than fits.
std::string bufferText(const std::vector<SQLCHAR>& buffer, SQLSMALLINT length) {
    const size_t size = std::min(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), buffer.size() - 1);
    return std::string(reinterpret_cast<const char*>(buffer.data()), size);
}

}  // namespace

namespace {

// A data source as the driver manager lists it: its name, and its driver (its
// registered name, or under unixODBC the file the data source names).
struct DataSource {
    std::string name;
    std::string driver;
};

std::vector<DataSource> dataSources(SQLHENV env) {
    std::vector<DataSource> sources;
    std::vector<SQLCHAR> name(SQL_MAX_DSN_LENGTH + 1);
    std::vector<SQLCHAR> driver(512);
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN rc =
            check(SQLDataSources(env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength,
                      driver.data(), static_cast<SQLSMALLINT>(driver.size()), &driverLength),
                SQL_HANDLE_ENV, env, "SQLDataSources");
        if (rc == SQL_NO_DATA) break;
        sources.push_back({bufferText(name, nameLength), bufferText(driver, driverLength)});
    }
    return sources;
}

}  // namespace

std::vector<std::string> dataSourceNames() {
    unique_env env = newEnvironment();
    std::vector<std::string> names;
    for (DataSource& source : dataSources(env.get())) names.push_back(std::move(source.name));
    return names;
}

Connection::Connection() {
    env_ = newEnvironment();
    allocateConnectionHandle();
}

Connection::~Connection() { disconnect(); }

void Connection::allocateConnectionHandle() {
    dbc_ = allocate<unique_dbc>(env_.get(), SQL_HANDLE_ENV, "SQLAllocHandle(DBC)");
}

// The driver's profile comes from the description's DRIVER, else from the
// data source's entry. A login that fails is a connection error whatever the
// driver's SQLSTATE: psqlODBC reports every failed login as 08001, others a
// refused one as 28000 and an unreachable server as HY000.
void Connection::connect(ConnectionDescription description) {
    if (connected_) {
        return;
    }
    if (!dbc_) {
        allocateConnectionHandle();
    }
    applyLoginLimit();
    const std::string dataSource = description.value("DSN").value_or("");
    std::string driver = description.value("DRIVER").value_or("");
    if (driver.empty()) driver = dataSourceDriver(dataSource);
    profile_ = &driverProfile(driver);
    profile_->addLoginLimit(description, timeLimits().loginSeconds);
    if (profile_->matchedRowsOption != 0) profile_->addMatchedRowCounts(description, dataSourceOption(dataSource));
    std::string in = description.text();
    std::vector<SQLCHAR> out(4096);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQL_ERROR;
    try {
        rc = check(SQLDriverConnect(dbc_.get(), nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                       static_cast<SQLSMALLINT>(in.size()), out.data(), static_cast<SQLSMALLINT>(out.size()),
                       &outLength, SQL_DRIVER_NOPROMPT),
            SQL_HANDLE_DBC, dbc_.get(), "SQLDriverConnect");
    } catch (const DbError& e) {
        throw DbError(e.message(), e.sqlState(), e.nativeCode(), true);
    }
    if (rc == SQL_NO_DATA) {
        // Only a dialog the user cancelled answers this, and none is ever shown.
        throw DbError("SQLDriverConnect: no connection was made", "08001");
    }
    completed_ = bufferText(out, outLength);
    connected_ = true;
    limitKeeper_ = LimitKeeper::Unknown;
    serverLimit_ = 0;
    // A driver that does not name its product leaves the server's statement
    // limit unset (see applyStatementLimit); the connection still serves.
    std::vector<SQLCHAR> name(256);
    SQLSMALLINT nameLength = 0;
    dbmsName_ = SQL_SUCCEEDED(SQLGetInfo(
                    dbc_.get(), SQL_DBMS_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength))
                    ? bufferText(name, nameLength)
                    : std::string();
}

// The driver bits a data source keeps under OPTION (or its alias OPTIONS),
// read as its driver reads them: through the driver manager's installer
// library, from odbc.ini or the registry. Empty without a data source or the
// setting.
std::string Connection::dataSourceOption(const std::string& dataSource) {
    if (dataSource.empty()) return {};
    for (const char* key : {"OPTION", "OPTIONS"}) {
        std::array<char, 64> value{};
        const int length = SQLGetPrivateProfileString(
            dataSource.c_str(), key, "", value.data(), static_cast<int>(value.size()), "odbc.ini");
        if (length > 0) return std::string(value.data(), std::min<std::size_t>(length, value.size() - 1));
    }
    return {};
}

// The driver the driver manager lists for a data source; empty when the
// source is not listed, or the list cannot be read (the connect then says
// what is wrong).
std::string Connection::dataSourceDriver(const std::string& dataSource) const {
    if (dataSource.empty()) return {};
    try {
        for (const DataSource& source : dataSources(env_.get())) {
            if (equalsIgnoringAsciiCase(source.name, dataSource)) return source.driver;
        }
    } catch (const DbError&) {}
    return {};
}

std::string Connection::driverName() const {
    if (!connected_) {
        throw DbError("The database is not connected", "08003");
    }
    std::vector<SQLCHAR> name(256);
    SQLSMALLINT length = 0;
    check(SQLGetInfo(dbc_.get(), SQL_DRIVER_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()), &length),
        SQL_HANDLE_DBC, dbc_.get(), "SQLGetInfo(SQL_DRIVER_NAME)");
    return bufferText(name, length);
}

std::string Connection::currentCatalog() const {
    if (!connected_) {
        throw DbError("The database is not connected", "08003");
    }
    std::vector<SQLCHAR> name(256);
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(
            dbc_.get(), SQL_ATTR_CURRENT_CATALOG, name.data(), static_cast<SQLINTEGER>(name.size()), &length)))
        return {};
    return bufferText(name, static_cast<SQLSMALLINT>(std::clamp<SQLINTEGER>(length, 0, 255)));
}

// The login limit goes on the handle before every connect, the first and a
// reconnect alike, never left to the platform's default: unixODBC hands a
// driver only a value the program set (Wine 8's odbc32 passes on just that),
// while Wine 10's odbc32 sets 15 s of its own. psqlODBC makes the value
// libpq's connect_timeout, which bounds the whole login, a server that takes
// the connection and then does not answer included (08001 "timeout
// expired"). A driver that does not bound that wait by the attribute gets
// the limit in its own words from its profile (driver_profile.cpp). A driver manager that refuses the attribute leaves
// the login without a limit rather than the desk without a database.
void Connection::applyLoginLimit() {
    const int seconds = timeLimits().loginSeconds;
    if (seconds <= 0) {
        return;
    }
    (void)SQLSetConnectAttr(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
}

void Connection::disconnect() noexcept {
    if (!connected_) {
        return;
    }
    // Statements go first: the driver manager frees them itself on
    // disconnect, and their owners would free them a second time.
    for (ConnectionUser* user : users_) {
        user->releaseStatement();
    }
    connected_ = false;
    if (!SQL_SUCCEEDED(SQLDisconnect(dbc_.get()))) {
        // The handle may be left in a state no one can use again (a lost
        // server, an open transaction): start over with a fresh one.
        dbc_.reset();
        try {
            allocateConnectionHandle();
        } catch (...) {
            // Leaves the connection without a handle; the next connect reports it.
        }
    }
}

bool Connection::dead() const noexcept {
    if (!connected_) {
        return false;
    }
    // A driver that cannot tell is taken to have a live connection.
    SQLUINTEGER value = SQL_CD_FALSE;
    SQLRETURN rc = SQLGetConnectAttr(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &value, sizeof value, nullptr);
    return SQL_SUCCEEDED(rc) && value == SQL_CD_TRUE;
}

void Connection::attach(ConnectionUser& user) { users_.push_back(&user); }

void Connection::detach(ConnectionUser& user) {
    users_.erase(std::remove(users_.begin(), users_.end(), &user), users_.end());
}

Statement::Statement(Connection& connection) {
    if (!connection.connected()) {
        throw DbError("The database is not connected", "08003");
    }
    stmt_ = allocate<unique_stmt>(connection.handle(), SQL_HANDLE_DBC, "SQLAllocHandle(STMT)");
    connection.applyStatementLimit(stmt_.get());
}

// Each statement handle carries the statement limit; an expired limit fails
// the statement like any other error, and the connection stays usable.
// Drivers enforce it their own way. psqlODBC has the server do it: before the
// first statement of a connection, and whenever the value changes, it sends
// "SET statement_timeout" (the server then cancels with 57014); it cannot
// bound a server process that has stopped or a network that went silent.
// A driver that keeps a limit of its own answers SQL_SUCCESS_WITH_INFO
// (01S02, value changed), one without the option an error (HYC00): either
// way the statement runs, with the driver's limit or none, rather than the
// desk refusing every card. A driver may answer 01S02 and keep no limit at
// all (the value reads back as 0): where the driver's profile knows the
// server's own setting (driver_profile.cpp), the library does what psqlODBC
// does, before the connection's first statement with a limit and whenever the
// value changes.
void Connection::applyStatementLimit(RawHandle stmt) {
    const int seconds = timeLimits().statementSeconds;
    if (seconds > 0) {
        const SQLRETURN rc = SQLSetStmtAttr(
            stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), SQL_IS_UINTEGER);
        if (limitKeeper_ == LimitKeeper::Unknown) {
            // Room for two values, of which the first is read: in a 32-bit
            // process, Wine's odbc32 (WoW64) hands the buffer to a 64-bit
            // driver, which writes a 64-bit value.
            SQLULEN kept[2] = {};
            const bool driverKeeps =
                rc == SQL_SUCCESS ||
                (rc == SQL_SUCCESS_WITH_INFO &&
                    SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, kept, sizeof kept[0], nullptr)) &&
                    kept[0] > 0);
            limitKeeper_ = driverKeeps                                                ? LimitKeeper::Driver
                           : !profile_->statementLimitSql(dbmsName_, seconds).empty() ? LimitKeeper::Server
                                                                                      : LimitKeeper::None;
        }
    }
    if (limitKeeper_ == LimitKeeper::Server && serverLimit_ != std::max(seconds, 0)) {
        setServerStatementLimit(std::max(seconds, 0));
    }
}

// On a statement handle of its own, which goes before the caller's runs.
void Connection::setServerStatementLimit(int seconds) {
    std::string sql = profile_->statementLimitSql(dbmsName_, seconds);
    unique_stmt stmt = allocate<unique_stmt>(dbc_.get(), SQL_HANDLE_DBC, "SQLAllocHandle(STMT)");
    check(SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size())),
        SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect");
    serverLimit_ = seconds;
}

}  // namespace qx::odbc
