#pragma once
// Registry contents and the client directory each must give, shared by the
// test against the in-memory registry and the one against the real registry.

#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct RegistryValue {
  std::u16string text;
  bool terminated = true;  // stored with its terminating NUL
};

struct ClientDirectoryCase {
  const char* name;
  bool firstKey;                               // "...\Ultima Online\1.0" exists
  std::optional<RegistryValue> firstExePath;   // its "ExePath", if any
  bool secondKey;                              // "...\Ultima Online Third Dawn\1.0" exists
  std::optional<RegistryValue> secondExePath;
  std::u16string expected;
};

// An "ExePath" of exactly `length` characters: C:\ddd...\client.exe.
inline std::u16string ExePathOfLength(std::size_t length) {
  std::u16string path = u"C:\\";
  const std::u16string file = u"\\client.exe";
  path.append(length - path.size() - file.size(), u'd');
  return path + file;
}

inline std::vector<ClientDirectoryCase> ClientDirectoryCases() {
  const std::u16string long129 = ExePathOfLength(129);
  const std::u16string long130 = ExePathOfLength(130);
  return {
      {"no keys", false, {}, false, {}, u""},
      {"full path", true, RegistryValue{u"C:\\Game\\client.exe"}, false, {}, u"C:\\Game\\"},
      {"no backslash", true, RegistryValue{u"client.exe"}, false, {}, u""},
      {"nested", true, RegistryValue{u"D:\\Games\\UO\\bin\\uo.exe"}, false, {}, u"D:\\Games\\UO\\bin\\"},
      {"first key without value, second with", true, {}, true, RegistryValue{u"C:\\Second\\client.exe"}, u""},
      {"only the second key", false, {}, true, RegistryValue{u"C:\\Second\\client.exe"}, u"C:\\Second\\"},
      {"both keys: the first wins", true, RegistryValue{u"C:\\First\\client.exe"}, true,
       RegistryValue{u"C:\\Second\\client.exe"}, u"C:\\First\\"},
      {"129 characters fit", true, RegistryValue{long129}, false, {}, long129.substr(0, 129 - 10)},
      {"130 characters do not", true, RegistryValue{long130}, false, {}, u""},
      {"130 characters without NUL fill the buffer", true, RegistryValue{long130, false}, false, {}, u""},
      {"short value without NUL", true, RegistryValue{u"C:\\Raw\\client.exe", false}, false, {}, u"C:\\Raw\\"},
  };
}

}  // namespace orvane::test
