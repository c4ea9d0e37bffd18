#include "support/test_server_win.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/gui_helpers_win.h"

namespace qx::test {

// A request is a file in the cluster's folder, and the script's exit status
// comes back in another (the Linux folder is drive Z: here).
bool testServer(const std::string& command) {
    const char* dir = std::getenv("QX_TESTDB_DIR");
    if (!dir) return false;
    const std::filesystem::path folder = std::string("Z:") + dir;
    const auto done = folder / ("done-" + command);
    std::filesystem::remove(done);
    std::ofstream(folder / ("request-" + command)).put('\n');
    if (!waitUntil([&] { return std::filesystem::exists(done); }, 60000)) return false;
    std::ifstream in(done);
    int status = -1;
    return in >> status && status == 0;
}

PausedTestServer::PausedTestServer() : paused_(testServer("pause")) {}

PausedTestServer::~PausedTestServer() {
    if (paused_) testServer("unpause");
}

}  // namespace qx::test
