#pragma once
// UTF-16 strings at the wide Windows API. wchar_t is 16 bits on Windows, so
// the core's std::u16string passes through unchanged, code unit for code unit.

#include <string>
#include <string_view>

namespace orvane::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API takes UTF-16 code units");

inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

// A NUL inside a name would cut it short at the API and make it name another
// file, key or value; such names name nothing.
inline bool HasEmbeddedNul(std::u16string_view text) {
  return text.find(u'\0') != std::u16string_view::npos;
}

}  // namespace orvane::platform::win32
