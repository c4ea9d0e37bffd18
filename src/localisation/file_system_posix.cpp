/*
 * Implements the file-system contract with POSIX calls. Each operation runs the test fault
 * injector first, then turns errno into a FileError through faultOf, with a message naming the
 * action and the path. Fd closes a descriptor on every exit, but writeFileDurably closes its own
 * so it can check the result. Module paths come from /proc/self/exe, and the clock is steady_clock
 * cut to 32 bits.
 */
#include "localisation/file_system.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qx::files {
namespace {

// EBUSY and ETXTBSY count as sharing violations and EAGAIN and EDEADLK as locks, so
// FileError::busy() is true for them and callers may retry; every other code is Other.
FileFault faultOf(int code) {
    switch (code) {
    case EACCES:
    case EPERM: return FileFault::AccessDenied;
    case EBUSY:
    case ETXTBSY: return FileFault::SharingViolation;
    case EAGAIN:
    case EDEADLK: return FileFault::Locked;
    default: return FileFault::Other;
    }
}

// Takes errno before anything else can change it.
FileError systemError(const std::string& what, const std::string& path) {
    const int code = errno;
    return FileError(faultOf(code), what + " \"" + path + "\". " + std::strerror(code));
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closing reports late write errors of some file systems.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

std::string selfExecutable() {
    std::string buf(256, '\0');
    for (;;) {
        // readlink adds no NUL and cuts a long path silently, so a result that fills the buffer
        // may be cut: the buffer doubles and the call repeats, as in 256, then 512 bytes. On
        // failure the path is empty.
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) return buf.substr(0, static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

// A native build links everything into one executable: it is both modules.
std::string libraryModulePath() { return selfExecutable(); }
std::string hostExecutablePath() { return selfExecutable(); }

std::optional<std::string> readFile(const std::string& path) {
    detail::injectFault(FileOperation::Read, path);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // ENOTDIR means a part of the path is a file, so nothing can exist there; it is reported
        // as absent, like ENOENT.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw systemError("Cannot open file", path);
    }
    std::string out;
    struct stat st;
    // The size only reserves memory; reading goes on to end of file, so a file that grows or
    // shrinks meanwhile is still read whole.
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("Cannot read file", path);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void writeFileDurably(const std::string& path, std::string_view bytes) {
    detail::injectFault(FileOperation::Write, path);
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) throw systemError("Cannot create file", path);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError("Cannot write file", path);
        }
        // write may take fewer bytes than asked; the rest goes on the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // fsync runs before the close so the bytes are on disk when this returns; an error from either
    // throws.
    if (::fsync(fd.get()) != 0) throw systemError("Cannot write file", path);
    if (fd.close() != 0) throw systemError("Cannot write file", path);
}

void replaceFile(const std::string& from, const std::string& to) {
    detail::injectFault(FileOperation::Replace, to);
    // rename replaces an existing target in one step on the same file system; the injector and the
    // error name `to`.
    if (::rename(from.c_str(), to.c_str()) != 0) throw systemError("Cannot replace file", to);
}

bool renameIfFree(const std::string& from, const std::string& to) {
    detail::injectFault(FileOperation::Rename, from);
    // link() refuses an existing target, which rename() would overwrite.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw systemError("Cannot rename file", from);
    }
    // The old name is removed only after the new one exists.
    if (::unlink(from.c_str()) != 0) throw systemError("Cannot rename file", from);
    return true;
}

void removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::uint32_t detail::systemMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The low 32 bits: the count wraps around as the contract says.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void pauseMilliseconds(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<FileAge> filesStartingWith(const std::string& pathPrefix) noexcept {
    std::vector<FileAge> found;
    try {
        const std::size_t slash = pathPrefix.rfind('/');
        // Without a slash the current folder is listed and bare names are returned; with one, the
        // folder keeps its slash so base + name is a full path. For example, "/tmp/ab" gives
        // folder "/tmp/" and start "ab".
        const std::string folder = slash == std::string::npos ? "." : pathPrefix.substr(0, slash + 1);
        const std::string start = slash == std::string::npos ? pathPrefix : pathPrefix.substr(slash + 1);
        const std::string base = slash == std::string::npos ? "" : folder;
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
        if (!dir) return found;
        const auto now = std::chrono::system_clock::now();
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            // Comparing start.size() bytes keeps names that begin with start; an empty start keeps
            // every entry, including . and .., which the regular-file test below drops.
            if (name.compare(0, start.size(), start) != 0) continue;
            struct stat info {};
            const std::string path = base + name;
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // The age is wall-clock now minus the modification time in whole seconds; a file
            // stamped in the future gets a negative age.
            const auto written = std::chrono::system_clock::from_time_t(info.st_mtime);
            found.push_back({path, std::chrono::duration_cast<std::chrono::seconds>(now - written)});
        }
    } catch (...) {
        // Out of memory while listing: as if the folder could not be listed.
    }
    return found;
}

}  // namespace qx::files
