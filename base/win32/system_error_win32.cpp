/*
 * Turns a Windows error code into the system's own message text and into a StatusKind. The two
 * functions share no state, so either can be called alone and in any order.
 */
#include <windows.h>

#include "base/system_error.h"

namespace orvane::base {

std::u16string SystemErrorText(std::uint32_t code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and stores its address
  // in `text`, hence the cast of a pointer to a pointer.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message;
  if (n > 0 && text != nullptr) message.assign(reinterpret_cast<const char16_t*>(text), n);
  // The copy above has to come first, because the buffer is gone after this.
  if (text != nullptr) ::LocalFree(text);
  // The system's text ends with a line break.
  while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' ')) {
    message.pop_back();
  }
  return message;
}

StatusKind KindOfSystemError(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return StatusKind::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return StatusKind::kPermissionDenied;
    case ERROR_DIRECTORY:
    case ERROR_BAD_FILE_TYPE:
      return StatusKind::kNotARegularFile;
    case ERROR_FILE_TOO_LARGE:
      return StatusKind::kTooLarge;
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      return StatusKind::kDamaged;
    default:
      return StatusKind::kOther;
  }
}

}  // namespace orvane::base
