/*
 * Checks the binary and XML datapacket readers and writers against packets built byte by byte with
 * PacketBuilder, and against each other. Reader tests feed packets with change logs, extra or
 * reordered columns, different length prefixes and cut-off data. They then compare the table's
 * rows and hasColumn flags, or expect qx::Error. Writer tests pin the exact bytes and text of the
 * plain five-column form. Round-trip tests send rows through each writer and back through its
 * reader, including values cut at 250 bytes before a double-byte character that does not fit.
 */
#include "localisation/datapacket.h"

#include "common/error.h"
#include "packet_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qx::test;
using qx::datapacket::readBinary;
using qx::datapacket::readXml;
using qx::datapacket::Row;
using qx::datapacket::writeBinary;
using qx::datapacket::writeXml;

// Both readers must pass these bytes through untouched, and must keep a trailing space after them.
const std::string kGbk = "\xd4\xb1\xb9\xa4\xc9\xcf\xb0\xe0";  // "员工上班" (staff on duty)

// Builds a CHANGE_LOG property: a 4-byte little-endian count of the numbers, then each number in 4
// little-endian bytes. The count is of numbers, not triplets, so {4, 1, 8} gives le(3, 4), le(4,
// 4), le(1, 4) and le(8, 4), sixteen bytes.
std::string changeLog(const std::vector<std::uint32_t>& triplets) {
    std::string value = le(triplets.size(), 4);
    for (auto v : triplets) value += le(v, 4);
    return PacketBuilder::property("CHANGE_LOG", 0x00820004, value);
}

TEST(BinaryPacketReader, KeepsOnlyCurrentRowsOfAnUnmergedChangeLog) {
    // Rows 1-3 were loaded; then row 1 was modified (it keeps the original
    // version; row 4 replaces it and marks its unchanged columns), row 2
    // deleted, row 5 inserted, and row 6 inserted and deleted again.
    const auto nc = Cell::notChanged();
    const auto null = Cell::null();
    // The twelve numbers are four triplets, one per change described above: (4, 1, 8), (2, 0, 2),
    // (5, 0, 4) and (6, 0, 4). Rows count from 1 in the order they are added below, and the last
    // row, with state 0x20, is in no triplet.
    const std::string packet = tableColumns()
                                   .packetProperty(changeLog({4, 1, 8, 2, 0, 2, 5, 0, 4, 6, 0, 4}))
                                   .row(1, {"1", "m1", "old", null, null})
                                   .row(1 | 2, {"2", "m2", null, null, null})
                                   .row(0, {"3", "m3", null, null, null})
                                   .row(8, {nc, nc, "new", "neu", nc})
                                   .row(4, {"tfa.caption", "A", null, null, null})
                                   .row(4 | 2, {"tfb.caption", "B", null, null, null})
                                   .row(0x20, {"unused", "U", null, null, null})
                                   .build();
    const auto table = readBinary(packet);
    // Survivors keep their stored order, and the merged row sits where row 4 is stored, after
    // untouched row 3. Row 4's notChanged cells take row 1's "1", "m1" and null last cell. Rows 2
    // and 6 and the 0x20 row do not appear.
    const std::vector<Row> expected = {
        {"3", "m3", "", "", ""},
        {"1", "m1", "new", "neu", ""},
        {"tfa.caption", "A", "", "", ""},
    };
    EXPECT_EQ(table.rows, expected);
}

