/*
 * Runs a private database server through the engine's fixture script, and freezes a running
 * server's main process on demand. PrivateCluster picks a free loopback port, has the script start
 * the server there and points ODBCINI at the server folder's odbc.ini; its destructor has the
 * script stop it and ignores any failure. PausedServer asks the script for the main process id,
 * starts a shell that sends SIGSTOP and then blocks on its input pipe, and polls /proc until the
 * process shows state 'T'. Closing that pipe ends the shell, whose EXIT trap sends SIGCONT.
 */
#include "support/private_cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/test_engine.h"

namespace qx::test {

namespace {

// A port no one listens on at the moment.
int freePort() {
    // Binding to port 0 (the zeroed sin_port) lets the kernel choose a port, and getsockname reads
    // back which one it chose; the socket is closed again so that the server can bind the port
    // itself.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

// The state letter of a process ('T' when stopped), or 0 when it is gone.
char processState(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name in parentheses may itself hold spaces or ')', so the state is found two
    // characters after the last ')': in "42 (postgres) T ..." it is 'T'.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

bool waitForState(const std::string& pid, bool stopped) {
    // 500 tries 10 ms apart give the process about five seconds to reach the wanted state.
    for (int i = 0; i < 500; ++i) {
        if ((processState(pid) == 'T') == stopped) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

PausedServer::PausedServer(const std::string& clusterDir) {
    const std::string ask = "'" + engineScript(testEngine()) + "' pid '" + clusterDir + "'";
    if (std::FILE* answer = popen(ask.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, answer)) pid_ = line;
        pclose(answer);
    }
    while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) pid_.pop_back();
    if (pid_.empty()) throw std::runtime_error("no server runs in " + clusterDir);
    // The shell waits for its input to end: when this object closes it, or
    // when the program dies and the pipe goes with it.
    const std::string script =
        "trap 'kill -CONT " + pid_ + "' EXIT; trap 'exit 1' TERM INT HUP; kill -STOP " + pid_ + " && cat >/dev/null";
    shell_ = popen(("sh -c \"" + script + "\"").c_str(), "w");
    // If the shell could not be started or the process was not seen stopped within about five
    // seconds, the pipe is closed (which lets the trap send SIGCONT) before raising.
    if (!shell_ || !waitForState(pid_, true)) {
        if (shell_) pclose(shell_);
        throw std::runtime_error("could not stop the postmaster " + pid_);
    }
}

PausedServer::~PausedServer() {
    // Closing the pipe ends cat, the shell exits and its trap sends SIGCONT; the wait then gives
    // the process up to about five seconds to leave state 'T'.
    pclose(shell_);
    waitForState(pid_, false);
}

PrivateCluster::PrivateCluster(const std::string& dir)
    : script_(engineScript(testEngine())), dir_(testEngine() == Engine::MariaDb ? dir + "_mariadb" : dir) {
    port_ = freePort();
    run("start", std::to_string(port_));
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
}

PrivateCluster::~PrivateCluster() {
    try {
        run("stop");
    } catch (...) {}
}

void PrivateCluster::halt() { run("halt"); }
void PrivateCluster::resume() { run("resume"); }

void PrivateCluster::run(const std::string& command, const std::string& arguments) {
    // The command's output is discarded and only its exit status counts: any status other than
    // zero raises with the whole command line.
    const std::string line = "'" + script_ + "' " + command + " '" + dir_ + "' " + arguments + " >/dev/null";
    if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + line);
}

}  // namespace qx::test
