// The XML data packet: one DATAPACKET element holding METADATA (the FIELD
// definitions and the packet's PARAMS) and ROWDATA (one ROW per stored row,
// its values as attributes named after the fields; a null value is left out).
// Without a declared encoding the text is in the ANSI code page.
#include "localisation/datapacket.h"

#include "common/ansi_text.h"
#include "common/error.h"
#include "common/text_codec.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace qx::datapacket {
namespace {

// A row whose RowState has any of these bits set is not current and is dropped by readXml. For
// example, RowState="4" gives 4 & 0x23 = 0 and the row is kept, while RowState="1" is dropped.
constexpr unsigned kStateNotCurrent = 0x23;

Error notAPacket(const char* why) { return Error(std::string("Not a valid XML data packet: ") + why); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Any character that is not a space or tag punctuation counts as part of a name, so names are not
// checked against the XML name rules. "ID", "a:b" and "1x" are all accepted.
bool isNameChar(char c) { return !isSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\''; }

struct Element {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string>> attributes;
    bool closing = false;
    bool empty = false;  // <name ... />
};

// A pull parser over the whole text: pos_ is the read position and only moves forward. utf8_
// decides whether the literal attribute text is converted from UTF-8 to the ANSI code page.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {
        // A byte-order mark turns UTF-8 on before any declaration is seen. An XML declaration
        // naming another encoding turns it off again.
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
            utf8_ = true;
        }
    }

    // The next element tag, skipping text, comments, declarations and
    // processing instructions; nothing at the end of the input.
    std::optional<Element> next() {
        for (;;) {
            const auto lt = text_.find('<', pos_);
            if (lt == std::string_view::npos) return std::nullopt;
            // Text between tags is stepped over without being examined, since only tags and their
            // attributes carry data.
            pos_ = lt + 1;
            auto rest = text_.substr(pos_);
            if (rest.starts_with("?")) {
                const auto end = skipPast("?>");
                // skipPast returns the position just after "?>", so the declaration text runs from
                // its '<' through "?>".
                declaration(text_.substr(lt, end - lt));
            } else if (rest.starts_with("!--")) {
                skipPast("-->");
            } else if (rest.starts_with("![CDATA[")) {
                skipPast("]]>");
            } else if (rest.starts_with("!")) {
                skipPast(">");
            } else {
                return tag();
            }
        }
    }

