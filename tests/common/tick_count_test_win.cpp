// The GetTickCount64 this program's thread library calls (common/
// tick_count_win.cpp): its slot is the program's own, not kernel32's, its
// count follows GetTickCount, and the library's timed waits last their time.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN64)
#define QX_TICK_COUNT64_SLOT "__imp_GetTickCount64"
#else
#define QX_TICK_COUNT64_SLOT "__imp__GetTickCount64@0"
#endif
// The slot the thread library's calls go through, as it sees it.
extern "C" ULONGLONG(WINAPI* const threadLibraryTickCount64)() __asm__(QX_TICK_COUNT64_SLOT);

namespace {

TEST(TickCount64, TheThreadLibraryCallsThisProgramsOwnNotKernel32s) {
    // Wine's kernel32 has GetTickCount64, as Windows from Vista on has:
    // imported, the slot would hold its address.
    const auto kernel32s = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64"));
    EXPECT_NE(reinterpret_cast<void*>(threadLibraryTickCount64), kernel32s);
    EXPECT_NE(reinterpret_cast<void*>(threadLibraryTickCount64), nullptr);
}

TEST(TickCount64, CountsAsGetTickCountDoes) {
    const DWORD before = GetTickCount();
    const ULONGLONG first = threadLibraryTickCount64();
    const DWORD after = GetTickCount();
    // Unsigned differences: right across a wrap of GetTickCount as well.
    EXPECT_LE(static_cast<DWORD>(first) - before, after - before) << first << " " << before << " " << after;
    // Across a pause it moves as GetTickCount moves, not by the pause: Wine's
    // GetTickCount follows a count the server updates, which lags under load
    // (seen: 54 ms over a Sleep(100)).
    Sleep(100);
    const DWORD before2 = GetTickCount();
    const ULONGLONG second = threadLibraryTickCount64();
    const DWORD after2 = GetTickCount();
    EXPECT_GE(second - first, static_cast<DWORD>(before2 - after)) << first << " " << second;
    EXPECT_LE(second - first, static_cast<DWORD>(after2 - before)) << first << " " << second;
    EXPECT_GT(after2 - before, 0u) << "GetTickCount did not move over a pause of 100 ms";
}

TEST(TickCount64, NeverGoesBackOnAnyThread) {
    std::vector<std::thread> threads;
    std::atomic<int> backwards{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            ULONGLONG last = threadLibraryTickCount64();
            for (int i = 0; i < 20000; ++i) {
                const ULONGLONG now = threadLibraryTickCount64();
                if (now < last) ++backwards;
                last = now;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(backwards.load(), 0);
}

// The thread library times these waits with the count; a count that jumped
// or stood still would end them early or never.
TEST(TickCount64, TheThreadLibrarysTimedWaitsLastTheirTime) {
    using namespace std::chrono_literals;
    constexpr auto kWait = 300ms;
    std::timed_mutex held;
    std::mutex m;
    std::condition_variable never;
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"a timed lock of a held mutex",
            [&] {
                std::thread other([&] { EXPECT_FALSE(held.try_lock_for(kWait)); });
                other.join();
            }},
        {"a condition variable that is not notified",
            [&] {
                std::unique_lock lock(m);
                EXPECT_EQ(never.wait_for(lock, kWait), std::cv_status::timeout);
            }},
        {"a sleep", [&] { std::this_thread::sleep_for(kWait); }},
    };
    std::lock_guard holding(held);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        c.wait();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, kWait - 20ms);
        EXPECT_LT(took, 10s);
    }
}

}  // namespace
