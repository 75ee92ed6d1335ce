#pragma once
// Client files on a case-sensitive file system: installed clients name
// their files in mixed case ("Map0.mul", "RadarCol.mul"), while the control
// asks for fixed names.

#include <string>

namespace orvane::platform {

// `path` itself when it exists; otherwise the existing path whose components
// equal those of `path` without regard to ASCII case, taking for each
// component the exact name when present and else the first match in
// directory order; `path` unchanged when there is none.
std::string ResolvePathIgnoringCase(const std::string& path);

}  // namespace orvane::platform

namespace orvane::platform {

// Opens `path` read-only; when it does not exist, the path that
// ResolvePathIgnoringCase finds. Returns the descriptor, or -1.
int OpenIgnoringCase(const std::string& path);

}  // namespace orvane::platform

#include <optional>

#include "mapcontrol/platform/file_info.h"

namespace orvane::platform {

// The stamp of the open file `fd`.
std::optional<FileStamp> StampOfDescriptor(int fd);

}  // namespace orvane::platform
