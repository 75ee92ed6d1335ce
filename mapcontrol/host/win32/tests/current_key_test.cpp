// A client registered only under a current installer's key, in the 32-bit
// view where that installer writes: a script's control finds it by itself
// and reads its heights.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "mapcontrol/host/win32/tests/test_support.h"
#include "testing/client_builder.h"

namespace orvane {
namespace {

using com_test::RunProgram;
using com_test::TestDirectory;
using testing::ClientBuilder;
using testing::MapFileBuilder;

constexpr REGSAM kView = KEY_WOW64_32KEY;

// The key, with `value` set to `text`, for the life of the object; the keys
// above it that it made are removed with it.
class ScopedKey {
 public:
  ScopedKey(HKEY root, std::wstring subKey, const wchar_t* value, const std::wstring& text)
      : m_root(root), m_subKey(std::move(subKey)) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(m_root, m_subKey.c_str(), 0, nullptr, 0, KEY_WRITE | kView, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (key == nullptr) return;
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~ScopedKey() {
    for (std::wstring key = m_subKey; key.find(L'\\') != std::wstring::npos; key.resize(key.rfind(L'\\'))) {
      if (RegDeleteKeyExW(m_root, key.c_str(), kView, 0) != ERROR_SUCCESS) break;
    }
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

 private:
  HKEY m_root;
  std::wstring m_subKey;
};

bool OldKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Origin Worlds Online", 0, KEY_READ | kView, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

TEST(CurrentKeyTest, AScriptFindsTheClientAndReadsItsHeights) {
  if (OldKeyExists()) GTEST_SKIP() << "a client is registered under the older keys on this machine";
  // Map 2: every cell at 42, cell (1000, 800) at 57.
  ClientBuilder client;
  MapFileBuilder map(288 * 200, {3, 42});
  map.SetCell((1000 / 8) * 200 + 800 / 8, (800 % 8) * 8 + 1000 % 8, {3, 57});
  client.Map("map2.mul", map);
  const std::u16string directory = client.ClientDirectory();
  std::wstring folder(directory.begin(), directory.end());
  folder.pop_back();  // as the installer writes it, without the backslash
  const std::wstring script = L"cscript.exe //nologo \"" + TestDirectory() + L"\\current_key_height.vbs\" ";

  // Without a registered client the control reads nothing.
  EXPECT_EQ(RunProgram(script + L"1000 800 0"), 0);
  const struct {
    const char* name;
    HKEY root;
    const wchar_t* key;
    const wchar_t* value;
    std::wstring text;
  } cases[] = {
      {"machine Classic", HKEY_LOCAL_MACHINE, L"SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Classic",
       L"InstallDir", folder},
      {"user Stygian Abyss Classic", HKEY_CURRENT_USER,
       L"SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Stygian Abyss Classic", L"InstallDir", folder + L"\\"},
      {"machine KR Legacy Beta", HKEY_LOCAL_MACHINE, L"SOFTWARE\\Origin Worlds Online\\Ultima Online\\KR Legacy Beta",
       L"ExePath", folder + L"\\uo.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedKey key(c.root, c.key, c.value, c.text);
    EXPECT_EQ(RunProgram(script + L"1000 800 57"), 0);
    EXPECT_EQ(RunProgram(script + L"1001 800 42"), 0);
  }
  // Nothing is left behind.
  EXPECT_EQ(RunProgram(script + L"1000 800 0"), 0);
}

}  // namespace
}  // namespace orvane
