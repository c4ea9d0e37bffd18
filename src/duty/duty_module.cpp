/*
 * Keeps the run's single duty module, the COM apartment it runs in, and the connection settings it
 * logs in with. OpenDutyModule makes the ComApartment before the module and hands it to
 * moduleApartment only once creation succeeds, so a throwing factory destroys the apartment and
 * undoes COM. CloseDutyModule frees the module before the apartment. comCalls and
 * dutyModuleFactory are function-local statics that tests may replace.
 */
#include "duty/duty_module.h"

namespace qx {

#ifdef _WIN32
bool platformComInitialize();  // com_win.cpp
void platformComUninitialize();
#else
// No COM outside Windows; the ODBC driver manager needs none.
static bool platformComInitialize() { return false; }
static void platformComUninitialize() {}
#endif

ComCalls& comCalls() {
    // Built on first use; changing its members affects every later apartment.
    static ComCalls calls{platformComInitialize, platformComUninitialize};
    return calls;
}

DutyModuleFactory& dutyModuleFactory() {
    static DutyModuleFactory factory = [] { return std::make_unique<TdmDuty>(); };
    return factory;
}

std::unique_ptr<TdmDuty> dmDuty;

namespace {

// COM on the calling thread for as long as the module lives: uninitialised
// when this goes, exactly when the initialisation counted.
class ComApartment {
public:
    // Remembers whether the initialisation counted, so the destructor balances it only then.
    ComApartment() : owed_(comCalls().initialize()) {}
    ~ComApartment() {
        if (owed_) comCalls().uninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool owed_;
};

std::unique_ptr<ComApartment> moduleApartment;

}  // namespace

std::string buildConnectionString(std::string_view dataSource) {
    return std::string("Provider=MSDASQL.1;Password=") + kDatabasePassword +
           ";Persist Security Info=True;User ID=" + kDatabaseUser + ";Data Source=" + std::string(dataSource);
}

odbc::ConnectionDescription connectionDescription(std::string_view dataSource) {
    // The DSN ends at the first ";", while buildConnectionString keeps the whole text.
    return {{"DSN", std::string(dataSource.substr(0, dataSource.find(';')))}, {"UID", kDatabaseUser},
        {"PWD", kDatabasePassword}};
}

TdmDuty::TdmDuty()
    : connectionString_(buildConnectionString(kDefaultDataSource)),
      connection_(connectionDescription(kDefaultDataSource)) {}

TdmDuty::~TdmDuty() { DataModuleDestroy(*this); }

void TdmDuty::ConnectDatabase(const std::string& name) {
    // The name and both settings are stored before connecting, so when connect raises, reconnect
    // still uses the new data source.
    dataSourceName_ = name.empty() ? std::string(kDefaultDataSource) : name;
    connectionString_ = buildConnectionString(dataSourceName_);
    connection_ = connectionDescription(dataSourceName_);
    // Drops any earlier session before opening the new one.
    ac1.disconnect();
    ac1.connect(connection_);
}

void TdmDuty::reconnect() {
    ac1.disconnect();
    ac1.connect(connection_);
}

void TdmDuty::DataModuleDestroy(TdmDuty& /*sender*/) { ac1.disconnect(); }

void OpenDutyModule() {
    if (dmDuty) {
        return;
    }
    // COM is initialised before the module is created; if the factory throws, this local owner
    // undoes COM.
    auto apartment = std::make_unique<ComApartment>();
    dmDuty = dutyModuleFactory()();
    moduleApartment = std::move(apartment);
}

void CloseDutyModule() {
    if (!dmDuty) {
        return;
    }
    // The module goes first, so its connection closes while COM is still initialised.
    dmDuty.reset();
    moduleApartment.reset();
}

}  // namespace qx
