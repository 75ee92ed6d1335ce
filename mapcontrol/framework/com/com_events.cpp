// Events: the connection point container, the connection point of the
// event interface, and the delivery of the control's events to the sinks.

#include "mapcontrol/framework/com/com_debug.h"
#include "mapcontrol/framework/com/com_events.h"

#include <oleauto.h>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"

namespace orvane::com {
namespace {

// Enumerates the one connection point.
class CEnumConnectionPoints : public IEnumConnectionPoints {
 public:
  CEnumConnectionPoints(IConnectionPoint* point, ULONG position) : m_position(position) {
    m_point.Reset(point);
    ObjectCreated();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    static const QiEntry table[] = {
        {&IID_IEnumConnectionPoints, BaseOffset<IEnumConnectionPoints>(this)}, {nullptr, 0}};
    const HRESULT hr = FindInterface(this, table, riid, ppv);
    if (SUCCEEDED(hr)) AddRef();
    if (hr == E_NOINTERFACE) TraceNoInterface(L"EnumConnectionPoints", riid);
    return hr;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) noexcept override {
    if (points == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG n = 0;
    if (count > 0 && m_position == 0) {
      points[0] = m_point.CopyOut();
      n = 1;
      m_position = 1;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) noexcept override {
    const ULONG left = 1 - m_position;
    m_position = count >= left ? 1 : m_position + count;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() noexcept override {
    m_position = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumConnectionPoints** out) noexcept override {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) CEnumConnectionPoints(m_point.get(), m_position);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  virtual ~CEnumConnectionPoints() {
    m_point.Reset();
    ObjectDestroyed();
  }
  ULONG m_refs = 1;
  ComPtr<IConnectionPoint> m_point;
  ULONG m_position;
};

}  // namespace

STDMETHODIMP CComControl::CConnectionPoint::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  TraceNoInterface(L"ConnectionPoint", riid);
  return E_NOINTERFACE;
}

STDMETHODIMP CComControl::CConnectionPoint::GetConnectionInterface(IID* iid) noexcept {
  if (iid == nullptr) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

STDMETHODIMP CComControl::CConnectionPoint::GetConnectionPointContainer(
    IConnectionPointContainer** container) noexcept {
  if (container == nullptr) return E_POINTER;
  *container = static_cast<IConnectionPointContainer*>(&m_owner);
  m_owner.AddRef();
  return S_OK;
}

STDMETHODIMP CComControl::CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  return Guarded([&]() -> HRESULT {
    ComPtr<IDispatch> dispatch;
    // A sink implements the event interface, which is a dispatch interface.
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(dispatch.Put()))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put())))) {
      return CONNECT_E_CANNOTCONNECT;
    }
    m_sinks.emplace_back(m_nextCookie, std::move(dispatch));
    *cookie = m_nextCookie++;
    return S_OK;
  });
}

STDMETHODIMP CComControl::CConnectionPoint::Unadvise(DWORD cookie) noexcept {
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
    if (it->first == cookie) {
      // Released once the list no longer holds it.
      const ComPtr<IDispatch> sink = std::move(it->second);
      m_sinks.erase(it);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CComControl::CConnectionPoint::EnumConnections(IEnumConnections** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return Answered(E_NOTIMPL, L"IConnectionPoint::EnumConnections");
}

void CComControl::CConnectionPoint::Fire(DISPID dispid, DISPPARAMS* params) {
  // A sink may disconnect itself or others while handling the event.
  std::vector<ComPtr<IDispatch>> sinks;
  sinks.reserve(m_sinks.size());
  for (const auto& [cookie, sink] : m_sinks) sinks.push_back(sink);
  for (ComPtr<IDispatch>& sink : sinks) {
    sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr, nullptr,
                 nullptr);
    sink.Reset();
  }
}

// IConnectionPointContainer

STDMETHODIMP CComControl::EnumConnectionPoints(IEnumConnectionPoints** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) CEnumConnectionPoints(m_events.get(), 0);
  return *out ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CComControl::FindConnectionPoint(REFIID riid, IConnectionPoint** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(riid, m_events->iid())) return CONNECT_E_NOCONNECTION;
  *out = m_events.get();
  (*out)->AddRef();
  return S_OK;
}

// ControlSite: events reach every sink before the control's handler goes on.

void CComControl::FireEvent(orvane::DISPID dispid, std::span<const Variant> args) {
  if (m_freezeEvents > 0) return;
  std::vector<VARIANT> values(args.size());
  // Automation passes arguments last first.
  for (std::size_t i = 0; i < args.size(); ++i) {
    VARIANT& v = values[args.size() - 1 - i];
    VariantInit(&v);
    ToComValue(args[i], &v);
  }
  DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr,
                    static_cast<UINT>(values.size()), 0};
  const KeepAlive<CComControl> alive(this);
  m_events->Fire(dispid, &params);
  for (VARIANT& v : values) VariantClear(&v);
}

}  // namespace orvane::com
