/*
 * Drives the table tool's run entry point in process with argument vectors, capturing its exit
 * code and both output streams, against table files saved and reloaded through qx::tablefile. The
 * round-trip tests check that a re-imported export changes no byte, that CSV and PO escape quotes,
 * tabs and line breaks while converting between the tables' GBK bytes and UTF-8, and that the
 * library's lookups see what an import wrote. The error tests expect exit code 1 for bad data and
 * 2 for a bad command line, and a failed run must leave the table untouched with no .tmp file
 * beside it. On POSIX the built program is also run through a shell.
 */
#include "table_tool/table_tool.h"

#include "localisation/datapacket.h"
#include "localisation/language_table.h"
#include "localisation/table_file.h"
#include "support/table_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

using namespace qx::test;
using qx::datapacket::Row;

// GBK bytes and the UTF-8 of the same texts.
const std::string kStaffOnDutyGbk = "\xd4\xb1\xb9\xa4\xc9\xcf\xb0\xe0";  // "员工上班" (staff on duty)
// Exports are compared with the UTF-8 constants, while table rows and library lookups are compared
// with the GBK ones.
const std::string kStaffOnDutyUtf8 = "\xe5\x91\x98\xe5\xb7\xa5\xe4\xb8\x8a\xe7\x8f\xad";
const std::string kOffDutyGbk = "\xcf\xc2\xb0\xe0";  // "下班" (off duty)
const std::string kOffDutyUtf8 = "\xe4\xb8\x8b\xe7\x8f\xad";
const std::string kClockCardGbk = "\xb4\xf2\xbf\xa8";  // "打卡" (clock the card)
const std::string kClockCardUtf8 = "\xe6\x89\x93\xe5\x8d\xa1";
const std::string kMiddleGbk = "\xd6\xd0";  // "中"
const std::string kMiddleUtf8 = "\xe4\xb8\xad";

// code is run's return value: 0 on success, 1 when the data or a file is at fault, 2 for a bad
// command line, as the cases below expect.
struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// String streams stand in for stdout and stderr, so a test can search the messages without
// starting a process.
RunResult runTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = qx::tabletool::run(args, out, err);
    return {code, out.str(), err.str()};
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Texts that test the quoting of both formats and the code page conversion.
std::vector<Row> awkwardRows() {
    // Each row is ID, OriginString and then the translation columns NewString, NewString2 and
    // NewString3, so language n is field 1 + n. The cells mix CR LF and bare LF, tabs,
    // backslashes, quotes, commas, surrounding spaces, GBK bytes and empty fields.
    return {
        {"0", "Card not found", "", "", ""},
        {"1", kStaffOnDutyGbk, kOffDutyGbk, "", " padded "},
        {"tfdutydlg.caption", "Duty \"desk\", main", "a\\b", "tab\there", ""},
        {"tfdutydlg.lblinfo.caption", "line one\r\nline two\nthree", "", "x\r\ny\r\n", "\n"},
        {"tfdutydlg.btnok.caption", "", "comma, and \"quote\"", "", ""},
        {"tfdutydlg.edit.hint", "trailing newline\n", "", "", kMiddleGbk},
    };
}

