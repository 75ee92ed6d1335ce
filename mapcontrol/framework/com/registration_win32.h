#pragma once
// The registry helpers of the module: the type library from the module's
// own resources, the class entries that hosts look for, and the component
// categories manager, behind the Registrar interface.

#include <windows.h>

#include "mapcontrol/framework/registrar.h"

#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

bool AfxOleRegisterTypeLib(HINSTANCE instance, const GUID& libid);
bool AfxOleUnregisterTypeLib(const GUID& libid, WORD major, WORD minor, LCID lcid);
// Writes CLSID\{clsid} (name, InprocServer32 with its threading model,
// ProgID, VersionIndependentProgID, Control, Insertable, MiscStatus,
// ToolboxBitmap32, TypeLib, Version) and both ProgID keys.
bool AfxOleRegisterControlClass(HINSTANCE instance, const ControlClassInfo& info);
bool AfxOleRegisterPropertyPageClass(HINSTANCE instance, const GUID& clsid, UINT nameId);
// Removes CLSID\{clsid} and, when given, the ProgID and its
// version-independent form.
bool AfxOleUnregisterClass(const GUID& clsid, const wchar_t* progId);

class CWin32Registrar : public Registrar {
 public:
  explicit CWin32Registrar(HINSTANCE instance) : m_instance(instance) {}
  bool RegisterTypeLib(const Guid& libid) override;
  bool UnregisterTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor,
                         std::uint32_t lcid) override;
  bool RegisterControlClass(const ControlClassInfo& info) override;
  bool RegisterPropertyPageClass(const Guid& clsid, int nameId) override;
  bool UnregisterClass(const Guid& clsid, const char16_t* progId) override;
  orvane::HRESULT CreateCategoryRegister(std::unique_ptr<CategoryRegister>* out) override;

 private:
  HINSTANCE m_instance;
};

}  // namespace orvane::com
