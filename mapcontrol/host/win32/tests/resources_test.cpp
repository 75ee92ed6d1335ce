// The resources compiled into ORVANE.OCX against the facts the code keeps
// as data: the string table, dialog 200 item by item, the toolbox bitmap,
// the version block and the type library's resource.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mapcontrol/host/orvane_resources.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

// 0x0409, the language under which Resource looks up everything.
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Maps the module as a data file for each test: no code of it runs and its imports are not
// resolved, which is enough for the resource functions. Pointers from Resource lead into that
// mapping and end with TearDown.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryExW(OcxPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so the handle can be null
    // here.
    if (m_module) FreeLibrary(m_module);
  }
  // The bytes of a resource in US English.
  std::pair<const std::uint8_t*, DWORD> Resource(LPCWSTR type, LPCWSTR name) {
    // A missing resource comes back as a null pointer with size 0, which the tests assert on
    // before reading. What LoadResource and LockResource return needs no release.
    HRSRC found = FindResourceExW(m_module, type, name, kEnglishUs);
    if (found == nullptr) return {nullptr, 0};
    HGLOBAL loaded = LoadResource(m_module, found);
    return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(m_module, found)};
  }
  HMODULE m_module = nullptr;
};

TEST_F(ResourcesTest, StringTable) {
  for (const StringResource& s : kStringTable) {
    SCOPED_TRACE(s.id);
    wchar_t buffer[256] = {};
    // LoadStringW returns the number of characters copied, 0 when the string is missing. The cast
    // below works because char16_t and wchar_t are both 16 bits wide on Windows.
    ASSERT_GT(LoadStringW(m_module, static_cast<UINT>(s.id), buffer, 256), 0);
    EXPECT_STREQ(buffer, reinterpret_cast<const wchar_t*>(s.text));
  }
}

