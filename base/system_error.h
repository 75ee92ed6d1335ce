#pragma once
// The system's errors as both programs report them: the one place that
// turns an error code (errno on POSIX, a Windows error code on Windows)
// into its text and its kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace orvane::base {

// The system's text for `code`, one line without a line break at its end;
// empty when the system has none.
std::u16string SystemErrorText(std::uint32_t code);

// The kind of failure that `code` is: a missing file or folder kNotFound,
// no access kPermissionDenied, a directory or device kNotARegularFile, a
// file too large kTooLarge, a corrupt file kDamaged; any other code kOther.
// Only the back ends know the codes; everyone else asks a Status its kind.
StatusKind KindOfSystemError(std::uint32_t code);

// The failure of `operation` on `path` with the system's error `code`, of
// the code's kind and with its text.
Status SystemFailure(std::u16string_view operation, std::u16string_view path, std::uint32_t code);

}  // namespace orvane::base
