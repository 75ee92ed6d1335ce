/*
 * Sends one line to the debugger, adding the line end that OutputDebugStringW does not add itself.
 */
#include <windows.h>

#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {

void WriteDebugLine(const std::u16string& line) {
  ::OutputDebugStringW(win32::ToWide(line + u"\r\n").c_str());
}

}  // namespace orvane::platform
