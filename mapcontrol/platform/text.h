#pragma once
// UTF-16 text in the core; conversion to other forms at the edges.

#include <string>
#include <string_view>

namespace orvane::platform {

// Malformed input is replaced by U+FFFD rather than rejected.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The separator of this platform's paths: '\' on Windows, '/' elsewhere.
char16_t PathSeparator();

}  // namespace orvane::platform
