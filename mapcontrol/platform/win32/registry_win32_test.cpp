/*
 * Runs the shared registry contract against the real Windows registry, and checks separately which
 * view is read. Contract keys are written with the Windows API under one fixed root in
 * HKEY_LOCAL_MACHINE, in the 32-bit view, and read back through SystemRegistry. The process must
 * therefore be allowed to write there, and since the root is shared, tests running at the same
 * time would disturb each other.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "mapcontrol/platform/registry.h"
#include "mapcontrol/platform/registry_contract.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {
namespace {

using testing::RegistryBackend;
using testing::RegistryBackendMaker;
using testing::RegistryContractTest;

constexpr wchar_t kRoot[] = L"SOFTWARE\\OrvaneTest";
// The view a 32-bit installer writes, where the system registry reads.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Empties the root first, because RegDeleteKeyExW does not remove a key that has subkeys. Results
// are ignored, so a missing root is no error.
void DeleteRoot() {
  HKEY root = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_ALL_ACCESS | kView, &root) ==
      ERROR_SUCCESS) {
    ::RegDeleteTreeW(root, nullptr);
    ::RegCloseKey(root);
  }
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRoot, kView, 0);
}

// The Windows registry, filled through the writing half of its API.
class SystemBackend : public RegistryBackend {
 public:
  // Also clears what an aborted run left behind, so that each backend starts empty.
  SystemBackend() { DeleteRoot(); }
  ~SystemBackend() override { DeleteRoot(); }

  MachineRegistry& registry() override { return SystemRegistry(); }
  std::u16string FullKey(const std::u16string& relative) override {
    return win32::FromWide(kRoot) + u"\\" + relative;
  }
  void AddKey(const std::u16string& relative) override { ::RegCloseKey(Create(relative)); }
  void SetBinary(const std::u16string& relative, const std::u16string& name,
                 const std::vector<std::uint8_t>& data) override {
    Set(relative, name, REG_BINARY, data);
  }
  void SetString(const std::u16string& relative, const std::u16string& name,
                 const std::u16string& text) override {
    // Two bytes per unit, terminator included: "ab" becomes 6 bytes.
    std::vector<std::uint8_t> data((text.size() + 1) * 2);
    std::memcpy(data.data(), text.c_str(), data.size());
    Set(relative, name, REG_SZ, data);
  }

 private:
  // Opens the key if it exists and creates missing parents along the way; the caller closes the
  // handle.
  HKEY Create(const std::u16string& relative) {
    HKEY key = nullptr;
    const LONG status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::ToWide(FullKey(relative)).c_str(),
                                          0, nullptr, 0, KEY_ALL_ACCESS | kView, nullptr, &key,
                                          nullptr);
    EXPECT_EQ(status, ERROR_SUCCESS);
    return key;
  }
  void Set(const std::u16string& relative, const std::u16string& name, DWORD type,
           const std::vector<std::uint8_t>& data) {
    HKEY key = Create(relative);
    EXPECT_EQ(::RegSetValueExW(key, win32::ToWide(name).c_str(), 0, type, data.data(),
                               static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
};

INSTANTIATE_TEST_SUITE_P(System, RegistryContractTest,
                         ::testing::Values(RegistryBackendMaker{
                             "System", [] { return std::make_unique<SystemBackend>(); }}),
                         testing::RegistryBackendName);

// A 64-bit process reads what a 32-bit installer wrote, not the keys of
// its own view.
TEST(SystemRegistryTest, ReadsThe32BitView) {
  BOOL wow64 = FALSE;
  ::IsWow64Process(::GetCurrentProcess(), &wow64);
  // A 32-bit process on 64-bit Windows runs under WOW64 and still has both views to tell apart.
  if (sizeof(void*) == 4 && !wow64) GTEST_SKIP() << "a 32-bit system has one view";
  DeleteRoot();
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OrvaneTest\\Native", 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  // The key was created in the 64-bit view only, so finding it would mean the wrong view was
  // opened.
  EXPECT_EQ(SystemRegistry().OpenKey(u"SOFTWARE\\OrvaneTest\\Native"), nullptr);
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\OrvaneTest\\Native", KEY_WOW64_64KEY, 0);
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRoot, KEY_WOW64_64KEY, 0);
}

}  // namespace
}  // namespace orvane::platform
