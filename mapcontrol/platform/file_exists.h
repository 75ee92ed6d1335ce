#pragma once
// Whether a file is there, asked without opening it.

#include <string>

namespace orvane::platform {

// True when `path` names an existing file that is not a directory (on
// POSIX also when its name differs only in case, as the file back ends
// open it).
bool IsExistingFile(const std::u16string& path);

}  // namespace orvane::platform
