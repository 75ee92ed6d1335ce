#include <windows.h>

#include <string>

#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

base::Status SystemFailure(std::u16string_view operation, std::u16string_view path,
                           std::uint32_t systemError) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, systemError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message;
  if (n > 0 && text != nullptr) message.assign(reinterpret_cast<const char16_t*>(text), n);
  if (text != nullptr) ::LocalFree(text);
  // The system's text ends with a line break.
  while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' ')) {
    message.pop_back();
  }
  return base::Status::Failure(operation, path, systemError, message);
}

std::uint32_t LastSystemError() { return ::GetLastError(); }

std::uint32_t RefusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::kInvalidName: return ERROR_INVALID_NAME;
    case Refusal::kDirectory: return ERROR_DIRECTORY;
    case Refusal::kNotADiskFile: return ERROR_BAD_FILE_TYPE;
    case Refusal::kTooLarge: return ERROR_FILE_TOO_LARGE;
    case Refusal::kOutOfMemory: return ERROR_OUTOFMEMORY;
  }
  return ERROR_INVALID_NAME;
}

}  // namespace orvane::platform
