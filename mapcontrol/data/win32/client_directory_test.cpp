// The client directory read from the real registry of the Windows build.
// The test writes the client's keys itself and removes them afterwards; on a
// machine where they already exist it changes nothing and is skipped.

#include <windows.h>

#include <gtest/gtest.h>

#include "base/text.h"
#include "mapcontrol/data/client_directory_test_cases.h"
#include "mapcontrol/data/file_table.h"

namespace orvane {
namespace {

constexpr wchar_t kCompanyKey[] = L"SOFTWARE\\Origin Worlds Online";
// The client's installers are 32-bit: their keys live in the 32-bit view,
// which is also where the control looks from a 64-bit process.
constexpr REGSAM kView = KEY_WOW64_32KEY;

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool CompanyKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCompanyKey, 0, KEY_READ | kView, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void DeleteCompanyKey() {
  HKEY software = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | kView, &software) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteTreeW(software, L"Origin Worlds Online");
  RegDeleteKeyExW(software, L"Origin Worlds Online", kView, 0);
  RegCloseKey(software);
}

void CreateKey(const std::u16string& subKey, const std::optional<test::RegistryValue>& exePath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(subKey).c_str(), 0, nullptr, 0, KEY_WRITE | kView, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  if (exePath) {
    const std::wstring text = Wide(exePath->text);
    const DWORD bytes = static_cast<DWORD>((text.size() + (exePath->terminated ? 1 : 0)) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(key, Wide(kExePathValue).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

TEST(ClientDirectoryWin32Test, ReadsTheRealRegistry) {
  if (CompanyKeyExists()) GTEST_SKIP() << "a client is registered on this machine";
  for (const test::ClientDirectoryCase& c : test::ClientDirectoryCases()) {
    SCOPED_TRACE(c.name);
    if (c.firstKey) CreateKey(kClientRegistryKey, c.firstExePath);
    if (c.secondKey) CreateKey(kThirdDawnRegistryKey, c.secondExePath);
    const std::u16string directory = ReadClientDirectory(platform::SystemRegistry());
    DeleteCompanyKey();
    EXPECT_EQ(base::Utf16ToUtf8(directory), base::Utf16ToUtf8(c.expected));
  }
  EXPECT_FALSE(CompanyKeyExists());
}

}  // namespace
}  // namespace orvane
