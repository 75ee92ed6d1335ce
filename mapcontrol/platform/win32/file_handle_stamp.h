#pragma once
// The stamp of an open file handle, shared by the Win32 file back ends.

#include <windows.h>

#include <optional>

#include "mapcontrol/platform/file_info.h"

namespace orvane::platform::win32 {

std::optional<FileStamp> StampOfHandle(HANDLE file);

}  // namespace orvane::platform::win32
