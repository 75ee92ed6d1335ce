/*
 * Carries single values between the two variant types, one case per supported type. A type outside
 * the cases gives DISP_E_BADVARTYPE and leaves the output as it was. A string going out becomes a
 * new BSTR, which the holder of the VARIANT must free.
 */
#include "mapcontrol/framework/com/variant_com.h"

#include <oleauto.h>

namespace orvane::com {

HRESULT ToComValue(const Variant& in, VARIANT* out) {
  switch (in.type()) {
    case VarType::Empty:
      V_VT(out) = VT_EMPTY;
      return S_OK;
    case VarType::I2:
      V_VT(out) = VT_I2;
      V_I2(out) = in.GetI2();
      return S_OK;
    case VarType::I4:
      V_VT(out) = VT_I4;
      V_I4(out) = in.GetI4();
      return S_OK;
    case VarType::Bool:
      V_VT(out) = VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so a C++ bool cannot be stored directly.
      V_BOOL(out) = in.GetBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VarType::BStr: {
      const std::u16string_view s = in.AsString();
      BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
      // The tag is set only after this check, so a failed allocation leaves *out empty.
      if (b == nullptr) return E_OUTOFMEMORY;
      V_VT(out) = VT_BSTR;
      V_BSTR(out) = b;
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

HRESULT FromComValue(const VARIANT& in, Variant* out) {
  switch (V_VT(&in)) {
    case VT_EMPTY:
      *out = Variant();
      return S_OK;
    case VT_I2:
      *out = Variant::I2(V_I2(&in));
      return S_OK;
    case VT_I4:
      *out = Variant::I4(V_I4(&in));
      return S_OK;
    case VT_BOOL:
      *out = Variant::Bool(V_BOOL(&in) != VARIANT_FALSE);
      return S_OK;
    case VT_BSTR: {
      const BSTR b = V_BSTR(&in);
      // A null BSTR is a valid empty string; SysStringLen keeps characters after an embedded null.
      std::optional<Variant> text = Variant::TryStr(
          std::u16string_view(reinterpret_cast<const char16_t*>(b ? b : L""), b ? SysStringLen(b) : 0));
      if (!text) return E_OUTOFMEMORY;
      *out = std::move(*text);
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

// The cast holds only while VarType uses the VARTYPE numbers, such as 3 for I4.
VARTYPE ComType(VarType type) { return static_cast<VARTYPE>(type); }

}  // namespace orvane::com
