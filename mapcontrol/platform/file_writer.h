#pragma once
// A whole file written at once, for the programs' outputs (pictures, tiles).

#include <cstdint>
#include <span>
#include <string>

#include "base/status.h"

namespace orvane::platform {

// Writes `bytes` as the whole content of the file `path`. Every write and
// the final close are checked. A file of that name, or none, is replaced in
// one step: the bytes go to a new file of a temporary name in the same
// folder, which is renamed to `path` only when all of them are written, so
// that a failure leaves no partial file at `path` (and an existing file as
// it was). A path that names something other than a regular file (on POSIX
// a device such as /dev/stdout, or a FIFO) is written in place. A failure
// says which operation failed ("create", "write", "close", "rename") on
// which path, with the system's error.
base::Status WriteWholeFile(const std::u16string& path, std::span<const std::uint8_t> bytes);

}  // namespace orvane::platform
