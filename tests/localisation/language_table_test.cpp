/*
 * Tests the language table: the process-wide language ID, the table file named after the library
 * and kept beside the host executable, and lookups by number or key. It also covers collecting
 * missing keys, seeding numbered messages and saving on release. Each LanguageTable test works in
 * its own folder: it writes the file as rows or raw bytes, runs OpenLanguageTable, lookups and
 * SeedNumberedStrings, then saves, closes or releases, and checks what reached disk.
 * SharedTableFile injects sharing violations, locks and other faults at the qx::files seam to
 * stand for other processes. With them it checks retries, wait times, merging at save, and files
 * that are unreadable or left behind by an unfinished save.
 */
#include "localisation/language_table.h"

#include "common/error.h"
#include "localisation/datapacket.h"
#include "localisation/file_system.h"
#include "localisation/table_file.h"
#include "packet_builder.h"
#include "support/table_test_support.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qx::test;
using qx::datapacket::Row;

// The ten built-in messages, as the host call seeds them.
const std::vector<std::string> kMessages = {"\xb4\xed\xce\xf3",  // "错误" (error)
    "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"};

// A missing or unloadable file records a failure and gives no rows, so later checks fail instead
// of crashing.
std::vector<Row> loadRows(const fs::path& p) {
    auto table = qx::tablefile::load(p.string());
    EXPECT_TRUE(table.has_value()) << p;
    return table ? table->rows : std::vector<Row>{};
}

// Returns the first row whose ID cell equals id, or nullptr; the pointer lives only as long as
// rows.
const Row* findRow(const std::vector<Row>& rows, const std::string& id) {
    for (const auto& r : rows)
        if (r[0] == id) return &r;
    return nullptr;
}

// Each value outside 0 to 3 leaves the earlier 2 in place. INT_MIN and INT_MAX check that the
// range test has no wrap-around.
TEST(LanguageID, AcceptsOnlyZeroToThree) {
    qx::SetLanguageID(2);
    for (int bad : {4, -1, INT_MIN, INT_MAX}) {
        qx::SetLanguageID(bad);
        EXPECT_EQ(qx::LanguageID(), 2) << bad;
    }
    for (int good : {3, 1, 0}) {
        qx::SetLanguageID(good);
        EXPECT_EQ(qx::LanguageID(), good);
    }
}

// The name is the library path's last part after a backslash, slash or drive colon, cut at its
// first point, with case kept, plus "_str.cds". ".hidden.dll" cuts to nothing and gives
// "_str.cds".
TEST(LanguageTableFileName, CutsTheLibraryNameAtItsFirstPoint) {
    struct Case {
        const char* library;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Hotel\\qxempduty.dll", "qxempduty_str.cds"},
        {"C:\\x\\a.b.dll", "a_str.cds"},
        {"C:\\x.y\\plain", "plain_str.cds"},  // a point in the folder does not count
        {"D:lib.dll", "lib_str.cds"},         // drive-relative path
        {"/opt/hotel/QXEmpDuty.DLL", "QXEmpDuty_str.cds"},
        {"\\\\server\\share\\.hidden.dll", "_str.cds"},
    };
    for (const auto& c : cases) {
        qx::setModulePathsForTesting(c.library, "C:\\host\\host.exe");
        EXPECT_EQ(qx::LanguageTableFileName(), c.expected) << c.library;
    }
    // Clears the paths set here so that they do not carry into later tests.
    qx::setModulePathsForTesting("", "");
}

// The folder comes from the host path and the name from the library. A host path without a folder
// gives the bare name.
TEST(LanguageTablePath, LivesInTheHostExecutablesFolderNotTheLibrarys) {
    qx::setModulePathsForTesting("C:\\libs\\a.b.dll", "C:\\Hotel\\front\\host.exe");
    EXPECT_EQ(qx::LanguageTablePath(), "C:\\Hotel\\front\\a_str.cds");
    qx::setModulePathsForTesting("C:\\libs\\qxempduty.dll", "host.exe");
    EXPECT_EQ(qx::LanguageTablePath(), "qxempduty_str.cds");
    qx::setModulePathsForTesting("", "");
}

class LanguageTable : public TableFolderTest {
protected:
    // A file with message 1 translated in every column, message 2 with
    // blank translations and a form text translated with padding.
    void writeTranslatedFile() {
        qx::tablefile::save(tableFile().string(), {
                                                      {"1", "m1", "one", "eins", "\xd2\xbb"},  // "一"
                                                      {"2", "m2", "", "  ", "\t\r\n"},
                                                      {"tfform.caption", "Form", " padded ", "", "x"},
                                                  });
    }
};

