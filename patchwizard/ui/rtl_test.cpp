#include "patchwizard/ui/rtl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/temp_dir.h"

namespace orvane::ui {
namespace {

using testing::TempDir;

TEST(RtlTest, TrimRemovesEveryCodeUpToBlankAtBothEnds) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"", u""},
      {u"   ", u""},
      {u" \t\r\nC:\\UO\x01 ", u"C:\\UO"},
      {std::u16string(u"\0a\0", 3), u"a"},
      {u"a b", u"a b"},
      {u"\x21x\x21", u"\x21x\x21"},
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    EXPECT_EQ(Trim(c.in), c.out);
  }
}

TEST(RtlTest, LowerCaseChangesOnlyAsciiCapitals) {
  EXPECT_EQ(LowerCase(u"PATCH.KD2 @[`{"), u"patch.kd2 @[`{");
  EXPECT_EQ(LowerCase(u"\u00C4\u0130"), u"\u00C4\u0130");
}

TEST(RtlTest, ExtractFileExtTakesTheLastDotAfterTheLastSeparator) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"patch.kd2", u".kd2"},
      {u"C:\\dir\\PATCH.KD2", u".KD2"},
      {u"a.tar.gz", u".gz"},
      {u"C:\\dir.kd2\\patch", u""},
      {u"dir.kd2\\", u""},
      {u"C:patch", u""},
      {u"C:.kd2", u".kd2"},
      {u"x.kd2:stream", u""},
      {u"patch.", u"."},
      {u"", u""},
      {u"a/b.kd2", u".kd2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    EXPECT_EQ(ExtractFileExt(c.in), c.out);
  }
}

TEST(RtlTest, SplitCommandLineKeepsBackslashesAndDropsQuotes) {
  const struct {
    std::u16string line;
    std::vector<std::u16string> arguments;
  } cases[] = {
      {u"", {}},
      {u"   \t ", {}},
      {u"kdpatch.exe x.kd2", {u"kdpatch.exe", u"x.kd2"}},
      {u"  a   b\tc  ", {u"a", u"b", u"c"}},
      {u"k \"C:\\Program Files\\UO\\\" D:\\", {u"k", u"C:\\Program Files\\UO\\", u"D:\\"}},
      {u"k C:\\\"my dir\"\\x", {u"k", u"C:\\my dir\\x"}},
      {u"k \"\" x", {u"k", u"", u"x"}},
      {u"k \"unterminated arg", {u"k", u"unterminated arg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
  }
}

TEST(RtlTest, ProcessArgumentsNameTheProgramFirst) {
  const std::vector<std::u16string> arguments = ProcessArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments[0].find(u"kdpatch_ui_test"), std::u16string::npos);
}

TEST(RtlTest, FileTestsOnRealFiles) {
  TempDir dir;
  dir.MakeFile("plain.mul", 3);
  TempDir::SetReadOnly(dir.MakeFile("locked.mul", 5), true);
  dir.MakeDirectory("folder.kd2");
  const struct {
    const char* name;
    bool exists;
    std::uint32_t attributes;  // faInvalid: fails; otherwise the bits that must be set
    bool readOnly;
  } cases[] = {
      {"plain.mul", true, 0, false},
      {"locked.mul", true, faReadOnly, true},
      {"folder.kd2", false, faDirectory, false},
      {"missing.mul", false, faInvalid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = dir.Text(c.name);
    EXPECT_EQ(FileExists(name), c.exists);
    const std::uint32_t attributes = FileGetAttr(name);
    if (c.attributes == faInvalid) {
      EXPECT_EQ(attributes, faInvalid);
      continue;
    }
    ASSERT_NE(attributes, faInvalid);
    EXPECT_EQ(attributes & c.attributes, c.attributes);
    EXPECT_EQ((attributes & faReadOnly) != 0, c.readOnly);
  }
}

TEST(RtlTest, BackslashesSeparateDirectoriesOnEveryPlatform) {
  TempDir dir;
  dir.MakeFile("sub/inner.mul", 1);
  EXPECT_TRUE(FileExists(dir.Text() + u"\\sub\\inner.mul"));
  EXPECT_TRUE(FileExists(dir.Text() + u"\\sub\\\\inner.mul"));
  EXPECT_NE(FileGetAttr(dir.Text() + u"\\sub") & faDirectory, 0u);
  std::uint64_t size = 0;
  EXPECT_TRUE(ReadFileSize(dir.Text() + u"\\sub\\inner.mul", &size));
}

TEST(RtlTest, ReadFileSizeReportsTheSizeOrWhatFailed) {
  TempDir dir;
  const std::uintmax_t sizes[] = {0, 1, 19'171'873, 21'971'754, 5'000'000'000ull};
  for (std::uintmax_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string name = "size" + std::to_string(size) + ".mul";
    dir.MakeFile(name, size);
    std::uint64_t read = 7;
    EXPECT_TRUE(ReadFileSize(dir.Text(name), &read));
    EXPECT_EQ(read, size);
  }
  const std::u16string missing = dir.Text("missing.mul");
  std::uint64_t read = 7;
  const base::Status result = ReadFileSize(missing, &read);
  EXPECT_FALSE(result);
  EXPECT_TRUE(result.IsNotFound());
  EXPECT_EQ(result.operation(), u"open");
  EXPECT_EQ(read, 0u);
  const std::u16string text = FileErrorText(result);
  EXPECT_EQ(text.rfind(u"Cannot open file \"" + missing + u"\": ", 0), 0u);
  EXPECT_GT(text.size(), (u"Cannot open file \"" + missing + u"\": ").size());
}

TEST(RtlTest, ReadFileSizeOpensReadOnlyFiles) {
  TempDir dir;
  const auto file = dir.MakeFile("Statics0.mul", 19'171'873);
  TempDir::SetReadOnly(file, true);
  std::uint64_t size = 0;
  EXPECT_TRUE(ReadFileSize(dir.Text("Statics0.mul"), &size));
  EXPECT_EQ(size, 19'171'873u);
}

}  // namespace
}  // namespace orvane::ui
