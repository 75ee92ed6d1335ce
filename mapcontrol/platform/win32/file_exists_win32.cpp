/*
 * Tells from the attributes alone, without opening anything, whether a path names something other
 * than a directory.
 */
#include <windows.h>

#include "mapcontrol/platform/file_exists.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {

bool IsExistingFile(const std::u16string& path) {
  // An embedded NUL would end the C string early and test a different path.
  if (path.empty() || win32::HasEmbeddedNul(path)) return false;
  const DWORD attributes = ::GetFileAttributesW(win32::ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace orvane::platform
