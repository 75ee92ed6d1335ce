/*
 * Registers and unregisters the control, its property page and their type library through a
 * Registrar the caller supplies. RegisterServer and UnregisterServer deal with the type library
 * first and then hand the factory list to UpdateRegistryAll, which works through the factories'
 * UpdateRegistry hooks. Only the control's hook also touches component categories, using three
 * operations that share WithCategoryRegister.
 */
#include "mapcontrol/host/orvane_registration.h"

#include <algorithm>
#include <memory>

#include "mapcontrol/host/orvane_ids.h"

namespace orvane {
namespace {

// Runs op on a category register made for this one call and destroyed on return. A creation
// failure comes back unchanged, and success without an object becomes kE_UNEXPECTED, so op never
// sees a null register.
template <typename Op>
HRESULT WithCategoryRegister(Registrar& registrar, Op op) {
  std::unique_ptr<CategoryRegister> categories;
  const HRESULT hr = registrar.CreateCategoryRegister(&categories);
  if (Failed(hr)) return hr;
  if (!categories) return kE_UNEXPECTED;
  return op(*categories);
}

COrvaneCtrlFactory g_controlFactory;
COrvanePropPageFactory g_pageFactory;
// DllGetClassObject pairs this list by index with its creation functions, so a change of order
// here must be made in kCreators too.
COleObjectFactory* const g_factories[] = {&g_controlFactory, &g_pageFactory};

}  // namespace

HRESULT DefineComponentCategory(Registrar& registrar, const Guid& catid,
                                std::u16string_view description) {
  return WithCategoryRegister(registrar, [&](CategoryRegister& categories) {
    CategoryInfo info{catid, kCategoryLocale, {}};
    // At most 127 characters are copied, which keeps index 127 for the terminator: a description
    // of 300 gives length 127 and a zero at description[127], an empty one a zero at
    // description[0].
    const std::size_t length = std::min<std::size_t>(description.size(), 127);
    std::copy_n(description.begin(), length, info.description);
    info.description[length] = 0;
    return categories.RegisterCategory(info);
  });
}

HRESULT AddClassToCategory(Registrar& registrar, const Guid& clsid, const Guid& catid) {
  return WithCategoryRegister(registrar, [&](CategoryRegister& categories) {
    return categories.RegisterClassImplCategory(clsid, catid);
  });
}

HRESULT RemoveClassFromCategory(Registrar& registrar, const Guid& clsid, const Guid& catid) {
  return WithCategoryRegister(registrar, [&](CategoryRegister& categories) {
    return categories.UnRegisterClassImplCategory(clsid, catid);
  });
}

COrvaneCtrlFactory::COrvaneCtrlFactory()
    : COleObjectFactory(kClsidOrvane, kControlProgId, false) {}

bool COrvaneCtrlFactory::UpdateRegistry(Registrar& registrar, bool registering) {
  // The category steps may fail on systems without the categories manager;
  // the class registration alone decides the result.
  if (registering) {
    DefineComponentCategory(registrar, kCatidSafeForScripting, u"Controls that are safely scriptable");
    AddClassToCategory(registrar, kClsidOrvane, kCatidSafeForScripting);
    DefineComponentCategory(registrar, kCatidSafeForInitializing,
                            u"Controls safely initializable from persistent data");
    AddClassToCategory(registrar, kClsidOrvane, kCatidSafeForInitializing);
    const ControlClassInfo info{kClsidOrvane,   kControlProgId,  kIdsOrvane,
                                kIdbOrvane,     kRegInsertable | kRegApartment,
                                kOrvaneMiscStatus, kLibidOrvaneLib, kVersionMajor,
                                kVersionMinor};
    return registrar.RegisterControlClass(info);
  }
  // Only this class's membership is removed; the category definitions stay, since other controls
  // may be listed under them.
  RemoveClassFromCategory(registrar, kClsidOrvane, kCatidSafeForScripting);
  RemoveClassFromCategory(registrar, kClsidOrvane, kCatidSafeForInitializing);
  return registrar.UnregisterClass(kClsidOrvane, kControlProgId);
}

COrvanePropPageFactory::COrvanePropPageFactory()
    : COleObjectFactory(kClsidOrvanePropPage, kPropPageProgId, false) {}

bool COrvanePropPageFactory::UpdateRegistry(Registrar& registrar, bool registering) {
  if (registering) return registrar.RegisterPropertyPageClass(kClsidOrvanePropPage, kIdsOrvanePropPage);
  // No ProgID is passed because the registration above hands none to the registrar.
  return registrar.UnregisterClass(kClsidOrvanePropPage, nullptr);
}

std::span<COleObjectFactory* const> OrvaneFactories() { return g_factories; }

HRESULT RegisterServer(Registrar& registrar, std::span<COleObjectFactory* const> factories) {
  if (!registrar.RegisterTypeLib(kLibidOrvaneLib)) return kSELFREG_E_TYPELIB;
  if (!UpdateRegistryAll(factories, registrar, true)) return kSELFREG_E_CLASS;
  return kS_OK;
}

HRESULT UnregisterServer(Registrar& registrar, std::span<COleObjectFactory* const> factories) {
  // A failure here returns before any factory runs, so the class entries stay as they were.
  if (!registrar.UnregisterTypeLib(kLibidOrvaneLib, kVersionMajor, kVersionMinor, 0)) {
    return kSELFREG_E_TYPELIB;
  }
  if (!UpdateRegistryAll(factories, registrar, false)) return kSELFREG_E_CLASS;
  return kS_OK;
}

}  // namespace orvane