// Language n reads translation column n + 1, so 1 gives "one" and 3 gives the third translation.
// Number 1 is found through key "1". Row 2's empty, space-only and control-only translations all
// fall back to the default.
TEST_F(LanguageTable, LookupsFollowTheLanguageAndFallBackOnBlankTranslations) {
    writeTranslatedFile();
    qx::OpenLanguageTable();
    struct Case {
        int language;
        int number;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        // Language 0 always gives the built-in text, even when translated.
        {0, 1, "tfform.caption", "default"},
        {1, 1, "tfform.caption", "one"},
        {2, 1, "tfform.caption", "eins"},
        {3, 1, "tfform.caption", "\xd2\xbb"},
        // Blank translations (empty, spaces, control characters) give the default.
        {1, 2, "tfform.caption", "default"},
        {2, 2, "tfform.caption", "default"},
        {3, 2, "tfform.caption", "default"},
    };
    for (const auto& c : cases) {
        qx::SetLanguageID(c.language);
        EXPECT_EQ(qx::TranslateByNumber(c.number, "default"), c.expected) << c.language << " " << c.number;
    }
    // A translation with surrounding spaces comes back untrimmed.
    const std::pair<int, const char*> byKey[] = {{0, "default"}, {1, " padded "}, {2, "default"}, {3, "x"}};
    // Language 2 gives the default because that column is empty for tfform.caption.
    for (auto [language, expected] : byKey) {
        qx::SetLanguageID(language);
        EXPECT_EQ(qx::TranslateByKey("tfform.caption", "default"), expected) << language;
    }
    // Numbers are looked up by their decimal text only.
    qx::SetLanguageID(1);
    // Neither "-1" nor "7" is a key in this file, and missing numbers are not collected, so the
    // table stays unmodified.
    EXPECT_EQ(qx::TranslateByNumber(-1, "d"), "d");
    EXPECT_EQ(qx::TranslateByNumber(7, "d"), "d");
    EXPECT_FALSE(qx::LanguageTableModified());
}

// No file exists here, so every key is missing. Collection ignores the language, even language 0,
// and skips defaults that are empty or only whitespace and control characters.
TEST_F(LanguageTable, MissingKeysAreCollectedWithTheirNonBlankDefaultInAnyLanguage) {
    qx::OpenLanguageTable();
    struct Case {
        int language;
        const char* key;
        const char* defaultText;
        bool collected;
    };
    const Case cases[] = {
        {0, "tfa.caption", "Caption A", true},
        {3, "tfa.b.caption", "\xd4\xb1\xb9\xa4", true},  // "员工"
        {1, "tfa.c.caption", " x ", true},
        {0, "tfa.empty", "", false},
        {2, "tfa.blank", " \t\r\n", false},
    };
    for (const auto& c : cases) {
        qx::SetLanguageID(c.language);
        EXPECT_EQ(qx::TranslateByKey(c.key, c.defaultText), c.defaultText) << c.key;
    }
    // Collecting marks the table modified; release saves the rows and clears the mark.
    EXPECT_TRUE(qx::LanguageTableModified());
    qx::ReleaseLanguageTable();
    EXPECT_FALSE(qx::LanguageTableModified());

    // A collected key is stored with its default as OriginString and empty translations; " x "
    // keeps its spaces.
    const auto rows = loadRows(tableFile());
    for (const auto& c : cases) {
        const Row* row = findRow(rows, c.key);
        ASSERT_EQ(row != nullptr, c.collected) << c.key;
        if (row) {
            EXPECT_EQ(*row, (Row{c.key, c.defaultText, "", "", ""}));
        }
    }
    // The built-in text of an existing row is never updated.
    qx::OpenLanguageTable();
    qx::SetLanguageID(1);
    // The row exists with a blank translation, so the new default comes back. The table stays
    // unmodified, which shows the stored "Caption A" is not replaced.
    EXPECT_EQ(qx::TranslateByKey("tfa.caption", "Changed"), "Changed");
    EXPECT_FALSE(qx::LanguageTableModified());
}

// Outside an open table, lookups give the default, collect nothing and seeding does nothing. The
// one seed while open writes keys 0 to 9: ten rows, and no tfy.caption.
TEST_F(LanguageTable, LookupsBeforeOpenAndAfterReleaseGiveTheDefaultAndCollectNothing) {
    for (int language : {0, 1, 3}) {
        qx::SetLanguageID(language);
        EXPECT_EQ(qx::TranslateByKey("tfx.caption", "X"), "X");
        EXPECT_EQ(qx::TranslateByNumber(0, "E"), "E");
    }
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::ReleaseLanguageTable();
    for (int language : {0, 1, 3}) {
        qx::SetLanguageID(language);
        EXPECT_EQ(qx::TranslateByKey("tfy.caption", "Y"), "Y");
        EXPECT_EQ(qx::TranslateByNumber(0, "E"), "E");
        qx::SeedNumberedStrings(kMessages, 9);
    }
    EXPECT_FALSE(qx::LanguageTableModified());
    const auto rows = loadRows(tableFile());
    EXPECT_EQ(findRow(rows, "tfy.caption"), nullptr);
    EXPECT_EQ(rows.size(), 10u);
}

// Ten seeded rows for indices 0 to 9, plus one collected key, make 11.
TEST_F(LanguageTable, FirstRunWritesTheNumberedRowsAndCollectedTexts) {
    qx::OpenLanguageTable();
    EXPECT_FALSE(fs::exists(tableFile())) << "opening writes nothing";
    qx::SeedNumberedStrings(kMessages, 9);
    EXPECT_EQ(qx::TranslateByKey("tfempdutydlg.caption", "Duty"), "Duty");
    qx::ReleaseLanguageTable();

    const auto rows = loadRows(tableFile());
    ASSERT_EQ(rows.size(), 11u);
    for (int i = 0; i <= 9; ++i) {
        const Row expected{std::to_string(i), kMessages[i], "", "", ""};
        EXPECT_EQ(rows[i], expected);  // written in key order: digits first
    }
    EXPECT_EQ(rows[10], (Row{"tfempdutydlg.caption", "Duty", "", "", ""}));
}

