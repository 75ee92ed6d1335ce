#pragma once
// UTF-16 text of the widget layer as the wide strings of the Windows API,
// through the one conversion of both programs (base/win32/wide_string.h).

#include "base/win32/wide_string.h"

namespace orvane::ui::win32 {

using base::win32::FromWide;
using base::win32::ToWide;

}  // namespace orvane::ui::win32