private:
    // A comment, section or declaration without its end marker means the input stopped early,
    // reported as truncated.
    std::size_t skipPast(std::string_view end) {
        const auto at = text_.find(end, pos_);
        if (at == std::string_view::npos) throw notAPacket("truncated");
        pos_ = at + end.size();
        return pos_;
    }

    // Only an "<?xml" declaration is read. Its first "encoding" is followed to the quoted value,
    // and any value other than UTF-8 or UTF8 means ANSI. For example, encoding="ISO-8859-1" leaves
    // utf8_ false.
    void declaration(std::string_view decl) {
        if (!decl.starts_with("<?xml")) return;
        const auto at = decl.find("encoding");
        if (at == std::string_view::npos) return;
        auto rest = decl.substr(at + 8);
        const auto q = rest.find_first_of("\"'");
        if (q == std::string_view::npos) return;
        // The closing quote must be the same kind as the opening one.
        const auto e = rest.find(rest[q], q + 1);
        if (e == std::string_view::npos) return;
        auto enc = rest.substr(q + 1, e - q - 1);
        utf8_ = equalsIgnoringAsciiCase(enc, "UTF-8") || equalsIgnoringAsciiCase(enc, "UTF8");
    }

    // Every scanning loop goes through peek, so reaching the end of the input inside a tag throws
    // rather than reading past the text.
    char peek() const {
        if (pos_ >= text_.size()) throw notAPacket("truncated");
        return text_[pos_];
    }
    void skipSpace() {
        while (isSpace(peek())) ++pos_;
    }
    std::string_view name() {
        const auto start = pos_;
        while (isNameChar(peek())) ++pos_;
        if (pos_ == start) throw notAPacket("malformed tag");
        return text_.substr(start, pos_ - start);
    }

    // Called with pos_ just after '<'. A closing tag may have spaces before '>' but no attributes.
    // "/>" marks an empty element.
    Element tag() {
        Element e;
        if (peek() == '/') {
            ++pos_;
            e.closing = true;
        }
        e.name = name();
        for (;;) {
            skipSpace();
            const char c = peek();
            if (c == '>') {
                ++pos_;
                return e;
            }
            if (c == '/' && !e.closing) {
                ++pos_;
                if (peek() != '>') throw notAPacket("malformed tag");
                ++pos_;
                e.empty = true;
                return e;
            }
            if (e.closing) throw notAPacket("malformed closing tag");
            const auto attr = name();
            skipSpace();
            if (peek() != '=') throw notAPacket("attribute without value");
            ++pos_;
            skipSpace();
            const char quote = peek();
            if (quote != '"' && quote != '\'') throw notAPacket("unquoted attribute");
            // The value runs to the next quote of the same kind. A '<' inside it is refused later
            // by value().
            const auto end = text_.find(quote, ++pos_);
            if (end == std::string_view::npos) throw notAPacket("truncated");
            // Attributes are kept in document order, duplicates included. readXml takes the first
            // one that matches each column.
            e.attributes.emplace_back(attr, value(text_.substr(pos_, end - pos_)));
            pos_ = end + 1;
        }
    }

    // An attribute's text with its references resolved. Line ends and tabs
    // written literally count as spaces, as in any XML reader; written as
    // character references they are kept.
    std::string value(std::string_view raw) const {
        // Literal runs and references are handled apart. Only literal text goes through the UTF-8
        // conversion, because reference() already returns ANSI text.
        std::string out;
        std::size_t run = 0;  // start of the literal text not yet copied
        auto flush = [&](std::size_t upTo) {
            std::string literal(raw.substr(run, upTo - run));
            for (std::size_t i = 0; i < literal.size(); ++i) {
                // A CR LF pair collapses to one character before the blank-out, so "a\r\nb"
                // becomes "a b" and not "a  b".
                if (literal[i] == '\r' && i + 1 < literal.size() && literal[i + 1] == '\n') literal.erase(i, 1);
                if (literal[i] == '\r' || literal[i] == '\n' || literal[i] == '\t') literal[i] = ' ';
            }
            out += utf8_ ? ansiFromUtf8(literal) : literal;
        };
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '<') throw notAPacket("'<' in an attribute");
            if (raw[i] != '&') continue;
            // For "a&amp;b": "a" is flushed, "&" is appended, and the literal run restarts after
            // the ';'.
            flush(i);
            const auto semi = raw.find(';', i);
            if (semi == std::string_view::npos) throw notAPacket("unterminated reference");
            out += reference(raw.substr(i + 1, semi - i - 1));
            i = semi;
            run = semi + 1;
        }
        flush(raw.size());
        return out;
    }

    // Only the five predefined entities are known, and any other name throws. Numeric references
    // are decimal or hex, for example "&#x41;" gives 0x41, which is 'A'.
    std::string reference(std::string_view ref) const {
        if (ref == "amp") return "&";
        if (ref == "lt") return "<";
        if (ref == "gt") return ">";
        if (ref == "quot") return "\"";
        if (ref == "apos") return "'";
        if (!ref.starts_with("#") || ref.size() < 2) throw notAPacket("unknown entity");
        const bool hex = ref[1] == 'x' || ref[1] == 'X';
        auto digits = ref.substr(hex ? 2 : 1);
        // With at most 8 digits the value cannot overflow 32 bits: 99999999 in decimal or
        // 0xFFFFFFFF in hex both fit.
        if (digits.empty() || digits.size() > 8) throw notAPacket("bad character reference");
        std::uint32_t cp = 0;
        for (char c : digits) {
            int d = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
            if (d < 0) throw notAPacket("bad character reference");
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        if (cp > 0x10FFFF) throw notAPacket("bad character reference");
        // Without a declared encoding a reference below 256 stands for that
        // byte of the ANSI text; anything else is a Unicode character, a "?"
        // when the ANSI code page lacks it.
        if (!utf8_ && cp < 0x100) return std::string(1, static_cast<char>(cp));
        // With a declared UTF-8 encoding, even "&#233;" takes this path and becomes U+00E9
        // converted to ANSI. Without one, it would have been the single byte 0xE9.
        std::string utf8;
        appendUtf8(utf8, cp);
        return ansiFromUtf8(utf8);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool utf8_ = false;
};

// Compares the whole stack of open elements, ignoring case. A FIELD therefore counts only directly
// inside DATAPACKET, METADATA and FIELDS, and a ROW only directly inside ROWDATA.
bool atPath(const std::vector<std::string_view>& stack, std::initializer_list<std::string_view> path) {
    if (stack.size() != path.size()) return false;
    std::size_t i = 0;
    for (auto p : path)
        if (!equalsIgnoringAsciiCase(stack[i++], p)) return false;
    return true;
}

// Decimal digits only. The 9-digit limit keeps the value below 2^32, so it cannot wrap.
unsigned rowState(std::string_view text) {
    if (text.empty() || text.size() > 9) throw notAPacket("bad RowState");
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') throw notAPacket("bad RowState");
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

}  // namespace

// The whole document is scanned first, collecting the FIELD names and each ROW's attributes. Rows
// are built afterwards, once the set of declared columns is known.
Table readXml(std::string_view text) {
    Parser parser(text);
    std::vector<std::string_view> stack;
    std::vector<std::string> fields;  // attrname of every FIELD, in order
    std::vector<std::vector<std::pair<std::string_view, std::string>>> rows;
    bool sawPacket = false;

    while (auto e = parser.next()) {
        if (e->closing) {
            // A closing tag must match the innermost open element, ignoring case.
            if (stack.empty() || !equalsIgnoringAsciiCase(stack.back(), e->name)) throw notAPacket("mismatched tag");
            stack.pop_back();
            continue;
        }
        if (stack.empty()) {
            // The document may have only one top-level element, and it must be DATAPACKET.
            if (sawPacket || !equalsIgnoringAsciiCase(e->name, "DATAPACKET")) throw notAPacket("no DATAPACKET element");
            sawPacket = true;
        }
        if (equalsIgnoringAsciiCase(e->name, "FIELD") && atPath(stack, {"DATAPACKET", "METADATA", "FIELDS"})) {
            for (auto& [name, value] : e->attributes)
                if (equalsIgnoringAsciiCase(name, "attrname")) fields.push_back(value);
        } else if (equalsIgnoringAsciiCase(e->name, "ROW") && atPath(stack, {"DATAPACKET", "ROWDATA"})) {
            // The attribute names are views into `text`, which stays alive for the whole of
            // readXml.
            rows.push_back(std::move(e->attributes));
        }
        // An empty element is never pushed, so it has no effect on the path of the elements that
        // follow it.
        if (!e->empty) stack.push_back(e->name);
    }
    // Elements still open at the end mean the input stopped early.
    if (!sawPacket || !stack.empty()) throw notAPacket("truncated");

    Table table;
    // FIELD names are matched to columns ignoring case, and fieldtype is not checked. A field with
    // any other name is ignored.
    for (const auto& field : fields)
        for (std::size_t slot = 0; slot < kColumnCount; ++slot)
            if (equalsIgnoringAsciiCase(field, kColumnNames[slot])) table.hasColumn[slot] = true;
    if (!table.hasColumn[0]) throw Error("Field 'ID' not found");

    for (const auto& attributes : rows) {
        Row row;
        unsigned state = 0;
        std::array<bool, kColumnCount> seen{};
        for (const auto& [name, value] : attributes) {
            if (equalsIgnoringAsciiCase(name, "RowState")) {
                state = rowState(value);
                continue;
            }
            for (std::size_t slot = 0; slot < kColumnCount; ++slot) {
                // Only columns declared in FIELDS are filled. The first attribute of a name wins,
                // and the value stops at a NUL, so "a&#0;b" reads as "a".
                if (table.hasColumn[slot] && !seen[slot] && equalsIgnoringAsciiCase(name, kColumnNames[slot])) {
                    row[slot] = value.substr(0, value.find('\0'));
                    seen[slot] = true;
                    break;
                }
            }
        }
        // Rows are not merged through a change log here: a row is either current and kept as it
        // stands, or dropped.
        if (!(state & kStateNotCurrent)) table.rows.push_back(std::move(row));
    }
    return table;
}

namespace {

// An apostrophe is left as it is, because writeXml always quotes values with '"'.
void appendEscaped(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Each byte below 32 becomes "&#0" and two decimal digits, for example tab gives
            // "&#009;". Bytes from 128 up are copied raw as ANSI text.
            if (static_cast<unsigned char>(c) < 32) {
                // CR and LF come out as &#013;&#010;, like every control byte.
                const unsigned v = static_cast<unsigned char>(c);
                out += "&#0";
                out += static_cast<char>('0' + v / 10);
                out += static_cast<char>('0' + v % 10);
                out += ';';
            } else {
                out += c;
            }
        }
    }
}

}  // namespace

std::string writeXml(const std::vector<Row>& rows) { return writeXml(rowPointers(rows)); }

std::string writeXml(std::span<const Row* const> rows) {
    // The declaration names no encoding, so readXml reads this output in the ANSI code page, the
    // same form appendEscaped writes.
    std::string out = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const char* name : kColumnNames) {
        out += "<FIELD attrname=\"";
        out += name;
        // Every column is declared as a string of width 250, the same as kFieldWidth.
        out += "\" fieldtype=\"string\" WIDTH=\"250\"/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const Row* rowPtr : rows) {
        const Row& row = *rowPtr;
        out += "<ROW";
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            // An empty value is left out, which is how a null is written. readXml reads the
            // missing attribute back as empty text.
            if (row[c].empty()) continue;
            out += ' ';
            out += kColumnNames[c];
            out += "=\"";
            // fieldView cuts the value to 250 bytes without splitting a double-byte character.
            appendEscaped(out, fieldView(row[c]));
            out += '"';
        }
        // No RowState is written, so readXml keeps every written row as current.
        out += "/>";
    }
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

}  // namespace qx::datapacket
