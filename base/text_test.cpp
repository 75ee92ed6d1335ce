#include "base/text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "base/win32/wide_string.h"
#endif

namespace orvane::base {
namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

TEST(TextTest, WellFormedTextRoundTrips) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"Map0.mul", u"Map0.mul"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x7F", u"\u007F"},
      {"\xC2\x80", u"\u0080"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBD", u"\uFFFD"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      // Outside the basic plane: surrogate pairs.
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {"C:\\\xF0\x9F\x97\xBA\\map0.mul", u"C:\\\U0001F5FA\\map0.mul"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.utf8));
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(TextTest, MalformedUtf8BecomesReplacementCharacters) {
  // One U+FFFD for each byte that cannot begin a sequence and for each
  // longest beginning of a sequence that is cut short.
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\x80", u"\uFFFD"},
      {"\xBF" "a", u"\uFFFDa"},
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // no lead byte above F4
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                    // overlong '/'
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong '/'
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong '/'
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate, encoded
      {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xC3", u"\uFFFD"},                               // cut short at the end
      {"a\xE2\x82", u"a\uFFFD"},
      {"\xF0\x9D\x84", u"\uFFFD"},
      {"\xE2\x82x", u"\uFFFDx"},                          // cut short by another character
      {"\xF0\x9D\xC3\xBC", u"\uFFFD\u00FC"},
      {"\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.utf8));
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

TEST(TextTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {u"\xD800", kReplacement},
      {u"\xDFFF", kReplacement},
      {std::u16string{0xD834, u'A'}, kReplacement + "A"},
      {std::u16string{u'A', 0xDD1E}, "A" + kReplacement},
      {std::u16string{0xDD1E, 0xD834}, kReplacement + kReplacement},  // reversed pair
      {std::u16string{0xD834, 0xD834, 0xDD1E}, kReplacement + "\xF0\x9D\x84\x9E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(Utf16ToUtf8(c.utf16)));
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

#ifdef _WIN32
// The wide strings of the Windows API go through the same decoder: an
// overlong form and a cut sequence are U+FFFD there too.
TEST(TextTest, WideStringsUseTheOneDecoder) {
  EXPECT_EQ(win32::WideFromUtf8("a\xC0\xAF"), L"a\xFFFD\xFFFD");
  EXPECT_EQ(win32::WideFromUtf8("\xE2\x82x"), L"\xFFFDx");
  EXPECT_EQ(win32::Utf8FromWide(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(win32::FromWide(win32::ToWide(u"K\u00E4rte")), u"K\u00E4rte");
}
#endif

}  // namespace
}  // namespace orvane::base
