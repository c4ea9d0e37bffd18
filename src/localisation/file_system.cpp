/*
 * Holds the test hooks both platform files share: a replaceable fault injector that
 * detail::injectFault calls only when it is set, and an offset added to the platform's millisecond
 * count.
 */
#include "localisation/file_system.h"

#include <atomic>
#include <utility>

namespace qx::files {
namespace {

FaultInjector& injector() {
    static FaultInjector instance;
    return instance;
}

// Unsigned, so adding the offset wraps modulo 2^32 like the platform count.
std::atomic<std::uint32_t> clockOffset{0};

}  // namespace

std::uint32_t steadyMilliseconds() {
    return detail::systemMilliseconds() + clockOffset.load(std::memory_order_relaxed);
}

void setSteadyClockOffsetForTesting(std::uint32_t offset) { clockOffset.store(offset, std::memory_order_relaxed); }

void setFaultInjectorForTesting(FaultInjector f) { injector() = std::move(f); }

void detail::injectFault(FileOperation operation, const std::string& path) {
    if (const auto& f = injector()) f(operation, path);
}

}  // namespace qx::files