// Each case saves the awkward rows, exports one column and imports it twice: into the same table,
// where no cell changes and nothing is written, and into a copy with cleared translations, where
// the tool must write.
TEST(TableToolRoundTrip, UnchangedExportImportsBackByteForByte) {
    struct Case {
        const char* tableName;
        const char* format;
        const char* lang;
    };
    // Both table file names, both export formats, and PO for each of the three language columns.
    const Case cases[] = {
        {"t_str.cds", "po", "1"},
        {"t_str.cds", "po", "2"},
        {"t_str.cds", "po", "3"},
        {"t_str.cds", "csv", "1"},
        {"t_str.xml", "po", "2"},
        {"t_str.xml", "csv", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tableName) + " " + c.format + " column " + c.lang);
        TempFolder folder;
        const auto table = folder.path() / c.tableName;
        qx::tablefile::save(table.string(), awkwardRows());
        const std::string before = readBytes(table);
        const auto exported = folder.path() / (std::string("out.") + c.format);

        // With -o the export goes to a file, so ex.out is not looked at.
        auto ex = runTool({"export", table.string(), "--lang", c.lang, "--format", c.format, "-o", exported.string()});
        ASSERT_EQ(ex.code, 0) << ex.err;
        const bool csv = std::string(c.format) == "csv";
        auto importInto = [&](const fs::path& into) {
            // A CSV import takes every translation column present.
            std::vector<std::string> args = {"import", into.string(), exported.string()};
            // A PO export carries a single column, so its import is told which one with the same
            // --lang.
            if (!csv) args.insert(args.end(), {"--lang", c.lang});
            return runTool(args);
        };
        auto im = importInto(table);
        EXPECT_EQ(im.code, 0) << im.err;
        // An import that changes no cell reports that it skipped writing, and the table's bytes
        // must stay as saved.
        EXPECT_NE(im.err.find("table file not written"), std::string::npos) << im.err;
        EXPECT_EQ(readBytes(table), before);

        // The same export into a copy whose translations were cleared writes
        // the table back in its own packet format, giving the same bytes.
        fs::create_directories(folder.path() / "blank");
        const auto blank = folder.path() / "blank" / c.tableName;
        auto rows = awkwardRows();
        // Fields 2 to 4 are the three translation columns; only ID and OriginString are kept.
        for (auto& row : rows)
            for (int col = 2; col < 5; ++col) row[col] = "";
        qx::tablefile::save(blank.string(), rows);
        im = importInto(blank);
        EXPECT_EQ(im.code, 0) << im.err;
        EXPECT_NE(im.err.find("table file written"), std::string::npos) << im.err;
        // A CSV export holds all three columns and restores the whole table, whereas a PO export
        // restores only its own column, so that case is compared row by row instead of byte by
        // byte.
        if (csv) {
            EXPECT_EQ(readBytes(blank), before);
        } else {
            // For --lang 2 this is field 3, NewString2, since fields 0 and 1 are ID and
            // OriginString; only that field is copied back from the full rows.
            const int col = 1 + std::stoi(c.lang);
            auto expected = rows;
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i][col] = awkwardRows()[i][col];
            EXPECT_EQ(qx::tablefile::load(blank.string())->rows, expected);
        }
    }
}

TEST(TableToolRoundTrip, CsvCarriesAllColumnsWithLineBreaksIntact) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), awkwardRows());
    // Without --lang a CSV export carries every translation column, and without -o its text goes
    // to the output stream.
    auto ex = runTool({"export", table.string(), "--format", "csv"});
    ASSERT_EQ(ex.code, 0) << ex.err;
    // 49 is the header's length with its CR LF: 47 characters of names and commas plus two
    // line-end bytes.
    EXPECT_EQ(ex.out.substr(0, 49), "ID,OriginString,NewString,NewString2,NewString3\r\n");
    // A cell with a line break is quoted, and so is a cell that is only a line break; line breaks
    // inside a cell keep their own form, while each record ends in CR LF, and empty cells stay
    // bare.
    EXPECT_NE(ex.out.find("tfdutydlg.lblinfo.caption,\"line one\r\nline two\nthree\",,\"x\r\ny\r\n\",\"\n\"\r\n"),
        std::string::npos)
        << ex.out;
    // GBK cells come out as UTF-8; leading or trailing spaces force quotes, while a plain cell
    // stays bare.
    EXPECT_NE(ex.out.find("1," + kStaffOnDutyUtf8 + "," + kOffDutyUtf8 + ",,\" padded \"\r\n"), std::string::npos);
    // An embedded quote is doubled, and the comma makes the whole field quoted.
    EXPECT_NE(ex.out.find(",\"comma, and \"\"quote\"\"\","), std::string::npos);
}

