#include <cerrno>
#include <cstring>
#include <string>

#include "base/text.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

base::Status SystemFailure(std::u16string_view operation, std::u16string_view path,
                           std::uint32_t systemError) {
  char buffer[256] = {};
  // The GNU form returns the text, which may or may not be in the buffer.
  const char* text = strerror_r(static_cast<int>(systemError), buffer, sizeof buffer);
  return base::Status::Failure(operation, path, systemError, base::Utf8ToUtf16(text));
}

std::uint32_t LastSystemError() { return static_cast<std::uint32_t>(errno); }

std::uint32_t RefusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::kInvalidName: return EINVAL;
    case Refusal::kDirectory: return EISDIR;
    case Refusal::kNotADiskFile: return ENODEV;
    case Refusal::kTooLarge: return EFBIG;
    case Refusal::kOutOfMemory: return ENOMEM;
  }
  return EINVAL;
}

}  // namespace orvane::platform
