/*
 * Writes and removes the HKEY_CLASSES_ROOT entries by which COM hosts find the module's controls,
 * property pages and type library. The CWin32Registrar methods convert portable arguments to
 * Windows types, add the stored instance handle where one is needed, and call the free functions.
 * Registering a class stops at the first failed write, while removing one tries each of its keys
 * and reports the combined result. Component categories go another way, through a CCatRegister
 * around the system's categories manager.
 */
#include "mapcontrol/framework/com/registration_win32.h"

#include <comcat.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "mapcontrol/framework/com/com_ptr.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {
namespace {

#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

// Sets the default value (name null) or a named value of `path` under
// HKEY_CLASSES_ROOT, creating the key.
bool SetValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The byte count includes the terminating null that REG_SZ data should carry: the text "0" is
  // stored as (1 + 1) * 2 = 4 bytes.
  const LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool CreateKey(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Deletes a key with everything below it; a key that is not there counts
// as deleted.
bool DeleteTree(const std::wstring& path) {
  const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
  // A key already gone by this point gives ERROR_FILE_NOT_FOUND, which passes, so removing an
  // absent class is not an error.
  const LONG rc2 = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
  return rc2 == ERROR_SUCCESS || rc2 == ERROR_FILE_NOT_FOUND;
}

// Cuts a numeric last part off a ProgID: "A.B.1" gives "A.B", while "A.B" comes back whole because
// B is not a number. Callers compare the result with the input to learn whether there is a
// separate version-independent key.
std::wstring VersionIndependent(const std::wstring& progId) {
  const std::size_t dot = progId.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) return progId;
  for (std::size_t i = dot + 1; i < progId.size(); ++i) {
    if (progId[i] < L'0' || progId[i] > L'9') return progId;
  }
  return progId.substr(0, dot);
}

std::wstring LoadStringFrom(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not end in a null, so the string is built from the returned length.
  const int n = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

std::wstring Wide(const char16_t* text) {
  return text ? std::wstring(reinterpret_cast<const wchar_t*>(text)) : std::wstring();
}

bool RegisterServerClass(HINSTANCE instance, const std::wstring& clsidKey, const std::wstring& name,
                         bool apartment) {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
  // A path that does not fit is cut and the returned length equals the buffer size, so n = 260 is
  // refused rather than registering a truncated path.
  if (n == 0 || n >= path.size()) return false;
  path.resize(n);
  return SetValue(clsidKey, nullptr, name) &&
         SetValue(clsidKey + L"\\InprocServer32", nullptr, path) &&
         (!apartment || SetValue(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"));
}

class CCatRegister : public CategoryRegister {
 public:
  explicit CCatRegister(ComPtr<ICatRegister> cat) : m_cat(std::move(cat)) {}
  orvane::HRESULT RegisterCategory(const CategoryInfo& info) override {
    CATEGORYINFO record{};
    record.catid = ToGuid(info.catid);
    record.lcid = info.lcid;
    // The copy below takes the whole array by bytes, terminator included, so both description
    // arrays must have the same size; a mismatch stops the build.
    static_assert(sizeof(record.szDescription) == sizeof(info.description));
    std::memcpy(record.szDescription, info.description, sizeof record.szDescription);
    return m_cat->RegisterCategories(1, &record);
  }
  orvane::HRESULT RegisterClassImplCategory(const Guid& clsid, const Guid& catid) override {
    CATID id = ToGuid(catid);
    return m_cat->RegisterClassImplCategories(ToGuid(clsid), 1, &id);
  }
  orvane::HRESULT UnRegisterClassImplCategory(const Guid& clsid, const Guid& catid) override {
    CATID id = ToGuid(catid);
    return m_cat->UnRegisterClassImplCategories(ToGuid(clsid), 1, &id);
  }

 private:
  ComPtr<ICatRegister> m_cat;
};

}  // namespace

bool AfxOleRegisterTypeLib(HINSTANCE instance, const GUID& libid) {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return false;
  path.resize(n);
  ComPtr<ITypeLib> lib;
  // REGKIND_NONE loads the library without registering it, so its GUID can be checked against
  // libid before anything is written.
  if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.Put()))) return false;
  TLIBATTR* attr = nullptr;
  bool ok = SUCCEEDED(lib->GetLibAttr(&attr)) && IsEqualGUID(attr->guid, libid);
  if (attr) lib->ReleaseTLibAttr(attr);
  return ok && SUCCEEDED(RegisterTypeLib(lib.get(), path.data(), nullptr));
}

bool AfxOleUnregisterTypeLib(const GUID& libid, WORD major, WORD minor, LCID lcid) {
  if (SUCCEEDED(UnRegisterTypeLib(libid, major, minor, lcid, kSysKind))) return true;
  // The library may be registered under its own locale only (a library of
  // locale 1033 is found under "409"); remove every locale of this version.
  const std::wstring versionKey = L"TypeLib\\" + GuidString(libid) + L"\\" + std::to_wstring(major) +
                                  L"." + std::to_wstring(minor);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, versionKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  // The locales are collected first and removed after the key is closed, since deleting subkeys
  // during the enumeration would shift the indexes and skip entries.
  std::vector<LCID> locales;
  wchar_t name[64];
  for (DWORD i = 0;; ++i) {
    DWORD length = 64;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t* end = nullptr;
    const unsigned long value = wcstoul(name, &end, 16);
    // Only names that are hexadecimal to the end count as locales: "409" gives 1033, while "FLAGS"
    // stops after its F and "HELPDIR" yields no digit.
    if (end != name && *end == 0) locales.push_back(static_cast<LCID>(value));
  }
  RegCloseKey(key);
  bool removed = false;
  for (LCID locale : locales) {
    // The call stands before || so that it runs for each locale even after one has succeeded; one
    // success is enough for true.
    removed = SUCCEEDED(UnRegisterTypeLib(libid, major, minor, locale, kSysKind)) || removed;
  }
  return removed;
}

