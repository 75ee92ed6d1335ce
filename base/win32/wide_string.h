#pragma once
// Text at the wide Windows API, for both programs' Windows back ends: the
// one conversion between the core's text and wchar_t strings. wchar_t is a
// 16-bit UTF-16 unit on Windows, so UTF-16 passes through unchanged, code
// unit for code unit; UTF-8 goes through the core's one decoder (base/text.h).

#include <string>
#include <string_view>

#include "base/text.h"

namespace orvane::base::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API takes UTF-16 code units");

inline std::wstring ToWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string FromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// UTF-8 as a wide string; malformed input becomes U+FFFD (Utf8ToUtf16).
inline std::wstring WideFromUtf8(std::string_view text) { return ToWide(Utf8ToUtf16(text)); }

// A wide string as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string Utf8FromWide(std::wstring_view text) { return Utf16ToUtf8(FromWide(text)); }

// A NUL inside a name would cut it short at the API and make it name another
// file, key or value; such names name nothing.
inline bool HasEmbeddedNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

}  // namespace orvane::base::win32
