// ORVANE.OCX: the module object, the class objects of the control and its
// property page, and the four exports.

#include <windows.h>

#include <memory>

#include "mapcontrol/framework/com/class_factory.h"
#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/control_module.h"
#include "mapcontrol/framework/com/registration_win32.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_registration.h"
#include "mapcontrol/host/win32/orvane_page_object.h"

namespace orvane::com {
namespace {

class COrvaneModule : public COleControlModule {
 public:
  BOOL InitInstance() override { return COleControlModule::InitInstance(); }
  int ExitInstance() override { return COleControlModule::ExitInstance(); }
};

// As a global of the DLL it is constructed by the C++ runtime before DllMain is called, so Attach
// finds it ready.
COrvaneModule theModule;

const Guid kOrvanePages[] = {kClsidOrvanePropPage};

const ControlClass kOrvaneClass = {
    &kClsidOrvane,
    &kLibidOrvaneLib,
    kVersionMajor,
    kVersionMinor,
    kOrvaneMiscStatus,
    static_cast<UINT>(kIdsOrvane),
    kOrvanePages,
    []() -> std::unique_ptr<COleControl> { return std::make_unique<COrvaneCtrl>(); },
};

// Binds kOrvaneClass to the signature kCreators needs; outer, riid and ppv pass through untouched.
HRESULT CreateOrvane(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateControlObject(kOrvaneClass, outer, riid, ppv);
}

// The creation function of each factory of the module's list, in its order.
const CreateFunction kCreators[] = {&CreateOrvane, &CreateOrvanePropPageObject};

}  // namespace
}  // namespace orvane::com

using namespace orvane::com;
using orvane::OrvaneFactories;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The module does no work per thread, so DLL_THREAD_ATTACH and DLL_THREAD_DETACH calls are
    // turned off.
    DisableThreadLibraryCalls(instance);
    // A FALSE returned from process attach makes the load of the DLL fail.
    return theModule.Attach(instance);
  }
  if (reason == DLL_PROCESS_DETACH) theModule.Detach();
  return TRUE;
}

// S_OK lets COM unload the DLL, so it may be given only when ModuleInUse is false.
STDAPI DllCanUnloadNow() { return ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const auto factories = OrvaneFactories();
  static_assert(std::size(kCreators) == 2);
  // The index found in the factory list picks the creation function: the page's class id matches
  // at i = 1 and gives CreateOrvanePropPageObject. Both bounds are tested, so a longer factory
  // list cannot read past kCreators.
  for (std::size_t i = 0; i < factories.size() && i < std::size(kCreators); ++i) {
    if (SameGuid(clsid, factories[i]->clsid())) return GetClassObject(kCreators[i], riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllRegisterServer() {
  return Guarded([] {
    // The registrar lives for this call only and works on the module's own instance.
    CWin32Registrar registrar(ModuleInstance());
    return orvane::RegisterServer(registrar, OrvaneFactories());
  });
}

STDAPI DllUnregisterServer() {
  return Guarded([] {
    CWin32Registrar registrar(ModuleInstance());
    return orvane::UnregisterServer(registrar, OrvaneFactories());
  });
}
