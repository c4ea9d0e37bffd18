/*
 * Starts and ends helper processes for tests and manages their scratch folders. startProcess gives
 * the child an inheritable file as its output and error stream and hands back only the process
 * handle. finishProcess waits on that handle and ends the process when it runs over.
 * makeHostFolder and removeHostFolder bracket a test: the first builds a fresh folder of copied
 * files, the second removes it with retries or keeps it after a failure.
 */
#include "support/child_process_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace qx::test {

unique_kernel_handle startProcess(
    const std::string& commandLine, const std::filesystem::path& folder, const std::filesystem::path& output) {
    // Inheritable so the child can write through it; CreateProcessA passes TRUE for handle
    // inheritance for the same reason.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const unique_file out(CreateFileA(output.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    // An output file that cannot be opened gives an empty handle, the same result as a failed
    // start.
    if (!out) return {};
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out.get();
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command-line buffer, so it gets a mutable copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.string().c_str(), &si, &pi))
        return {};
    // The thread handle is closed at once; only the process handle is returned.
    CloseHandle(pi.hThread);
    return unique_kernel_handle(pi.hProcess);
}

int finishProcess(const unique_kernel_handle& process, DWORD timeoutMs) {
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        // Ended with code 99 and waited on for up to 5 seconds, but the caller still gets -1.
        WaitForSingleObject(process.get(), 5000);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

std::filesystem::path ownFolder() {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return std::filesystem::path(exe).parent_path();
}

std::filesystem::path makeHostFolder(const std::string& tag, std::initializer_list<const char*> files) {
    // Parameterised test names contain '/', which would otherwise add a folder level.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    const auto folder = std::filesystem::temp_directory_path() /
                        ("qx-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + test);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* file : files) std::filesystem::copy_file(ownFolder() / file, folder / file);
    return folder;
}

void removeHostFolder(const std::filesystem::path& folder, bool testFailed) {
    if (testFailed) {
        std::printf("files left in %s\n", folder.string().c_str());
        return;
    }
    std::error_code ec;
    // Up to 50 tries 100 ms apart, about five seconds; if every try fails, the folder is left in
    // place without a message.
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::filesystem::remove_all(folder, ec);
        if (!ec) break;
        Sleep(100);
    }
}

}  // namespace qx::test
