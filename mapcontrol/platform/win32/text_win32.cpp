#include "mapcontrol/platform/text.h"

namespace orvane::platform {

char16_t PathSeparator() { return u'\\'; }

}  // namespace orvane::platform
