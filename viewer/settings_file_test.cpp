/*
 * Checks SettingsFile through its public calls: text goes in through Parse or values through Set,
 * and Get, entries and Format show what was kept. The cases cover the round trip, loose
 * hand-written input, names and values that Set refuses, lines that are not entries, a long file
 * of repeated names, and telling a settings file from other text. Each test builds its own
 * objects, so no state passes between them.
 */
#include "viewer/settings_file.h"

#include <gtest/gtest.h>

namespace orvane::viewer {
namespace {

TEST(SettingsFileTest, ReadsWhatItWrites) {
  SettingsFile settings;
  // The value holds '=' and ends in a backslash: Parse must split at the first '=' only and take
  // the backslash as plain text, or the comparison of entries below fails.
  ASSERT_TRUE(settings.Set("ClientFolder", "C:\\Games\\A=B client\\"));
  ASSERT_TRUE(settings.Set("xCenter", "1000"));
  ASSERT_TRUE(settings.Set("DrawStatics", "True"));
  ASSERT_TRUE(settings.Set("Empty", ""));
  const std::string text = settings.Format();
  EXPECT_EQ(text,
            "; Orvane Viewer settings\r\nClientFolder=C:\\Games\\A=B client\\\r\nxCenter=1000\r\n"
            "DrawStatics=True\r\nEmpty=\r\n");
  const SettingsFile again = SettingsFile::Parse(text);
  EXPECT_EQ(again.entries(), settings.entries());
}

TEST(SettingsFileTest, ParsesWhatPeopleWriteByHand) {
  const SettingsFile settings = SettingsFile::Parse(
      "\xEF\xBB\xBF; comment\n# another=comment\n\n  ZoomLevel = 3\nno equals sign\nMapFile=1\r\n"
      "zoomlevel=4\nxCenter=  12 \n=nameless\nlast=no line end");
  EXPECT_EQ(settings.Get("ZoomLevel"), "4") << "a later line replaces an earlier one, in any case";
  EXPECT_EQ(settings.entries().front().first, "ZoomLevel") << "keeps the name as first written";
  EXPECT_EQ(settings.Get("MapFile"), "1");
  EXPECT_EQ(settings.Get("XCENTER"), "  12 ");
  EXPECT_EQ(settings.Get("last"), "no line end");
  // This line has an '=', but its leading '#' makes it a comment and not an entry.
  EXPECT_EQ(settings.Get("# another"), std::nullopt);
  EXPECT_EQ(settings.Get("no equals sign"), std::nullopt);
  // ZoomLevel, MapFile, xCenter and last: the second zoomlevel line merges into the first, and
  // "=nameless" is no entry.
  EXPECT_EQ(settings.entries().size(), 4u);
}

TEST(SettingsFileTest, RefusesWhatCannotBeReadBack) {
  // " x" is among the refused names because Parse drops blanks around a name, so it would come
  // back as "x".
  const struct {
    const char* name;
    const char* value;
  } refused[] = {{"", "1"},  {"a=b", "1"},      {";x", "1"},  {"#x", "1"},
                 {" x", "1"}, {"x\ny", "1"}, {"x", "1\r2"}, {"x", "1\n"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.value);
    SettingsFile settings;
    EXPECT_FALSE(settings.Set(c.name, c.value));
    EXPECT_TRUE(settings.entries().empty());
  }
}

// A file edited by hand or shared with other programs keeps every line the
// viewer does not read, in its place, when the viewer writes it back.
TEST(SettingsFileTest, KeepsCommentsAndUnknownLines) {
  const std::string text =
      "; my notes about the viewer\r\n"
      "[not a section the viewer knows]\r\n"
      "MapFile=2\r\n"
      "\r\n"
      "# another comment\r\n"
      "SomeoneElse=keep me\r\n"
      "=nameless\r\n"
      "xCenter=1000\r\n"
      "MAPFILE=3\r\n";
  SettingsFile settings = SettingsFile::Parse(text);
  EXPECT_EQ(settings.Get("MapFile"), "3");
  ASSERT_TRUE(settings.Set("xCenter", "1200"));
  ASSERT_TRUE(settings.Set("ZoomLevel", "2"));
  EXPECT_EQ(settings.Format(),
            "; my notes about the viewer\r\n"
            "[not a section the viewer knows]\r\n"
            "MapFile=3\r\n"
            "\r\n"
            "# another comment\r\n"
            "SomeoneElse=keep me\r\n"
            "=nameless\r\n"
            "xCenter=1200\r\n"
            "ZoomLevel=2\r\n");
  // Both removed lines stand before ZoomLevel, whose line moves from index 8 to 6, so the calls
  // below also check that lookups follow the lines to their new positions.
  settings.RemoveIf([](std::string_view name) { return name == "SomeoneElse" || name == "MapFile"; });
  EXPECT_EQ(settings.Get("MapFile"), std::nullopt);
  EXPECT_EQ(settings.Get("ZoomLevel"), "2");
  ASSERT_TRUE(settings.Set("MapFile", "1"));
  EXPECT_EQ(settings.Format(),
            "; my notes about the viewer\r\n[not a section the viewer knows]\r\n\r\n# another comment\r\n"
            "=nameless\r\nxCenter=1200\r\nZoomLevel=2\r\nMapFile=1\r\n");
}

// Many lines, most of them the same few names, as a file that grew by
// appending: every name is found and the last value wins.
TEST(SettingsFileTest, ReadsALongFile) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "Name" + std::to_string(i % 1000) + "=" + std::to_string(i) + "\n";
  const SettingsFile settings = SettingsFile::Parse(text);
  EXPECT_EQ(settings.entries().size(), 1000u);
  // The last i with i % 1000 == 7 is 99007, and the lower-case name must find "Name7".
  EXPECT_EQ(settings.Get("name7"), "99007");
}

TEST(SettingsFileTest, TellsASettingsFileFromAnotherFile) {
  const struct {
    const char* text;
    bool settings;
  } cases[] = {
      {"", true},
      {"\r\n  \n", true},
      {"; Orvane Viewer settings\r\n", true},
      {"\xEF\xBB\xBF; Orvane Viewer settings\r\nanything else\r\n", true},
      {"; notes\nzoomlevel=2\n", true},
      {"#include <stdio.h>\nint main() { return 0; }\n", false},
      {"[section]\nname=value\n", false},
      {"a line about MapFile=2 in prose", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SettingsFile::IsSettingsText(c.text, {"MapFile", "ZoomLevel"}), c.settings);
  }
  // The explicit length (24 for the header, 2 for CR LF, 2 more bytes) keeps the NUL, at which a
  // plain C string would end. The NUL must count for more than the valid header.
  const std::string binary("; Orvane Viewer settings\r\n\0\x01", 28);
  EXPECT_FALSE(SettingsFile::IsSettingsText(binary, {"MapFile"}));
}

}  // namespace
}  // namespace orvane::viewer
