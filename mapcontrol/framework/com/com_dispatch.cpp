// Automation: IDispatch over the control's dispatch table, and the class
// information of the type library.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"

#include <oleauto.h>

#include <array>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"

namespace orvane::com {
namespace {

// One argument on its way to the table: the converted value, and for a
// VT_BYREF|VT_VARIANT argument the variant the result goes back into.
struct Argument {
  Variant value;
  Variant refTarget;
  VARIANT* writeBack = nullptr;
};

bool IsMissing(const VARIANT* v) { return V_VT(v) == VT_ERROR && V_ERROR(v) == DISP_E_PARAMNOTFOUND; }

// A by-reference argument whose pointer is null, or a reference to a
// variant that is itself a reference (automation allows one level only, and
// a caller may even make one point at itself), is refused before anything
// reads through it.
HRESULT CheckReference(const VARIANT* v) {
  if (!(V_VT(v) & VT_BYREF)) return S_OK;
  if (V_BYREF(v) == nullptr) return E_POINTER;
  if (V_VT(v) == (VT_BYREF | VT_VARIANT) && (V_VT(V_VARIANTREF(v)) & VT_BYREF))
    return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Converts `in` to the declared `type` as VariantChangeType does.
HRESULT ConvertValue(const VARIANT* in, VarType type, Variant* out) {
  if (const HRESULT hr = CheckReference(in); FAILED(hr)) return hr;
  if (V_VT(in) == (VT_BYREF | VT_VARIANT)) in = V_VARIANTREF(in);
  if (IsMissing(in)) {
    *out = Variant::Missing();
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, const_cast<VARIANT*>(in), 0, ComType(type));
  if (SUCCEEDED(hr)) hr = FromComValue(converted, out);
  VariantClear(&converted);
  return hr;
}

// A by-reference 16-bit parameter takes a pointer to a short, a reference
// to a variant (what script hosts pass for variables), or a plain value
// that is then not written back.
HRESULT ConvertArgument(VARIANT* in, const DispatchParam& param, Argument* out) {
  if (param.byRef) {
    if (V_VT(in) == (VT_BYREF | VT_I2)) {
      if (V_I2REF(in) == nullptr) return E_POINTER;
      out->value = Variant::RefI2(V_I2REF(in));
      return S_OK;
    }
    if (V_VT(in) == (VT_BYREF | VT_VARIANT)) {
      if (const HRESULT hr = CheckReference(in); FAILED(hr)) return hr;
      VARIANT* inner = V_VARIANTREF(in);
      const HRESULT hr = ConvertValue(inner, VarType::I2, &out->refTarget);
      if (FAILED(hr)) return hr;
      out->value = Variant::RefVariant(&out->refTarget);
      out->writeBack = inner;
      return S_OK;
    }
    if (V_VT(in) & VT_BYREF) return DISP_E_TYPEMISMATCH;
  }
  return ConvertValue(in, param.type, &out->value);
}

}  // namespace

STDMETHODIMP CComControl::GetTypeInfoCount(UINT* count) noexcept {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CComControl::LoadTypeInfo(const GUID& guid, LCID lcid, ITypeInfo** info) {
  *info = nullptr;
  if (m_typeLib == nullptr) {
    // The registered library first, as hosts see it; the module's own
    // resource when the control is used without registration.
    HRESULT hr = LoadRegTypeLib(ToGuid(*m_class.libid), m_class.versionMajor, m_class.versionMinor,
                                lcid, m_typeLib.Put());
    if (FAILED(hr)) {
      base::FallibleBuffer<wchar_t> path;
      hr = ModulePath(&path) ? LoadTypeLibEx(path.data(), REGKIND_NONE, m_typeLib.Put()) : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) return hr;
  }
  return m_typeLib->GetTypeInfoOfGuid(guid, info);
}

STDMETHODIMP CComControl::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return Guarded([&] { return LoadTypeInfo(ToGuid(*m_control->GetDispatchIid()), lcid, info); });
}

STDMETHODIMP CComControl::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                        DISPID* ids) noexcept {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  return Guarded([&]() -> HRESULT {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (names[0] == nullptr) return E_POINTER;
    const std::optional<DISPID> id =
        m_control->GetIDOfName(reinterpret_cast<const char16_t*>(names[0]));
    if (!id) return Answered(DISP_E_UNKNOWNNAME, L"IDispatch::GetIDsOfNames", L"%ls", names[0]);
    ids[0] = *id;
    // Arguments are passed by position only; named ones are unknown.
    return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  });
}

STDMETHODIMP CComControl::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* excep, UINT* argError) noexcept {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr) return E_POINTER;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_POINTER;
  if (result) VariantInit(result);
  const KeepAlive<CComControl> alive(this);
  const HRESULT answer = Guarded([&]() -> HRESULT {
    // What only automation has: the named argument of a put, and the
    // arguments' order, last first. Everything else about the call is
    // checked by the dispatch table, once, before any argument is read;
    // but an unknown DISPID, or a put to a method, is no member of that
    // kind whatever the arguments look like, so that is answered first.
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const DispatchEntry* entry = FindDispatchEntry(m_control->GetDispatchTable(), id);
    if (entry == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (put && entry->kind == DispatchKind::Method) return DISP_E_MEMBERNOTFOUND;
    if (put) {
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
          params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
        return DISP_E_PARAMNOTOPTIONAL;
      }
    } else if (params->cNamedArgs > 0) {
      return DISP_E_NONAMEDARGS;
    }
    const UINT count = params->cArgs;
    DispatchCall call;
    ExceptionInfo info;
    HRESULT hr = PrepareCall(m_control->GetDispatchTable(), id, flags, count, &call, &info);
    if (SUCCEEDED(hr)) {
      std::array<Argument, kMaxDispatchParams> converted;
      std::array<Variant, kMaxDispatchParams> values;
      for (UINT i = 0; i < count; ++i) {
        const UINT slot = count - 1 - i;
        hr = ConvertArgument(&params->rgvarg[slot], call.params[i], &converted[i]);
        if (FAILED(hr)) {
          if (argError) *argError = slot;
          return hr;
        }
        values[i] = std::move(converted[i].value);
      }
      Variant value;
      unsigned failedArg = 0;
      hr = RunCall(*m_control, call, std::span<Variant>(values.data(), count), &value, &failedArg, &info);
      if (SUCCEEDED(hr)) {
        for (UINT i = 0; i < count; ++i) {
          if (VARIANT* target = converted[i].writeBack) {
            VariantClear(target);
            ToComValue(converted[i].refTarget, target);
          }
        }
        return result ? ToComValue(value, result) : S_OK;
      }
      if (argError && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_PARAMNOTOPTIONAL)) {
        *argError = count - 1 - failedArg;
      }
    }
    if (hr == DISP_E_EXCEPTION && excep != nullptr) {
      *excep = EXCEPINFO{};
      excep->scode = info.scode;
      const std::wstring_view source = LoadModuleString(m_class.userTypeNameId);
      excep->bstrSource = SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
      excep->bstrDescription = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(info.description.data()),
                                                 static_cast<UINT>(info.description.size()));
    }
    return hr;
  });
  if (FAILED(answer)) {
    Answered(answer, L"IDispatch::Invoke", L"dispid=%ld, flags=0x%X, %u arguments", static_cast<long>(id), flags,
             params->cArgs);
  }
  return answer;
}

// IProvideClassInfo2

STDMETHODIMP CComControl::GetClassInfo(ITypeInfo** info) noexcept {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  return Guarded([&] { return LoadTypeInfo(ToGuid(*m_class.clsid), LOCALE_USER_DEFAULT, info); });
}

STDMETHODIMP CComControl::GetGUID(DWORD kind, GUID* guid) noexcept {
  if (guid == nullptr) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = ToGuid(*m_control->GetEventIid());
  return S_OK;
}

}  // namespace orvane::com
