#pragma once
// Registry contents and the client directory each must give, shared by the
// tests against the in-memory registry, a Wine prefix's registry files and
// the real registry.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mapcontrol/data/client_discovery.h"

namespace orvane::test {

struct RegistryValue {
  std::u16string text;
  bool terminated = true;  // stored with its terminating NUL
};

// One key of kClientRegistryKeys, created with its value or without.
struct ClientKeyEntry {
  std::size_t key;  // index into kClientRegistryKeys
  std::optional<RegistryValue> value;
};

struct ClientDirectoryCase {
  const char* name;
  std::vector<ClientKeyEntry> keys;
  std::u16string expected;  // in the registry's own terms
};

// Indexes into kClientRegistryKeys.
enum : std::size_t {
  kOld = 0,            // "...\Ultima Online\1.0"
  kThirdDawn = 1,      // "...\Ultima Online Third Dawn\1.0"
  kMachineClassic = 2,
  kMachineStygian = 3,
  kMachineLegacy = 4,
  kUserClassic = 5,
  kUserStygian = 6,
  kUserLegacy = 7,
};

// A program path of exactly `length` characters: C:\ddd...\client.exe.
inline std::u16string ExePathOfLength(std::size_t length) {
  std::u16string path = u"C:\\";
  const std::u16string file = u"\\client.exe";
  path.append(length - path.size() - file.size(), u'd');
  return path + file;
}

// A folder of exactly `length` characters without a trailing backslash.
inline std::u16string FolderOfLength(std::size_t length) {
  std::u16string path = u"C:\\";
  path.append(length - path.size(), u'f');
  return path;
}

inline RegistryValue Text(std::u16string text) { return RegistryValue{std::move(text)}; }

inline std::vector<ClientDirectoryCase> ClientDirectoryCases() {
  const std::u16string long129 = ExePathOfLength(129);
  const std::u16string long130 = ExePathOfLength(130);
  const std::u16string folder129 = FolderOfLength(129);
  const std::u16string folder130 = FolderOfLength(130);
  return {
      // The older keys and their rule.
      {"no keys", {}, u""},
      {"full path", {{kOld, Text(u"C:\\Game\\client.exe")}}, u"C:\\Game\\"},
      {"no backslash", {{kOld, Text(u"client.exe")}}, u""},
      {"nested", {{kOld, Text(u"D:\\Games\\UO\\bin\\uo.exe")}}, u"D:\\Games\\UO\\bin\\"},
      {"first key without value, second with", {{kOld, {}}, {kThirdDawn, Text(u"C:\\Second\\client.exe")}}, u""},
      {"only the second key", {{kThirdDawn, Text(u"C:\\Second\\client.exe")}}, u"C:\\Second\\"},
      {"both keys: the first wins",
       {{kOld, Text(u"C:\\First\\client.exe")}, {kThirdDawn, Text(u"C:\\Second\\client.exe")}},
       u"C:\\First\\"},
      {"129 characters fit", {{kOld, Text(long129)}}, long129.substr(0, 129 - 10)},
      {"130 characters do not", {{kOld, Text(long130)}}, u""},
      {"130 characters without NUL fill the buffer", {{kOld, RegistryValue{long130, false}}}, u""},
      {"short value without NUL", {{kOld, RegistryValue{u"C:\\Raw\\client.exe", false}}}, u"C:\\Raw\\"},
      // Each current key alone.
      {"machine Classic", {{kMachineClassic, Text(u"C:\\Classic\\")}}, u"C:\\Classic\\"},
      {"machine Stygian Abyss Classic", {{kMachineStygian, Text(u"C:\\Stygian\\")}}, u"C:\\Stygian\\"},
      {"machine KR Legacy Beta", {{kMachineLegacy, Text(u"C:\\KR\\client.exe")}}, u"C:\\KR\\"},
      {"user Classic", {{kUserClassic, Text(u"C:\\UserClassic\\")}}, u"C:\\UserClassic\\"},
      {"user Stygian Abyss Classic", {{kUserStygian, Text(u"C:\\UserStygian\\")}}, u"C:\\UserStygian\\"},
      {"user KR Legacy Beta", {{kUserLegacy, Text(u"C:\\UserKR\\uo.exe")}}, u"C:\\UserKR\\"},
      // A folder gets its backslash; a program path is cut as the old keys' are.
      {"InstallDir without its backslash", {{kMachineClassic, Text(u"C:\\Program Files\\UO")}},
       u"C:\\Program Files\\UO\\"},
      {"KR ExePath without backslash names nothing", {{kMachineLegacy, Text(u"uo.exe")}, {kUserClassic, Text(u"C:\\U\\")}},
       u"C:\\U\\"},
      {"empty InstallDir names nothing", {{kMachineClassic, Text(u"")}, {kMachineStygian, Text(u"C:\\S\\")}},
       u"C:\\S\\"},
      {"129-character InstallDir fits", {{kMachineClassic, Text(folder129)}}, folder129 + u"\\"},
      {"130-character InstallDir counts as missing",
       {{kMachineClassic, Text(folder130)}, {kUserClassic, Text(u"C:\\U\\")}}, u"C:\\U\\"},
      {"current key without its value", {{kMachineClassic, {}}, {kMachineStygian, Text(u"C:\\S\\")}}, u"C:\\S\\"},
      // The order.
      {"old key wins over the current ones",
       {{kOld, Text(u"C:\\Old\\client.exe")}, {kMachineClassic, Text(u"C:\\Classic\\")}}, u"C:\\Old\\"},
      {"second old key wins over the current ones",
       {{kThirdDawn, Text(u"C:\\TD\\client.exe")}, {kUserClassic, Text(u"C:\\Classic\\")}}, u"C:\\TD\\"},
      {"old key without value: the current keys are not read",
       {{kOld, {}}, {kMachineClassic, Text(u"C:\\Classic\\")}, {kUserClassic, Text(u"C:\\User\\")}}, u""},
      {"old key naming no folder: the current keys are not read",
       {{kOld, Text(u"client.exe")}, {kMachineClassic, Text(u"C:\\Classic\\")}}, u""},
      {"Classic before Stygian Abyss Classic",
       {{kMachineClassic, Text(u"C:\\A\\")}, {kMachineStygian, Text(u"C:\\B\\")}}, u"C:\\A\\"},
      {"Stygian Abyss Classic before KR Legacy Beta",
       {{kMachineStygian, Text(u"C:\\B\\")}, {kMachineLegacy, Text(u"C:\\C\\client.exe")}}, u"C:\\B\\"},
      {"every machine key before the user's",
       {{kUserClassic, Text(u"C:\\User\\")}, {kMachineLegacy, Text(u"C:\\Machine\\client.exe")}}, u"C:\\Machine\\"},
      {"user keys in their order",
       {{kUserStygian, Text(u"C:\\B\\")}, {kUserLegacy, Text(u"C:\\C\\client.exe")}}, u"C:\\B\\"},
  };
}

}  // namespace orvane::test
