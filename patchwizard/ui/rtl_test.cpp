/*
 * Checks the text helpers with tables of input and expected output, and the file helpers against
 * both real and simulated files. Real files in a temporary directory exercise the back end of the
 * build. SizedFiles replaces it where a real file would be impractical: sizes beyond 4 GB, and
 * failures at a chosen step. It also remembers whether each file is open, which lets the tests see
 * that a measurement closes what it opened.
 */
#include "patchwizard/ui/rtl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/testing/temp_dir.h"

namespace orvane::ui {
namespace {

using testing::TempDir;

TEST(RtlTest, TrimRemovesEveryCodeUpToBlankAtBothEnds) {
  // The case with NUL characters passes its length explicitly, since a literal alone would end at
  // the first NUL. The no-break space has code 160, above the limit of 32, and so stays.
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
    // The narrowing only labels a failing case; it does not affect the comparison.
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    EXPECT_EQ(Trim(c.in), c.out);
  }
}

TEST(RtlTest, LowerCaseChangesOnlyAsciiCapitals) {
  // The four signs are the direct neighbours of the ranges A to Z and a to z, where a comparison
  // off by one would show.
  EXPECT_EQ(LowerCase(u"PATCH.KD2 @[`{"), u"patch.kd2 @[`{");
  EXPECT_EQ(LowerCase(u"\u00C4\u0130"), u"\u00C4\u0130");
}

// A colon separates as a backslash does, so the dot in x.kd2:stream does not count. A lone
// trailing dot is itself the extension.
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
  // This ties the test to the name of its executable; renaming the test target means changing the
  // text here.
  EXPECT_NE(arguments[0].find(u"kdpatch_ui_test"), std::u16string::npos);
}

TEST(RtlTest, FileTestsOnRealFiles) {
  TempDir dir;
  dir.MakeFile("plain.mul", 3);
  TempDir::SetReadOnly(dir.MakeFile("locked.mul", 5), true);
  dir.MakeDirectory("folder.kd2");
  // A directory has attributes but does not count as an existing file, which is why folder.kd2
  // expects false together with faDirectory.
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
    // Only the listed bits are required, since others may be set as well; the 0 for plain.mul
    // therefore demands nothing, and the read-only bit is checked separately below.
    EXPECT_EQ(attributes & c.attributes, c.attributes);
    EXPECT_EQ((attributes & faReadOnly) != 0, c.readOnly);
  }
}

TEST(RtlTest, BackslashesSeparateDirectoriesOnEveryPlatform) {
  TempDir dir;
  dir.MakeFile("sub/inner.mul", 1);
  EXPECT_TRUE(FileExists(dir.Text() + u"\\sub\\inner.mul"));
  // A doubled separator must still lead to the same file.
  EXPECT_TRUE(FileExists(dir.Text() + u"\\sub\\\\inner.mul"));
  EXPECT_NE(FileGetAttr(dir.Text() + u"\\sub") & faDirectory, 0u);
  std::uint64_t size = 0;
  EXPECT_TRUE(ReadFileSize(dir.Text() + u"\\sub\\inner.mul", &size));
}