TEST(TableToolPo, OutputPassesMsgfmtCheck) {
#ifdef _WIN32
    GTEST_SKIP() << "msgfmt runs in the native build";
#endif
    // A non-zero status from system means the shell could not run msgfmt, so the test is skipped
    // rather than failed.
    if (std::system("msgfmt --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "msgfmt is not installed";
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    auto rows = awkwardRows();
    // msgfmt rightly insists that a translation starts and ends with a line
    // break when its source does; keep the translations of this test in line.
    rows[3][3] = "x\ny";
    // A lone line break both starts and ends with one, while its source does neither.
    rows[3][4] = "";
    // The hint's source ends with a line break, so its NewString3 translation is given one too.
    rows[5][4] = kMiddleGbk + "\n";
    qx::tablefile::save(table.string(), rows);
    for (const char* lang : {"1", "2", "3"}) {
        SCOPED_TRACE(lang);
        const auto po = folder.path() / "out.po";
        ASSERT_EQ(runTool({"export", table.string(), "--lang", lang, "--format", "po", "-o", po.string()}).code, 0);
        // msgfmt's complaints go to a file so that a failure can print them next to the PO text.
        const std::string cmd =
            "msgfmt --check -o /dev/null '" + po.string() + "' 2>'" + (folder.path() / "msgfmt.err").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << readBytes(folder.path() / "msgfmt.err") << readBytes(po);
    }
}

TEST(TableToolPo, EntriesCarryKeyOriginAndEscapedMultiLineTexts) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), awkwardRows());
    // Column 2 is exported to the output stream, and exact entry text is searched for in it.
    auto ex = runTool({"export", table.string(), "--lang", "2", "--format", "po"});
    ASSERT_EQ(ex.code, 0) << ex.err;
    // The header entry declares UTF-8, the encoding the converted texts are written in.
    EXPECT_NE(ex.out.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"), std::string::npos) << ex.out;
    // The row's key becomes msgctxt, OriginString the msgid and the chosen column the msgstr;
    // quotes and tabs are escaped with a backslash.
    EXPECT_NE(ex.out.find("msgctxt \"tfdutydlg.caption\"\nmsgid \"Duty \\\"desk\\\", main\"\nmsgstr \"tab\\there\"\n"),
        std::string::npos)
        << ex.out;
    // A multi-line text starts with an empty string and continues with one quoted piece per source
    // line, each ending in its escaped CR LF or LF; the last piece has no break of its own.
    EXPECT_NE(ex.out.find("msgctxt \"tfdutydlg.lblinfo.caption\"\n"
                          "msgid \"\"\n\"line one\\r\\n\"\n\"line two\\n\"\n\"three\"\n"
                          "msgstr \"\"\n\"x\\r\\n\"\n\"y\\r\\n\"\n"),
        std::string::npos)
        << ex.out;
    // An empty column gives an empty msgstr, the PO form of an untranslated entry.
    EXPECT_NE(ex.out.find("msgctxt \"1\"\nmsgid \"" + kStaffOnDutyUtf8 + "\"\nmsgstr \"\"\n"), std::string::npos);
}

// A table the library itself filled: the seeded messages and collected form
// texts, written by the library's own save.
class TranslatorRoundTrip : public TableFolderTest {
protected:
    // Four seeded messages plus three keys make the 7 rows the tests below count; the language
    // table is released before the tool reads the file.
    void fillTableThroughLibrary() {
        qx::OpenLanguageTable();
        const std::vector<std::string> messages = {"Card not found", kStaffOnDutyGbk, "Goodbye", "Clocked in"};
        qx::SeedNumberedStrings(messages, 3);
        qx::TranslateByKey("tfdutydlg.caption", "Duty");
        qx::TranslateByKey("tfdutydlg.btnok.caption", "OK");
        qx::TranslateByKey("tfdutydlg.lblhint.caption", "Swipe your card");
        qx::ReleaseLanguageTable();
    }

    // Replaces the first empty msgstr after the key's msgctxt with the given lines; 10 is the
    // length of msgstr, a space, the two quotes and the line break. A failed ASSERT here returns
    // only from this helper, so the test is marked failed but the caller goes on.
    static void translate(std::string& po, const std::string& key, const std::string& msgstrLines) {
        const std::string at = "msgctxt \"" + key + "\"\n";
        auto pos = po.find(at);
        ASSERT_NE(pos, std::string::npos) << key;
        auto str = po.find("msgstr \"\"\n", pos);
        ASSERT_NE(str, std::string::npos);
        po.replace(str, 10, "msgstr " + msgstrLines);
    }
};

