// The client directory read from the real registry of the Windows build.
// The test writes the client's keys itself and removes them afterwards; on a
// machine where they already exist it changes nothing and is skipped.

#include <windows.h>

#include <gtest/gtest.h>

#include "base/text.h"
#include "mapcontrol/data/client_directory_test_cases.h"
#include "mapcontrol/data/client_discovery.h"

namespace orvane {
namespace {

// The companies under whose keys the installers write.
constexpr const wchar_t* kCompanies[] = {L"Origin Worlds Online", L"Electronic Arts"};
// The client's installers are 32-bit: their keys live in the 32-bit view,
// which is also where the control looks from a 64-bit process.
constexpr REGSAM kView = KEY_WOW64_32KEY;
const HKEY kRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

HKEY RootOf(platform::RegistryRoot root) {
  return root == platform::RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool CompanyKeyExists() {
  for (HKEY root : kRoots) {
    for (const wchar_t* company : kCompanies) {
      HKEY key = nullptr;
      const std::wstring path = std::wstring(L"SOFTWARE\\") + company;
      if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | kView, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return true;
      }
    }
  }
  return false;
}

void DeleteCompanyKeys() {
  for (HKEY root : kRoots) {
    HKEY software = nullptr;
    if (RegOpenKeyExW(root, L"SOFTWARE", 0, KEY_ALL_ACCESS | kView, &software) != ERROR_SUCCESS) continue;
    for (const wchar_t* company : kCompanies) {
      RegDeleteTreeW(software, company);
      RegDeleteKeyExW(software, company, kView, 0);
    }
    RegCloseKey(software);
  }
}

void CreateKey(const test::ClientKeyEntry& entry) {
  const ClientRegistryKey& client = kClientRegistryKeys[entry.key];
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(RootOf(client.root), Wide(client.subKey).c_str(), 0, nullptr, 0, KEY_WRITE | kView,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (entry.value) {
    const std::wstring text = Wide(entry.value->text);
    const DWORD bytes = static_cast<DWORD>((text.size() + (entry.value->terminated ? 1 : 0)) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(key, Wide(client.value).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

TEST(ClientDirectoryWin32Test, ReadsTheRealRegistry) {
  if (CompanyKeyExists()) GTEST_SKIP() << "a client is registered on this machine";
  for (const test::ClientDirectoryCase& c : test::ClientDirectoryCases()) {
    SCOPED_TRACE(c.name);
    for (const test::ClientKeyEntry& entry : c.keys) CreateKey(entry);
    const std::u16string directory = ReadClientDirectory(platform::SystemRegistry());
    DeleteCompanyKeys();
    EXPECT_EQ(base::Utf16ToUtf8(directory), base::Utf16ToUtf8(c.expected));
  }
  EXPECT_FALSE(CompanyKeyExists());
}

}  // namespace
}  // namespace orvane
