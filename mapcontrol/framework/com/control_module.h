#pragma once
// COleControlModule: the one module object of a control DLL. It learns the
// module's instance handle when the DLL is loaded; its start and end hooks
// are where a module would set up and tear down what it shares.

#include <windows.h>

#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

class COleControlModule {
 public:
  COleControlModule() = default;
  virtual ~COleControlModule() = default;

  // Called from DllMain.
  BOOL Attach(HINSTANCE instance);
  void Detach();

  virtual BOOL InitInstance();
  virtual int ExitInstance();
};

}  // namespace orvane::com
