/*
 * Keeps one process-wide tally of file opens; relaxed ordering suffices because the number orders
 * no other memory.
 */
#include "mapcontrol/platform/open_counter.h"

#include <atomic>

namespace orvane::platform {
namespace {
std::atomic<std::uint64_t> g_openCount{0};
}

std::uint64_t FileOpenCount() noexcept { return g_openCount.load(std::memory_order_relaxed); }
void CountFileOpen() noexcept { g_openCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace orvane::platform