TEST(BinaryPacketReader, AcceptsTheFormsTheEngineWrites) {
    struct Case {
        const char* what;
        std::string packet;
        std::vector<Row> expected;
        // Columns a packet lacks read as empty strings; the cases with fewer known columns
        // override this default.
        std::array<bool, 5> hasColumn = {true, true, true, true, true};
    };
    // 255, the most a 1-byte prefix can count, is used where the value exceeds the width. Only the
    // 300-byte value needs a wider prefix.
    const std::string long300(300, 'x');
    // In the first case, columns are matched by name whatever their order, and the lowercase "id"
    // is taken as the ID. The int32 RecNo, the Comment column and the three packet properties are
    // skipped, giving "1", "m1", "one", "two", "three".
    const Case cases[] = {
        {"extra columns, another order, packet and column properties",
            PacketBuilder()
                .column("RecNo", PacketBuilder::kInt32)
                .stringColumn("NewString3", 250)
                .stringColumn("Comment", 40, 0x10)
                .stringColumn("id", 250, 4)
                .stringColumn("NewString", 250)
                .stringColumn("OriginString", 250, 2)
                .stringColumn("NewString2", 250)
                .packetProperty(PacketBuilder::property("LCID", PacketBuilder::kInt32, le(0x0804, 4)))
                .packetProperty(PacketBuilder::property("PRIMARY_KEY", 0x00820002, le(1, 4) + le(4, 2)))
                .packetProperty(
                    PacketBuilder::property("DATASET_NAME", 0x00490001, le(5, 1) + std::string("tbl\0", 4) + "x"))
                .row(0, {le(7, 4), "three", "note", "1", "one", "m1", "two"})
                .build(),
            {{"1", "m1", "one", "two", "three"}}},
        {"GBK text", tableColumns().row(0, {"tfdlg.caption", kGbk, kGbk + " ", Cell::null(), Cell::null()}).build(),
            {{"tfdlg.caption", kGbk, kGbk + " ", "", ""}}},
        {"a value longer than the width comes back whole",
            tableColumns().row(0, {"1", long300.substr(0, 255), Cell::null(), Cell::null(), Cell::null()}).build(),
            {{"1", long300.substr(0, 255), "", "", ""}}},
        {"2-byte prefixes on wide columns, a 300-byte value",
            PacketBuilder()
                .stringColumn("ID", 1000)
                .stringColumn("OriginString", 300)
                .stringColumn("NewString", 250)
                .row(0, {"k", long300, "n"})
                .build(),
            {{"k", long300, "n", "", ""}}, {true, true, true, false, false}},
        {"4-byte prefix, fixed-size padded string, no row offset",
            PacketBuilder()
                .column("ID", 0x00490004, {PacketBuilder::width(250)})
                .column("OriginString", 0x00090008)  // fixed 8 bytes, NUL padded
                .row(0, {"key", std::string("abc\0\0\0\0\0", 8)})
                .flags(1)
                .build(),
            {{"key", "abc", "", "", ""}}, {true, true, false, false, false}},
        {"NUL inside a value ends it", tableColumns().row(0, {std::string("a\0b", 3), "o", "", "", ""}).build(),
            {{"a", "o", "", "", ""}}},
        {"no rows", tableColumns().build(), {}},
    };
    // In the fixed 8-byte case the NUL padding is dropped, by the same rule that cuts "a\0b" to
    // "a". The flags-1 case carries no row offset and still reads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = readBinary(c.packet);
        EXPECT_EQ(table.rows, c.expected);
        EXPECT_EQ(table.hasColumn, c.hasColumn);
    }
}

TEST(BinaryPacketReader, RefusesWhatIsNotACompletePacketWithAnID) {
    // By the writer test's header layout, the row count sits at bytes 14 to 17, the flags start at
    // byte 18, the first-row offset is at bytes 22 and 23, and the descriptors start at 24.
    const std::string good = tableColumns().row(0, {"1", "a", "b", "c", "d"}).build();
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string noMetadata = good;
    // Flags 3 become 2, clearing bit 0, which the case name ties to field definitions. The
    // accepted flags-1 case clears bit 1 instead.
    noMetadata[18] = 2;
    std::string offsetInsideColumns = good;
    // An offset of 30 points six bytes into the ID descriptor.
    offsetInsideColumns[22] = 30;
    offsetInsideColumns[23] = 0;
    // The 60-byte cut ends just after the second column's name, which the writer test places at
    // bytes 47 to 59. A 3-byte prefix is refused, while 1, 2 and 4 bytes are read. The CHANGE_LOG
    // announces 0xFFFFFFFF numbers but holds none.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"text file", "ID;OriginString\r\n1;Hello\r\n"},
        {"bad signature", badMagic},
        {"header only", good.substr(0, 24)},
        {"cut inside a column descriptor", good.substr(0, 60)},
        {"cut inside the last row", good.substr(0, good.size() - 1)},
        {"more rows announced than stored", tableColumns().row(0, {"1", "a", "", "", ""}).rowCount(2).build()},
        {"no ID column", PacketBuilder().stringColumn("Key", 250).stringColumn("OriginString", 250).build()},
        {"ID is not a text column", PacketBuilder().column("ID", PacketBuilder::kInt32).build()},
        {"no field definitions", noMetadata},
        {"row offset inside the columns", offsetInsideColumns},
        {"length prefix of 3 bytes", PacketBuilder().column("ID", 0x00490003).row(0, {"abc"}).build()},
        {"huge array property",
            tableColumns()
                .packetProperty(PacketBuilder::property("CHANGE_LOG", 0x00820004, le(0xFFFFFFFF, 4)))
                .build()},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(readBinary(c.bytes), qx::Error) << c.what;
    }
}

