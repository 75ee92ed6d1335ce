#pragma once
// Between the automation VARIANT and the framework's Variant, for values of
// the types the dispatch tables use (I2, I4, Bool, BStr, Empty).

#include <oaidl.h>

#include "mapcontrol/framework/variant.h"

#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

// `*out` must be empty (VariantInit). E_OUTOFMEMORY when a string cannot be
// allocated; DISP_E_BADVARTYPE for a type without a VARIANT form here.
HRESULT ToComValue(const Variant& in, VARIANT* out);

// Reads a VARIANT of a value type (no VT_BYREF) into `*out`; E_OUTOFMEMORY
// when a string cannot be held. Neither function throws.
HRESULT FromComValue(const VARIANT& in, Variant* out);

// The VARTYPE of a declared type.
VARTYPE ComType(VarType type);

}  // namespace orvane::com
