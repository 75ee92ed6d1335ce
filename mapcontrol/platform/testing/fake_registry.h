#pragma once
// An in-memory registry for tests, answering as the real one does.

#include <map>
#include <string>
#include <vector>

#include "mapcontrol/platform/registry.h"

namespace orvane::platform::testing {

class FakeRegistry : public platform::MachineRegistry {
 public:
  // Creates the key (an empty key exists and opens); under
  // HKEY_LOCAL_MACHINE unless a root is given.
  void AddKey(const std::u16string& subKey) { AddKey(RegistryRoot::kLocalMachine, subKey); }
  void AddKey(RegistryRoot root, const std::u16string& subKey);
  // Creates the key if needed and stores the value's raw data.
  void SetValue(const std::u16string& subKey, const std::u16string& name,
                std::vector<std::uint8_t> data) {
    SetValue(RegistryRoot::kLocalMachine, subKey, name, std::move(data));
  }
  void SetValue(RegistryRoot root, const std::u16string& subKey, const std::u16string& name,
                std::vector<std::uint8_t> data);
  // Stores a string value with its terminating NUL, as REG_SZ data is written.
  void SetString(const std::u16string& subKey, const std::u16string& name,
                 const std::u16string& text) {
    SetString(RegistryRoot::kLocalMachine, subKey, name, text);
  }
  void SetString(RegistryRoot root, const std::u16string& subKey, const std::u16string& name,
                 const std::u16string& text);

  using platform::MachineRegistry::OpenKey;
  std::unique_ptr<platform::RegistryKey> OpenKey(RegistryRoot root, const std::u16string& subKey) override;

 private:
  using Values = std::map<std::u16string, std::vector<std::uint8_t>>;
  Values& CreateKey(RegistryRoot root, const std::u16string& subKey);

  std::map<std::u16string, Values> m_keys[2];  // by root, keyed by case-folded path
};

}  // namespace orvane::platform::testing
