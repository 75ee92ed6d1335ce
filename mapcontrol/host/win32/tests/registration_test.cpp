// regsvr32 on ORVANE.OCX, and what it leaves in the registry. The Register
// tests run before every client test and the Unregister ones after all of
// them (ctest fixtures); both read the registry as hosts do.

#include <windows.h>

#include <comcat.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_registration.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// These paths are relative to HKEY_CLASSES_ROOT. GuidText gives the braced form of a GUID, which
// is how the registry spells these keys.
const std::wstring kControl = L"CLSID\\" + GuidText(ToGuid(kClsidOrvane));
const std::wstring kPage = L"CLSID\\" + GuidText(ToGuid(kClsidOrvanePropPage));
const std::wstring kTypeLib = L"TypeLib\\" + GuidText(ToGuid(kLibidOrvaneLib));

// The quotes keep the path one argument when the test directory has spaces in its name. The result
// is regsvr32's exit code, 0 for success, or RunProgram's -1.
int Regsvr32(const std::wstring& options) {
  return RunProgram(L"regsvr32.exe " + options + L" \"" + OcxPath() + L"\"");
}

// Ordinal and without regard to case, so the user's locale plays no part. Only the spelling is
// compared: a short 8.3 name of the same file would differ.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A fatal assertion in here leaves only this function, and the calling test goes on. The apartment
// is declared first because the class lookups and CoCreateInstance further down need COM.
void ExpectRegistered() {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  const std::wstring clsid = GuidText(ToGuid(kClsidOrvane));

  // The ProgID and its version-independent form lead to the class.
  EXPECT_EQ(ReadClassesString(L"ORVANE.OrvaneCtrl.1"), L"Orvane Control");
  EXPECT_EQ(ReadClassesString(L"ORVANE.OrvaneCtrl.1\\CLSID"), clsid);
  EXPECT_EQ(ReadClassesString(L"ORVANE.OrvaneCtrl\\CurVer"), L"ORVANE.OrvaneCtrl.1");
  CLSID found{};
  EXPECT_HRESULT_SUCCEEDED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &found));
  EXPECT_TRUE(com::SameGuid(found, kClsidOrvane));

  // The class keys.
  EXPECT_EQ(ReadClassesString(kControl), L"Orvane Control");
  // Asserted before use, since the value is dereferenced here and again for the toolbox bitmap,
  // whose entry is this same path followed by ", 1".
  const std::optional<std::wstring> server = ReadClassesString(kControl + L"\\InprocServer32");
  ASSERT_TRUE(server);
  EXPECT_TRUE(SamePath(*server, OcxPath())) << std::string(server->begin(), server->end());
  EXPECT_EQ(ReadClassesString(kControl + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(ReadClassesString(kControl + L"\\ProgID"), L"ORVANE.OrvaneCtrl.1");
  EXPECT_EQ(ReadClassesString(kControl + L"\\VersionIndependentProgID"), L"ORVANE.OrvaneCtrl");
  EXPECT_TRUE(ClassesKeyExists(kControl + L"\\Control"));
  EXPECT_TRUE(ClassesKeyExists(kControl + L"\\Insertable"));
  // The subkey 1 is DVASPECT_CONTENT, and the value is decimal text: 655761 is 0xA0191, the number
  // OleRegGetMiscStatus must return below.
  EXPECT_EQ(ReadClassesString(kControl + L"\\MiscStatus\\1"), L"655761");
  EXPECT_EQ(ReadClassesString(kControl + L"\\TypeLib"), GuidText(ToGuid(kLibidOrvaneLib)));
  EXPECT_EQ(ReadClassesString(kControl + L"\\Version"), L"1.0");
  EXPECT_EQ(ReadClassesString(kControl + L"\\ToolboxBitmap32"), *server + L", 1");
  DWORD misc = 0;
  EXPECT_HRESULT_SUCCEEDED(OleRegGetMiscStatus(ToGuid(kClsidOrvane), DVASPECT_CONTENT, &misc));
  EXPECT_EQ(misc, 0xA0191u);
  LPOLESTR userType = nullptr;
  EXPECT_HRESULT_SUCCEEDED(OleRegGetUserType(ToGuid(kClsidOrvane), USERCLASSTYPE_FULL, &userType));
  EXPECT_STREQ(userType, L"Orvane Control");
  // OleRegGetUserType allocates the string with the COM task allocator. Freeing null is allowed,
  // so a failed call needs no branch.
  CoTaskMemFree(userType);

  // Both component categories, defined and implemented by the class.
  ICatInformation* info = nullptr;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                            CLSCTX_INPROC_SERVER, IID_ICatInformation,
                                            reinterpret_cast<void**>(&info)));
  const struct {
    Guid catid;
    const wchar_t* description;
  } categories[] = {
      {kCatidSafeForScripting, L"Controls that are safely scriptable"},
      {kCatidSafeForInitializing, L"Controls safely initializable from persistent data"},
  };
  for (const auto& c : categories) {
    // The trace tells the two categories apart by the length of their description, 35 or 50
    // characters.
    SCOPED_TRACE(std::wstring(c.description).size());
    LPWSTR description = nullptr;
    // 1033 is the locale US English (0x409), under which the description is looked up.
    EXPECT_HRESULT_SUCCEEDED(info->GetCategoryDesc(ToGuid(c.catid), 1033, &description));
    if (description) {
      EXPECT_STREQ(description, c.description);
    }
    CoTaskMemFree(description);
    EXPECT_TRUE(ClassesKeyExists(kControl + L"\\Implemented Categories\\" + GuidText(ToGuid(c.catid))));
  }
  info->Release();

  // The type library, as the control loads it.
  EXPECT_EQ(ReadClassesString(kTypeLib + L"\\1.0"), L"Orvane ActiveX Control module");
  ITypeLib* lib = nullptr;
  // Finds version 1.0 of the library through the registry rather than by file name, so the
  // registered path has to lead to a loadable library. The pointer stays null on failure, hence
  // the test before Release.
  EXPECT_HRESULT_SUCCEEDED(LoadRegTypeLib(ToGuid(kLibidOrvaneLib), 1, 0, 1033, &lib));
  if (lib) lib->Release();

  // The property page.
  EXPECT_EQ(ReadClassesString(kPage), L"Orvane Property Page");
  const std::optional<std::wstring> pageServer = ReadClassesString(kPage + L"\\InprocServer32");
  ASSERT_TRUE(pageServer);
  EXPECT_TRUE(SamePath(*pageServer, OcxPath()));
  EXPECT_EQ(ReadClassesString(kPage + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
}

// The second round runs over the keys the first one left, so registering must also work on top of
// an existing registration.
TEST(Register, RegistersTwiceInARow) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Regsvr32(L"/s"), 0);
    ExpectRegistered();
  }
}

