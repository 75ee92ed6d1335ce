// The program's entry on Windows: the wizard on real windows.

#include <windows.h>
// The widget layer has a MessageBox of its own.
#undef MessageBox

#include <exception>
#include <string>

#include "patchwizard/kdp_main.h"
#include "patchwizard/ui/win32/win32_application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    orvane::ui::TWin32Application application;
    orvane::RunKDPatch(application);
    return 0;
  } catch (const std::exception& error) {
    // Nothing should get here; if something does, say so rather than vanish.
    const std::string what = error.what();
    MessageBoxA(nullptr, what.c_str(), "Kelderan Patch", MB_OK | MB_ICONSTOP);
    return 1;
  }
}
