#pragma once
// The failure of a CreateFileW that opened no file for reading. Windows
// answers a directory in a file's place with "access denied"; the failure
// keeps the system's code and text but is of the kind it is, a path that
// names no regular file.

#include <windows.h>

#include <string>

#include "base/status.h"
#include "mapcontrol/platform/system_error.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform::win32 {

inline base::Status FailedOpen(const std::u16string& path, DWORD error) {
  base::Status failure = SystemFailure(u"open", path, error);
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      failure = base::Status::Failure(base::StatusKind::kNotARegularFile, u"open", path, error,
                                      failure.systemMessage());
    }
  }
  return failure;
}

}  // namespace orvane::platform::win32
