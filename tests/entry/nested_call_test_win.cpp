// A host calls the library while a call of it is still open: its own timer
// fires inside the duty dialog's modal loop, or a second thread of it calls.
// The host process (nested_call_host.exe, copied with the DLL into a folder
// of its own) drives the open dialog and reports what it saw; here the
// database says what was stored, and a host that hangs is ended and fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "duty/duty_module.h"
#include "localisation/table_file.h"
#include "support/child_process_win.h"
#include "support/scratch_db.h"

namespace {

namespace fs = std::filesystem;
namespace test = qx::test;

// "张伟" (Zhang Wei), card 12345; Maria, card ;34567?.
const std::string kZhang = "\xd5\xc5\xce\xb0";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scenario {
    const char* name;
    bool onDuty;      // the open call: EmpOnDuty, else EmpOffDuty
    const char* way;  // who calls inside it: "timer" or "thread"
    friend void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }
};

class NestedCall : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        folder_ = test::makeHostFolder("nested-call", {"qxempduty.dll", "nested_call_host.exe"});

        admin_.ConnectDatabase(test::testDataSource());
        test::run(admin_.qGetData, {
                                       "delete from OnDuty",
                                       "delete from HotelUser",
                                       "delete from TestClock",
                                       "insert into TestClock values ('2026-12-10 12:00:00')",
                                       "insert into HotelUser values ('0001', '" + kZhang + "', 'P-1001', '12345')",
                                       "insert into HotelUser values ('0003', 'Maria', 'P-1003', ';34567?')",
                                   });
        if (!GetParam().onDuty)
            test::run(admin_.qGetData, {"insert into OnDuty (HotelDate, UserID, UserName, PassNo, OnTime) values "
                                        "('2026-12-10', '0001', '" +
                                               kZhang + "', 'P-1001', '2026-12-10 08:00:00')",
                                           "insert into OnDuty (HotelDate, UserID, UserName, PassNo, OnTime) values "
                                           "('2026-12-10', '0003', 'Maria', 'P-1003', '2026-12-10 08:05:00')"});
    }
    void TearDown() override {
        test::run(admin_.qGetData, {"delete from OnDuty", "delete from HotelUser", "delete from TestClock"});
        test::removeHostFolder(folder_, HasFailure());
    }

    qx::TdmDuty admin_;
    fs::path folder_;
};

TEST_P(NestedCall, TheOpenDialogStoresTheNextCardClosesOnItsButtonAndTheHostEndsNormally) {
    const Scenario& s = GetParam();
    const fs::path output = folder_ / "host.txt";
    const std::string arguments = std::string(s.onDuty ? "on " : "off ") + s.way + " " + test::testDataSource() +
                                  " 12345 " + kZhang + " ;34567? Maria";
    std::string command = "\"";
    command += (folder_ / "nested_call_host.exe").string();
    command += "\" " + arguments;
    const auto host = test::startProcess(command, folder_, output);
    ASSERT_TRUE(host) << "cannot start the host (error " << GetLastError() << ")";
    const int code = test::finishProcess(host, 120000);
    const std::string seen = readText(output);
    std::printf("%s", seen.c_str());
    ASSERT_NE(code, -1) << "the host hung and was ended:\n" << seen;
    EXPECT_EQ(code, 0) << seen;

    // Both cards of the open call are stored, in its mode, and nothing else:
    // a call inside it wrote no record of its own.
    const std::string column = s.onDuty ? "OnTime" : "OffTime";
    EXPECT_EQ(test::scalar(admin_.qGetData, "select count(*) from OnDuty"), "2");
    for (const char* user : {"0001", "0003"})
        EXPECT_EQ(test::scalar(admin_.qGetData, "select " + column + " from OnDuty where UserID = '" + user + "'"),
            "2026-12-10 12:00:00")
            << user;
    if (s.onDuty) {
        EXPECT_EQ(test::scalar(admin_.qGetData, "select count(OffTime) from OnDuty"), "0");
    }

    // The open call saved its table file as usual.
    const auto table = qx::tablefile::load((folder_ / "qxempduty_str.cds").string());
    ASSERT_TRUE(table) << "no table file beside the host";
    EXPECT_GE(table->rows.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(WhileADialogIsOpen, NestedCall,
    testing::Values(Scenario{"ClockInTimer", true, "timer"}, Scenario{"ClockOutTimer", false, "timer"},
        Scenario{"ClockInThread", true, "thread"}, Scenario{"ClockOutThread", false, "thread"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
