#include "viewer/settings_file.h"

#include <gtest/gtest.h>

namespace orvane::viewer {
namespace {

TEST(SettingsFileTest, ReadsWhatItWrites) {
  SettingsFile settings;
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
  EXPECT_EQ(settings.Get("# another"), std::nullopt);
  EXPECT_EQ(settings.Get("no equals sign"), std::nullopt);
  EXPECT_EQ(settings.entries().size(), 4u);
}

TEST(SettingsFileTest, RefusesWhatCannotBeReadBack) {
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

}  // namespace
}  // namespace orvane::viewer
