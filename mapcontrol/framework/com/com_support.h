#pragma once
// Small helpers every COM object of the module shares: GUID conversion, the
// QueryInterface table, the exception barrier at each interface method, and
// the module's object and lock counts.

#include <objbase.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/fallible_buffer.h"
#include "mapcontrol/framework/types.h"

namespace orvane::com {

// The Windows types, not the framework's portable ones of the same name
// (the COM method macros name them unqualified).
using HRESULT = ::HRESULT;
using DISPID = ::DISPID;

static_assert(sizeof(Guid) == sizeof(GUID));

inline GUID ToGuid(const Guid& g) {
  GUID out;
  std::memcpy(&out, &g, sizeof out);
  return out;
}
inline bool SameGuid(const GUID& a, const Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One row of a QueryInterface table: an interface and where its vtable
// pointer sits in the object. The table ends with a null IID.
struct QiEntry {
  const IID* iid;
  std::ptrdiff_t offset;
};

// Where base `I` sits inside `object`, as static_cast finds it. Bases that
// are not virtual sit at the same offset in every object of a class, so a
// QueryInterface table is a function-local static filled from the first
// object that is asked: a live object, never storage cast to one.
template <typename I, typename T>
std::ptrdiff_t BaseOffset(T* object) {
  return reinterpret_cast<char*>(static_cast<I*>(object)) - reinterpret_cast<char*>(object);
}

// Finds `riid` in `table` for `object`, the complete object the offsets
// were taken from; IUnknown is answered by the first row. Clears `*ppv`
// first; E_NOINTERFACE on a miss. Does not AddRef.
HRESULT FindInterfaceAt(char* object, const QiEntry* table, REFIID riid, void** ppv);
template <typename T>
HRESULT FindInterface(T* object, const QiEntry* table, REFIID riid, void** ppv) {
  return FindInterfaceAt(reinterpret_cast<char*>(object), table, riid, ppv);
}

// Runs `body` and turns any exception into a result, so that none crosses
// an interface.
template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Holds a reference to a COM object for a scope. A call into the host (an
// event, a site's or sink's notification) may release the host's last
// reference to the object that makes the call; every entry point that can
// lead to such a call holds one, so the object lives until the entry point
// returns and is destroyed only then.
template <typename T>
class KeepAlive {
 public:
  explicit KeepAlive(T* object) noexcept : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  KeepAlive(KeepAlive&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  KeepAlive& operator=(KeepAlive&&) = delete;
  ~KeepAlive() {
    if (m_object) m_object->Release();
  }
  T* get() const { return m_object; }

 private:
  T* m_object;
};

// Live objects and server locks of the module: DllCanUnloadNow answers S_OK
// only when both are zero.
void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);
bool ModuleInUse();

// The module's instance handle, set when the DLL is loaded.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);
// The full path of the module file, with its terminating zero, into
// `*path`; false when it cannot be had (memory ran out).
bool ModulePath(base::FallibleBuffer<wchar_t>* path);
// A string resource of the module, where the module holds it (no copy, and
// no terminating zero); empty when missing.
std::wstring_view LoadModuleString(UINT id);

// A CoTaskMem copy of `text` (for out-parameters the caller frees).
LPOLESTR CoTaskString(std::wstring_view text);

inline std::wstring GuidString(const GUID& g) {
  wchar_t buffer[40] = {};
  StringFromGUID2(g, buffer, 40);
  return buffer;
}

}  // namespace orvane::com