TEST(BinaryPacketWriter, WritesThePlainFormByteForByte) {
    // An empty table is 24 header bytes, five descriptors up to byte 172, and a 2-byte
    // packet-property count of zero. That makes 174 bytes, which matches the first-row offset 0xae
    // in the header.
    const std::string empty = writeBinary(std::vector<Row>{});
    ASSERT_EQ(empty.size(), 174u);
    // Header: signature, version 1.0, header size 24, 5 columns, 0 rows,
    // flags 3, first row at 174.
    EXPECT_EQ(empty.substr(0, 24), std::string("\x96\x19\xe0\xbd\x01\x00\x00\x00\x18\x00\x00\x00"
                                               "\x05\x00\x00\x00\x00\x00\x03\x00\x00\x00\xae\x00",
                                       24));
    // The ID descriptor fills bytes 24 to 46 and ends with its WIDTH of 250 (0xfa). The
    // OriginString descriptor's length byte and 12-byte name follow.
    EXPECT_EQ(empty.substr(24, 23), std::string("\x02ID\x01\x00\x49\x00\x00\x00\x01\x00"
                                                "\x05WIDTH\x02\x00\x02\x00\xfa\x00",
                                        23));
    EXPECT_EQ(empty.substr(47, 13), "\x0cOriginString");
    EXPECT_EQ(empty.substr(172), std::string("\x00\x00", 2)) << "no packet property";

    const std::string one = writeBinary({{"1", "A", "", "", ""}});
    // Only the row count changes; the descriptors and the first-row offset of 174 stay the same.
    EXPECT_EQ(one.substr(0, 174), empty.substr(0, 14) + le(1, 4) + empty.substr(18, 156));
    // State 0; columns 2, 3 and 4 null (status 01 in their bit pairs); the
    // values with a 1-byte prefix.
    EXPECT_EQ(one.substr(174), std::string("\x00\x50\x01\x01"
                                           "1"
                                           "\x01"
                                           "A",
                                   7));
}

TEST(PacketWriters, EveryWrittenTableReadsBackIdentically) {
    // Each value needs escaping or encoding to survive: markup characters, entity- and
    // comment-like text, control and high bytes, 250-byte values, edge spaces, and literal CR, LF
    // and tab, which the XML reader turns into spaces unless they are written as references.
    const std::vector<Row> rows = {
        {"0", "\xb4\xed\xce\xf3", "Error", "", ""},
        {"tfx.caption", "", "", "", ""},
        {std::string(250, 'k'), std::string(250, '\xb1'), "a&b<c>\"d'e", "line1\r\nline2\ttab", " padded "},
        {"\x01\x1f\x7f", "\xff\xfe", "&amp;", "]]>", "<!--"},
    };
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "binary");
        const std::string bytes = xml ? writeXml(rows) : writeBinary(rows);
        const auto table = xml ? readXml(bytes) : readBinary(bytes);
        EXPECT_EQ(table.rows, rows);
        EXPECT_EQ(table.hasColumn, (std::array<bool, 5>{true, true, true, true, true}));
    }
}

// A field holds 250 bytes; a GBK character that would straddle the end is
// left out whole rather than cut in half.
TEST(PacketWriters, CutValuesBeforeADoubleByteCharacterThatDoesNotFit) {
    const std::string zhang = "\xd5\xc5";
    // Counting from 1, in the second case the lead byte would be the 250th and the trail byte the
    // 251st, so both are dropped and 249 bytes remain. In the third case the character takes bytes
    // 249 and 250 and is kept.
    const struct {
        const char* name;
        std::string value;
        std::string stored;
    } cases[] = {
        {"ASCII, 251 bytes", std::string(251, 'a'), std::string(250, 'a')},
        {"a lead byte at byte 250", std::string(249, 'a') + zhang + "b", std::string(249, 'a')},
        {"a character ending at byte 250", std::string(248, 'a') + zhang + "b", std::string(248, 'a') + zhang},
    };
    for (const auto& c : cases) {
        for (bool xml : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (xml ? ", XML" : ", binary"));
            const std::vector<Row> rows = {{"k", c.value, "", "", ""}};
            const auto table = xml ? readXml(writeXml(rows)) : readBinary(writeBinary(rows));
            ASSERT_EQ(table.rows.size(), 1u);
            EXPECT_EQ(table.rows[0][1], c.stored);
        }
    }
}

