/*
 * Chooses the expected connect error by looking up Wine's version export in ntdll; where the
 * lookup fails, the IM002 answer is used.
 */
#include "support/unknown_source.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qx::test {

ConnectAnswer unknownSourceAnswer() {
#ifdef _WIN32
    using Version = const char*(__cdecl*)();
    if (auto version = reinterpret_cast<Version>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")))) {
        // atoi reads the leading major number, so "9.0" gives 9.
        if (std::atoi(version()) >= 9) return {"", "SQLDriverConnect failed without a diagnostic record"};
    }
#endif
    return {"IM002", "Data source name not found"};
}

}  // namespace qx::test
