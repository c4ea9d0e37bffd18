// A 64-bit millisecond count made from readings of a 32-bit one that wraps
// around, as the system's tick count does every 49.7 days.
#pragma once

#include <cstdint>

namespace qx {

// The 64-bit count at a reading `now` of the 32-bit count, from the 64-bit
// count of the reading before: a reading below that one's low half means
// the 32-bit count wrapped around in between. Right while readings come less
// than one wrap apart; never below `previous`.
constexpr std::uint64_t extendTickCount(std::uint64_t previous, std::uint32_t now) {
    std::uint64_t high = previous >> 32;
    if (now < static_cast<std::uint32_t>(previous)) ++high;
    return (high << 32) | now;
}

}  // namespace qx
