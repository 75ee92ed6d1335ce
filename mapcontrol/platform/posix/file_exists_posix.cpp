/*
 * Tells whether a path, matched without regard to case, names something other than a directory.
 */
#include <sys/stat.h>

#include "mapcontrol/platform/file_exists.h"
#include "mapcontrol/platform/posix/path_case_posix.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {

bool IsExistingFile(const std::u16string& path) {
  // A C string ends at the first NUL, so stat would answer for a shorter name.
  if (path.empty() || path.find(u'\0') != std::u16string::npos) return false;
  struct stat st {};
  const std::string native = ResolvePathIgnoringCase(Utf16ToUtf8(path));
  return ::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace orvane::platform
