// Shared helpers of the translation table tests: a private folder per test
// that the table treats as the host executable's folder.
#pragma once

#include "localisation/file_system.h"
#include "localisation/language_table.h"
#include "localisation/table_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qx::test {

namespace fs = std::filesystem;

// The whole content of a file, and a file written with exactly these bytes.
std::string readBytes(const fs::path& p);
void writeBytes(const fs::path& p, const std::string& bytes);

// The rows of the table file at `path` by their key; none when it cannot be
// read.
std::map<std::string, datapacket::Row> tableFileRows(const fs::path& path);
// A translator's work: `texts` by row key in translation column `column` (1
// to 3) of the table file at `path`; the other rows and columns stay as they
// are. The rows are saved in key order.
void translateTableFile(const fs::path& path, int column, const std::map<std::string, std::string>& texts);

// A fresh folder under the system's temporary folder, removed with all it
// holds when this object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Points the table at a host executable in a fresh folder and a library file
// "qxempduty.dll" in a sub-folder of its own, so the file is
// <folder>/qxempduty_str.cds. Resets the library-wide state around each test.
class TableFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    fs::path tableFile() const { return folder.path() / "qxempduty_str.cds"; }

    // The names of the files in the folder other than the table file, such
    // as set-aside or temporary files.
    std::vector<std::string> otherFiles() const;

    TempFolder folder;
};

}  // namespace qx::test
