/*
 * Windows path rules: the separator, and which paths count as full.
 */
#include "mapcontrol/platform/text.h"

namespace orvane::platform {

char16_t PathSeparator() { return u'\\'; }

// `C:\a` and `\\host` are full; `C:a` and `\a` are not.
bool IsFullPath(std::u16string_view path) {
  const auto slash = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (path.size() >= 3 && path[1] == u':' && slash(path[2])) {
    const char16_t drive = path[0];
    return (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
  }
  return path.size() >= 3 && slash(path[0]) && slash(path[1]) && !slash(path[2]);
}

}  // namespace orvane::platform
