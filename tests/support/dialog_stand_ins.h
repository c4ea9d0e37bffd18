// Stand-ins for the library's two dialogs: the same component names,
// classes, designed texts and creation order, with the key and default each
// registered text is looked up with.
#pragma once

#include <string>
#include <vector>

#include "support/fakes.h"

namespace qx::test {

inline constexpr ClassInfo TfEmpDutyDlg{"TfEmpDutyDlg", &qx::classes::TMLForm};
inline constexpr ClassInfo TfMyMessageDlg{"TfMyMessageDlg", &qx::classes::TMLForm};
inline constexpr ClassInfo TImage{"TImage", &qx::classes::TControl};
inline constexpr ClassInfo TTimer{"TTimer", &qx::classes::TComponent};
inline constexpr ClassInfo TImageList{"TImageList", &qx::classes::TComponent};

struct DialogRow {
    const char* name;
    const ClassInfo* cls;
    const char* designed;     // caption, text or lines as designed; nullptr: no text property
    const char* key;          // nullptr: not registered
    const char* defaultText;  // what the lookup gets
};

// The components of the clock-in dialog and of the message dialog, in
// creation order.
std::vector<DialogRow> dutyDialogRows();
std::vector<DialogRow> messageDialogRows();

// Adds the rows' components to the form in order and returns them.
std::vector<FakeControl*> addDialogComponents(FakeForm& form, const std::vector<DialogRow>& rows);

}  // namespace qx::test
