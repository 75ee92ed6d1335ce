#pragma once
// How the module registers itself: the steps of DllRegisterServer and
// DllUnregisterServer with their results, the two class factories with their
// registration hooks, and the component category operations.

#include <span>
#include <string_view>

#include "mapcontrol/framework/object_factory.h"
#include "mapcontrol/framework/registrar.h"

namespace orvane {

inline constexpr Guid kCatidSafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr Guid kCatidSafeForInitializing = {0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

inline constexpr std::uint32_t kOrvaneMiscStatus = 0xA0191;
inline constexpr int kIdsOrvane = 1;          // "Orvane Control"
inline constexpr int kIdsOrvanePropPage = 2;  // "Orvane Property Page"
inline constexpr int kIdsGeneral = 200;       // "General"
inline constexpr int kIdbOrvane = 1;          // toolbox bitmap
inline constexpr std::uint32_t kCategoryLocale = 1033;

// Registers one category; descriptions are cut to 127 characters.
HRESULT DefineComponentCategory(Registrar& registrar, const Guid& catid,
                                std::u16string_view description);
HRESULT AddClassToCategory(Registrar& registrar, const Guid& clsid, const Guid& catid);
HRESULT RemoveClassFromCategory(Registrar& registrar, const Guid& clsid, const Guid& catid);

class COrvaneCtrlFactory : public COleObjectFactory {
 public:
  COrvaneCtrlFactory();
  bool UpdateRegistry(Registrar& registrar, bool registering) override;
};

class COrvanePropPageFactory : public COleObjectFactory {
 public:
  COrvanePropPageFactory();
  bool UpdateRegistry(Registrar& registrar, bool registering) override;
};

// The module's factories, control first.
std::span<COleObjectFactory* const> OrvaneFactories();

// 0, SELFREG_E_TYPELIB or SELFREG_E_CLASS.
HRESULT RegisterServer(Registrar& registrar, std::span<COleObjectFactory* const> factories);
HRESULT UnregisterServer(Registrar& registrar, std::span<COleObjectFactory* const> factories);

}  // namespace orvane
