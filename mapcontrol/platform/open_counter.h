#pragma once
// Counts every attempt to open a file through the platform layer, so that
// tests can tell whether an operation touched the disk.

#include <cstdint>

namespace orvane::platform {

std::uint64_t FileOpenCount() noexcept;
void CountFileOpen() noexcept;

}  // namespace orvane::platform
