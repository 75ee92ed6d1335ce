/*
 * Checks that the search for the client directory tries the registry keys in the right order and
 * reports each attempt. Shared cases are turned into keys and raw value bytes in a fake registry,
 * and the directory found is compared with the one each case expects. A second test goes through
 * ClientFiles, whose constructor runs the search and passes its lines on as notes, and then runs
 * the search on an empty registry.
 */
#include "mapcontrol/data/client_discovery.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "mapcontrol/data/client_directory_test_cases.h"
#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/testing/test_environment.h"

namespace orvane {
namespace {

// Lays the text out low byte first, so 'A' (0x0041) becomes 41 00. The NUL pair is added only on
// request, which lets a case store data that just stops after its last character.
std::vector<std::uint8_t> ValueData(const test::RegistryValue& value) {
  std::vector<std::uint8_t> data;
  for (char16_t c : value.text) {
    data.push_back(static_cast<std::uint8_t>(c));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (value.terminated) data.insert(data.end(), {0, 0});
  return data;
}

// The entry's number is an index into kClientRegistryKeys, so reordering that table changes what
// the cases mean. A key without a value is still added, because opening alone settles the search
// among the older keys.
void Fill(platform::testing::FakeRegistry& registry, const test::ClientDirectoryCase& c) {
  for (const test::ClientKeyEntry& entry : c.keys) {
    const ClientRegistryKey& key = kClientRegistryKeys[entry.key];
    const std::u16string subKey(key.subKey);
    registry.AddKey(key.root, subKey);
    if (entry.value) registry.SetValue(key.root, subKey, std::u16string(key.value), ValueData(*entry.value));
  }
}

TEST(ClientDiscoveryTest, KeysInTheirOrder) {
  for (const test::ClientDirectoryCase& c : test::ClientDirectoryCases()) {
    SCOPED_TRACE(c.name);
    // A new registry for each case keeps the keys of one from deciding the next.
    platform::testing::FakeRegistry registry;
    Fill(registry, c);
    EXPECT_EQ(base::Utf16ToUtf8(ReadClientDirectory(registry)), base::Utf16ToUtf8(c.expected));
  }
}

// Each key tried has its line, in order, and the keys not tried have none;
// the control passes them to its environment's notes.
TEST(ClientDiscoveryTest, SaysWhatEachKeyTriedGave) {
  platform::testing::TestEnvironment environment;
  // This key opens but holds no value; being one of the newer keys, it does not stop the search.
  environment.registry().AddKey(platform::RegistryRoot::kLocalMachine, kClassicRegistryKey);
  // The seventh of the eight keys names the folder, so the last key is not tried and has no line
  // below.
  environment.registry().SetString(platform::RegistryRoot::kCurrentUser, kStygianAbyssClassicRegistryKey,
                                   kInstallDirValue, u"C:\\Games\\UO");
  const ClientFiles files(environment);
  EXPECT_EQ(base::Utf16ToUtf8(files.directory()), "C:\\Games\\UO\\");
  std::vector<std::string> lines;
  for (const std::u16string& note : environment.notes()) lines.push_back(base::Utf16ToUtf8(note));
  const std::vector<std::string> expected = {
      "client key HKEY_LOCAL_MACHINE\\SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0, value ExePath: "
      "does not open",
      "client key HKEY_LOCAL_MACHINE\\SOFTWARE\\Origin Worlds Online\\Ultima Online Third Dawn\\1.0, value "
      "ExePath: does not open",
      "client key HKEY_LOCAL_MACHINE\\SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Classic, value "
      "InstallDir: no value, or one longer than 259 bytes",
      "client key HKEY_LOCAL_MACHINE\\SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Stygian Abyss Classic, "
      "value InstallDir: does not open",
      "client key HKEY_LOCAL_MACHINE\\SOFTWARE\\Origin Worlds Online\\Ultima Online\\KR Legacy Beta, value "
      "ExePath: does not open",
      "client key HKEY_CURRENT_USER\\SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Classic, value "
      "InstallDir: does not open",
      "client key HKEY_CURRENT_USER\\SOFTWARE\\Electronic Arts\\EA Games\\Ultima Online Stygian Abyss Classic, "
      "value InstallDir: \"C:\\Games\\UO\" gives the folder C:\\Games\\UO\\",
      "the client directory is C:\\Games\\UO\\",
  };
  EXPECT_EQ(lines, expected);

  platform::testing::FakeRegistry none;
  const ClientDiscovery nothing = FindClientDirectory(none);
  // Eight keys that do not open give eight lines, and the closing line makes nine.
  EXPECT_EQ(nothing.trace.size(), kClientRegistryKeys.size() + 1);
  EXPECT_EQ(base::Utf16ToUtf8(nothing.trace.back()), "no client key names a client");
}

}  // namespace
}  // namespace orvane
