// Other programs started by a test: a host process with the library, a tool.
#pragma once

#include <windows.h>

#include <filesystem>
#include <initializer_list>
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

// A new folder for the host processes of the running test, named after
// `tag`, this process and the test, holding copies of `files` from
// ownFolder(): a host of the test before may still be closing its files while
// the platform ends it.
std::filesystem::path makeHostFolder(const std::string& tag, std::initializer_list<const char*> files);

// Removes a host folder, trying for a while as its hosts' files close; when
// the test failed it is left and its path printed.
void removeHostFolder(const std::filesystem::path& folder, bool testFailed);

}  // namespace qx::test
