/*
 * Supplies Windows error codes: the calling thread's last error, and a fixed code for each refusal
 * the program decides on itself.
 */
#include <windows.h>

#include <string>

#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

std::uint32_t LastSystemError() { return ::GetLastError(); }

std::uint32_t RefusalCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::kInvalidName: return ERROR_INVALID_NAME;
    case Refusal::kDirectory: return ERROR_DIRECTORY;
    case Refusal::kNotADiskFile: return ERROR_BAD_FILE_TYPE;
    case Refusal::kTooLarge: return ERROR_FILE_TOO_LARGE;
    case Refusal::kOutOfMemory: return ERROR_OUTOFMEMORY;
    case Refusal::kNotFound: return ERROR_FILE_NOT_FOUND;
  }
  // Reached only by a value outside the enumerators listed above.
  return ERROR_INVALID_NAME;
}

}  // namespace orvane::platform
