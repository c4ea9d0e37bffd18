#include "localisation/table_file.h"

#include "common/ansi_text.h"
#include "common/error.h"
#include "localisation/file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace qx::tablefile {
namespace {

// Another process that reads or replaces the file holds it for milliseconds;
// a second covers that with room to spare and is short enough for a person
// waiting for the dialog.
constexpr std::uint32_t kRetryForMs = 1000;
constexpr std::uint32_t kRetryPauseMs = 50;

// Runs `operation` until it succeeds, fails in a way `worthRetrying` refuses,
// or the time for trying again is over; the last failure is thrown. The time
// taken is a difference of two clock readings, which stays right when the
// clock's count wraps around in between.
template <class Operation, class Predicate>
auto retrying(Operation operation, Predicate worthRetrying) {
    const std::uint32_t start = files::steadyMilliseconds();
    for (;;) {
        try {
            return operation();
        } catch (const files::FileError& e) {
            const std::uint32_t taken = files::steadyMilliseconds() - start;
            if (!worthRetrying(e) || taken > kRetryForMs - kRetryPauseMs) throw;
        }
        files::pauseMilliseconds(kRetryPauseMs);
    }
}

// A temporary name that no other process saving the same file at the same
// moment picks too: with one shared name, one process would truncate or
// rename away the file another one is writing.
std::string temporaryName(const std::string& path) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(generator()));
    return path + suffix;
}

// Whether `candidate` is a name temporaryName(path) makes.
bool isTemporaryName(const std::string& path, std::string_view candidate) {
    constexpr std::size_t kHexDigits = 16;
    constexpr std::string_view kTail = ".tmp";
    if (candidate.size() != path.size() + 1 + kHexDigits + kTail.size() || candidate.substr(0, path.size()) != path ||
        candidate[path.size()] != '.' || candidate.substr(candidate.size() - kTail.size()) != kTail)
        return false;
    const std::string_view digits = candidate.substr(path.size() + 1, kHexDigits);
    return std::all_of(
        digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A save writes its temporary file and replaces the table with it within a
// few seconds; one older than this was left by a save that never ended (the
// process killed, the computer switched off) and is removed.
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

void removeAbandonedTemporaryFiles(const std::string& path) noexcept {
    for (const files::FileAge& file : files::filesStartingWith(path + "."))
        if (file.age >= kAbandonedAfter && isTemporaryName(path, file.path)) files::removeFile(file.path);
}

}  // namespace

bool isXmlName(std::string_view path) {
    constexpr std::string_view ext = ".xml";
    return path.size() >= ext.size() && equalsIgnoringAsciiCase(path.substr(path.size() - ext.size()), ext);
}

std::optional<std::string> readBytes(const std::string& path) {
    return retrying([&] { return files::readFile(path); }, [](const files::FileError& e) { return e.busy(); });
}

datapacket::Table parse(const std::string& path, std::string_view bytes) {
    return isXmlName(path) ? datapacket::readXml(bytes) : datapacket::readBinary(bytes);
}

std::optional<datapacket::Table> load(const std::string& path) {
    auto bytes = readBytes(path);
    if (!bytes) return std::nullopt;
    return parse(path, *bytes);
}

void save(const std::string& path, const std::vector<datapacket::Row>& rows) {
    save(path, datapacket::rowPointers(rows));
}

void save(const std::string& path, std::span<const datapacket::Row* const> rows) {
    const std::string bytes = isXmlName(path) ? datapacket::writeXml(rows) : datapacket::writeBinary(rows);
    const std::string temp = temporaryName(path);
    try {
        files::writeFileDurably(temp, bytes);
        // A file that is open elsewhere without leave to delete it cannot be
        // replaced: Windows reports a sharing violation or, for the target of
        // a rename, access denied. Both last only while the other process
        // reads; the temporary file beside it shows the folder is writable.
        retrying([&] { files::replaceFile(temp, path); },
            [](const files::FileError& e) { return e.busy() || e.fault() == files::FileFault::AccessDenied; });
    } catch (...) {
        files::removeFile(temp);
        throw;
    }
    removeAbandonedTemporaryFiles(path);
}

std::string setAside(const std::string& path) {
    for (int n = 0; n < 10000; ++n) {
        std::string target = path + ".bad" + (n ? std::to_string(n) : std::string());
        if (files::renameIfFree(path, target)) return target;
    }
    throw Error("Cannot rename file \"" + path + "\": no free name");
}

}  // namespace qx::tablefile
