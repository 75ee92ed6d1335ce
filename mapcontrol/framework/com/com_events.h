#pragma once
// The control's one connection point, for its event interface. It lives
// inside the control object and shares its reference count.

#include <ocidl.h>

#include <utility>
#include <vector>

#include "mapcontrol/framework/com/com_control.h"

namespace orvane::com {

class CComControl::CConnectionPoint : public IConnectionPoint {
 public:
  CConnectionPoint(CComControl& owner, const IID& iid) : m_owner(owner), m_iid(iid) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_owner.AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return m_owner.Release(); }

  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) noexcept override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
  STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) noexcept override;

  const IID& iid() const { return m_iid; }
  // Calls `dispid` on every sink connected when the call starts.
  void Fire(DISPID dispid, DISPPARAMS* params);

 private:
  CComControl& m_owner;
  IID m_iid;
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> m_sinks;
  DWORD m_nextCookie = 1;
};

}  // namespace orvane::com