// The second run finds every seeded row and the collected key already present, so nothing is
// modified. The marker shows that release then writes nothing at all.
TEST_F(LanguageTable, AnUnchangedSecondRunWritesNothing) {
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::TranslateByKey("tfa.caption", "A");
    qx::ReleaseLanguageTable();

    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::SetLanguageID(2);
    qx::TranslateByKey("tfa.caption", "A");
    qx::TranslateByNumber(3, "m3");
    EXPECT_FALSE(qx::LanguageTableModified());
    // Whatever is on disk now must survive the release untouched.
    writeBytes(tableFile(), "marker");
    qx::ReleaseLanguageTable();
    EXPECT_EQ(readBytes(tableFile()), "marker");
}

// A highest index of -1 seeds nothing. With index 3, only the absent keys 0 and 3 are added, so
// rows 1 and 2 keep "m1" and "m2" rather than the new texts.
TEST_F(LanguageTable, SeedingAddsOnlyMissingRowsUpToTheHighestIndex) {
    writeTranslatedFile();
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, -1);
    EXPECT_FALSE(qx::LanguageTableModified());
    // Row 0 is missing and seeded even with an empty built-in text; rows 1
    // and 2 exist and stay as they are.
    const std::vector<std::string> texts = {"", "new one", "new two", "three"};
    qx::SeedNumberedStrings(texts, 3);
    EXPECT_TRUE(qx::LanguageTableModified());
    qx::ReleaseLanguageTable();

    const auto rows = loadRows(tableFile());
    const std::vector<Row> expected = {
        {"0", "", "", "", ""},
        {"1", "m1", "one", "eins", "\xd2\xbb"},
        {"2", "m2", "", "  ", "\t\r\n"},
        {"3", "three", "", "", ""},
        {"tfform.caption", "Form", " padded ", "", "x"},
    };
    EXPECT_EQ(rows, expected);
}

// "tfform." plus 293 bytes makes a 300-byte key; the stored key and text are their first 250
// bytes, while the call still returns the whole default.
TEST_F(LanguageTable, LongKeysAndTextsAreCutTo250BytesAndFoundAgain) {
    const std::string longKey = "tfform." + std::string(293, 'k');
    const std::string longText(300, 't');
    const std::string otherLongKey = longKey.substr(0, 250) + "different tail";
    qx::OpenLanguageTable();
    EXPECT_EQ(qx::TranslateByKey(longKey, longText), longText);
    EXPECT_TRUE(qx::LanguageTableModified());
    qx::ReleaseLanguageTable();

    const auto rows = loadRows(tableFile());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], longKey.substr(0, 250));
    EXPECT_EQ(rows[0][1], longText.substr(0, 250));

    qx::OpenLanguageTable();
    qx::SetLanguageID(1);
    // The long key finds its stored row, cut the same way, so nothing is collected. otherLongKey
    // shares those 250 bytes, so it returns its default "x" without being collected either.
    EXPECT_EQ(qx::TranslateByKey(longKey, longText), longText);
    // Keys are compared on their first 250 bytes only.
    EXPECT_EQ(qx::TranslateByKey(otherLongKey, "x"), "x");
    EXPECT_FALSE(qx::LanguageTableModified());
}

// A GBK character whose first byte would be the 250th is left out of the
// stored key and text whole; the long key still finds its row by itself.
TEST_F(LanguageTable, LongDoubleByteKeysAndTextsAreCutBeforeAWholeCharacter) {
    const std::string zhang = "\xd5\xc5";
    // "tfform." plus 242 bytes is 249, so the character's lead byte would be the 250th; key and
    // text are both stored as their first 249 bytes.
    const std::string longKey = "tfform." + std::string(242, 'k') + zhang + "tail";  // lead byte at 250
    const std::string longText = std::string(249, 't') + zhang;
    qx::OpenLanguageTable();
    EXPECT_EQ(qx::TranslateByKey(longKey, longText), longText);
    qx::ReleaseLanguageTable();

    const auto rows = loadRows(tableFile());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], longKey.substr(0, 249));
    EXPECT_EQ(rows[0][1], longText.substr(0, 249));

    // Rewrites the file with a translation under the 249-byte key, and the long key, cut in the
    // same place, then finds it.
    qx::tablefile::save(tableFile().string(), {{rows[0][0], rows[0][1], "translated", "", ""}});
    qx::OpenLanguageTable();
    qx::SetLanguageID(1);
    EXPECT_EQ(qx::TranslateByKey(longKey, longText), "translated");
    EXPECT_FALSE(qx::LanguageTableModified());
}

