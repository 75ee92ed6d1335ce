#pragma once
// The registration services a COM server's entry points use: the type
// library, the class entries hosts look for, and the component categories
// manager. The real back end writes the system registry; tests use fakes.

#include <cstdint>
#include <memory>

#include "mapcontrol/framework/types.h"

namespace orvane {

constexpr HRESULT kSELFREG_E_TYPELIB = Hr(0x80040200);
constexpr HRESULT kSELFREG_E_CLASS = Hr(0x80040201);

// Registration flags of a control class.
constexpr std::uint32_t kRegInsertable = 1;
constexpr std::uint32_t kRegApartment = 2;

// What is registered for a control class.
struct ControlClassInfo {
  Guid clsid;
  const char16_t* progId;
  int userTypeNameId;   // string resource of the user type name
  int toolboxBitmapId;  // bitmap resource
  std::uint32_t flags;  // kRegInsertable | kRegApartment
  std::uint32_t miscStatus;
  Guid libid;
  std::uint16_t versionMajor;
  std::uint16_t versionMinor;
};

// One component category record: the description field holds 127
// characters and a terminating zero.
struct CategoryInfo {
  Guid catid;
  std::uint32_t lcid;
  char16_t description[128];
};

// The category registration interface of the component categories manager.
class CategoryRegister {
 public:
  virtual ~CategoryRegister() = default;
  virtual HRESULT RegisterCategory(const CategoryInfo& info) = 0;
  virtual HRESULT RegisterClassImplCategory(const Guid& clsid, const Guid& catid) = 0;
  virtual HRESULT UnRegisterClassImplCategory(const Guid& clsid, const Guid& catid) = 0;
};

class Registrar {
 public:
  virtual ~Registrar() = default;

  // Registers the type library found in the module's own resources.
  virtual bool RegisterTypeLib(const Guid& libid) = 0;
  virtual bool UnregisterTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor,
                                 std::uint32_t lcid) = 0;
  virtual bool RegisterControlClass(const ControlClassInfo& info) = 0;
  // `nameId` is the string resource of the page's name.
  virtual bool RegisterPropertyPageClass(const Guid& clsid, int nameId) = 0;
  // Removes what the class registration wrote; `progId` may be null.
  virtual bool UnregisterClass(const Guid& clsid, const char16_t* progId) = 0;

  // Creates the component categories manager; on failure `*out` stays null
  // and the result says why.
  virtual HRESULT CreateCategoryRegister(std::unique_ptr<CategoryRegister>* out) = 0;
};

}  // namespace orvane
