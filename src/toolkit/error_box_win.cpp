/*
 * Shows the standard error box, captioned with the set title or else the executable's file name
 * without folder and extension. currentExceptionMessage rethrows the exception being handled to
 * read it, so it and showCurrentException work only inside a catch block.
 */
#include "toolkit/error_box_win.h"

#include <windows.h>

#include "toolkit/error_text.h"

namespace qx {

namespace {
// A function-local static exists from its first use, so setting or reading the title never depends
// on static initialisation order.
std::string& titleStorage() {
    static std::string title;
    return title;
}
}  // namespace

std::string applicationTitle() {
    if (!titleStorage().empty()) return titleStorage();
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, n);
    // From "C:\tools\app.exe" this keeps "app.exe", and cutting at the last dot leaves "app".
    auto slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

void setApplicationTitle(const std::string& title) { titleStorage() = title; }

void showErrorBox(const std::string& message) {
    const std::string text = errorBoxText(message);
    const std::string title = applicationTitle();
    MessageBoxA(GetActiveWindow(), text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

std::string currentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void showCurrentException() noexcept {
    try {
        showErrorBox(currentExceptionMessage());
    } catch (...) {
        // Showing the box failed (out of memory): nothing more can be done here.
    }
}

}  // namespace qx
