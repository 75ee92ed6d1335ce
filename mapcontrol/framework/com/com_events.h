#pragma once
// The control's one connection point, for its event interface. It lives
// inside the control object and shares its reference count.

#include <ocidl.h>

#include "base/fallible_buffer.h"
#include "mapcontrol/framework/com/com_control.h"

namespace orvane::com {

class CComControl::CConnectionPoint : public IConnectionPoint {
 public:
  CConnectionPoint(CComControl& owner, const IID& iid) : m_owner(owner), m_iid(iid) {}
  ~CConnectionPoint();
  CConnectionPoint(const CConnectionPoint&) = delete;
  CConnectionPoint& operator=(const CConnectionPoint&) = delete;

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
  // Calls `dispid` on every sink connected when the call starts. False,
  // with no sink called, when memory for the list of those sinks ran out.
  bool Fire(DISPID dispid, DISPPARAMS* params);

 private:
  // A connected sink and the reference the list holds to it, released by
  // Unadvise or the destructor. The list is a malloc-based buffer, so that
  // Advise answers E_OUTOFMEMORY instead of throwing; its elements are
  // moved as bytes, hence a plain pointer rather than a ComPtr.
  struct Sink {
    DWORD cookie;
    IDispatch* sink;
  };
  CComControl& m_owner;
  IID m_iid;
  base::FallibleBuffer<Sink> m_sinks;
  DWORD m_nextCookie = 1;
};

}  // namespace orvane::com