// Each bad file is ignored for the run and left as it is until the save. The save moves it aside
// and writes the new table.
TEST_F(LanguageTable, AnUnreadableFileIsSetAsideAndTheRunGoesOnWithAnEmptyTable) {
    const std::string packet = qx::datapacket::writeBinary({{"1", "m1", "one", "", ""}});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a packet", "this is not a table\r\n"},
        {"empty file", ""},
        {"truncated packet", packet.substr(0, packet.size() - 3)},
        {"no ID column", PacketBuilder().stringColumn("Key", 250).stringColumn("OriginString", 250).build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(tableFile(), c.bytes);
        qx::SetLanguageID(1);
        qx::OpenLanguageTable();
        // Opening a bad file marks nothing pending; the lookup below gets the default because the
        // table starts empty.
        EXPECT_FALSE(qx::LanguageTableModified());
        EXPECT_EQ(qx::TranslateByNumber(1, "m1"), "m1");
        qx::SeedNumberedStrings(kMessages, 9);
        EXPECT_EQ(qx::TranslateByKey("tfa.caption", "A"), "A");
        EXPECT_EQ(readBytes(tableFile()), c.bytes) << "untouched until the save";
        qx::ReleaseLanguageTable();

        // Ten seeded rows plus tfa.caption make 11.
        EXPECT_EQ(loadRows(tableFile()).size(), 11u);
        // The set-aside name is the table's name plus ".bad". Removing it lets the next case get
        // ".bad" again rather than ".bad1".
        const fs::path aside = folder.path() / "qxempduty_str.cds.bad";
        EXPECT_EQ(readBytes(aside), c.bytes);
        fs::remove(aside);
    }
}

// With ".bad" and ".bad1" taken, the bad file goes to ".bad2". The new table holds only the ten
// seeded rows.
TEST_F(LanguageTable, ASetAsideFileNeverReplacesAnEarlierOne) {
    writeBytes(folder.path() / "qxempduty_str.cds.bad", "first");
    writeBytes(folder.path() / "qxempduty_str.cds.bad1", "second");
    writeBytes(tableFile(), "third");
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::ReleaseLanguageTable();
    EXPECT_EQ(readBytes(folder.path() / "qxempduty_str.cds.bad"), "first");
    EXPECT_EQ(readBytes(folder.path() / "qxempduty_str.cds.bad1"), "second");
    EXPECT_EQ(readBytes(folder.path() / "qxempduty_str.cds.bad2"), "third");
    EXPECT_EQ(loadRows(tableFile()).size(), 10u);
}

// ID and NewString are 300 wide here and hold 300 bytes; the table keeps their first 250 when it
// loads them.
TEST_F(LanguageTable, ValuesFromAFileAreCutTo250BytesWhenStored) {
    const std::string long300(300, 'v');
    writeBytes(tableFile(), PacketBuilder()
                                .stringColumn("ID", 300)
                                .stringColumn("OriginString", 300)
                                .stringColumn("NewString", 300)
                                .stringColumn("NewString2", 250)
                                .stringColumn("NewString3", 250)
                                .row(0, {long300, "o", long300, Cell::null(), Cell::null()})
                                .build());
    qx::OpenLanguageTable();
    qx::SetLanguageID(1);
    // The full 300-byte key and its 250-byte cut find the same row, and the translation comes back
    // cut.
    EXPECT_EQ(qx::TranslateByKey(long300, "d"), long300.substr(0, 250));
    EXPECT_EQ(qx::TranslateByKey(long300.substr(0, 250), "d"), long300.substr(0, 250));
    qx::TranslateByKey("new", "N");
    qx::ReleaseLanguageTable();
    const auto rows = loadRows(tableFile());
    ASSERT_EQ(rows.size(), 2u);
    // "new" sorts before the 'v' key, and the null NewString2 and NewString3 are saved as empty
    // strings.
    EXPECT_EQ(rows[0], (Row{"new", "N", "", "", ""}));
    EXPECT_EQ(rows[1], (Row{long300.substr(0, 250), "o", long300.substr(0, 250), "", ""}));
}

// The file has only ID and NewString, so language 1 works and language 2 fails by the missing
// column's name.
TEST_F(LanguageTable, AFileLackingAColumnFailsOnlyWhereThatColumnIsNeeded) {
    writeBytes(tableFile(), PacketBuilder()
                                .stringColumn("ID", 250)
                                .stringColumn("NewString", 250)
                                .row(0, {"1", "one"})
                                .row(0, {"tfa", "a"})
                                .build());
    qx::OpenLanguageTable();
    qx::SetLanguageID(1);
    EXPECT_EQ(qx::TranslateByNumber(1, "d"), "one");
    EXPECT_EQ(qx::TranslateByKey("tfa", "d"), "a");
    qx::SetLanguageID(2);
    try {
        qx::TranslateByNumber(1, "d");
        ADD_FAILURE() << "no error";
    } catch (const qx::Error& e) {
        EXPECT_EQ(e.message(), "Field 'NewString2' not found");
    }
    // Appending needs OriginString.
    try {
        // Seeding adds missing keys 0 and 2 to 9 and needs OriginString to store their texts, so
        // it throws.
        qx::SeedNumberedStrings(kMessages, 9);
        ADD_FAILURE() << "no error";
    } catch (const qx::Error& e) {
        EXPECT_EQ(e.message(), "Field 'OriginString' not found");
    }
    // Neither failure leaves the table modified.
    EXPECT_FALSE(qx::LanguageTableModified());
}

