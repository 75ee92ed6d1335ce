// The client found in a Wine prefix's registry files, as the Wine server
// writes them: the machine's keys in system.reg (under Wow6432Node in a
// 64-bit prefix), the user's in user.reg.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/temp_dir.h"
#include "base/text.h"
#include "mapcontrol/data/client_directory_test_cases.h"
#include "mapcontrol/data/client_discovery.h"
#include "mapcontrol/platform/posix/wine_registry.h"

namespace orvane {
namespace {

using ::orvane::testing::TempDir;

std::string Escape(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out += '\\';
    out += static_cast<char>(c);
  }
  return out;
}

std::string ValueLine(std::u16string_view name, const test::RegistryValue& value) {
  std::string line = "\"" + Escape(name) + "\"=";
  if (value.terminated) return line + "\"" + Escape(value.text) + "\"\n";
  // Data without its NUL is written as typed hex, the way the server keeps it.
  line += "hex(1):";
  for (std::size_t i = 0; i < value.text.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "%s%02x,%02x", i == 0 ? "" : ",", value.text[i] & 0xFF, value.text[i] >> 8);
    line += byte;
  }
  return line + "\n";
}

// Writes the case's keys into `prefix`: a 64-bit prefix keeps the 32-bit
// machine keys under Wow6432Node.
void WritePrefix(const std::filesystem::path& prefix, const test::ClientDirectoryCase& c, bool win64) {
  std::string machine = std::string("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=") +
                        (win64 ? "win64" : "win32") + "\n\n";
  std::string user = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=" +
                     std::string(win64 ? "win64" : "win32") + "\n\n";
  for (const test::ClientKeyEntry& entry : c.keys) {
    const ClientRegistryKey& key = kClientRegistryKeys[entry.key];
    std::u16string section(key.subKey);
    const bool onMachine = key.root == platform::RegistryRoot::kLocalMachine;
    section.replace(0, 8, onMachine && win64 ? u"Software\\Wow6432Node" : u"Software");
    std::string& file = onMachine ? machine : user;
    file += "[" + Escape(section) + "] 1700000000\n#time=1d9a0b7e1c3f0e2\n";
    if (entry.value) file += ValueLine(key.value, *entry.value);
    file += "\n";
  }
  std::ofstream(prefix / "system.reg", std::ios::binary) << machine;
  std::ofstream(prefix / "user.reg", std::ios::binary) << user;
}

TEST(ClientDiscoveryWinePrefixTest, KeysInTheirOrder) {
  for (const bool win64 : {false, true}) {
    SCOPED_TRACE(win64 ? "64-bit prefix" : "32-bit prefix");
    for (const test::ClientDirectoryCase& c : test::ClientDirectoryCases()) {
      SCOPED_TRACE(c.name);
      TempDir prefix;
      WritePrefix(prefix.path(), c, win64);
      platform::WineRegistry registry(prefix.path());
      const std::u16string expected = c.expected.empty() ? u"" : registry.FileSystemPath(c.expected);
      EXPECT_EQ(base::Utf16ToUtf8(ReadClientDirectory(registry)), base::Utf16ToUtf8(expected));
    }
  }
}

// A registry file that cannot be read is named in what the search reports.
TEST(ClientDiscoveryWinePrefixTest, SaysWhyARegistryFileIsNotRead) {
  TempDir prefix;
  std::filesystem::create_directory(prefix.path() / "system.reg");
  platform::WineRegistry registry(prefix.path());
  const ClientDiscovery found = FindClientDirectory(registry);
  EXPECT_EQ(found.directory, u"");
  ASSERT_FALSE(found.trace.empty());
  const std::string first = base::Utf16ToUtf8(found.trace.front());
  EXPECT_NE(first.find("does not open (cannot open \""), std::string::npos) << first;
  EXPECT_NE(first.find("system.reg\": Is a directory"), std::string::npos) << first;
}

}  // namespace
}  // namespace orvane