TEST(XmlPacketWriter, WritesOneLineInThePlainForm) {
    // Empty values are not written as attributes, so the second ROW has only ID, OriginString and
    // NewString3. CR and LF become decimal references, and &, ", < and > become named entities. No
    // RowState is written.
    EXPECT_EQ(writeXml({{"1", "Hello", "Hallo", "", ""}, {"2", "a\r\nb", "", "", "&\"<>"}}),
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"OriginString\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"NewString\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"NewString2\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "<FIELD attrname=\"NewString3\" fieldtype=\"string\" WIDTH=\"250\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW ID=\"1\" OriginString=\"Hello\" NewString=\"Hallo\"/>"
        "<ROW ID=\"2\" OriginString=\"a&#013;&#010;b\" NewString3=\"&amp;&quot;&lt;&gt;\"/>"
        "</ROWDATA></DATAPACKET>");
}

TEST(XmlPacketReader, AcceptsTheFormsEnginesWrite) {
    const std::string head =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    // Of the five known columns only ID, OriginString and NewString are declared, so every case
    // flags the last two false. A column is known by attrname, not fieldname, and the extra
    // attributes are ignored.
    const std::string fields =
        "<FIELD attrname=\"ID\" fieldtype=\"string\" WIDTH=\"250\" required=\"true\"/>"
        "<FIELD fieldname=\"Origin\" attrname=\"OriginString\" fieldtype=\"string\" WIDTH=\"250\" readonly=\"true\"/>"
        "<FIELD attrname=\"Extra\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"NewString\" fieldtype=\"string\" SUBTYPE=\"Text\" WIDTH=\"250\"/>";
    struct Case {
        const char* what;
        std::string xml;
        std::vector<Row> expected;
    };
    // The first CHANGE_LOG reads as (1, 0, 4), (2, 1, 8) and (3, 0, 2). Row 1 is superseded by row
    // 2 and row 3 is deleted. The state-4 row outside the log and the row without RowState stay in
    // stored order, and the Extra attribute is dropped.
    const Case cases[] = {
        {"change log: superseded and deleted rows are left out",
            head + fields +
                "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 1 8 3 0 2\" LCID=\"2052\"/></METADATA><ROWDATA>"
                "<ROW RowState=\"5\" ID=\"1\" OriginString=\"m1\"/>"
                "<ROW RowState=\"8\" ID=\"1\" OriginString=\"m1\" NewString=\"one\"/>"
                "<ROW RowState=\"2\" ID=\"2\" OriginString=\"m2\"/>"
                "<ROW RowState=\"4\" Extra=\"9\" NewString=\"b\" ID=\"tfb\"/>"
                "<ROW ID=\"3\"/>"
                "</ROWDATA></DATAPACKET>",
            {{"1", "m1", "one", "", ""}, {"tfb", "", "b", "", ""}, {"3", "", "", "", ""}}},
        {"GBK bytes without a declared encoding, references, literal line ends",
            head + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>\n  <ROW ID='k' OriginString=\"" + kGbk +
                "&#13;&#xA;&apos;\" NewString=\"a\r\nb\tc\"/>\n</ROWDATA></DATAPACKET>\n",
            {{"k", kGbk + "\r\n'", "a b c", "", ""}}},
        {"UTF-8 declared: converted to the ANSI code page",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
                fields +
                "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"u\" OriginString=\"\xe5\x91\x98\xe5\xb7\xa5\" "
                "NewString=\"&#x4e0a;&#29677;\"/></ROWDATA></DATAPACKET>",
            {{"u", "\xd4\xb1\xb9\xa4", "\xc9\xcf\xb0\xe0", "", ""}}},
    };
    // With no declared encoding, bytes are kept as they are. Literal CR LF and tab become one
    // space each, CR LF counting as one, which gives "a b c"; the references &#13;&#xA; keep their
    // characters. With UTF-8 declared, text and hex or decimal references come out in the code
    // page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = readXml(c.xml);
        EXPECT_EQ(table.rows, c.expected);
        EXPECT_EQ(table.hasColumn, (std::array<bool, 5>{true, true, true, false, false}));
    }
}

