// How the platform measures and how it draws a line of text in one of the
// library's fonts: the face it chose for the font, the advance it reports,
// and where the ink of the drawn text lands. Tests of the dialogs' texts use
// it to tell their own faults from the platform's.
#pragma once

#include <iosfwd>
#include <string>

#include "toolkit/font.h"

namespace qx::test {

struct TextInk {
    std::string face;      // the face name the platform selected
    std::string fullName;  // that face's full name, from its outline metrics
    int weight = 0;        // the selected face's weight
    int extent = 0;        // the advance the platform measures for the text
    int inkRight = -1;     // the last column with ink, the text drawn at x 0
    int inkPixels = 0;     // how many pixels carry ink

    // Whether the ink ends where the measured advance says it does: the
    // last glyph may stop a few pixels short of its advance, no more.
    bool inkEndsAtTheExtent() const { return inkRight >= extent - 4; }
};

// Draws text in font, black on white, in a bitmap of its own, and reads it.
TextInk measureTextInk(const TFont& font, const std::string& text);

// "face 'Tahoma' (Wine Tahoma Bold), weight 700: extent 139 px, ink to 114 px, 294 ink pixels"
std::ostream& operator<<(std::ostream& out, const TextInk& ink);

}  // namespace qx::test