TEST_F(TranslatorRoundTrip, EditedPoComesBackIntoItsColumnAndTheLibraryShowsIt) {
    fillTableThroughLibrary();
    const auto po = folder.path() / "zh.po";
    // Exported with --lang 2; the import further down is given no --lang.
    ASSERT_EQ(runTool({"export", tableFile().string(), "--lang", "2", "--format", "po", "-o", po.string()}).code, 0);

    // What a PO editor leaves behind: some entries translated, one over two
    // lines, one marked fuzzy, CR LF line ends.
    std::string text = readBytes(po);
    translate(text, "tfdutydlg.caption", "\"" + kOffDutyUtf8 + "\"\n");
    // Key 2 is the third seeded message, "Goodbye"; its translation comes as two PO lines, the
    // first ending in an escaped line break.
    translate(text, "2", "\"\"\n\"" + kOffDutyUtf8 + "\\n\"\n\"" + kClockCardUtf8 + "\"\n");
    translate(text, "tfdutydlg.lblhint.caption", "\"not sure\"\n");
    // Inserting zero characters at the entry's start puts the flag line just before its msgctxt;
    // the fuzzy entry is not imported, so that hint keeps its built-in text below.
    text.replace(text.find("msgctxt \"tfdutydlg.lblhint.caption\""), 0, "#, fuzzy\n");
    std::string crlf;
    // Every LF becomes CR LF, so the import must accept CR LF line ends.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeBytes(po, crlf);

    auto im = runTool({"import", tableFile().string(), po.string()});  // column from the PO header
    ASSERT_EQ(im.code, 0) << im.err;
    // btnok is reported as untranslated, and only the two entries that are neither empty nor fuzzy
    // count: 2 of 7.
    EXPECT_NE(im.err.find("untranslated in NewString2: \"tfdutydlg.btnok.caption\""), std::string::npos) << im.err;
    EXPECT_NE(im.err.find("NewString2: 2 of 7 rows translated"), std::string::npos) << im.err;

    qx::OpenLanguageTable();
    qx::SetLanguageID(2);
    // Lookups return the table's GBK bytes, the import having converted the UTF-8 back.
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.caption", "Duty"), kOffDutyGbk);
    EXPECT_EQ(qx::TranslateByNumber(2, "Goodbye"), kOffDutyGbk + "\n" + kClockCardGbk);
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.lblhint.caption", "Swipe your card"), "Swipe your card");
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.btnok.caption", "OK"), "OK");
    // Row 1 has nothing in NewString2, so the fallback passed in comes back.
    EXPECT_EQ(qx::TranslateByNumber(1, "x"), "x");
    // The other language columns stay empty, so their lookups give the built-in texts.
    for (int other : {1, 3}) {
        qx::SetLanguageID(other);
        EXPECT_EQ(qx::TranslateByKey("tfdutydlg.caption", "Duty"), "Duty");
        EXPECT_EQ(qx::TranslateByNumber(2, "Goodbye"), "Goodbye");
    }
    EXPECT_FALSE(qx::LanguageTableModified());
    qx::ReleaseLanguageTable();

    // Same rows, same order, keys and built-in texts as the library wrote them.
    const auto rows = qx::tablefile::load(tableFile().string())->rows;
    // Fields 2 and 4 (NewString and NewString3) stay empty, since the import touched only
    // NewString2.
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[2], "");
        EXPECT_EQ(row[4], "");
    }
    // The GBK origin text comes through the export and the import unchanged.
    EXPECT_EQ(rows[1][1], kStaffOnDutyGbk);
}

TEST_F(TranslatorRoundTrip, CsvWithSomeColumnsFillsOnlyThose) {
    fillTableThroughLibrary();
    const std::string before = qx::tablefile::load(tableFile().string())->rows.size() == 7 ? "ok" : "";
    ASSERT_EQ(before, "ok");
    // A spreadsheet's save: a byte order mark, LF line ends, columns reordered.
    const auto csv = folder.path() / "t.csv";
    // A byte order mark, the columns in the order NewString3 then ID, and bare LF record ends; the
    // quoted first field spans a CR LF that belongs to the text.
    writeBytes(csv, "\xEF\xBB\xBFNewString3,ID\n\"" + kClockCardUtf8 + "\r\n" + kMiddleUtf8 +
                        "\",0\n,tfdutydlg.btnok.caption\nOK!,tfdutydlg.caption\n");
    auto im = runTool({"import", tableFile().string(), csv.string()});
    ASSERT_EQ(im.code, 0) << im.err;
    qx::OpenLanguageTable();
    qx::SetLanguageID(3);
    // The CR LF inside the quoted field comes back into the cell as it was written.
    EXPECT_EQ(qx::TranslateByNumber(0, "Card not found"), kClockCardGbk + "\r\n" + kMiddleGbk);
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.caption", "Duty"), "OK!");
    // An empty CSV cell leaves btnok untranslated, so the built-in text shows.
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.btnok.caption", "OK"), "OK");
    qx::SetLanguageID(1);
    // NewString was absent from the CSV, so column 1 is untouched.
    EXPECT_EQ(qx::TranslateByKey("tfdutydlg.caption", "Duty"), "Duty");
    qx::ReleaseLanguageTable();
}

