/*
 * Writes a debug line to standard error as UTF-8 and flushes it at once.
 */
#include <cstdio>

#include "base/text.h"
#include "mapcontrol/platform/environment.h"

namespace orvane::platform {

void WriteDebugLine(const std::u16string& line) {
  const std::string text = base::Utf16ToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orvane::platform
