/*
 * Runs automation calls against a table of members. Invoke has PrepareCall look up the member and
 * check the kind of call and the argument count; RunCall then converts the arguments into a
 * DispatchArgs, runs the row's handler and hands back the result. The DispatchCall that links the
 * two steps points into the table, so the table must outlive it. By-reference results reach the
 * caller only after the handler has accepted the call.
 */
#include "mapcontrol/framework/dispatch.h"

#include <new>

namespace orvane {
namespace {

// Folds ASCII letters only, so other letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool NamesMatch(std::u16string_view a, const char16_t* b) {
  std::size_t i = 0;
  for (; b[i] != 0; ++i) {
    if (i >= a.size() || Fold(a[i]) != Fold(b[i])) return false;
  }
  // The table name has ended here; a longer name, such as "Zoom2" against "Zoom", fails this test.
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

HRESULT PrepareCall(DispatchTable table, DISPID dispid, std::uint16_t flags, std::size_t argCount,
                    DispatchCall* call, ExceptionInfo* excep) {
  const DispatchEntry* entry = FindDispatchEntry(table, dispid);
  if (entry == nullptr) return kDISP_E_MEMBERNOTFOUND;
  *call = DispatchCall{entry, flags, {}, argCount};
  if (entry->kind == DispatchKind::Property) {
    if (flags & (kDispatchPropertyPut | kDispatchPropertyPutRef)) {
      if (argCount != 1) return kDISP_E_BADPARAMCOUNT;
      if (entry->put == nullptr) {
        if (excep) {
          excep->scode = kCTL_E_SETNOTSUPPORTED;
          excep->description = u"Property is read-only";
        }
        return kDISP_E_EXCEPTION;
      }
      // The new value is described like a method parameter, so RunCall converts it to the
      // property's type in the same loop.
      call->params[0] = DispatchParam{entry->type, false, nullptr};
      return kS_OK;
    }
    // A read may also arrive flagged as a method call, since some automation clients set both
    // flags when the syntax does not tell them apart.
    if (flags & (kDispatchPropertyGet | kDispatchMethod)) {
      return argCount == 0 ? kS_OK : kDISP_E_BADPARAMCOUNT;
    }
    return kDISP_E_MEMBERNOTFOUND;
  }
  if (!(flags & (kDispatchMethod | kDispatchPropertyGet))) return kDISP_E_MEMBERNOTFOUND;
  if (argCount != static_cast<std::size_t>(entry->paramCount)) return kDISP_E_BADPARAMCOUNT;
  for (std::size_t i = 0; i < argCount; ++i) call->params[i] = entry->params[i];
  return kS_OK;
}

HRESULT RunCall(COleControl& control, const DispatchCall& call, std::span<Variant> args,
                Variant* result, unsigned* argError, ExceptionInfo* excep) {
  if (args.size() != call.count) return kDISP_E_BADPARAMCOUNT;
  DispatchArgs converted;
  // All arguments are converted before the handler runs, so a bad third argument ends the call
  // with *argError = 2 and no effect from the handler.
  for (std::size_t i = 0; i < call.count; ++i) {
    const DispatchParam& p = call.params[i];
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
    // Must come before value is moved away below. It reads an I2, so a by-reference parameter has
    // to be declared as I2.
    if (p.byRef) converted.m_refI2[i] = value.GetI2();
    converted.m_values[i] = std::move(value);
  }

  const DispatchEntry& entry = *call.entry;
  if (entry.kind == DispatchKind::Property) {
    if (call.flags & (kDispatchPropertyPut | kDispatchPropertyPutRef)) {
      entry.put(control, converted.m_values[0]);
      return kS_OK;
    }
    Variant value = entry.get(control);
    if (result) *result = std::move(value);
    return kS_OK;
  }
  entry.method(control, converted);
  if (converted.m_failure != kS_OK) {
    // A code from FailWith is itself the answer; one from Fail travels in excep behind
    // DISP_E_EXCEPTION. Both return before the write-back below.
    if (converted.m_plainFailure) return converted.m_failure;
    if (excep) {
      excep->scode = converted.m_failure;
      excep->description = converted.m_failureDescription;
    }
    return kDISP_E_EXCEPTION;
  }
  for (std::size_t i = 0; i < call.count; ++i) {
    if (call.params[i].byRef) WriteBack(args[i], converted.m_refI2[i]);
  }
  if (result) *result = std::move(converted.m_result);
  return kS_OK;
}

HRESULT Invoke(COleControl& control, DispatchTable table, DISPID dispid, std::uint16_t flags,
               std::span<Variant> args, Variant* result, ExceptionInfo* excep,
               unsigned* argError) {
  // The try block covers the handlers too, so their C++ exceptions become result codes instead of
  // reaching the caller.
  try {
    DispatchCall call;
    const HRESULT hr = PrepareCall(table, dispid, flags, args.size(), &call, excep);
    if (Failed(hr)) return hr;
    return RunCall(control, call, args, result, argError, excep);
  } catch (const std::bad_alloc&) {
    return kE_OUTOFMEMORY;
  } catch (...) {
    return kE_UNEXPECTED;
  }
}

}  // namespace orvane
