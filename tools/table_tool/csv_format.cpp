/*
 * Converts between lists of string fields and CSV text. writeCsv quotes a field only when
 * needsQuotes asks for it, and ends every record with CR LF. parseCsv reads the same dialect back,
 * accepting LF or CR LF line ends and remembering the line each record starts on. Malformed input
 * throws FormatError with a line number.
 */
#include "table_tool/text_formats.h"

namespace qx::tabletool {

namespace {

// True for a field holding a comma, quote, CR or LF, or, per the note below, one with a space or
// tab at either end.
bool needsQuotes(const std::string& field) {
    if (field.find_first_of(",\"\r\n") != std::string::npos) return true;
    // Spreadsheets drop the blanks around an unquoted value.
    return !field.empty() &&
           (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t');
}

}  // namespace

// Fields are joined with commas; a quoted field has each quote doubled, so the text say "hi"
// becomes "say ""hi""".
std::string writeCsv(const std::vector<std::vector<std::string>>& records) {
    std::string out;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i) out += ',';
            const std::string& field = record[i];
            if (!needsQuotes(field)) {
                out += field;
                continue;
            }
            out += '"';
            for (char c : field) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

// Walks the text once with index i. line counts the LFs seen, including those inside quoted
// fields, so a record that spans lines reports the line it starts on. Empty text gives no records.
std::vector<CsvRecord> parseCsv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRecord> records;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        CsvRecord record;
        record.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            std::string field;
            if (i < n && text[i] == '"') {
                const std::size_t fieldLine = line;
                ++i;
                for (;;) {
                    // Reported at the line of the opening quote, not where the text ran out.
                    if (i == n) throw FormatError(fieldLine, "quoted field is never closed");
                    char c = text[i++];
                    if (c == '"') {
                        // Two quotes in a row are one literal quote; a single quote closes the
                        // field.
                        if (i < n && text[i] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                }
                // After the closing quote only a comma, a line end or the end of the text may
                // follow.
                if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                    throw FormatError(line, "text after the closing quote of a field");
            } else {
                while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"') throw FormatError(line, "quote inside an unquoted field");
                    field += text[i++];
                }
            }
            record.fields.push_back(std::move(field));
            if (i == n) {
                endOfRecord = true;
            } else if (text[i] == ',') {
                ++i;
            } else if (text[i] == '\n') {
                ++i, ++line, endOfRecord = true;
            } else if (i + 1 < n && text[i + 1] == '\n') {  // CR LF
                i += 2, ++line, endOfRecord = true;
            } else {
                throw FormatError(line, "carriage return outside quotes not followed by a line feed");
            }
        }
        // A blank line carries no record.
        if (record.fields.size() == 1 && record.fields[0].empty()) continue;
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace qx::tabletool
