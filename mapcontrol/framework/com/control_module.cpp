/*
 * Attach passes on the instance handle before it calls InitInstance, so an override can rely on
 * it; Detach runs ExitInstance before the window class is unregistered.
 */
#include "mapcontrol/framework/com/control_module.h"

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

BOOL COleControlModule::Attach(HINSTANCE instance) {
  SetModuleInstance(instance);
  return InitInstance();
}

void COleControlModule::Detach() {
  ExitInstance();
  CComControl::UnregisterWindowClass();
}

BOOL COleControlModule::InitInstance() { return TRUE; }
int COleControlModule::ExitInstance() { return 0; }

}  // namespace orvane::com