// A non-empty folder at the table's path makes every save fail at the final replace.
TEST_F(LanguageTable, ASaveFailureReachesTheCallerAndKeepsTheRows) {
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    // A folder where the file should go: the temporary file is written, but
    // cannot take the folder's place.
    fs::create_directories(tableFile() / "inside");
    // Save, Close and Release each throw, and each leaves the table open and modified. A failed
    // Close or Release therefore keeps the rows.
    for (auto step : {qx::SaveLanguageTable, qx::CloseLanguageTable, qx::ReleaseLanguageTable}) {
        try {
            step();
            ADD_FAILURE() << "no error";
        } catch (const qx::Error& e) {
            EXPECT_NE(e.message().find(tableFile().string()), std::string::npos) << e.message();
            // The message must be longer than the fixed text plus the path, so it carries the
            // system's reason.
            EXPECT_GT(
                e.message().size(), std::string("Cannot replace file \"\". ").size() + tableFile().string().size())
                << "carries the system's message: " << e.message();
        }
        EXPECT_TRUE(qx::LanguageTableModified());
        qx::SetLanguageID(0);
        EXPECT_EQ(qx::TranslateByKey("0", "x"), "x");
        EXPECT_TRUE(fs::is_directory(tableFile()));
        EXPECT_EQ(otherFiles(), std::vector<std::string>{}) << "the temporary file is removed";
    }
    // Still open: the rows are there and the next release saves them.
    qx::SetLanguageID(1);
    EXPECT_EQ(qx::TranslateByKey("tfa.caption", "A"), "A");
    // With the folder gone, release writes ten seeded rows plus tfa.caption: 11.
    fs::remove_all(tableFile());
    qx::ReleaseLanguageTable();
    EXPECT_FALSE(qx::LanguageTableModified());
    EXPECT_EQ(loadRows(tableFile()).size(), 11u);
}

TEST_F(LanguageTable, ReopeningAfterAFailedSaveStillReadsTheFile) {
    qx::tablefile::save(tableFile().string(), {{"1", "m1", "one", "", ""}});
    qx::OpenLanguageTable();
    qx::TranslateByKey("tfa.caption", "A");
    // Every Write now fails. Reopening first tries to save the pending tfa.caption, and that
    // failure does not reach the caller.
    qx::files::setFaultInjectorForTesting([](qx::files::FileOperation op, const std::string& path) {
        if (op == qx::files::FileOperation::Write)
            throw qx::files::FileError(qx::files::FileFault::Other, "Cannot write file \"" + path + "\". Disk full");
    });

    // The pending row is lost, but the translations on disk are not: the
    // table is loaded again rather than started empty.
    qx::OpenLanguageTable();
    // The reopened table comes from disk, with its translation "one". The lost pending row is why
    // the final file has 10 rows, not 11.
    EXPECT_FALSE(qx::LanguageTableModified());
    qx::SetLanguageID(1);
    EXPECT_EQ(qx::TranslateByNumber(1, "m1"), "one");
    qx::files::setFaultInjectorForTesting({});
    qx::SeedNumberedStrings(kMessages, 9);
    qx::ReleaseLanguageTable();
    const auto rows = loadRows(tableFile());
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_EQ(*findRow(rows, "1"), (Row{"1", "m1", "one", "", ""}));
}

// The table file used by other processes at the same time: their sharing
// violations, locks and refusals stand in at the file-system seam.
using qx::files::FileError;
using qx::files::FileFault;
using qx::files::FileOperation;
using Clock = std::chrono::steady_clock;

// Names each fault for traces and injected messages. "?" covers a value outside the enum.
const char* faultName(FileFault fault) {
    switch (fault) {
    case FileFault::SharingViolation: return "sharing violation";
    case FileFault::Locked: return "lock";
    case FileFault::AccessDenied: return "access denied";
    case FileFault::Other: return "I/O error";
    }
    return "?";
}