TEST(TableToolImport, UnknownKeysAreReportedAndTheRestIsWritten) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), std::vector<Row>{{"0", "A", "", "", ""}, {"1", "B", "", "", ""}});
    const auto po = folder.path() / "t.po";
    writeBytes(po, "msgctxt \"1\"\nmsgid \"B\"\nmsgstr \"b\"\n\nmsgctxt \"gone.caption\"\nmsgid \"C\"\nmsgstr \"c\"\n");
    // This PO has no header, so the column must come from --lang.
    auto im = runTool({"import", table.string(), po.string(), "--lang", "1"});
    // Exit code 1 reports the unknown key, yet the known row is still written, as the expected
    // rows show.
    EXPECT_EQ(im.code, 1);
    EXPECT_NE(im.err.find("key \"gone.caption\" not found"), std::string::npos) << im.err;
    EXPECT_NE(im.err.find("untranslated in NewString: \"0\""), std::string::npos) << im.err;
    const std::vector<Row> expected = {{"0", "A", "", "", ""}, {"1", "B", "b", "", ""}};
    EXPECT_EQ(qx::tablefile::load(table.string())->rows, expected);
}

TEST(TableToolImport, LengthLimitCountsTheConvertedBytes) {
    // 125 Chinese characters are 250 GBK bytes (375 in UTF-8): accepted;
    // one more is refused with the key named.
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), std::vector<Row>{{"k.caption", "A", "", "", ""}});
    const auto po = folder.path() / "t.po";
    writeBytes(po, "msgctxt \"k.caption\"\nmsgid \"A\"\nmsgstr \"" + repeat(kMiddleUtf8, 125) + "\"\n");
    ASSERT_EQ(runTool({"import", table.string(), po.string(), "--lang", "1"}).code, 0);
    EXPECT_EQ(qx::tablefile::load(table.string())->rows[0][2], repeat(kMiddleGbk, 125));

    const std::string before = readBytes(table);
    writeBytes(po, "msgctxt \"k.caption\"\nmsgid \"A\"\nmsgstr \"" + repeat(kMiddleUtf8, 126) + "\"\n");
    auto im = runTool({"import", table.string(), po.string(), "--lang", "1"});
    EXPECT_EQ(im.code, 1);
    // 126 characters give 252 GBK bytes; the message counts those, not the 378 bytes of UTF-8.
    EXPECT_NE(im.err.find("\"k.caption\" is 252 bytes long"), std::string::npos) << im.err;
    // A refused import writes nothing.
    EXPECT_EQ(readBytes(table), before);
}

// A key longer than a field is found as the library stores it: cut before
// the GBK character that would straddle the 250th byte.
TEST(TableToolImport, ALongKeyFindsTheRowTheLibraryStoredForIt) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    // "tfform." is 7 bytes and the 242 k's end at byte 249, so the next character's lead byte is
    // the 250th.
    const std::string keyGbk = "tfform." + std::string(242, 'k') + kMiddleGbk + "tail";  // lead byte at 250
    const std::string keyUtf8 = "tfform." + std::string(242, 'k') + kMiddleUtf8 + "tail";
    // The stored key is the first 249 bytes: the two-byte character would run past 250, so it is
    // dropped whole.
    qx::tablefile::save(table.string(), std::vector<Row>{{keyGbk.substr(0, 249), "A", "", "", ""}});
    const auto po = folder.path() / "t.po";
    // The PO carries the full UTF-8 key, so the tool has to convert it and cut it the same way to
    // find the row.
    writeBytes(po, "msgctxt \"" + keyUtf8 + "\"\nmsgid \"A\"\nmsgstr \"a\"\n");
    auto im = runTool({"import", table.string(), po.string(), "--lang", "1"});
    EXPECT_EQ(im.code, 0) << im.err;
    EXPECT_EQ(qx::tablefile::load(table.string())->rows[0][2], "a");
}