TEST(RtlTest, ReadFileSizeReportsTheSizeOrWhatFailed) {
  TempDir dir;
  const std::uintmax_t sizes[] = {0, 1, 19'171'873, 21'971'754};
  for (std::uintmax_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string name = "size" + std::to_string(size) + ".mul";
    dir.MakeFile(name, size);
    // The start value 7 matches none of the sizes, so the comparison proves that the function
    // wrote its result.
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
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The wording after the prefix comes from the system, so the next check asks only that
  // there is some.
  EXPECT_EQ(text.rfind(u"Cannot open file \"" + missing + u"\": ", 0), 0u);
  EXPECT_GT(text.size(), (u"Cannot open file \"" + missing + u"\": ").size());
}

// Files that have a size and no bytes, each told whether it was closed, or
// failing at the step a test names.
class SizedFiles final : public FileSystem {
 public:
  struct File {
    std::uint64_t size = 0;
    const char16_t* failing = nullptr;  // "open", "read the size of", "close" or none
    bool open = false;
  };
  // Opened files keep references to these entries. A std::map leaves them valid when others are
  // added, but an entry must not be erased while its file is in use.
  std::map<std::u16string, File> files;

  base::Status OpenForReading(std::u16string_view fileName, std::unique_ptr<OpenedFile>* file) override {
    const auto found = files.find(std::u16string(fileName));
    if (found == files.end()) return Failed(base::StatusKind::kNotFound, u"open", fileName);
    if (Fails(found->second, u"open")) return Failed(base::StatusKind::kOther, u"open", fileName);
    found->second.open = true;
    *file = std::make_unique<Opened>(found->second, std::u16string(fileName));
    return {};
  }

 private:
  static bool Fails(const File& file, std::u16string_view step) {
    // The view compares characters, not addresses, so equal literals match wherever they are
    // stored.
    return file.failing != nullptr && file.failing == step;
  }
  static base::Status Failed(base::StatusKind kind, std::u16string_view step, std::u16string_view fileName) {
    // The code and message are fixed, and as the message is not empty, FileErrorText uses it
    // rather than the number.
    return base::Status::Failure(kind, step, fileName, 5, u"Access is denied.");
  }
  class Opened final : public OpenedFile {
   public:
    Opened(File& file, std::u16string name) : m_file(file), m_name(std::move(name)) {}
    base::Status Size(std::uint64_t* size) override {
      if (Fails(m_file, u"read the size of")) {
        return Failed(base::StatusKind::kOther, u"read the size of", m_name);
      }
      *size = m_file.size;
      return {};
    }
    base::Status Close() override {
      // Marked closed before the failure is considered: a close that fails still gives the file
      // up, as in the POSIX back end.
      m_file.open = false;
      if (Fails(m_file, u"close")) return Failed(base::StatusKind::kOther, u"close", m_name);
      return {};
    }

   private:
    File& m_file;
    std::u16string m_name;
  };
};

TEST(RtlTest, ReadFileSizeTakesSizesOfFourGigabytesAndMoreWhole) {
  // The second's lower 32 bits are the size of a known statics file: cut to
  // 32 bits it would pass for that file.
  const std::uint64_t sizes[] = {5'000'000'000ull, (std::uint64_t{1} << 32) + 19'171'873, ~std::uint64_t{0}};
  SizedFiles files;
  for (std::uint64_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string number = std::to_string(size);
    const std::u16string name = u"C:\\UO\\" + std::u16string(number.begin(), number.end()) + u".mul";
    // Indexing creates the entry, with no failing step and not open.
    files.files[name].size = size;
    std::uint64_t read = 7;
    EXPECT_TRUE(ReadFileSize(files, name, &read));
    EXPECT_EQ(read, size);
    EXPECT_FALSE(files.files[name].open);
  }
}

TEST(RtlTest, ReadFileSizeNamesTheStepThatFailedAndClosesTheFile) {
  const char16_t* const steps[] = {u"open", u"read the size of", u"close"};
  for (const char16_t* step : steps) {
    const std::u16string text(step);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    SizedFiles files;
    const std::u16string name = u"C:\\UO\\Statics0.mul";
    // Sets the size and the failing step; the open mark keeps its default of false.
    files.files[name] = {19'171'873, step};
    std::uint64_t read = 7;
    const base::Status result = ReadFileSize(files, name, &read);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.operation(), text);
    EXPECT_EQ(result.path(), name);
    // When closing fails the size had already been read, yet the caller must still see 0.
    EXPECT_EQ(read, 0u);
    // For the open step this holds because the file was never marked open; for the other two it
    // shows that Close was called.
    EXPECT_FALSE(files.files[name].open);
    EXPECT_EQ(FileErrorText(result).rfind(u"Cannot " + text + u" file \"" + name + u"\": ", 0), 0u);
  }
}

TEST(RtlTest, ReadFileSizeOpensReadOnlyFiles) {
  TempDir dir;
  const auto file = dir.MakeFile("Statics0.mul", 19'171'873);
  // Measuring needs read access only, so a write-protected file must open like any other.
  TempDir::SetReadOnly(file, true);
  std::uint64_t size = 0;
  EXPECT_TRUE(ReadFileSize(dir.Text("Statics0.mul"), &size));
  EXPECT_EQ(size, 19'171'873u);
}

}  // namespace
}  // namespace orvane::ui
