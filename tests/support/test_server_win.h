// The test cluster's server, stopped and started from a program under Wine:
// tools/testdb.sh serves such requests on the Linux side.
#pragma once

#include <string>

namespace qx::test {

// Asks for "halt" or "resume" (stop or start the server, keeping its data),
// "pause" or "unpause" (freeze or thaw its postmaster) and waits for the
// answer; true when it was carried out.
bool testServer(const std::string& command);

// The postmaster frozen for as long as this object lives: the port takes
// connections but no login is answered. Thawed when it goes, and by the
// request server when that ends first.
class PausedTestServer {
public:
    PausedTestServer();
    ~PausedTestServer();
    PausedTestServer(const PausedTestServer&) = delete;
    PausedTestServer& operator=(const PausedTestServer&) = delete;
    bool paused() const { return paused_; }

private:
    bool paused_;
};

}  // namespace qx::test