class SharedTableFile : public LanguageTable {
protected:
    // Fails the first `failures` calls of `operation` on paths that start
    // with the table file's path (a negative count: every call), and counts
    // the calls.
    void failFirst(FileOperation operation, FileFault fault, int failures) {
        // Resets the count so each case counts only its own calls.
        calls = 0;
        // operation, fault and failures are copied into the injector, while calls is reached
        // through this so that the tests can read it.
        qx::files::setFaultInjectorForTesting([=, this](FileOperation op, const std::string& path) {
            // rfind(prefix, 0) == 0 is a starts-with test, so temporary and set-aside files next
            // to the table match as well.
            if (op != operation || path.rfind(tableFile().string(), 0) != 0) return;
            // calls counts every matching call, failed or not: with 4 failures, the successful
            // read is call 5.
            const bool fail = failures < 0 || calls < failures;
            ++calls;
            if (fail) throw FileError(fault, std::string("Cannot use file \"") + path + "\". " + faultName(fault));
        });
    }
    static long long msSince(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    int calls = 0;
};

// Sharing violations and locks are retried for about a second: more than five reads, taking 900 to
// 3000 ms. Access denied and other errors get one read, under 500 ms. Either way the run behaves
// as if no table were open and changes nothing on disk.
TEST_F(SharedTableFile, AFileThatCannotBeReadNowIsLeftAloneAndTheCallShowsTheBuiltInTexts) {
    const struct {
        FileFault fault;
        bool triedAgain;
    } cases[] = {
        {FileFault::SharingViolation, true},
        {FileFault::Locked, true},
        {FileFault::AccessDenied, false},
        {FileFault::Other, false},
    };
    writeTranslatedFile();
    const std::string before = readBytes(tableFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(faultName(c.fault));
        failFirst(FileOperation::Read, c.fault, -1);
        qx::SetLanguageID(1);
        const auto start = Clock::now();
        qx::OpenLanguageTable();
        const auto tookMs = msSince(start);
        // Nothing is shown, and the texts are the built-in ones although the
        // file translates them.
        EXPECT_EQ(qx::TranslateByNumber(1, "m1"), "m1");
        qx::SeedNumberedStrings(kMessages, 9);
        EXPECT_EQ(qx::TranslateByKey("tfform.caption", "Form"), "Form");
        EXPECT_EQ(qx::TranslateByKey("tfnew.caption", "New"), "New");
        EXPECT_FALSE(qx::LanguageTableModified()) << "nothing collected";
        EXPECT_NO_THROW(qx::ReleaseLanguageTable());
        if (c.triedAgain) {
            EXPECT_GT(calls, 5);
            EXPECT_GE(tookMs, 900);
            EXPECT_LT(tookMs, 3000);
        } else {
            EXPECT_EQ(calls, 1);
            EXPECT_LT(tookMs, 500);
        }
        qx::files::setFaultInjectorForTesting({});
        // Neither set aside nor saved over, and still there for the next call.
        EXPECT_EQ(readBytes(tableFile()), before);
        EXPECT_EQ(otherFiles(), std::vector<std::string>{});
        // Once the fault is cleared, the same file reads normally.
        qx::OpenLanguageTable();
        EXPECT_EQ(qx::TranslateByNumber(1, "m1"), "one");
        qx::ReleaseLanguageTable();
    }
}

// Every case must still wait 900 to 3000 ms, including the one that wraps 300 ms into the wait.
TEST_F(SharedTableFile, TheWaitForABusyFileLastsASecondWhereverTheClockCountStands) {
    // The clock's 32-bit count wraps around every 49.7 days; a wait across
    // the wrap lasts as long as any other.
    const struct {
        const char* where;
        std::uint32_t start;  // the count at the start of the wait
    } cases[] = {
        {"far from the wrap", 0x40000000u},
        {"wrapping around in the middle of the wait", 0xFFFFFFFFu - 300},
        {"wrapping around at once", 0xFFFFFFFFu},
        {"just after the wrap", 2},
    };
    writeTranslatedFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // With the offset at zero, steadyMilliseconds() reads the raw count. The second call then
        // shifts it so that the count reads c.start when the wait begins.
        qx::files::setSteadyClockOffsetForTesting(0);
        qx::files::setSteadyClockOffsetForTesting(c.start - qx::files::steadyMilliseconds());
        failFirst(FileOperation::Read, FileFault::SharingViolation, -1);
        const auto start = Clock::now();
        qx::OpenLanguageTable();
        const auto tookMs = msSince(start);
        EXPECT_GT(calls, 5);
        EXPECT_GE(tookMs, 900);
        EXPECT_LT(tookMs, 3000);
        qx::ReleaseLanguageTable();
    }
}

// Four failed reads and then a success: the table is read on the fifth call.
TEST_F(SharedTableFile, AFileHeldForAMomentIsReadWhenItIsFree) {
    writeTranslatedFile();
    for (FileFault fault : {FileFault::SharingViolation, FileFault::Locked}) {
        SCOPED_TRACE(faultName(fault));
        failFirst(FileOperation::Read, fault, 4);
        qx::SetLanguageID(1);
        qx::OpenLanguageTable();
        EXPECT_EQ(calls, 5);
        EXPECT_EQ(qx::TranslateByNumber(1, "m1"), "one");
        qx::ReleaseLanguageTable();
    }
}

// Three failures are outlasted for sharing violations, locks and access denied, so the file is
// saved on the fourth replace. A lasting sharing violation retries for about a second, and an
// Other fault is not retried. Both then throw FileError with that fault.
TEST_F(SharedTableFile, ReplacingTheFileIsTriedAgainWhileAnotherProcessHoldsIt) {
    const struct {
        FileFault fault;
        int failures;  // negative: for good
        bool saved;
        int replaceCalls;  // 0: several, taking about a second
    } cases[] = {
        {FileFault::SharingViolation, 3, true, 4},
        {FileFault::Locked, 3, true, 4},
        // Windows refuses to rename onto a file open without leave to delete.
        {FileFault::AccessDenied, 3, true, 4},
        {FileFault::SharingViolation, -1, false, 0},
        {FileFault::Other, 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << faultName(c.fault) << " " << c.failures);
        // Removing the file first means its existence afterwards shows whether this save put it in
        // place.
        fs::remove(tableFile());
        qx::OpenLanguageTable();
        qx::SeedNumberedStrings(kMessages, 9);
        failFirst(FileOperation::Replace, c.fault, c.failures);
        const auto start = Clock::now();
        bool failed = false;
        try {
            qx::SaveLanguageTable();
        } catch (const FileError& e) {
            failed = true;
            EXPECT_EQ(e.fault(), c.fault);
        }
        const auto tookMs = msSince(start);
        EXPECT_EQ(failed, !c.saved);
        EXPECT_EQ(fs::exists(tableFile()), c.saved);
        EXPECT_EQ(qx::LanguageTableModified(), !c.saved);
        if (c.replaceCalls) {
            EXPECT_EQ(calls, c.replaceCalls);
        } else {
            EXPECT_GT(calls, 5);
            EXPECT_GE(tookMs, 900);
            EXPECT_LT(tookMs, 3000);
        }
        EXPECT_EQ(otherFiles(), std::vector<std::string>{}) << "no temporary file left";
        qx::files::setFaultInjectorForTesting({});
        qx::ReleaseLanguageTable();
        // With faults cleared, the release saves the ten seeded rows that were kept.
        EXPECT_EQ(loadRows(tableFile()).size(), 10u);
    }
}

