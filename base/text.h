#pragma once
// Conversion between UTF-8 and UTF-16, the core's form of text. One decoder
// for both programs: malformed input becomes U+FFFD, never an error.

#include <string>
#include <string_view>

namespace orvane::base {

// Only the shortest form of each scalar value is accepted (an overlong
// "\xC0\xAF" must not turn into '/' inside a path), and no encoded
// surrogate. Each maximal beginning of a valid sequence that is cut short
// gives one U+FFFD ("\xE2\x82x" is U+FFFD 'x'); a byte that can begin no
// sequence gives one of its own.
std::u16string Utf8ToUtf16(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace orvane::base