bool AfxOleRegisterControlClass(HINSTANCE instance, const ControlClassInfo& info) {
  const std::wstring clsid = GuidString(ToGuid(info.clsid));
  const std::wstring key = L"CLSID\\" + clsid;
  const std::wstring progId = Wide(info.progId);
  const std::wstring independent = VersionIndependent(progId);
  const std::wstring name = [&] {
    std::wstring text = LoadStringFrom(instance, static_cast<UINT>(info.userTypeNameId));
    // A control whose name string cannot be loaded is registered under its ProgID as name.
    return text.empty() ? progId : text;
  }();
  std::wstring modulePath(MAX_PATH, L'\0');
  modulePath.resize(GetModuleFileNameW(instance, modulePath.data(), MAX_PATH));

  bool ok = RegisterServerClass(instance, key, name, (info.flags & kRegApartment) != 0);
  ok = ok && SetValue(key + L"\\ProgID", nullptr, progId) &&
       SetValue(key + L"\\VersionIndependentProgID", nullptr, independent) &&
       CreateKey(key + L"\\Control") &&
       SetValue(key + L"\\MiscStatus", nullptr, L"0") &&
       SetValue(key + L"\\MiscStatus\\1", nullptr, std::to_wstring(info.miscStatus)) &&
       SetValue(key + L"\\ToolboxBitmap32", nullptr,
                modulePath + L", " + std::to_wstring(info.toolboxBitmapId)) &&
       SetValue(key + L"\\TypeLib", nullptr, GuidString(ToGuid(info.libid))) &&
       SetValue(key + L"\\Version", nullptr,
                std::to_wstring(info.versionMajor) + L"." + std::to_wstring(info.versionMinor));
  if (info.flags & kRegInsertable) {
    ok = ok && CreateKey(key + L"\\Insertable") && CreateKey(progId + L"\\Insertable");
  }
  ok = ok && SetValue(progId, nullptr, name) && SetValue(progId + L"\\CLSID", nullptr, clsid);
  // Without a numeric version both names are the same key, and CurVer would then point at itself.
  if (independent != progId) {
    ok = ok && SetValue(independent, nullptr, name) &&
         SetValue(independent + L"\\CLSID", nullptr, clsid) &&
         SetValue(independent + L"\\CurVer", nullptr, progId);
  }
  return ok;
}

bool AfxOleRegisterPropertyPageClass(HINSTANCE instance, const GUID& clsid, UINT nameId) {
  std::wstring name = LoadStringFrom(instance, nameId);
  // There is no ProgID to fall back on here, so a missing name fails the call before anything is
  // written.
  if (name.empty()) return false;
  return RegisterServerClass(instance, L"CLSID\\" + GuidString(clsid), name, true);
}

bool AfxOleUnregisterClass(const GUID& clsid, const wchar_t* progId) {
  bool ok = DeleteTree(L"CLSID\\" + GuidString(clsid));
  if (progId != nullptr) {
    const std::wstring id(progId);
    // DeleteTree comes first in the expression so that an earlier failure does not keep this key
    // from being removed.
    ok = DeleteTree(id) && ok;
    const std::wstring independent = VersionIndependent(id);
    if (independent != id) ok = DeleteTree(independent) && ok;
  }
  return ok;
}

bool CWin32Registrar::RegisterTypeLib(const Guid& libid) {
  return AfxOleRegisterTypeLib(m_instance, ToGuid(libid));
}

bool CWin32Registrar::UnregisterTypeLib(const Guid& libid, std::uint16_t major,
                                        std::uint16_t minor, std::uint32_t lcid) {
  return AfxOleUnregisterTypeLib(ToGuid(libid), major, minor, lcid);
}

bool CWin32Registrar::RegisterControlClass(const ControlClassInfo& info) {
  return AfxOleRegisterControlClass(m_instance, info);
}

bool CWin32Registrar::RegisterPropertyPageClass(const Guid& clsid, int nameId) {
  return AfxOleRegisterPropertyPageClass(m_instance, ToGuid(clsid), static_cast<UINT>(nameId));
}

bool CWin32Registrar::UnregisterClass(const Guid& clsid, const char16_t* progId) {
  // The local string must outlive the call, as its buffer is passed on. A null ProgID stays null,
  // because an empty string would count as a given name.
  const std::wstring id = Wide(progId);
  return AfxOleUnregisterClass(ToGuid(clsid), progId ? id.c_str() : nullptr);
}

orvane::HRESULT CWin32Registrar::CreateCategoryRegister(std::unique_ptr<CategoryRegister>* out) {
  ComPtr<ICatRegister> cat;
  // COM must already be initialised on the calling thread. On failure *out is left as it was.
  const HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                      CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                      reinterpret_cast<void**>(cat.Put()));
  if (FAILED(hr)) return hr;
  *out = std::make_unique<CCatRegister>(std::move(cat));
  return S_OK;
}

}  // namespace orvane::com
