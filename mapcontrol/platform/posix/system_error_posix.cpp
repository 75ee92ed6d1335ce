/*
 * Reads errno and gives refusals made without a system call an errno value, so both kinds report
 * alike.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

// Has to be called before another call changes errno.
std::uint32_t LastSystemError() { return static_cast<std::uint32_t>(errno); }

std::uint32_t RefusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::kInvalidName: return EINVAL;
    case Refusal::kDirectory: return EISDIR;
    case Refusal::kNotADiskFile: return ENODEV;
    case Refusal::kTooLarge: return EFBIG;
    case Refusal::kOutOfMemory: return ENOMEM;
    case Refusal::kNotFound: return ENOENT;
  }
  // Reached for a value outside the enumerators.
  return EINVAL;
}

}  // namespace orvane::platform