TEST(XmlPacketReader, ShowsWhatTheCodePageCannotHoldAsAQuestionMark) {
    // The rows of an OriginString each, in a packet with or without a
    // declared UTF-8 encoding.
    auto packet = [](bool utf8, const std::string& origin) {
        // Only ID and OriginString are declared, so the value under test lands in the second cell.
        return std::string(utf8 ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "") +
               "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"string\" "
               "WIDTH=\"250\"/>"
               "<FIELD attrname=\"OriginString\" fieldtype=\"string\" WIDTH=\"250\"/></FIELDS><PARAMS/></METADATA>"
               "<ROWDATA><ROW ID=\"1\" OriginString=\"" +
               origin + "\"/></ROWDATA></DATAPACKET>";
    };
    // A reference gives one question mark, even beyond the basic plane, and each referenced
    // surrogate half gives its own. In UTF-8, a missing character gives one. A cut-off sequence,
    // an overlong form or a value above U+10FFFF gives one per byte, and an encoded surrogate
    // gives one per sequence. Decoding resumes right after a bad byte.
    const struct {
        const char* what;
        bool utf8;
        std::string origin;
        std::string stored;
    } cases[] = {
        {"a reference to a character of the code page", false, "a&#x4e2d;b",
            "a\xd6\xd0"
            "b"},
        {"a reference to a character it lacks", false, "a&#x0E01;b", "a?b"},
        {"a reference beyond the basic plane: one character", false, "a&#x1F600;b", "a?b"},
        {"references to the halves of a pair: one each", false, "&#xD83D;&#xDE00;", "??"},
        {"UTF-8: a reference to a character it lacks", true, "a&#x0E01;b", "a?b"},
        {"UTF-8: a character it lacks", true,
            "a\xe0\xb8\x81"
            "b",
            "a?b"},
        {"UTF-8: a character beyond the basic plane", true,
            "a\xf0\x9f\x98\x80"
            "b",
            "a?b"},
        {"UTF-8: a sequence cut short, one per byte", true,
            "a\xe4\xb8"
            "b",
            "a??b"},
        {"UTF-8: a continuation byte alone", true,
            "a\x80"
            "b",
            "a?b"},
        {"UTF-8: an overlong form, one per byte", true,
            "a\xc0\xaf"
            "b",
            "a??b"},
        {"UTF-8: an encoded surrogate, one per sequence", true,
            "a\xed\xa0\xbd\xed\xb8\x80"
            "b",
            "a??b"},
        {"UTF-8: beyond U+10FFFF, one per byte", true,
            "a\xf4\x90\x80\x80"
            "b",
            "a????b"},
        {"UTF-8: the rest converts", true, "\xe4\xb8\xad\xff\xe4\xb8\xad", "\xd6\xd0?\xd6\xd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = readXml(packet(c.utf8, c.origin));
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(table.rows[0][1], c.stored);
    }
}

TEST(XmlPacketReader, RefusesWhatIsNotACompletePacketWithAnID) {
    const std::string good = writeXml({{"1", "a", "", "", ""}});
    // Cutting 20 characters removes the closing tags, and find("<ROW ") + 8 stops at "<ROW ID=".
    // The other refused cases are: METADATA closed before FIELDS, an entity outside XML's five, a
    // non-numeric RowState, and a second root after the first (a trailing newline, by contrast, is
    // accepted).
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a binary packet", writeBinary({{"1", "a", "", "", ""}})},
        {"other XML", "<?xml version=\"1.0\"?><html><body/></html>"},
        {"cut short", good.substr(0, good.size() - 20)},
        {"cut inside a tag", good.substr(0, good.find("<ROW ") + 8)},
        {"mismatched end tag",
            "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ID\"/></METADATA></FIELDS></DATAPACKET>"},
        {"no ID field", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Key\"/></FIELDS></METADATA></DATAPACKET>"},
        {"unknown entity",
            "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ID\"/></FIELDS></METADATA><ROWDATA><ROW ID=\"&nbsp;\"/>"
            "</ROWDATA></DATAPACKET>"},
        {"bad row state",
            "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"ID\"/></FIELDS></METADATA><ROWDATA><ROW RowState=\"x\"/>"
            "</ROWDATA></DATAPACKET>"},
        {"two packets", good + good},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(readXml(c.text), qx::Error) << c.what;
    }
}

}  // namespace
