#pragma once
// Automation by table: one row per member (DISPID, name, kind, types,
// handler). Invoke, name lookup, the type library and the tests all read the
// same rows. Every argument is converted to its declared type before the
// handler runs; a failed conversion is an automation error with no effect.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapcontrol/framework/types.h"
#include "mapcontrol/framework/variant.h"

namespace orvane {

class COleControl;
struct DispatchCall;
struct DispatchEntry;
struct ExceptionInfo;

constexpr int kMaxDispatchParams = 6;

enum class DispatchKind : std::uint8_t {
  Method,    // called with DISPATCH_METHOD
  Property,  // get (and put unless read-only)
};

struct DispatchParam {
  VarType type;      // I2, I4, Bool or BStr
  bool byRef;        // in and out: the handler's writes go back to the caller
  const char16_t* name;
};

// The converted arguments of one call, and its result.
class DispatchArgs {
 public:
  std::int16_t I2(int i) const { return m_values[i].GetI2(); }
  std::int32_t I4(int i) const { return m_values[i].GetI4(); }
  bool Bool(int i) const { return m_values[i].GetBool(); }
  std::u16string_view Str(int i) const { return m_values[i].AsString(); }
  // A by-reference 16-bit argument; written back after the handler returns.
  std::int16_t& RefI2(int i) { return m_refI2[i]; }

  void SetResult(Variant v) { m_result = std::move(v); }
  const Variant& result() const { return m_result; }

  // Refuses the call with an automation error: the caller gets
  // DISP_E_EXCEPTION carrying `scode` and `description`, and no result or
  // by-reference value is written back. The handler must have changed
  // nothing. `description` is kept as it is, not copied: a text that lives
  // as long as the module (a literal).
  void Fail(HRESULT scode, std::u16string_view description) {
    m_failure = scode;
    m_failureDescription = description;
  }
  // Refuses the call with `result` itself as the call's result code (an
  // answer such as E_OUTOFMEMORY), with no exception information and
  // nothing written back. The handler must have changed nothing.
  void FailWith(HRESULT result) {
    m_failure = result;
    m_plainFailure = true;
  }

 private:
  friend HRESULT RunCall(COleControl&, const DispatchCall&, std::span<Variant>, Variant*, unsigned*,
                         ExceptionInfo*);
  std::array<Variant, kMaxDispatchParams> m_values;
  std::array<std::int16_t, kMaxDispatchParams> m_refI2{};
  Variant m_result;
  HRESULT m_failure = kS_OK;
  bool m_plainFailure = false;
  std::u16string_view m_failureDescription;
};

using MethodHandler = void (*)(COleControl& control, DispatchArgs& args);
using GetHandler = Variant (*)(COleControl& control);
using PutHandler = void (*)(COleControl& control, const Variant& value);

struct DispatchEntry {
  DISPID dispid;
  const char16_t* name;
  DispatchKind kind;
  VarType type;  // result type of a method (Empty for none), or the property's type
  std::array<DispatchParam, kMaxDispatchParams> params;
  int paramCount;
  MethodHandler method;  // methods
  GetHandler get;        // properties
  PutHandler put;        // properties; null when read-only
  const char16_t* helpString;
};

using DispatchTable = std::span<const DispatchEntry>;

// What a failed call tells beyond its result code. The description is a
// text that lives as long as the module (a literal), so that telling it
// needs no memory.
struct ExceptionInfo {
  HRESULT scode = kS_OK;
  std::u16string_view description;
};

// The row with `dispid`, or null.
const DispatchEntry* FindDispatchEntry(DispatchTable table, DISPID dispid);

// The DISPID of `name`, matched without regard to case as automation does.
std::optional<DISPID> FindDispatchId(DispatchTable table, std::u16string_view name);

// A call that has passed every check that needs no argument's value: the
// member, the kind of call, and the declared type of each of its arguments
// (a method's parameters, or the one new value of a property put), in
// declaration order.
struct DispatchCall {
  const DispatchEntry* entry = nullptr;
  std::uint16_t flags = 0;
  std::array<DispatchParam, kMaxDispatchParams> params{};
  std::size_t count = 0;
};

// The checks of a call before its arguments are converted, made here for
// every caller: member `dispid` called with `flags` and `argCount`
// arguments. Results: S_OK with `*call` filled; DISP_E_MEMBERNOTFOUND (no
// such member or wrong kind of call); DISP_E_BADPARAMCOUNT;
// DISP_E_EXCEPTION with `*excep` filled (putting a read-only property).
HRESULT PrepareCall(DispatchTable table, DISPID dispid, std::uint16_t flags, std::size_t argCount,
                    DispatchCall* call, ExceptionInfo* excep = nullptr);

// Runs a prepared call with its `call.count` arguments: each one missing is
// DISP_E_PARAMNOTOPTIONAL, each is converted to its declared type
// (DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW), `*argError` being the argument's
// index in declaration order; then the handler runs and by-reference
// arguments are written back. DISP_E_EXCEPTION with `*excep` filled when
// the handler refused the call (DispatchArgs::Fail). E_OUTOFMEMORY.
// Nothing changes on failure.
HRESULT RunCall(COleControl& control, const DispatchCall& call, std::span<Variant> args,
                Variant* result, unsigned* argError = nullptr, ExceptionInfo* excep = nullptr);

// PrepareCall, then RunCall: calls member `dispid` of `control` with `args` in declaration order (for a
// property put, the single new value). `flags` are the IDispatch::Invoke
// flags. By-reference arguments (RefI2, RefVariant) are written back after
// the handler ran. Results:
//   S_OK; DISP_E_MEMBERNOTFOUND (no such member or wrong kind of call);
//   DISP_E_BADPARAMCOUNT (too many or too few arguments);
//   DISP_E_PARAMNOTOPTIONAL (an argument marked missing);
//   DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW (conversion; `*argError` is the
//   argument's index in declaration order);
//   DISP_E_EXCEPTION with `*excep` filled (putting a read-only property:
//   CTL_E_SETNOTSUPPORTED; a handler that refused the call through
//   DispatchArgs::Fail: its code); E_OUTOFMEMORY. Nothing changes on failure.
HRESULT Invoke(COleControl& control, DispatchTable table, DISPID dispid, std::uint16_t flags,
               std::span<Variant> args, Variant* result, ExceptionInfo* excep = nullptr,
               unsigned* argError = nullptr);

}  // namespace orvane
