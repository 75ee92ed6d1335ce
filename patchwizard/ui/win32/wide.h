#pragma once
// UTF-16 text of the widget layer as the wide strings of the Windows API.
// wchar_t is a 16-bit UTF-16 unit on Windows, so the conversion is a copy.

#include <string>
#include <string_view>

namespace orvane::ui::win32 {

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace orvane::ui::win32