TEST(TableToolImport, BadInputsAreReportedAndLeaveTheTableUntouched) {
    const std::string poHead = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    struct Case {
        const char* what;
        const char* inputName;
        std::string input;
        std::vector<std::string> extraArgs;
        int code;
        std::string message;
    };
    // Code 1 is for bad content in a file; code 2 is for what the command line has to settle: a
    // missing or out-of-range --lang, or a file name whose format can't be told.
    const Case cases[] = {
        {"unterminated PO string", "t.po", poHead + "msgctxt \"0\"\nmsgid \"A\nmsgstr \"\"\n", {"--lang", "1"}, 1,
            "t.po:5: expected a quoted string"},
        {"msgstr before msgid", "t.po", poHead + "msgctxt \"0\"\nmsgstr \"x\"\n", {"--lang", "1"}, 1,
            "t.po:5: msgstr without a msgid"},
        {"entry without a key", "t.po", poHead + "msgid \"A\"\nmsgstr \"x\"\n", {"--lang", "1"}, 1,
            "t.po:4: entry without msgctxt"},
        {"entry cut short", "t.po", poHead + "msgctxt \"0\"\nmsgid \"A\"\n", {"--lang", "1"}, 1, "has no msgstr"},
        {"unknown escape", "t.po", poHead + "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"\\q\"\n", {"--lang", "1"}, 1,
            "t.po:6: unknown escape sequence"},
        {"stray text", "t.po", poHead + "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"a\"\nhello\n", {"--lang", "1"}, 1,
            "t.po:7: unexpected text"},
        {"translation outside the code page", "t.po",
            poHead + "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"\xf0\x9f\x98\x80\"\n", {"--lang", "1"}, 1,
            "t.po:4: the translation of \"0\" has characters"},
        {"translation that is not UTF-8", "t.po", poHead + "msgctxt \"1\"\nmsgid \"B\"\nmsgstr \"\xd6\xd0\"\n",
            {"--lang", "1"}, 1, "the translation of \"1\" has characters"},
        {"NUL in a translation", "t.po", poHead + "msgctxt \"1\"\nmsgid \"B\"\nmsgstr \"a\\0b\"\n", {"--lang", "1"}, 1,
            "\"1\" holds a NUL"},
        {"one key translated twice", "t.po",
            poHead + "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"a\"\n\nmsgctxt \"0\"\nmsgid \"A\"\nmsgstr \"b\"\n",
            {"--lang", "1"}, 1, "t.po:8: \"0\" is translated again, differently (first at line 4)"},
        {"unknown column in the PO header", "t.po",
            "msgid \"\"\nmsgstr \"X-Translation-Column: NewString7\\n\"\n\nmsgctxt \"0\"\nmsgid \"A\"\nmsgstr \"a\"\n",
            {}, 1, "unknown language column \"NewString7\""},
        {"PO without a column", "t.po", poHead + "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"a\"\n", {}, 2, "give --lang"},
        {"language column 4", "t.po", poHead, {"--lang", "4"}, 2, "unknown language column 4"},
        {"language column 0", "t.csv", "ID,NewString\r\n0,a\r\n", {"--lang", "0"}, 2, "unknown language column 0"},
        {"language column not a number", "t.po", poHead, {"--lang", "two"}, 2, "--lang takes a number"},
        {"CSV quote never closed", "t.csv", "ID,NewString\r\n0,a\r\n1,\"b\r\nc\r\n", {}, 1,
            "t.csv:3: quoted field is never closed"},
        {"CSV short record", "t.csv", "ID,NewString\r\n0,a\r\n1\r\n", {}, 1,
            "t.csv:3: 1 fields where the header has 2"},
        {"CSV quote in a bare field", "t.csv", "ID,NewString\r\n0,a\"b\r\n", {}, 1,
            "t.csv:2: quote inside an unquoted field"},
        {"CSV text after a closing quote", "t.csv", "ID,NewString\r\n0,\"a\r\nb\"c\r\n", {}, 1,
            "t.csv:3: text after the closing quote"},
        {"CSV unknown column", "t.csv", "ID,NewString4\r\n0,a\r\n", {}, 1, "t.csv:1: unknown column \"NewString4\""},
        {"CSV without ID", "t.csv", "OriginString,NewString\r\nA,a\r\n", {}, 1, "t.csv:1: no ID column"},
        {"CSV lacks the asked column", "t.csv", "ID,NewString\r\n0,a\r\n", {"--lang", "2"}, 1,
            "has no column NewString2"},
        {"CSV translation too long", "t.csv", "ID,NewString\r\n0,a\r\n1," + std::string(251, 'x') + "\r\n", {}, 1,
            "t.csv:3: the translation of \"1\" is 251 bytes long"},
        {"unknown format", "t.txt", "whatever", {}, 2, "cannot tell the format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto table = folder.path() / "t_str.cds";
        // Two untranslated rows, keys 0 and 1, which the cases' entries refer to.
        qx::tablefile::save(table.string(), std::vector<Row>{{"0", "A", "", "", ""}, {"1", "B", "", "", ""}});
        const std::string before = readBytes(table);
        const auto input = folder.path() / c.inputName;
        writeBytes(input, c.input);
        std::vector<std::string> args = {"import", table.string(), input.string()};
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        auto r = runTool(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every failure must leave the table byte for byte as it was saved, with no .tmp file
        // beside it.
        EXPECT_EQ(readBytes(table), before);
        EXPECT_FALSE(fs::exists(table.string() + ".tmp"));
    }
}

TEST(TableTool, BadTableFilesAndCommandLines) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // TABLE and TR stand for the paths
        int code;
        std::string message;
    };
    // The placeholders become paths in each case's folder; MISSING and NOFILE.po name files that
    // are never created.
    const Case cases[] = {
        {"export of a missing table", {"export", "MISSING", "--lang", "1", "--format", "po"}, 1, "not found"},
        {"import into a missing table", {"import", "MISSING", "TR", "--lang", "1"}, 1, "not found"},
        {"stats of a missing table", {"stats", "MISSING"}, 1, "not found"},
        {"export of a table that is no packet", {"export", "GARBAGE", "--format", "csv"}, 1, "cannot read table file"},
        {"import into a table that is no packet", {"import", "GARBAGE", "TR", "--lang", "1"}, 1,
            "cannot read table file"},
        {"missing translations file", {"import", "TABLE", "NOFILE.po", "--lang", "1"}, 1, "cannot open"},
        {"no command", {}, 2, "no command given"},
        {"unknown command", {"merge", "TABLE"}, 2, "unknown command \"merge\""},
        {"PO export without a column", {"export", "TABLE", "--format", "po"}, 2, "needs --lang"},
        {"export without a format", {"export", "TABLE", "--lang", "1"}, 2, "needs --format"},
        {"unknown format", {"export", "TABLE", "--lang", "1", "--format", "xlsx"}, 2, "unknown format"},
        {"unknown option", {"stats", "TABLE", "--verbose"}, 2, "unknown option --verbose"},
        {"option without its value", {"export", "TABLE", "--format", "po", "--lang"}, 2, "--lang needs a value"},
        {"import without a translations file", {"import", "TABLE", "--lang", "1"}, 2, "import takes"},
        {"unknown code page", {"stats", "TABLE", "--codepage", "99999"}, 2, "unknown code page"},
        {"export onto the table file", {"export", "TABLE", "--format", "csv", "-o", "TABLE"}, 2,
            "would overwrite the table file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto table = folder.path() / "t_str.cds";
        qx::tablefile::save(table.string(), std::vector<Row>{{"0", "A", "", "", ""}});
        // A file named like a table but without packet content, for the GARBAGE cases.
        writeBytes(folder.path() / "garbage_str.cds", "this is not a data packet");
        writeBytes(folder.path() / "tr.po", "msgctxt \"0\"\nmsgid \"A\"\nmsgstr \"a\"\n");
        const std::string tableBefore = readBytes(table);
        const std::string garbageBefore = readBytes(folder.path() / "garbage_str.cds");
        std::vector<std::string> args;
        for (const auto& a : c.args) {
            if (a == "TABLE")
                args.push_back(table.string());
            else if (a == "MISSING")
                args.push_back((folder.path() / "none_str.cds").string());
            else if (a == "GARBAGE")
                args.push_back((folder.path() / "garbage_str.cds").string());
            else if (a == "TR")
                args.push_back((folder.path() / "tr.po").string());
            else if (a == "NOFILE.po")
                args.push_back((folder.path() / "nofile.po").string());
            else
                args.push_back(a);
        }
        auto r = runTool(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(table), tableBefore);
        EXPECT_EQ(readBytes(folder.path() / "garbage_str.cds"), garbageBefore);
        // A failed run must not create the missing table either.
        EXPECT_FALSE(fs::exists(folder.path() / "none_str.cds"));
    }
}

TEST(TableToolExport, TextOutsideTheCodePageIsReportedAndItsRowLeftOut) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    // "\x81\x20" is no GBK character: a lead byte without a valid trail byte.
    const std::vector<Row> rows = {{"0", "A", "a", "", ""}, {"bad.caption", "B\x81\x20", "b", "", ""}};
    qx::tablefile::save(table.string(), rows);
    const std::string before = readBytes(table);
    const auto po = folder.path() / "t.po";
    auto ex = runTool({"export", table.string(), "--lang", "1", "--format", "po", "-o", po.string()});
    // The bad row makes the export end with 1, but the other rows are still written.
    EXPECT_EQ(ex.code, 1);
    EXPECT_NE(ex.err.find("row \"bad.caption\": OriginString is not valid text of code page 936"), std::string::npos)
        << ex.err;
    EXPECT_EQ(readBytes(po).find("bad.caption"), std::string::npos);
    // The rest of the export is usable and brings nothing back into that row.
    auto im = runTool({"import", table.string(), po.string()});
    EXPECT_EQ(im.code, 0) << im.err;
    // The bad row is absent from the PO and the other row's translation is unchanged, so the
    // table's bytes stay the same.
    EXPECT_EQ(readBytes(table), before);
}

