#include "entry/library_stages.h"

#include <windows.h>

#include "dialogs/message_dlg_win.h"
#include "duty/duty_messages.h"
#include "duty/duty_module.h"
#include "duty/emp_duty_dlg_win.h"
#include "localisation/caption_registry.h"
#include "localisation/language_table.h"
#include "toolkit/form_win.h"

namespace qx {

void LibraryStages::registerCaptionInfos() { RegisterCaptionInfos(); }

void LibraryStages::openLanguageTable() { OpenLanguageTable(); }

void LibraryStages::seedNumberedStrings() { SeedNumberedStrings(DutyMessages, kDutyMessageCount - 1); }

void LibraryStages::openDutyModule() { OpenDutyModule(); }

void LibraryStages::connectDatabase(const std::string& dataSourceName) { dmDuty->ConnectDatabase(dataSourceName); }

void LibraryStages::showDutyDialog(bool onDuty) { TfEmpDutyDlg::ShowDutyDialog(*dmDuty, onDuty); }

void LibraryStages::closeDutyModule() { CloseDutyModule(); }

void LibraryStages::freeCaptionRegistry() { FreeCaptionRegistry(); }

void LibraryStages::releaseLanguageTable() { ReleaseLanguageTable(); }

void LibraryStages::showError(const std::string& text, const std::string& title) {
    // Red, one button; which button closed it does not matter here.
    ShowMessageDlg(text, title, kMessageRed);
}

std::string LibraryStages::errorTitle() { return TranslateByNumber(msgError, DutyMessages[msgError]); }

// A host that calls again from inside the open call (its timer or one of its
// windows, through the dialog's message loop) gets the open dialog in front
// instead of a second one. A dialog covered by a box of its own call is left
// behind it; so is one that another thread runs.
void LibraryStages::showOpenCall() {
    HWND open = TForm::innermostModalWindow();
    if (!open || GetWindowThreadProcessId(open, nullptr) != GetCurrentThreadId() || !IsWindowEnabled(open)) return;
    BringWindowToTop(open);
    SetForegroundWindow(open);
}

}  // namespace qx
