#pragma once
// The machine registry of a Wine prefix, read from its "system.reg" on a
// POSIX system: game clients installed under Wine record themselves there.

#include <filesystem>
#include <optional>
#include <string>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform {

// The prefix in use: $WINEPREFIX when set and not empty, else ~/.wine;
// nothing when neither can be told.
std::optional<std::filesystem::path> CurrentWinePrefix();

// Reads `system.reg` of a prefix afresh at every OpenKey. Keys are those of
// HKEY_LOCAL_MACHINE; a key under SOFTWARE that the native view lacks is
// looked up in the 32-bit view (SOFTWARE\Wow6432Node), where a 64-bit
// prefix keeps what 32-bit installers write. Names match without regard to
// ASCII case. A key opens when it has a section of its own or lies above
// one. String values read as UTF-16 with their terminating NUL, dword
// values as four bytes, hex values as their bytes.
class WineRegistry : public MachineRegistry {
 public:
  // `prefix` nothing: the current prefix, looked up at every call.
  explicit WineRegistry(std::optional<std::filesystem::path> prefix = std::nullopt);

  std::unique_ptr<RegistryKey> OpenKey(const std::u16string& subKey) override;

  // A Windows path of the prefix in the POSIX file system: drive C: through
  // dosdevices/c: (or drive_c when the prefix has no dosdevices), Z: as the
  // root, any other drive through dosdevices; backslashes become slashes.
  // Paths without a drive letter stay as they are.
  std::u16string FileSystemPath(const std::u16string& path) override;

 private:
  std::optional<std::filesystem::path> Prefix() const;
  std::optional<std::filesystem::path> m_prefix;
};

}  // namespace orvane::platform
