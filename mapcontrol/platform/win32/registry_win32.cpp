#include <windows.h>

#include "mapcontrol/platform/registry.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {
namespace {

// The registry view a 32-bit installer writes, also from a 64-bit process:
// the game client and its installers are 32-bit, so both builds of the
// control must look where a 32-bit process would. In a 32-bit process the
// flag changes nothing.
constexpr REGSAM kReadAccess = KEY_READ | KEY_WOW64_32KEY;

class Win32Key : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : m_key(key) {}
  ~Win32Key() override { ::RegCloseKey(m_key); }
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  bool QueryValue(const std::u16string& name, void* buffer, std::uint32_t capacity,
                  std::uint32_t* size) override {
    if (win32::HasEmbeddedNul(name)) return false;
    DWORD length = capacity;
    const LONG status = ::RegQueryValueExW(m_key, win32::ToWide(name).c_str(), nullptr, nullptr,
                                           static_cast<BYTE*>(buffer), &length);
    // With no buffer the call succeeds and reports the size it would need;
    // that is a success only when the data would have fit.
    if (status != ERROR_SUCCESS || length > capacity) return false;
    *size = length;
    return true;
  }

 private:
  HKEY m_key;
};

class Win32Registry : public MachineRegistry {
 public:
  using MachineRegistry::OpenKey;
  std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, const std::u16string& subKey) override {
    if (win32::HasEmbeddedNul(subKey)) return nullptr;
    HKEY key = nullptr;
    const HKEY parent = root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    if (::RegOpenKeyExW(parent, win32::ToWide(subKey).c_str(), 0, kReadAccess, &key) != ERROR_SUCCESS) {
      return nullptr;
    }
    return std::make_unique<Win32Key>(key);
  }
};

}  // namespace

MachineRegistry& SystemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace orvane::platform
