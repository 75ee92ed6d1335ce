/*
 * Tests the registry read from a Wine prefix's system.reg and user.reg, each prefix being built in
 * a temporary directory. WinePrefixBackend runs the shared registry contract over a file it
 * rewrites after each change, once with the keys in the native view and once in the 32-bit one.
 * The other tests write the file text by hand to pin down escapes and value types, the order of
 * the views, refused files, the choice of prefix and the translation of Windows paths. Those of
 * SystemRegistry steer it through WINEPREFIX and HOME, which ScopedEnvironment puts back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "mapcontrol/platform/posix/wine_registry.h"
#include "mapcontrol/platform/registry.h"
#include "mapcontrol/platform/registry_contract.h"
#include "mapcontrol/platform/testing/test_files.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {
namespace {

using testing::RegistryBackend;
using testing::RegistryBackendMaker;
using testing::RegistryContractTest;
using ::orvane::testing::TempDir;

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
    // Copied before setenv, which may invalidate the pointer getenv returned. A variable that was
    // not set leaves m_old without a value, which is not the same as one set to an empty string:
    // the destructor unsets the first and restores the second.
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  // Only the pointer is kept, so the name has to outlive the object, as the string literals passed
  // here do.
  const char* m_name;
  std::optional<std::string> m_old;
};

// A name or string as the Wine server writes it into system.reg.
std::string Escape(const std::u16string& text, char quote) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    char buffer[16];
    // The escapes have a fixed width, four hex or three octal digits, so that a digit following in
    // the text is not taken for part of them: U+263A and then "1" becomes \x263a1.
    if (c > 127) {
      std::snprintf(buffer, sizeof buffer, "\\x%04x", static_cast<unsigned>(c));
      out += buffer;
    } else if (c < 32) {
      std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
      out += buffer;
    } else {
      // `quote` is the character that would end the text early: the double quote for names and
      // strings, the closing bracket for keys. Odd]Name is written as Odd\]Name.
      if (c == u'\\' || c == quote) out += '\\';
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Keys and values kept in a model and written out as a whole system.reg
// after every change, in the Wine server's format: a section per key that
// has values or no subkeys, hex data over several lines.
class WinePrefixBackend : public RegistryBackend {
 public:
  // `sectionRoot`: where the keys that FullKey names are written, the native
  // view or the 32-bit one.
  explicit WinePrefixBackend(std::u16string sectionRoot)
      : m_sectionRoot(std::move(sectionRoot)), m_registry(std::filesystem::path(m_prefix.path())) {
    // Even without keys there is a file, with the header and one unrelated section, so a lookup
    // before the first AddKey searches a real registry.
    WriteFile();
  }

  MachineRegistry& registry() override { return m_registry; }
  // The key is asked for by its native name with either section root. When the file holds it under
  // Wow6432Node, only the registry's fallback to the 32-bit view can find it. SOFTWARE also
  // differs in case from the Software in the file.
  std::u16string FullKey(const std::u16string& relative) override {
    return u"SOFTWARE\\OrvaneTest\\" + relative;
  }
  void AddKey(const std::u16string& relative) override {
    // Indexing adds the key without values, and leaves the values of a key that is already there
    // alone.
    m_keys[relative];
    WriteFile();
  }
  void SetBinary(const std::u16string& relative, const std::u16string& name,
                 const std::vector<std::uint8_t>& data) override {
    std::string text = "hex:";
    for (std::size_t i = 0; i < data.size(); ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x", data[i]);
      text += byte;
      // A comma follows each byte but the last, and after every fourth one the line is continued:
      // for five bytes the first line holds 01,02,03,04, with a backslash, and the indented second
      // line holds 05.
      if (i + 1 < data.size()) text += (i % 4 == 3) ? ",\\\n  " : ",";
    }
    m_keys[relative][name] = text;
    WriteFile();
  }
  void SetString(const std::u16string& relative, const std::u16string& name,
                 const std::u16string& text) override {
    m_keys[relative][name] = "\"" + Escape(text, '"') + "\"";
    WriteFile();
  }

 private:
  void WriteFile() {
    std::string file = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    file += "[Software\\\\Classes\\\\OrvaneOther] 1700000000\n#time=1d9a0b7e1c3f0e2\n\"ExePath\"=\"x\"\n\n";
    // Only keys in the model get a section. A parent that was not added itself, such as
    // OrvaneTest, appears only within the names of its subkeys.
    for (const auto& [key, values] : m_keys) {
      file += "[" + Escape(m_sectionRoot + u"OrvaneTest\\" + key, ']') + "] 1700000001\n";
      file += "#time=1d9a0b7e1c3f0e3\n";
      for (const auto& [name, data] : values) {
        file += "\"" + Escape(name, '"') + "\"=" + data + "\n";
      }
      file += "\n";
    }
    // Opening truncates the old file, and the stream is flushed and closed on return, so the next
    // lookup finds the complete new text.
    std::ofstream out(std::filesystem::path(m_prefix.path()) / "system.reg", std::ios::binary);
    out << file;
  }

  std::u16string m_sectionRoot;
  // Declared before m_registry, which is built from this folder's path; members are initialised in
  // the order of declaration.
  TempDir m_prefix;
  WineRegistry m_registry;
  // Values are held already encoded, as the text that follows the equals sign in the file.
  std::map<std::u16string, std::map<std::u16string, std::string>> m_keys;
};

// The contract runs once for each section root. Each call of a maker builds a new backend with its
// own prefix, so no keys carry over from one call to another.
INSTANTIATE_TEST_SUITE_P(
    WinePrefix, RegistryContractTest,
    ::testing::Values(
        RegistryBackendMaker{"Native",
                             [] { return std::make_unique<WinePrefixBackend>(u"Software\\"); }},
        RegistryBackendMaker{"Wow6432Node", [] {
                               return std::make_unique<WinePrefixBackend>(
                                   u"Software\\Wow6432Node\\");
                             }}),
    testing::RegistryBackendName);

// The bytes expected of a string value: UTF-16 with the low byte first, then a two-byte
// terminator. "1" gives 31 00 00 00.
std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
  std::vector<std::uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

// Nothing when the key does not open or the query fails. The buffer is cut to the size reported,
// so comparing the result checks the length as well as the bytes. A value here has to fit in 1024
// bytes.
std::optional<std::vector<std::uint8_t>> Value(MachineRegistry& registry, const std::u16string& key,
                                               const std::u16string& name) {
  auto k = registry.OpenKey(key);
  if (!k) return std::nullopt;
  std::vector<std::uint8_t> buffer(1024);
  std::uint32_t size = 0;
  if (!k->QueryValue(name, buffer.data(), 1024, &size)) return std::nullopt;
  buffer.resize(size);
  return buffer;
}

TEST(WineRegistryTest, ReadsWhatTheWineServerWrites) {
  TempDir prefix;
  // Backslashes are escaped once for C++ and once for the registry file: four of them between key
  // parts here are two in the file and one in the key's name. Lines end in CR LF, where the
  // backend above writes a bare LF.
  const std::string reg =
      "WINE REGISTRY Version 2\r\n"
      ";; All keys relative to \\\\Machine\r\n"
      "\r\n"
      "#arch=win64\r\n"
      "\r\n"
      "[Software\\\\Wow6432Node\\\\Origin Worlds Online\\\\Ultima Online\\\\1.0] 1700000000\r\n"
      "#time=1da0b7e1c3f0e2a\r\n"
      "\"ExePath\"=\"C:\\\\Program Files (x86)\\\\Client\\\\client.exe\"\r\n"
      "\"Quoted\"=\"say \\\"hi\\\"\\ttab\\nline\"\r\n"
      "\"Wide\"=\"caf\\x00e9 \\x263a1\"\r\n"
      "\"Octal\"=\"a\\001b\\0\"\r\n"
      "\"Expand\"=str(2):\"%ProgramFiles%\\\\x\"\r\n"
      "\"Count\"=dword:0000012c\r\n"
      "\"Bytes\"=hex:01,02,03,\\\r\n"
      "  04,ff\r\n"
      "\"Typed\"=hex(b):01,00,00,00,00,00,00,00\r\n"
      "@=\"default\"\r\n"
      "\r\n"
      "[Software\\\\Odd\\]Name] 1700000000\r\n"
      "\"v\"=\"1\"\r\n";
  std::ofstream(std::filesystem::path(prefix.path()) / "system.reg", std::ios::binary) << reg;
  WineRegistry registry(std::filesystem::path(prefix.path()));
  // The file has this key only under Wow6432Node, so each case below also depends on the fallback
  // to the 32-bit view.
  const std::u16string key = u"SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0";

  // Octal needs its explicit length of 4, as the string would otherwise end before its embedded
  // null; the terminator comes on top of that. Count is 0x12c, stored low byte first as 2C 01 00
  // 00. Expand keeps %ProgramFiles% as written, and the empty name asks for the default value,
  // written as @.
  const struct {
    std::u16string name;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {u"ExePath", Utf16Data(u"C:\\Program Files (x86)\\Client\\client.exe")},
      {u"Quoted", Utf16Data(u"say \"hi\"\ttab\nline")},
      {u"Wide", Utf16Data(u"caf\u00e9 \u263a1")},
      {u"Octal", Utf16Data(std::u16string(u"a\u0001b\0", 4))},
      {u"Expand", Utf16Data(u"%ProgramFiles%\\x")},
      {u"Count", {0x2C, 0x01, 0, 0}},
      {u"Bytes", {1, 2, 3, 4, 0xFF}},
      {u"Typed", {1, 0, 0, 0, 0, 0, 0, 0}},
      {u"", Utf16Data(u"default")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(c.name));
    EXPECT_EQ(Value(registry, key, c.name), c.data);
  }
  // The escaped bracket is part of the name and does not end the section header.
  EXPECT_EQ(Value(registry, u"Software\\Odd]Name", u"v"), Utf16Data(u"1"));
  // The native view has no such key: only SOFTWARE keys have a 32-bit view.
  EXPECT_EQ(registry.OpenKey(u"Wow6432Node\\Origin Worlds Online"), nullptr);
  // The 32-bit view can also be named outright. This key has no section of its own and exists only
  // as the parent of one that has.
  EXPECT_NE(registry.OpenKey(u"Software\\Wow6432Node\\Origin Worlds Online"), nullptr);
}

TEST(WineRegistryTest, TheNativeViewComesFirst) {
  TempDir prefix;
  // The 32-bit section stands first in the file, so taking the first match in file order would
  // give 32.
  std::ofstream(std::filesystem::path(prefix.path()) / "system.reg", std::ios::binary)
      << "WINE REGISTRY Version 2\n"
         "[Software\\\\Wow6432Node\\\\Vendor] 1\n\"V\"=\"32\"\n"
         "[Software\\\\Vendor] 1\n\"V\"=\"64\"\n";
  WineRegistry registry(std::filesystem::path(prefix.path()));
  EXPECT_EQ(Value(registry, u"SOFTWARE\\Vendor", u"V"), Utf16Data(u"64"));
}

TEST(WineRegistryTest, NoPrefixOrNoFileOpensNoKey) {
  TempDir empty;
  // One folder exists but holds no system.reg, the other does not exist at all. In neither does
  // even the empty name, the root, open.
  WineRegistry inEmpty(std::filesystem::path(empty.path()));
  WineRegistry inMissing(std::filesystem::path(empty.path()) / "missing");
  for (MachineRegistry* registry : {static_cast<MachineRegistry*>(&inEmpty),
                                    static_cast<MachineRegistry*>(&inMissing)}) {
    for (const auto* name : {u"", u"SOFTWARE", u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion"}) {
      EXPECT_EQ(registry->OpenKey(name), nullptr);
    }
  }
}

// Only a regular file of a limited size is read as a registry, and opening
// one never waits: whatever lies in its place opens no key, at once, and
// says why.
TEST(WineRegistryTest, RefusesWhatIsNotARegistryFile) {
  // `make` puts something in the place of the registry file, and `says` is a part of the message
  // the refusal has to give.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  } cases[] = {
      {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "Is a directory"},
      {"a FIFO without a writer", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"/dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"a file past the size limit",
       [](const std::filesystem::path& p) {
         // The file starts with a valid key, so its size, one byte past the limit, is the only
         // reason left for refusing it. resize_file fills the rest with zeros.
         std::ofstream(p, std::ios::binary) << "[Software\\\\Vendor] 1\n\"V\"=\"x\"\n";
         std::filesystem::resize_file(p, kMaxWineRegistryFileBytes + 1);
       },
       "larger than the 64 MiB a registry file may have"},
  };
  // A read that blocks ends the test program instead of the test suite.
  ::alarm(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is tried in place of both files, asking the root that reads the file, and the
    // message has to name that file. The prefix is new each time, because creating a directory,
    // FIFO or link needs a free path.
    for (const char* file : {"system.reg", "user.reg"}) {
      TempDir prefix;
      c.make(std::filesystem::path(prefix.path()) / file);
      WineRegistry registry(std::filesystem::path(prefix.path()));
      const RegistryRoot root = std::string(file) == "user.reg" ? RegistryRoot::kCurrentUser
                                                                  : RegistryRoot::kLocalMachine;
      EXPECT_EQ(registry.OpenKey(root, u"Software\\Vendor"), nullptr);
      const std::string says = base::Utf16ToUtf8(registry.LastReadFailure().ToString());
      EXPECT_NE(says.find(file), std::string::npos) << says;
      EXPECT_NE(says.find(c.says), std::string::npos) << says;
    }
  }
  ::alarm(0);
  // A file just within the limit is read.
  TempDir prefix;
  const std::filesystem::path file = std::filesystem::path(prefix.path()) / "system.reg";
  std::ofstream(file, std::ios::binary) << "[Software\\\\Vendor] 1\n\"V\"=\"x\"\n";
  // Exactly the limit is still accepted, and the zeros that pad the file after the key's text must
  // not spoil the key.
  std::filesystem::resize_file(file, kMaxWineRegistryFileBytes);
  WineRegistry registry(std::filesystem::path(prefix.path()));
  EXPECT_EQ(Value(registry, u"SOFTWARE\\Vendor", u"V"), Utf16Data(u"x"));
  EXPECT_TRUE(registry.LastReadFailure().ok());
}

// The user's keys are read from user.reg, the machine's from system.reg.
TEST(WineRegistryTest, TheUsersKeysAreInUserReg) {
  TempDir prefix;
  const std::filesystem::path p(prefix.path());
  // Both files hold the same key and value name, so only the data tells which of them was read.
  std::ofstream(p / "system.reg") << "[Software\\\\Vendor] 1\n\"V\"=\"machine\"\n";
  std::ofstream(p / "user.reg") << "[Software\\\\Vendor] 1\n\"V\"=\"user\"\n";
  WineRegistry registry(p);
  EXPECT_EQ(Value(registry, u"SOFTWARE\\Vendor", u"V"), Utf16Data(u"machine"));
  // Value opens keys without naming a root, which reads the machine's, so the user's key is opened
  // and queried by hand.
  auto key = registry.OpenKey(RegistryRoot::kCurrentUser, u"SOFTWARE\\Vendor");
  ASSERT_NE(key, nullptr);
  std::vector<std::uint8_t> buffer(64);
  std::uint32_t size = 0;
  ASSERT_TRUE(key->QueryValue(u"V", buffer.data(), 64, &size));
  buffer.resize(size);
  EXPECT_EQ(buffer, Utf16Data(u"user"));
}

TEST(SystemRegistryTest, OpensNoKey) {
  // Without a prefix's registry no key ever opens.
  TempDir empty;
  ScopedEnvironment prefix("WINEPREFIX", empty.path().string());
  for (const auto* name : {u"", u"SOFTWARE", u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion"}) {
    EXPECT_EQ(SystemRegistry().OpenKey(name), nullptr);
  }
}

TEST(SystemRegistryTest, ReadsThePrefixOfWinePrefixElseHome) {
  TempDir home;
  const std::filesystem::path homePath(home.path());
  std::filesystem::create_directories(homePath / ".wine");
  std::filesystem::create_directories(homePath / "other");
  std::ofstream(homePath / ".wine" / "system.reg") << "[Software\\\\Vendor] 1\n\"V\"=\"home\"\n";
  std::ofstream(homePath / "other" / "system.reg") << "[Software\\\\Vendor] 1\n\"V\"=\"other\"\n";
  ScopedEnvironment setHome("HOME", homePath.string());
  {
    // SystemRegistry returns one static object for the whole process, so it has to follow the
    // variable from one lookup to the next rather than stay with the first prefix it read.
    ScopedEnvironment prefix("WINEPREFIX", (homePath / "other").string());
    EXPECT_EQ(Value(SystemRegistry(), u"SOFTWARE\\Vendor", u"V"), Utf16Data(u"other"));
  }
  // An empty WINEPREFIX counts as none, which leads to .wine under HOME.
  ScopedEnvironment prefix("WINEPREFIX", "");
  EXPECT_EQ(Value(SystemRegistry(), u"SOFTWARE\\Vendor", u"V"), Utf16Data(u"home"));
  EXPECT_EQ(CurrentWinePrefix(), homePath / ".wine");
}

TEST(WineRegistryTest, WindowsPathsLeadIntoThePrefix) {
  TempDir withDevices, withoutDevices;
  const std::filesystem::path p(withDevices.path());
  std::filesystem::create_directories(p / "drive_c");
  std::filesystem::create_directories(p / "dosdevices");
  // The link is relative to dosdevices, where it lies, so ../drive_c is the folder next to it.
  std::filesystem::create_directory_symlink("../drive_c", p / "dosdevices" / "c:");
  std::filesystem::create_directory_symlink("/", p / "dosdevices" / "z:");
  const std::filesystem::path q(withoutDevices.path());
  // The second prefix stays empty. Without dosdevices links, C: falls back to drive_c and Z: to
  // the root of the file system, while another letter still gives its path under dosdevices.
  WineRegistry devices(p), noDevices(q);

  const std::u16string pc = p.u16string(), qc = q.u16string();
  // The drive letter comes back in lower case and the rest keeps its case, with slashes for
  // backslashes. Links stay unresolved in the result, so C: gives dosdevices/c: and not drive_c.
  // C:relative has no separator after the colon and is left as it is.
  const struct {
    WineRegistry* registry;
    std::u16string windows;
    std::u16string posix;
  } cases[] = {
      {&devices, u"C:\\Games\\Client\\", pc + u"/dosdevices/c:/Games/Client/"},
      {&devices, u"c:/Games/Client/client.exe", pc + u"/dosdevices/c:/Games/Client/client.exe"},
      {&devices, u"Z:\\home\\player\\client\\", pc + u"/dosdevices/z:/home/player/client/"},
      {&devices, u"D:\\x\\", pc + u"/dosdevices/d:/x/"},
      {&noDevices, u"C:\\Games\\", qc + u"/drive_c/Games/"},
      {&noDevices, u"Z:\\home\\player\\", u"/home/player/"},
      {&noDevices, u"z:", u"/"},
      {&noDevices, u"E:\\x", qc + u"/dosdevices/e:/x"},
      // Not drive paths: unchanged.
      {&devices, u"client.exe", u"client.exe"},
      {&devices, u"\\\\server\\share\\", u"\\\\server\\share\\"},
      {&devices, u"/already/posix/", u"/already/posix/"},
      {&devices, u"C:relative", u"C:relative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::Utf16ToUtf8(c.windows));
    EXPECT_EQ(c.registry->FileSystemPath(c.windows), c.posix);
  }
  // The translated folder is the prefix's: a file put in drive_c is there.
  std::filesystem::create_directories(p / "drive_c" / "Games");
  std::ofstream(p / "drive_c" / "Games" / "f.txt") << "x";
  // The file was written straight into drive_c and is found here by way of the c: link.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(devices.FileSystemPath(u"C:\\Games\\f.txt"))));
}

}  // namespace
}  // namespace orvane::platform
