// A translation table in a private folder with the caption registry filled,
// as a host call has them while its forms are created.
#pragma once

#include <map>
#include <string>

#include "localisation/caption_registry.h"
#include "localisation/table_file.h"
#include "support/table_test_support.h"

namespace qx::test {

class RegisteredTableTest : public TableFolderTest {
protected:
    void SetUp() override {
        TableFolderTest::SetUp();
        qx::FreeCaptionRegistry();
        qx::RegisterCaptionInfos();
    }
    void TearDown() override {
        qx::FreeCaptionRegistry();
        TableFolderTest::TearDown();
    }
    // The rows of the table file by their key.
    std::map<std::string, qx::datapacket::Row> fileRows() { return tableFileRows(tableFile()); }
};

}  // namespace qx::test
