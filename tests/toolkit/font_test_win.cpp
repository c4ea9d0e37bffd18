// The font the dialogs are laid out for, as the platform hands it out. A
// platform without Tahoma gives the closest font it has instead (under Wine,
// the CJK font linked to Tahoma), whose widths and weights differ: every test
// of a dialog's pixels and text widths would then judge that font.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "support/text_ink_win.h"
#include "toolkit/font.h"

namespace qx {
namespace {

using test::measureTextInk;
using test::TextInk;

TEST(DialogFont, TahomaIsSelectedInEachWeightAndHeightTheDialogsUse) {
    const std::string text = "Cannot write file";
    for (int height : {-14, -16, -19}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        TFont regularFont = tahomaBold(height, clBlack);
        regularFont.bold = false;
        const TextInk regular = measureTextInk(regularFont, text);
        const TextInk bold = measureTextInk(tahomaBold(height, clBlack), text);
        std::cout << "Tahoma " << height << " regular: " << regular << "\n"
                  << "Tahoma " << height << " bold:    " << bold << "\n";
        EXPECT_EQ(regular.face, "Tahoma");
        EXPECT_EQ(bold.face, "Tahoma");
        EXPECT_EQ(regular.weight, 400);
        EXPECT_EQ(bold.weight, 700);
        // The bold weight is a face of its own, not the regular one
        // emboldened by the platform, and it measures wider.
        EXPECT_NE(bold.fullName, regular.fullName);
        EXPECT_GT(bold.extent, regular.extent);
        EXPECT_GT(regular.inkPixels, 0);
        EXPECT_GT(bold.inkPixels, 0);
    }
}

}  // namespace
}  // namespace qx
