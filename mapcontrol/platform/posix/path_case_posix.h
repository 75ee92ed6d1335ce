#pragma once
// Client files on a case-sensitive file system: installed clients name
// their files in mixed case ("Map0.mul", "RadarCol.mul"), while the control
// asks for fixed names.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"

namespace orvane::platform {

// `path` itself when it exists; otherwise the existing path whose components
// equal those of `path` without regard to ASCII case, taking for each
// component the exact name when present and else the first match in
// directory order; `path` unchanged when there is none. The folders are
// read through `listings` when given, afresh otherwise.
std::string ResolvePathIgnoringCase(const std::string& path, FolderListings* listings = nullptr);

}  // namespace orvane::platform

namespace orvane::platform {

// posix::OpenRegularFile of `path`; when it does not exist, of the path
// that ResolvePathIgnoringCase finds. On failure `*error` is that of `path`
// itself unless another name was found.
int OpenRegularFileIgnoringCase(const std::string& path, off_t* size, std::uint32_t* error,
                                FolderListings* listings = nullptr);

// The same for a path as the control holds it: a path with a NUL inside
// (which would name another file) is refused, and a failure names `path`.
// On success `*fd` is the open descriptor and `*size` the file's size.
base::Status OpenFileForReading(const std::u16string& path, FolderListings* listings, int* fd, off_t* size);

}  // namespace orvane::platform

#include <optional>

namespace orvane::platform {

// The stamp of the open file `fd`.
std::optional<FileStamp> StampOfDescriptor(int fd);

}  // namespace orvane::platform