// The injected save runs at this save's replace step, after this save has read the file, so the
// later replace overwrites it with this run's ten rows and no tfother.caption.
TEST_F(SharedTableFile, AnotherProcessSavingAtTheSameMomentDoesNotBreakTheSave) {
    // Just before this save puts its file in place, another process saves
    // the same table file from start to end.
    const std::vector<Row> theirs = {{"tfother.caption", "Other", "", "", ""}};
    bool theySaved = false;
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::files::setFaultInjectorForTesting([&](FileOperation op, const std::string&) {
        // The nested save reaches its own replace with theySaved already true, so the other
        // process saves only once and does not recurse.
        if (op != FileOperation::Replace || std::exchange(theySaved, true)) return;
        qx::tablefile::save(tableFile().string(), theirs);
    });
    EXPECT_NO_THROW(qx::ReleaseLanguageTable());
    EXPECT_TRUE(theySaved);
    qx::files::setFaultInjectorForTesting({});
    // The last one to finish wins, with its whole file.
    const auto rows = loadRows(tableFile());
    EXPECT_EQ(rows.size(), 10u);
    const Row* first = findRow(rows, "0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (Row{"0", kMessages[0], "", "", ""}));
    EXPECT_EQ(otherFiles(), std::vector<std::string>{});
}

// Between this run's open and its save another process changes the file (a
// translator's import, another desk's call). The save keeps what the file
// holds then and adds only this run's new keys that it still lacks.
TEST_F(SharedTableFile, ASaveKeepsWhatAnotherProcessWroteMeanwhileAndAddsItsOwnNewRows) {
    std::vector<Row> untranslated;
    for (int i = 0; i < 10; ++i) untranslated.push_back({std::to_string(i), kMessages[i], "", "", ""});
    std::vector<Row> imported = untranslated;
    for (auto& row : imported) row[2] = "english " + row[0];
    const Row ours = {"tfform.caption", "Form", "", "", ""};
    const Row theirs = {"tfother.caption", "Other", "", "", ""};
    // The file is written in key order, so the expected rows are sorted before they are compared.
    auto sorted = [](std::vector<Row> rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // An import keeps its translations and gains only ours. A file already holding ours with a
    // translation keeps that row without doubling it. A removed file gets this run's table. A file
    // busy for three reads is merged on the fourth. Garbage is written over with this run's table
    // and is not set aside.
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<Row> expected;
    } cases[] = {
        {"a translator's import", [&] { qx::tablefile::save(tableFile().string(), imported); }, sorted([&] {
             auto rows = imported;
             rows.push_back(ours);
             return rows;
         }())},
        {"another call added a row, and the same one as this run with a translation",
            [&] {
                auto rows = untranslated;
                rows.push_back(theirs);
                rows.push_back({"tfform.caption", "Form", "Formular", "", ""});
                qx::tablefile::save(tableFile().string(), rows);
            },
            sorted([&] {
                auto rows = untranslated;
                rows.push_back(theirs);
                rows.push_back({"tfform.caption", "Form", "Formular", "", ""});
                return rows;
            }())},
        {"the file removed", [&] { fs::remove(tableFile()); }, sorted([&] {
             auto rows = untranslated;
             rows.push_back(ours);
             return rows;
         }())},
        {"the file busy at the save for a moment",
            [&] {
                qx::tablefile::save(tableFile().string(), imported);
                failFirst(FileOperation::Read, FileFault::SharingViolation, 3);
            },
            sorted([&] {
                auto rows = imported;
                rows.push_back(ours);
                return rows;
            }())},
        {"content that is not a table: this run's table, as before", [&] { writeBytes(tableFile(), "garbage"); },
            sorted([&] {
                auto rows = untranslated;
                rows.push_back(ours);
                return rows;
            }())},
    };
    // Seeding finds all ten untranslated rows, so only ours makes the table modified before the
    // meanwhile step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qx::tablefile::save(tableFile().string(), untranslated);
        qx::OpenLanguageTable();
        qx::SeedNumberedStrings(kMessages, 9);
        EXPECT_EQ(qx::TranslateByKey(ours[0], ours[1]), ours[1]);
        EXPECT_TRUE(qx::LanguageTableModified());
        c.meanwhile();
        EXPECT_NO_THROW(qx::ReleaseLanguageTable());
        qx::files::setFaultInjectorForTesting({});
        EXPECT_EQ(loadRows(tableFile()), c.expected);
        EXPECT_EQ(otherFiles(), std::vector<std::string>{});
    }
}

