/*
 * Implements the same contract with Win32 ANSI calls. Each operation runs the test fault injector
 * first, and a failure turns the last error code into a FileError carrying the system's text for
 * it, trimmed of trailing breaks and blanks. unique_file and unique_find own the handles, except
 * where writeFileDurably closes its own to check the result. The clock is GetTickCount, which
 * wraps at 2^32 milliseconds.
 */
#include "localisation/file_system.h"

#include <windows.h>

#include <algorithm>

#include "common/kernel_handles_win.h"

namespace qx::files {
namespace {

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, and LocalFree releases
    // it; when the system has no message, the text is the code number, as in "System error 5".
    std::string out = n && text ? std::string(text, n) : "System error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

FileFault faultOf(DWORD code) {
    switch (code) {
    // Only these three codes are told apart; sharing and lock violations make FileError::busy()
    // true.
    case ERROR_SHARING_VIOLATION: return FileFault::SharingViolation;
    case ERROR_LOCK_VIOLATION: return FileFault::Locked;
    case ERROR_ACCESS_DENIED: return FileFault::AccessDenied;
    default: return FileFault::Other;
    }
}

FileError systemError(const char* what, const std::string& path, DWORD code) {
    return FileError(faultOf(code), std::string(what) + " \"" + path + "\". " + systemMessage(code));
}

// Takes the error code before anything else can change it.
[[noreturn]] void fail(const char* what, const std::string& path) {
    DWORD code = GetLastError();
    throw systemError(what, path, code);
}

// Module paths may exceed MAX_PATH; grow the buffer until the path fits.
std::string modulePath(HMODULE module) {
    std::string buf(260, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(module, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // GetModuleFileNameA cuts a path that does not fit and returns the buffer size, so n equal
        // to the size means grow and retry: 260, 520, 1040 characters.
        if (n < buf.size()) return buf.substr(0, n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::string libraryModulePath() {
    HMODULE self = nullptr;
    // FROM_ADDRESS with this function's own address finds the module that holds this code, not the
    // executable; UNCHANGED_REFCOUNT leaves its load count alone. If the call fails, self stays
    // null and modulePath gives the executable's path.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&libraryModulePath), &self);
    return modulePath(self);
}

// A null module names the process's executable file.
std::string hostExecutablePath() { return modulePath(nullptr); }

std::optional<std::string> readFile(const std::string& path) {
    detail::injectFault(FileOperation::Read, path);
    // Several host processes share one table file: sharing writing and
    // deleting as well lets another process replace the file while this one
    // reads it. The handle keeps reading the file it opened.
    const unique_file f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        DWORD code = GetLastError();
        // A missing file or a missing folder on the way both count as no file.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
        throw systemError("Cannot open file", path, code);
    }
    std::string out;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f.get(), buf, sizeof buf, &n, nullptr)) fail("Cannot read file", path);
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

bool isRegularFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void writeFileDurably(const std::string& path, std::string_view bytes) {
    detail::injectFault(FileOperation::Write, path);
    // Share mode 0 keeps other processes from opening the file while it is written; CREATE_ALWAYS
    // truncates an existing file.
    unique_file f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) fail("Cannot create file", path);
    while (!bytes.empty()) {
        // At most 1 MiB per call keeps the count within a DWORD whatever the length.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD n = 0;
        if (!WriteFile(f.get(), bytes.data(), chunk, &n, nullptr)) fail("Cannot write file", path);
        bytes.remove_prefix(n);
    }
    if (!FlushFileBuffers(f.get())) fail("Cannot write file", path);
    // Closed here, not by the owner: a failed close loses written data.
    if (!CloseHandle(f.release())) fail("Cannot write file", path);
}

void replaceFile(const std::string& from, const std::string& to) {
    detail::injectFault(FileOperation::Replace, to);
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("Cannot replace file", to);
}

bool renameIfFree(const std::string& from, const std::string& to) {
    detail::injectFault(FileOperation::Rename, from);
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    DWORD code = GetLastError();
    // Both codes are taken to mean the target exists.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return false;
    throw systemError("Cannot rename file", from, code);
}

void removeFile(const std::string& path) noexcept { DeleteFileA(path.c_str()); }

std::uint32_t detail::systemMilliseconds() { return GetTickCount(); }

void pauseMilliseconds(std::uint32_t ms) { Sleep(ms); }

std::vector<FileAge> filesStartingWith(const std::string& pathPrefix) noexcept {
    std::vector<FileAge> found;
    try {
        // A colon cuts too, so "C:ab" lists names starting "ab" in drive C's current folder and
        // returns paths starting "C:".
        const std::size_t cut = pathPrefix.find_last_of("\\/:");
        const std::string folder = cut == std::string::npos ? std::string() : pathPrefix.substr(0, cut + 1);
        const std::string start = cut == std::string::npos ? pathPrefix : pathPrefix.substr(cut + 1);
        WIN32_FIND_DATAA data{};
        const unique_find search(FindFirstFileA((pathPrefix + "*").c_str(), &data));
        if (!search) return found;
        FILETIME nowTime{};
        GetSystemTimeAsFileTime(&nowTime);
        auto ticks = [](const FILETIME& t) {
            // FILETIME counts 100-nanosecond ticks in two 32-bit halves; joined, they form one
            // 64-bit count.
            return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        };
        do {
            // The pattern also matches short 8.3 names; the long name decides.
            const std::string name = data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.compare(0, start.size(), start) != 0)
                continue;
            // For example, a file written 25 s ago differs by 250,000,000 ticks, which gives 25.
            const long long age = (ticks(nowTime) - ticks(data.ftLastWriteTime)) / 10'000'000;  // 100 ns units
            found.push_back({folder + name, std::chrono::seconds(age)});
        } while (FindNextFileA(search.get(), &data));
    } catch (...) {
        // Out of memory while listing: as if the folder could not be listed.
    }
    return found;
}

}  // namespace qx::files
