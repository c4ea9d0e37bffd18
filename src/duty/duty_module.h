// The database module of the duty dialogs: one ODBC connection to the host's
// data source and the queries the clock-in/clock-out transaction runs on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "duty/odbc.h"
#include "duty/odbc_query.h"

namespace qx {

// The data source used when the host names none.
inline constexpr const char* kDefaultDataSource = "dinoraasa";

// The login the library always uses.
inline constexpr const char* kDatabaseUser = "dba";
inline constexpr const char* kDatabasePassword = "KRe7tmqB";

// The module's connection string in the provider's words: the login and the
// data source name, inserted as it is.
std::string buildConnectionString(std::string_view dataSource);

// The connection the module makes: the data source with the library's login.
// The name ends at a ";", as it does in the connection string above.
odbc::ConnectionDescription connectionDescription(std::string_view dataSource);

class TdmDuty {
public:
    // Creates the connection (not connected) and the two queries on it.
    // Raises DbError when ODBC is not available.
    TdmDuty();
    // Runs DataModuleDestroy: the connection closes before anything is freed.
    ~TdmDuty();
    TdmDuty(const TdmDuty&) = delete;
    TdmDuty& operator=(const TdmDuty&) = delete;

    // Connects to the named data source ("dinoraasa" when the name is empty)
    // as the library's database user. Raises DbError with the driver's text.
    void ConnectDatabase(const std::string& name);
    // Disconnects and connects again with the same connection string, for a
    // connection the server has dropped.
    void reconnect();
    void DataModuleDestroy(TdmDuty& sender);

    const std::string& DataSourceName() const { return dataSourceName_; }
    const std::string& connectionString() const { return connectionString_; }

    odbc::Connection ac1;
    OdbcQuery qGetData{ac1};
    OdbcQuery qSetData{ac1};

private:
    std::string dataSourceName_;
    std::string connectionString_;
    odbc::ConnectionDescription connection_;
};

// The one module of a run, or none. Only OpenDutyModule and CloseDutyModule
// change it.
extern std::unique_ptr<TdmDuty> dmDuty;

// Makes sure the module exists; the first call initialises COM for the
// calling thread (single-threaded apartment), then creates the module. When
// the creation fails, COM is left as it was.
void OpenDutyModule();
// Frees the module if there is one, then undoes the initialisation of COM if
// it counted: a thread that was in the multithreaded apartment keeps it.
// Without a module it does nothing at all.
void CloseDutyModule();

// How the module reaches COM. Tests replace these to watch the calls; on
// Windows they are CoInitialize (true for S_OK and S_FALSE, which each want
// their CoUninitialize; false for a failure such as RPC_E_CHANGED_MODE) and
// CoUninitialize, elsewhere nothing.
struct ComCalls {
    bool (*initialize)();
    void (*uninitialize)();
};
ComCalls& comCalls();

// How OpenDutyModule creates the module; tests make it fail.
using DutyModuleFactory = std::unique_ptr<TdmDuty> (*)();
DutyModuleFactory& dutyModuleFactory();

}  // namespace qx
