#include "table_tool/table_tool.h"

#include <exception>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace {

// Messages and exported files are UTF-8 bytes: on Windows no newline
// translation on the standard streams, and a console that shows UTF-8.
void prepareConsole() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    try {
        prepareConsole();
        std::vector<std::string> args(argv + 1, argv + argc);
        return qx::tabletool::run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "qxtable: " << e.what() << "\n";
        return 1;
    }
}