// Reads a dialog template (the DIALOG form) field by field.
class TemplateReader {
 public:
  // The reader borrows the bytes, so the module must stay mapped while it is in use.
  TemplateReader(const std::uint8_t* data, DWORD size) : m_data(data), m_size(size) {}
  bool ok() const { return m_ok; }
  // A read past the end returns 0 and clears m_ok, which nothing sets again. Callers can therefore
  // read a whole template and ask ok() once at the end. The copy with memcpy avoids any demand on
  // alignment.
  WORD Word() {
    WORD w = 0;
    if (m_pos + 2 > m_size) {
      m_ok = false;
      return 0;
    }
    std::memcpy(&w, m_data + m_pos, 2);
    m_pos += 2;
    return w;
  }
  DWORD Dword() {
    // The low word comes first and is read in a statement of its own, because the operands of |
    // have no fixed order of evaluation. The words 0x0191 and 0x000A give 0x000A0191.
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  // A string, or an ordinal as "#n".
  std::wstring StringOrOrdinal() {
    // The first word decides the form: 0xFFFF announces an ordinal in the next word, and 0 is an
    // empty string, which is also how a template writes an absent menu, class or title.
    WORD first = Word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    std::wstring s;
    for (WORD c = first; c != 0 && m_ok; c = Word()) s += static_cast<wchar_t>(c);
    return s;
  }
  // Rounds up to a multiple of four, counted from the start of the resource: 46 becomes 48, and 48
  // stays.
  void AlignDword() { m_pos = (m_pos + 3) & ~static_cast<DWORD>(3); }

 private:
  const std::uint8_t* m_data;
  DWORD m_size;
  DWORD m_pos = 0;
  bool m_ok = true;
};

// The predefined window classes are stored as ordinals 0x80 to 0x82, written here in decimal as
// StringOrOrdinal returns them. The empty string for any other kind matches no ordinal.
const wchar_t* ClassOf(DialogItemKind kind) {
  switch (kind) {
    case DialogItemKind::CheckBox:
      return L"#128";  // button
    case DialogItemKind::Edit:
      return L"#129";
    case DialogItemKind::StaticText:
      return L"#130";
  }
  return L"";
}

TEST_F(ResourcesTest, Dialog200IsLaidOutAsThePageExpects) {
  auto [data, size] = Resource(RT_DIALOG, MAKEINTRESOURCEW(kPropPageDialog.id));
  ASSERT_NE(data, nullptr);
  // From here on the order of the reads is the layout of the template. One read too many or too
  // few shifts every field after it.
  TemplateReader r(data, size);
  EXPECT_EQ(r.Dword(), kPropPageDialog.styles);
  EXPECT_EQ(r.Dword(), 0u);  // extended styles
  const WORD count = r.Word();
  // Fatal, because the loop below takes one item from the template for each table entry.
  ASSERT_EQ(count, std::size(kPropPageItems));
  EXPECT_EQ(r.Short(), 0);
  EXPECT_EQ(r.Short(), 0);
  EXPECT_EQ(r.Short(), kPropPageDialog.cx);
  EXPECT_EQ(r.Short(), kPropPageDialog.cy);
  EXPECT_EQ(r.StringOrOrdinal(), L"");  // no menu
  EXPECT_EQ(r.StringOrOrdinal(), L"");  // the standard dialog class
  EXPECT_EQ(r.StringOrOrdinal(), L"");  // no title
  // A template holds the point size and face name only when its style has DS_SETFONT, and the
  // plain DIALOG form has no weight or italic fields after them.
  EXPECT_EQ(r.Short(), kPropPageDialog.pointSize);
  EXPECT_EQ(r.StringOrOrdinal(), reinterpret_cast<const wchar_t*>(kPropPageDialog.fontName));
  for (const DialogItemTemplate& item : kPropPageItems) {
    SCOPED_TRACE(std::string(item.text, item.text + std::char_traits<char16_t>::length(item.text)));
    // Each item starts on a DWORD boundary, while the strings before it can end on any word.
    r.AlignDword();
    EXPECT_EQ(r.Dword(), kWsChild | kWsVisible | item.styles);
    EXPECT_EQ(r.Dword(), 0u);
    EXPECT_EQ(r.Short(), item.x);
    EXPECT_EQ(r.Short(), item.y);
    EXPECT_EQ(r.Short(), item.cx);
    EXPECT_EQ(r.Short(), item.cy);
    EXPECT_EQ(r.Word(), static_cast<WORD>(item.id));
    EXPECT_EQ(r.StringOrOrdinal(), ClassOf(item.kind));
    EXPECT_EQ(r.StringOrOrdinal(), reinterpret_cast<const wchar_t*>(item.text));
    EXPECT_EQ(r.Word(), 0);  // no creation data
  }
  // Catches a template that ended early, whose missing fields would have been read as zeros.
  EXPECT_TRUE(r.ok());
}

TEST_F(ResourcesTest, ToolboxBitmapIs16By15In16Colours) {
  // A bitmap resource has no BITMAPFILEHEADER and starts straight with the info header. Its id 1
  // is the number that the registered ToolboxBitmap32 value ends in.
  auto [data, size] = Resource(RT_BITMAP, MAKEINTRESOURCEW(1));
  ASSERT_NE(data, nullptr);
  ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  EXPECT_EQ(header.biWidth, 16);
  EXPECT_EQ(header.biHeight, 15);
  EXPECT_EQ(header.biBitCount, 4);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
}

TEST_F(ResourcesTest, TypeLibraryResource) {
  auto [data, size] = Resource(L"TYPELIB", MAKEINTRESOURCEW(1));
  ASSERT_NE(data, nullptr);
  ASSERT_GE(size, 4u);
  // Type library files in this format begin with the signature MSFT. The size check above keeps
  // the comparison inside the resource.
  EXPECT_EQ(std::memcmp(data, "MSFT", 4), 0);
}

// The version functions take a path and not a module handle, so this test does without the
// fixture.
TEST(Version, BlockNamesTheModule) {
  const std::wstring path = OcxPath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // The string serves as a byte buffer. VerQueryValueW returns pointers into it, so they are not
  // freed and must not outlive it.
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first: (3, 1) is 0x00010003, version 1.3, and (0, 2) below is
  // 0x00020000, or 2.0. Together they are the 1, 3, 2, 0 of the strings.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(3, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 2));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(3, 1));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  const struct {
    const wchar_t* key;
    const wchar_t* value;
  } strings[] = {
      {L"FileDescription", L"Orvane ActiveX Control Module"},
      {L"ProductName", L"Orvane ActiveX Control Module"},
      {L"FileVersion", L"1, 3, 2, 0"},
      {L"ProductVersion", L"1, 3, 2, 0"},
      {L"InternalName", L"Orvane"},
      {L"OriginalFilename", L"Orvane.OCX"},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(std::string(s.key, s.key + wcslen(s.key)));
    wchar_t* value = nullptr;
    // The subkey is the language 0409, US English, followed by the code page 04B0, which is 1200
    // or Unicode.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.key;
    ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, s.value);
  }
}

}  // namespace
}  // namespace orvane::com_test
