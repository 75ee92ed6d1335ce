#pragma once
// The machine's registry (HKEY_LOCAL_MACHINE) and the user's
// (HKEY_CURRENT_USER), read only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace orvane::platform {

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // Reads the data of value `name` into `buffer`, which holds `capacity`
  // bytes. On success stores the number of bytes written in `*size` and
  // returns true. Fails, leaving `*size` untouched, when the value is missing
  // or its data is larger than `capacity` (the buffer may then hold
  // anything). The value's type is not looked at.
  virtual bool QueryValue(const std::u16string& name, void* buffer, std::uint32_t capacity,
                          std::uint32_t* size) = 0;
};

// The roots a key is opened under.
enum class RegistryRoot { kLocalMachine, kCurrentUser };

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
inline std::u16string_view RegistryRootName(RegistryRoot root) {
  return root == RegistryRoot::kCurrentUser ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE";
}

class MachineRegistry {
 public:
  virtual ~MachineRegistry() = default;

  // Opens `subKey` (backslash-separated) under `root` for reading, in the
  // view a 32-bit program sees. Returns null when the key cannot be opened.
  // The key is closed when the returned object is destroyed.
  virtual std::unique_ptr<RegistryKey> OpenKey(RegistryRoot root, const std::u16string& subKey) = 0;
  // The same under HKEY_LOCAL_MACHINE.
  std::unique_ptr<RegistryKey> OpenKey(const std::u16string& subKey) {
    return OpenKey(RegistryRoot::kLocalMachine, subKey);
  }

  // Where the file that a path stored in this registry names lies in this
  // machine's file system: the path itself, unless the registry belongs to
  // another system (a Wine prefix read on POSIX).
  virtual std::u16string FileSystemPath(const std::u16string& path) { return path; }

  // Why the last OpenKey could not read the registry's store at all (a Wine
  // prefix's registry file missing, refused or unreadable); success when it
  // could, whether the key was there or not.
  virtual base::Status LastReadFailure() const { return {}; }
};

// This machine's registry: the Windows registry, or on POSIX the registry
// of the Wine prefix in $WINEPREFIX, else ~/.wine (WineRegistry).
MachineRegistry& SystemRegistry();

}  // namespace orvane::platform
