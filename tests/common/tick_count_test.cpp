/*
 * Tests qx::extendTickCount, which widens a 32-bit tick reading into a 64-bit count using the
 * previous wide count. A table checks readings within a round, at its end and across wraps. A
 * second test walks steps below 2^32 and checks the wide count tracks the true count.
 */
#include "common/tick_count.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TickCount, ReadingsOfTheWrappingCountExtendTheWideOne) {
    const struct {
        const char* name;
        std::uint64_t previous;
        std::uint32_t now;
        std::uint64_t expected;
    } cases[] = {
        {"the first reading", 0, 12345, 12345},
        {"the same reading again", 0x5'0000'1000, 0x1000, 0x5'0000'1000},
        {"later in the same round", 0x5'0000'1000, 0x2000, 0x5'0000'2000},
        {"the last millisecond of a round", 0x5'0000'0000, 0xFFFF'FFFF, 0x5'FFFF'FFFF},
        {"wrapped around", 0x5'FFFF'FF00, 0x10, 0x6'0000'0010},
        {"wrapped around to zero", 0x5'FFFF'FFFF, 0, 0x6'0000'0000},
        {"wrapped around to just below the previous reading", 0x5'0000'1000, 0xFFF, 0x6'0000'0FFF},
    };
    // Per the table, a reading lower than the previous low word is taken as a wrap: 0x5'0000'1000
    // then 0xFFF gives 0x6'0000'0FFF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qx::extendTickCount(c.previous, c.now), c.expected);
    }
}

TEST(TickCount, ReadingsLessThanARoundApartCountEveryMillisecondOverManyRounds) {
    // Steps of every size below a round, from a start just below a wrap.
    std::uint64_t truth = 0xFFFF'F000;
    std::uint64_t wide = qx::extendTickCount(0, static_cast<std::uint32_t>(truth));
    // 0xFFFF'FFFF is the largest step shorter than a round, and step 0 repeats a reading.
    for (std::uint64_t step : {0x1000ull, 1ull, 0xFFFF'FFFFull, 0x8000'0000ull, 0x7FFF'FFFFull, 0ull, 0xC000'0000ull,
             0xFFFF'FFFFull, 0xFFFF'FFFFull, 12345ull}) {
        truth += step;
        wide = qx::extendTickCount(wide, static_cast<std::uint32_t>(truth));
        ASSERT_EQ(wide, truth) << "after a step of " << step;
    }
}

}  // namespace
