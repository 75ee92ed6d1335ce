#pragma once
// The registry of a Wine prefix, read from its "system.reg" (the machine's)
// and "user.reg" (the user's) on a POSIX system: game clients installed
// under Wine record themselves there.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform {

// The prefix in use: $WINEPREFIX when set and not empty, else ~/.wine;
// nothing when neither can be told.
std::optional<std::filesystem::path> CurrentWinePrefix();

// The largest registry file read: a larger one is refused as a whole (no
// key of it opens), so that a file that is not the Wine server's cannot
// make the reader hold gigabytes.
inline constexpr std::uint64_t kMaxWineRegistryFileBytes = 64ull << 20;

// Reads `system.reg` (HKEY_LOCAL_MACHINE) or `user.reg`
// (HKEY_CURRENT_USER) of a prefix afresh at every OpenKey. A key under
// SOFTWARE that the native view lacks is looked up in the 32-bit view
// (SOFTWARE\Wow6432Node), where a 64-bit prefix keeps what 32-bit installers
// write. Names match without regard to ASCII case. A key opens when it has a
// section of its own or lies above one. String values read as UTF-16 with
// their terminating NUL, dword values as four bytes, hex values as their
// bytes. Only a regular file of at most kMaxWineRegistryFileBytes is read,
// and opening it never blocks: a directory, a FIFO, a device or a larger
// file opens no key, and LastReadFailure says why.
class WineRegistry : public MachineRegistry {
 public:
  // `prefix` nothing: the current prefix, looked up at every call.
  explicit WineRegistry(std::optional<std::filesystem::path> prefix = std::nullopt);

  using MachineRegistry::OpenKey;
  std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, const std::u16string& subKey) override;
  // Of the last OpenKey of any thread.
  base::Status LastReadFailure() const override;

  // A Windows path of the prefix in the POSIX file system: drive C: through
  // dosdevices/c: (or drive_c when the prefix has no dosdevices), Z: as the
  // root, any other drive through dosdevices; backslashes become slashes.
  // Paths without a drive letter stay as they are.
  std::u16string FileSystemPath(const std::u16string& path) override;

 private:
  std::optional<std::filesystem::path> Prefix() const;
  std::optional<std::filesystem::path> m_prefix;
  mutable std::mutex m_lock;  // over m_lastReadFailure: a registry may be shared by threads
  base::Status m_lastReadFailure;
};

}  // namespace orvane::platform
