#pragma once
// The platform's Windows back ends take their wide strings from the one
// conversion of both programs (base/win32/wide_string.h).

#include "base/win32/wide_string.h"

namespace orvane::platform::win32 {

using base::win32::FromWide;
using base::win32::HasEmbeddedNul;
using base::win32::ToWide;

}  // namespace orvane::platform::win32
