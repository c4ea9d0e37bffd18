// The library's four exports. Each is a border: nothing thrown inside ever
// reaches the host.
#include <windows.h>

#include "entry/duty_call.h"
#include "entry/library_stages.h"

extern "C" {

void __stdcall SetLanguageID(int id) {
    qx::ChooseLanguage(id);  // ignores values outside 0..3, cannot fail
}

void __stdcall EmpOnDuty(const char* dataSourceName) {
    qx::LibraryStages stages;
    qx::RunDutyCall(stages, dataSourceName, true);
}

void __stdcall EmpOffDuty(const char* dataSourceName) {
    qx::LibraryStages stages;
    qx::RunDutyCall(stages, dataSourceName, false);
}

int __stdcall EmpTest() {
    // Owned by no window and modal to the calling thread's windows. A box
    // without an owner leaves the activation to the platform when it closes;
    // the window that had it gets it back (a duty dialog open in this thread
    // takes the next card at once).
    HWND active = GetActiveWindow();
    const int result = MessageBoxA(nullptr, "ok", "ok", MB_OK | MB_TASKMODAL);
    if (active && IsWindow(active) && IsWindowVisible(active) && IsWindowEnabled(active) &&
        GetActiveWindow() != active) {
        SetForegroundWindow(active);
        SetActiveWindow(active);
    }
    return result;
}

}  // extern "C"
