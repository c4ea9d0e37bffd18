/*
 * Helpers for the translation table tests: raw file reading and writing, reading a table file's
 * rows by key and rewriting one translation column, a temporary folder that deletes itself, and a
 * fixture that points the library's module paths into that folder. TearDown resets the fault
 * injector and clock offset before it releases the language table, so that pending rows are saved
 * normally, and it sends them to a scratch folder when that save still fails.
 */
#include "support/table_test_support.h"

#include <fstream>
#include <iterator>
#include <random>

namespace qx::test {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::map<std::string, datapacket::Row> tableFileRows(const fs::path& path) {
    std::map<std::string, datapacket::Row> rows;
    // When the load gives nothing, the map stays empty; rows with the same key keep the last one.
    if (auto table = tablefile::load(path.string()))
        for (auto& row : table->rows) rows[row[0]] = row;
    return rows;
}

void translateTableFile(const fs::path& path, int column, const std::map<std::string, std::string>& texts) {
    std::vector<datapacket::Row> rows;
    // The pair is copied so that the row can be changed; walking the map yields the rows in key
    // order, which is why they are saved sorted.
    for (auto [id, row] : tableFileRows(path)) {
        // Column 0 holds the key, so translation column 1 is row index 2; at() raises when the row
        // is shorter.
        if (auto it = texts.find(id); it != texts.end()) row.at(1 + column) = it->second;
        rows.push_back(row);
    }
    tablefile::save(path.string(), rows);
}

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random numbers joined together make the name, so that tests running side by side get
    // different folders.
    path_ = fs::temp_directory_path() / ("qxtable-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void TableFolderTest::SetUp() {
    fs::create_directories(folder.path() / "lib");
    // The library sits in lib/ under the folder and the host in the folder itself, so that the
    // table file lands next to the host executable.
    qx::setModulePathsForTesting(
        (folder.path() / "lib" / "qxempduty.dll").string(), (folder.path() / "host.exe").string());
    qx::SetLanguageID(0);
}

void TableFolderTest::TearDown() {
    // The fault injector and the clock offset are cleared first, so that the release below saves
    // under normal conditions.
    qx::files::setFaultInjectorForTesting({});
    qx::files::setSteadyClockOffsetForTesting(0);
    try {
        qx::ReleaseLanguageTable();
    } catch (...) {
        // A test left a save failing: let the pending rows go to a scratch
        // folder rather than into the next test's table.
        fs::create_directories(folder.path() / "scratch");
        // A second release is tried with the host moved to scratch/; if it fails again, the
        // exception goes out of TearDown.
        qx::setModulePathsForTesting("qxempduty.dll", (folder.path() / "scratch" / "host.exe").string());
        qx::ReleaseLanguageTable();
    }
    // The paths and the language are cleared so that the next test starts from the library's
    // defaults.
    qx::setModulePathsForTesting("", "");
    qx::SetLanguageID(0);
}

std::vector<std::string> TableFolderTest::otherFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.is_regular_file() && entry.path() != tableFile()) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace qx::test