TEST(TableToolExport, CodePageOption) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), std::vector<Row>{{"0", "Caf\xe9", "", "", ""}});  // "Café" in code page 1252
    // --codepage sets how the table's bytes are read; without it the export reads them as code
    // page 936, the one named in the previous test's error.
    auto ex = runTool({"export", table.string(), "--lang", "1", "--format", "po", "--codepage", "1252"});
    ASSERT_EQ(ex.code, 0) << ex.err;
    // The single table byte comes out as its two-byte UTF-8 form.
    EXPECT_NE(ex.out.find("msgid \"Caf\xc3\xa9\"\n"), std::string::npos) << ex.out;
    // The same byte is no character in code page 936.
    EXPECT_EQ(runTool({"export", table.string(), "--lang", "1", "--format", "po"}).code, 1);
}

TEST(TableTool, StatsCountsTranslatedRowsPerColumn) {
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), awkwardRows());
    // stats writes to the output stream: the row count, then the translated and untranslated
    // counts for each column.
    auto r = runTool({"stats", table.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Blank texts (only spaces or line breaks) count as untranslated, as the
    // library shows its built-in text for them.
    EXPECT_EQ(r.out,
        "rows: 6\n"
        "NewString: 3 translated, 3 untranslated\n"
        "NewString2: 2 translated, 4 untranslated\n"
        "NewString3: 2 translated, 4 untranslated\n");
}

// The built program through a POSIX shell; the Windows build runs the same
// logic in process above.
#ifndef _WIN32
int exitCodeOf(const std::string& cmd) {
    // system returns a wait status; a shell ended by a signal gives -1 here instead of an exit
    // code.
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TableToolProgram, RunsAsACommand) {
    const char* program = std::getenv("QXTABLE_PROGRAM");
    // The program's path comes from the environment, so the test runs only where the build sets
    // it.
    if (!program) GTEST_SKIP() << "QXTABLE_PROGRAM is not set";
    TempFolder folder;
    const auto table = folder.path() / "t_str.cds";
    qx::tablefile::save(table.string(), awkwardRows());
    const std::string before = readBytes(table);
    // Each path is wrapped in single quotes and followed by a space, ready to be joined into one
    // shell line.
    const std::string q = "'" + std::string(program) + "' ";
    const std::string t = "'" + table.string() + "' ";
    const std::string po = "'" + (folder.path() / "x.po").string() + "' ";
    const std::string quiet = " 2>/dev/null";

    // The PO reaches the file through the shell's redirect of standard output, then comes back
    // through import without changing the table.
    EXPECT_EQ(exitCodeOf(q + "export " + t + "--lang 3 --format po > " + po + quiet), 0);
    EXPECT_EQ(exitCodeOf(q + "import " + t + po + quiet), 0);
    EXPECT_EQ(readBytes(table), before);
    EXPECT_EQ(exitCodeOf(q + "stats " + t + "> /dev/null"), 0);
    // The exit codes seen through the shell match run's: 2 for column 9 and for no command at all,
    // 1 for a missing translations file.
    EXPECT_EQ(exitCodeOf(q + "export " + t + "--lang 9 --format po" + quiet), 2);
    EXPECT_EQ(exitCodeOf(q + "import " + t + "'" + (folder.path() / "none.po").string() + "' --lang 1" + quiet), 1);
    EXPECT_EQ(exitCodeOf(q + quiet), 2);
}

#endif

}  // namespace