TEST(Unregister, RemovesTheKeysOfBothClassesAndTheTypeLibrary) {
  ASSERT_EQ(Regsvr32(L"/u /s"), 0);
  // For the type library only the key of version 1.0 is checked, not the GUID key above it.
  for (const std::wstring& key : {kControl, kPage, std::wstring(L"ORVANE.OrvaneCtrl.1"),
                                  std::wstring(L"ORVANE.OrvaneCtrl"), kTypeLib + L"\\1.0"}) {
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    EXPECT_FALSE(ClassesKeyExists(key));
  }
  ComApartment com;
  CLSID found{};
  EXPECT_HRESULT_FAILED(CLSIDFromProgID(L"ORVANE.OrvaneCtrl.1", &found));
  // The categories stay defined; only the class left them.
  EXPECT_TRUE(ClassesKeyExists(L"Component Categories\\" + GuidText(ToGuid(kCatidSafeForScripting))));

  // Unregistering again finds no type library and stops there.
  HMODULE module = LoadLibraryW(OcxPath().c_str());
  // The export is called directly because regsvr32 reduces a failure to its own exit code, while
  // the HRESULT itself is wanted here. The pointer is valid only until FreeLibrary.
  ASSERT_NE(module, nullptr);
  auto unregister = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
  ASSERT_NE(unregister, nullptr);
  EXPECT_EQ(unregister(), static_cast<HRESULT>(0x80040200));  // SELFREG_E_TYPELIB
  FreeLibrary(module);
  // The same failure must also reach a caller of regsvr32 as a nonzero exit code.
  EXPECT_NE(Regsvr32(L"/u /s"), 0);
}

}  // namespace
}  // namespace orvane::com_test
