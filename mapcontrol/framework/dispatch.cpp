#include "mapcontrol/framework/dispatch.h"

#include <new>

namespace orvane {
namespace {

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool NamesMatch(std::u16string_view a, const char16_t* b) {
  std::size_t i = 0;
  for (; b[i] != 0; ++i) {
    if (i >= a.size() || Fold(a[i]) != Fold(b[i])) return false;
  }
  return i == a.size();
}

// Writes a by-reference result back to where the caller's argument points.
void WriteBack(const Variant& arg, std::int16_t value) {
  if (arg.type() == VarType::RefI2) {
    *arg.RefI2Target() = value;
  } else if (arg.type() == VarType::RefVariant) {
    *arg.RefVariantTarget() = Variant::I2(value);
  }
}

}  // namespace

const DispatchEntry* FindDispatchEntry(DispatchTable table, DISPID dispid) {
  for (const DispatchEntry& e : table) {
    if (e.dispid == dispid) return &e;
  }
  return nullptr;
}

std::optional<DISPID> FindDispatchId(DispatchTable table, std::u16string_view name) {
  for (const DispatchEntry& e : table) {
    if (NamesMatch(name, e.name)) return e.dispid;
  }
  return std::nullopt;
}

HRESULT InvokeEntry(COleControl& control, const DispatchEntry& entry, std::uint16_t flags,
                    std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                    unsigned* argError) {
  if (entry.kind == DispatchKind::Property) {
    if (flags & (kDispatchPropertyPut | kDispatchPropertyPutRef)) {
      if (args.size() != 1) return kDISP_E_BADPARAMCOUNT;
      if (entry.put == nullptr) {
        if (excep) {
          excep->scode = kCTL_E_SETNOTSUPPORTED;
          excep->description = u"Property is read-only";
        }
        return kDISP_E_EXCEPTION;
      }
      if (args[0].IsMissing()) {
        if (argError) *argError = 0;
        return kDISP_E_PARAMNOTOPTIONAL;
      }
      Variant value;
      const HRESULT hr = ChangeType(args[0], entry.type, &value);
      if (Failed(hr)) {
        if (argError) *argError = 0;
        return hr;
      }
      entry.put(control, value);
      return kS_OK;
    }
    if (flags & (kDispatchPropertyGet | kDispatchMethod)) {
      if (!args.empty()) return kDISP_E_BADPARAMCOUNT;
      Variant value = entry.get(control);
      if (result) *result = std::move(value);
      return kS_OK;
    }
    return kDISP_E_MEMBERNOTFOUND;
  }

  if (!(flags & (kDispatchMethod | kDispatchPropertyGet))) return kDISP_E_MEMBERNOTFOUND;
  if (args.size() != static_cast<std::size_t>(entry.paramCount)) return kDISP_E_BADPARAMCOUNT;

  DispatchArgs converted;
  for (int i = 0; i < entry.paramCount; ++i) {
    const DispatchParam& p = entry.params[i];
    if (args[i].IsMissing()) {
      if (argError) *argError = static_cast<unsigned>(i);
      return kDISP_E_PARAMNOTOPTIONAL;
    }
    Variant value;
    const HRESULT hr = ChangeType(args[i], p.type, &value);
    if (Failed(hr)) {
      if (argError) *argError = static_cast<unsigned>(i);
      return hr;
    }
    if (p.byRef) converted.m_refI2[i] = value.GetI2();
    converted.m_values[i] = std::move(value);
  }

  entry.method(control, converted);
  if (converted.m_failure != kS_OK) {
    if (excep) {
      excep->scode = converted.m_failure;
      excep->description = std::move(converted.m_failureDescription);
    }
    return kDISP_E_EXCEPTION;
  }

  for (int i = 0; i < entry.paramCount; ++i) {
    if (entry.params[i].byRef) WriteBack(args[i], converted.m_refI2[i]);
  }
  if (result) *result = converted.m_result;
  return kS_OK;
}

HRESULT Invoke(COleControl& control, DispatchTable table, DISPID dispid, std::uint16_t flags,
               std::span<Variant> args, Variant* result, ExceptionInfo* excep,
               unsigned* argError) {
  const DispatchEntry* entry = FindDispatchEntry(table, dispid);
  if (entry == nullptr) return kDISP_E_MEMBERNOTFOUND;
  try {
    return InvokeEntry(control, *entry, flags, args, result, excep, argError);
  } catch (const std::bad_alloc&) {
    return kE_OUTOFMEMORY;
  } catch (...) {
    return kE_UNEXPECTED;
  }
}

}  // namespace orvane
