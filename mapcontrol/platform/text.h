#pragma once
// Paths in this platform's form.

#include <string_view>

namespace orvane::platform {

// The separator of this platform's paths: '\' on Windows, '/' elsewhere.
char16_t PathSeparator();

// Whether `path` names its file whatever the process's current folder and
// drive: on Windows a drive's root ("C:\...", "C:/...") or a share or
// device path ("\\server\share\...", "\\?\..."); elsewhere a path from
// the root ("/..."). Empty and relative paths are not.
bool IsFullPath(std::u16string_view path);

}  // namespace orvane::platform
