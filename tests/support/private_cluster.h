// A database server of one test program's own, of the run's engine (a
// PostgreSQL cluster of tools/testdb.sh, or a MariaDB server of
// tools/testmaria.sh), for tests that stop the server or read its statement
// log: nobody else's statements reach it and nobody else sees it go down.
// Native builds only.
#pragma once

#include <cstdio>
#include <string>

namespace qx::test {

// Freezes a server's main process (SIGSTOP) for as long as it lives: the port
// still takes connections, but no login is answered (PostgreSQL's sessions
// already open go on; MariaDB's, threads of that process, stop too). A shell
// holds the freeze and thaws the server in its exit trap, which runs when
// this object goes and equally when the test program dies.
class PausedServer {
public:
    explicit PausedServer(const std::string& clusterDir);
    ~PausedServer();
    PausedServer(const PausedServer&) = delete;
    PausedServer& operator=(const PausedServer&) = delete;

private:
    std::FILE* shell_ = nullptr;
    std::string pid_;
};

class PrivateCluster {
public:
    // Starts a server in `dir` (for MariaDB in `dir`_mariadb, so that the
    // runs of one program on both engines may go side by side) on a free
    // port and points ODBCINI at its data sources.
    explicit PrivateCluster(const std::string& dir);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    void halt();
    void resume();
    std::string dir() const { return dir_; }
    int port() const { return port_; }
    // The server's log, to which every statement is written.
    std::string logPath() const { return dir_ + "/server.log"; }

private:
    void run(const std::string& command, const std::string& arguments = {});

    std::string script_;
    std::string dir_;
    int port_ = 0;
};

}  // namespace qx::test
