/*
 * Gives the POSIX path rules: a full path starts at the root.
 */
#include "mapcontrol/platform/text.h"

namespace orvane::platform {

char16_t PathSeparator() { return u'/'; }

bool IsFullPath(std::u16string_view path) { return !path.empty() && path[0] == u'/'; }

}  // namespace orvane::platform
