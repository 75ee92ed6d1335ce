#pragma once
// A failed operation on a file, as this platform reports it: the back end
// adds the system's text for the error code.

#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "base/system_error.h"

namespace orvane::platform {

// errno on POSIX, a Windows error code on Windows; the failure's kind is
// the code's (base/system_error.h).
using base::KindOfSystemError;
using base::SystemFailure;

// The code of the last failed system call on this thread.
std::uint32_t LastSystemError();

// Codes for refusals that are not a system call's: a path with a NUL inside,
// a directory, a file that is no disk file, a file too large to map, not
// enough memory for what was asked, a file that is not there.
enum class Refusal { kInvalidName, kDirectory, kNotADiskFile, kTooLarge, kOutOfMemory, kNotFound };
std::uint32_t RefusalCode(Refusal refusal);

}  // namespace orvane::platform
