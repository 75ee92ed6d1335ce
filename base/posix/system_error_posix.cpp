#include <cerrno>
#include <cstring>

#include "base/system_error.h"
#include "base/text.h"

namespace orvane::base {

std::u16string SystemErrorText(std::uint32_t code) {
  char buffer[256] = {};
  // The GNU form returns the text, which may or may not be in the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return text != nullptr ? Utf8ToUtf16(text) : std::u16string();
}

StatusKind KindOfSystemError(std::uint32_t code) {
  switch (static_cast<int>(code)) {
    case ENOENT:
    case ENOTDIR:  // a part of the path is no folder
    case ENAMETOOLONG:
    case ELOOP:
      return StatusKind::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return StatusKind::kPermissionDenied;
    case EISDIR:
    case ENODEV:
    case ENXIO:
      return StatusKind::kNotARegularFile;
    case EFBIG:
    case EOVERFLOW:
      return StatusKind::kTooLarge;
    case EBADMSG:
      return StatusKind::kDamaged;
    default:
      return StatusKind::kOther;
  }
}

}  // namespace orvane::base
