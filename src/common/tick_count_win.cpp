// GetTickCount64 for the POSIX thread library (winpthread), which is linked
// into every program and the DLL and times its waits with it. Windows XP's
// kernel32 has no GetTickCount64, and a binary that imports it does not load
// there. This file defines the import's address slot itself, under the name
// the linker resolves the thread library's calls by, so that the linker takes
// it and imports nothing; the slot holds a GetTickCount64 made from
// GetTickCount, which every Windows version has. It is linked as an object
// file (qx_common's interface adds it to each link): taken from an archive,
// it would come too late, after kernel32's import library has given the slot.
#include <windows.h>

#include <atomic>

#include "common/tick_count.h"

namespace {

// The 64-bit count of the latest reading on any thread. Constant
// initialisation: the thread library may ask before any constructor runs.
constinit std::atomic<std::uint64_t> latest{0};

ULONGLONG WINAPI tickCount64() {
    std::uint64_t seen = latest.load();
    for (;;) {
        // Read after `seen`, never before the reading that gave it; when
        // another thread stored a later one meanwhile, read again.
        const std::uint64_t now = qx::extendTickCount(seen, GetTickCount());
        if (latest.compare_exchange_weak(seen, now)) return now;
    }
}

}  // namespace

#if defined(_WIN64)
#define QX_TICK_COUNT64_SLOT "__imp_GetTickCount64"
#else
#define QX_TICK_COUNT64_SLOT "__imp__GetTickCount64@0"
#endif

extern "C" {
extern ULONGLONG(WINAPI* const qxTickCount64Slot)() __asm__(QX_TICK_COUNT64_SLOT);
[[gnu::used]] ULONGLONG(WINAPI* const qxTickCount64Slot)() = tickCount64;
}
