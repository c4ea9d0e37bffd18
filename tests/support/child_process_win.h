// Other programs started by a test: a host process with the library, a tool.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "common/kernel_handles_win.h"

namespace qx::test {

// Starts a program in `folder` with its output and errors going to the file
// `output`; an empty handle when it could not be started.
unique_kernel_handle startProcess(
    const std::string& commandLine, const std::filesystem::path& folder, const std::filesystem::path& output);

// The exit code, or -1 when the process did not end in time; then it is
// ended here.
int finishProcess(const unique_kernel_handle& process, DWORD timeoutMs);

// The folder of this program's own file.
std::filesystem::path ownFolder();

}  // namespace qx::test
