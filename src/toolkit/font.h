// A font as the forms describe it. Height follows the platform's sign rule:
// negative is the character height in pixels (-19: 19-pixel characters).
#pragma once

#include <string>

#include "toolkit/colour.h"

namespace qx {

inline constexpr int kAnsiCharset = 0;
inline constexpr int kDefaultCharset = 1;

struct TFont {
    std::string name = "Tahoma";
    int height = -11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = kDefaultCharset;
    TColor color = clWindowText;

    friend bool operator==(const TFont&, const TFont&) = default;
};

// The font the library's dialogs are laid out with: Tahoma, bold, ANSI
// character set, in the given height and colour.
inline TFont tahomaBold(int height, TColor colour) {
    TFont f;
    f.height = height;
    f.bold = true;
    f.charset = kAnsiCharset;
    f.color = colour;
    return f;
}

}  // namespace qx

namespace qx {

// The fields handed to the platform's font creation; describeFont fills them
// for a TFont.
struct FontDescription {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    int outPrecision = 4;
    int clipPrecision = 0;
    int quality = 2;
    int pitchAndFamily = 2;
    std::string faceName;

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

inline FontDescription describeFont(const TFont& font, int rotationDegrees = 0) {
    FontDescription d;       // proof quality and variable pitch by default
    d.height = font.height;  // as set, not scaled
    d.escapement = d.orientation = rotationDegrees * 10;
    d.weight = font.bold ? 700 : 400;
    d.italic = font.italic;
    d.underline = font.underline;
    d.strikeOut = font.strikeOut;
    d.charset = font.charset == kDefaultCharset ? 0 : font.charset;  // the default set goes as 0
    d.outPrecision = rotationDegrees == 0 ? 4 : 7;                   // OUT_TT_PRECIS : OUT_TT_ONLY_PRECIS
    d.faceName = font.name.substr(0, 31);
    return d;
}

}  // namespace qx
