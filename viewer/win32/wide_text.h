#pragma once
// UTF-8 (the settings file) to UTF-16 (Windows) and back, through the core's
// one decoder and the one wide-string conversion (base/win32/wide_string.h).

#include <string>
#include <string_view>

#include "base/win32/wide_string.h"

namespace orvane::viewer {

inline std::wstring Widen(std::string_view text) { return base::win32::WideFromUtf8(text); }

inline std::string Narrow(std::wstring_view text) { return base::win32::Utf8FromWide(text); }

}  // namespace orvane::viewer