TEST_F(SharedTableFile, AFileThatCannotBeReadAtTheSaveIsNotWrittenOver) {
    const std::vector<Row> before = {{"0", kMessages[0], "", "", ""}};
    qx::tablefile::save(tableFile().string(), before);
    qx::OpenLanguageTable();
    EXPECT_EQ(qx::TranslateByKey("tfform.caption", "Form"), "Form");
    failFirst(FileOperation::Read, FileFault::AccessDenied, -1);
    // Access denied on the read at save makes the save throw FileError rather than write over a
    // file it could not merge.
    EXPECT_THROW(qx::SaveLanguageTable(), FileError);
    qx::files::setFaultInjectorForTesting({});
    EXPECT_EQ(loadRows(tableFile()), before);
    EXPECT_TRUE(qx::LanguageTableModified());
    // Readable again: the next save merges.
    qx::ReleaseLanguageTable();
    // The release merges: the file's one row plus tfform.caption.
    EXPECT_EQ(loadRows(tableFile()), (std::vector<Row>{before[0], {"tfform.caption", "Form", "", "", ""}}));
}

TEST_F(SharedTableFile, AnUnreadableFileIsNotSetAsideOnceAnotherProcessReplacedIt) {
    const std::vector<Row> goodTable = {{"1", "m1", "one", "", ""}};
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"replaced by a table", [&] { qx::tablefile::save(tableFile().string(), goodTable); }},
        {"unreadable again, with other bytes", [&] { writeBytes(tableFile(), "half-written by someone else"); }},
        {"held by another process at the save",
            [&] { failFirst(FileOperation::Read, FileFault::SharingViolation, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(tableFile(), "not a table");
        qx::OpenLanguageTable();
        qx::SeedNumberedStrings(kMessages, 9);
        EXPECT_TRUE(qx::LanguageTableModified());
        // The file was unreadable at open, so the table started empty. At release it is neither
        // set aside nor written, and this run's rows are dropped without an error.
        c.meanwhile();
        const std::string before = readBytes(tableFile());
        EXPECT_NO_THROW(qx::ReleaseLanguageTable());
        qx::files::setFaultInjectorForTesting({});
        // Neither set aside nor written over: what is there now may be
        // another process's table.
        EXPECT_EQ(readBytes(tableFile()), before);
        EXPECT_EQ(otherFiles(), std::vector<std::string>{});
        EXPECT_FALSE(qx::LanguageTableModified());
    }
}

// A save that never ended (the process killed between writing its temporary
// file and putting it in place) leaves that file behind; the next save
// removes such files once no save can still be writing them, and leaves
// every other file alone.
TEST_F(LanguageTable, ASaveRemovesAbandonedTemporaryFilesOfItsOwnAndNothingElse) {
    // Removed are only files named as the table plus a point, sixteen lowercase hex digits and
    // ".tmp", and old enough: 11 minutes is enough, 1 minute is not. Uppercase digits, fifteen
    // digits, an extra suffix, a bare ".tmp", ".bad" and another table's files all stay.
    const struct {
        const char* name;
        int minutesOld;
        bool removed;
    } files[] = {
        {"qxempduty_str.cds.0123456789abcdef.tmp", 60, true},
        {"qxempduty_str.cds.00000000000000ff.tmp", 11, true},
        {"qxempduty_str.cds.1111111111111111.tmp", 1, false},  // another process saving now
        {"qxempduty_str.cds.2222222222ABCDEF.tmp", 60, false},
        {"qxempduty_str.cds.333333333333333.tmp", 60, false},  // fifteen digits
        {"qxempduty_str.cds.4444444444444444.tmp.keep", 60, false},
        {"qxempduty_str.cds.tmp", 60, false},
        {"qxempduty_str.cds.bad", 60, false},
        {"other_str.cds.5555555555555555.tmp", 60, false},
    };
    for (const auto& f : files) {
        writeBytes(folder.path() / f.name, "left over");
        // Backdates each file's modification time, which sets its age for the cleanup.
        fs::last_write_time(
            folder.path() / f.name, fs::file_time_type::clock::now() - std::chrono::minutes(f.minutesOld));
    }
    qx::OpenLanguageTable();
    qx::SeedNumberedStrings(kMessages, 9);
    qx::ReleaseLanguageTable();

    std::vector<std::string> expected;
    for (const auto& f : files)
        if (!f.removed) expected.push_back(f.name);
    std::vector<std::string> left = otherFiles();
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(loadRows(tableFile()).size(), 10u);
}

// A name ending in ".xml", in any case, gets the XML packet, while "t.xml.cds" gets the binary
// signature. Loading an absent file gives no value.
TEST(TableFile, ANameEndingInXmlHoldsTheXmlPacket) {
    TempFolder folder;
    const std::vector<Row> rows = {{"1", "\xb4\xed\xce\xf3", "Error", "", ""}};
    for (const char* name : {"t.xml", "T.XML", "t.Xml"}) {
        const std::string path = (folder.path() / name).string();
        qx::tablefile::save(path, rows);
        EXPECT_TRUE(readBytes(path).starts_with("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET")) << name;
        EXPECT_EQ(qx::tablefile::load(path)->rows, rows) << name;
    }
    const std::string binary = (folder.path() / "t.xml.cds").string();
    qx::tablefile::save(binary, rows);
    EXPECT_TRUE(readBytes(binary).starts_with("\x96\x19\xe0\xbd"));
    EXPECT_FALSE(qx::tablefile::load((folder.path() / "none.cds").string()).has_value());
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary file left";
}

}  // namespace
