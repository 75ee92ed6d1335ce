// IObjectSafety: a container that runs untrusted code (a web page's script)
// or loads untrusted data asks the control to be safe for it. The control
// supports both options on its automation and persistence interfaces; with
// untrusted callers on IDispatch it refuses what such a caller must not do.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"

#include <iterator>

#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {
namespace {

constexpr DWORD kSupportedSafety = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// The interfaces the options apply to, in the order of the options array.
const IID* const kSafetyInterfaces[] = {&IID_IDispatch, &IID_IPersistPropertyBag,
                                        &IID_IPersistStreamInit, &IID_IPersistStorage};
constexpr std::size_t kDispatchSafety = 0;

// The row of `riid`, or -1 for an interface the options do not apply to.
int SafetyRow(REFIID riid) {
  for (std::size_t i = 0; i < std::size(kSafetyInterfaces); ++i) {
    if (IsEqualIID(riid, *kSafetyInterfaces[i])) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

static_assert(std::size(kSafetyInterfaces) == 4, "one options word per interface");

STDMETHODIMP CComControl::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported,
                                                    DWORD* enabled) noexcept {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  *supported = 0;
  *enabled = 0;
  const int row = SafetyRow(riid);
  if (row < 0) return Answered(E_NOINTERFACE, L"IObjectSafety::GetInterfaceSafetyOptions", L"%ls", InterfaceName(riid));
  *supported = kSupportedSafety;
  *enabled = m_safetyOptions[row];
  return S_OK;
}

STDMETHODIMP CComControl::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) noexcept {
  const int row = SafetyRow(riid);
  if (row < 0) {
    return Answered(E_NOINTERFACE, L"IObjectSafety::SetInterfaceSafetyOptions", L"%ls, mask=0x%lX, enabled=0x%lX",
                    InterfaceName(riid), mask, enabled);
  }
  // An option the control cannot honour is refused, and nothing changes.
  if (mask & ~kSupportedSafety) {
    return Answered(E_FAIL, L"IObjectSafety::SetInterfaceSafetyOptions", L"%ls, mask=0x%lX, enabled=0x%lX",
                    InterfaceName(riid), mask, enabled);
  }
  DWORD& options = m_safetyOptions[row];
  options = (options & ~mask) | (enabled & mask);
  if (row != static_cast<int>(kDispatchSafety)) return S_OK;
  // The mode holds from here on; a reload of the client that runs out of
  // memory leaves the files it could not read absent.
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    m_control->SetCallerUntrusted((options & INTERFACESAFE_FOR_UNTRUSTED_CALLER) != 0);
    return S_OK;
  });
}

}  // namespace orvane::com
