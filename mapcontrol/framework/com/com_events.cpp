// Events: the connection point container, the connection point of the
// event interface, and the delivery of the control's events to the sinks.

#include "mapcontrol/framework/com/com_debug.h"
#include "mapcontrol/framework/com/com_events.h"

#include <oleauto.h>

#include "base/malloc_allocated.h"
#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/framework/com/variant_com.h"

namespace orvane::com {
namespace {

// Enumerates the one connection point.
class CEnumConnectionPoints : public IEnumConnectionPoints, public base::MallocAllocated {
 public:
  // The reference count starts at 1, so whoever creates the enumerator already owns a reference
  // and takes no further one. ObjectCreated is paired with ObjectDestroyed in the destructor.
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
    // The new count is kept in a local because the member is gone once the object has deleted
    // itself.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // There is one element at most. Asking for 2 at the start stores one pointer, reports 1 fetched
  // and returns S_FALSE; a second call stores nothing and reports 0. `fetched` may be null only
  // when no more than one element is asked for.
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
    // The count is compared with what is left before it is added, so a huge count cannot wrap the
    // position. Skip(3) at the start has 1 left: the position becomes 1 and the answer is S_FALSE.
    m_position = count >= left ? 1 : m_position + count;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() noexcept override {
    m_position = 0;
    return S_OK;
  }
  // The copy continues from the current position, and its initial reference goes to the caller.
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
  // 0 while the point is still to be handed out, 1 afterwards. Skip subtracts it from 1 without a
  // sign, so it must not go higher.
  ULONG m_position;
};

}  // namespace

CComControl::CConnectionPoint::~CConnectionPoint() {
  // Sinks that never called Unadvise still have the list's reference, which is given up here.
  for (const Sink& s : m_sinks) s.sink->Release();
}

STDMETHODIMP CComControl::CConnectionPoint::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Only the point's own interfaces are answered; the control's others are not reachable from
  // here, although AddRef and Release count on the control.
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

// The same sink may connect twice: each call adds an entry with its own cookie, and Fire then
// calls it once per entry. On failure the cookie stays 0, a value the numbering does not start
// with.
STDMETHODIMP CComControl::CConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // A sink implements the event interface, which is a dispatch interface.
  if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // The reference QueryInterface gave passes to the list; if the list cannot grow, it is released
  // here instead.
  if (!m_sinks.TryPushBack(Sink{m_nextCookie, dispatch})) {
    dispatch->Release();
    return Answered(E_OUTOFMEMORY, L"IConnectionPoint::Advise");
  }
  *cookie = m_nextCookie++;
  return S_OK;
}

STDMETHODIMP CComControl::CConnectionPoint::Unadvise(DWORD cookie) noexcept {
  for (std::size_t i = 0; i < m_sinks.size(); ++i) {
    if (m_sinks[i].cookie == cookie) {
      IDispatch* sink = m_sinks[i].sink;
      // The entry leaves the list before the release, since the release may run the sink's code,
      // which can call back into this connection point and change the list.
      m_sinks.Erase(i);
      sink->Release();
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

bool CComControl::CConnectionPoint::Fire(DISPID dispid, DISPPARAMS* params) {
  // A sink may disconnect itself or others while handling the event: the
  // ones connected now are called, each held until its call returns. One
  // sink, the common case, needs no list.
  IDispatch* one[1];
  base::FallibleBuffer<IDispatch*> many;
  IDispatch** sinks = one;
  const std::size_t count = m_sinks.size();
  if (count > 1) {
    // Fails before any reference is taken, so there is nothing to undo.
    if (!many.TryResize(count)) return false;
    sinks = many.data();
  }
  // All references are taken before the first sink runs. If the first of three sinks disconnects
  // the second, the second is still called through this list; a sink connected meanwhile is not.
  for (std::size_t i = 0; i < count; ++i) {
    sinks[i] = m_sinks[i].sink;
    sinks[i]->AddRef();
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The sink's result is ignored, so one that fails does not keep the event from the rest.
    sinks[i]->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr, nullptr,
                     nullptr);
    sinks[i]->Release();
  }
  return true;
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
  // Only the event interface's own identifier finds the point, though Advise also accepts a sink
  // that offers nothing but IDispatch.
  if (!IsEqualIID(riid, m_events->iid())) return CONNECT_E_NOCONNECTION;
  *out = m_events.get();
  (*out)->AddRef();
  return S_OK;
}

// ControlSite: events reach every sink before the control's handler goes on.

// An event that cannot be told without memory that ran out is not fired;
// the debug channel says so. Nothing of it needs the heap otherwise.
void CComControl::FireEvent(orvane::DISPID dispid, std::span<const Variant> args) {
  // Events raised while frozen are dropped, not queued for later.
  if (m_freezeEvents > 0) return;
  // Events carry at most as many arguments as an event table row has.
  constexpr std::size_t kMaxArgs = std::tuple_size_v<decltype(EventEntry::params)>;
  if (args.size() > kMaxArgs) {
    Answered(E_INVALIDARG, L"FireEvent", L"dispid=%ld, %u arguments", static_cast<long>(dispid),
             static_cast<unsigned>(args.size()));
    return;
  }
  VARIANT values[kMaxArgs];
  const std::size_t count = args.size();
  HRESULT hr = S_OK;
  // Automation passes arguments last first.
  for (std::size_t i = 0; i < count; ++i) {
    // With three arguments, args[0] goes to values[2] and args[2] to values[0]. Initialising goes
    // on after a failed conversion, because the clearing loop at the end visits all `count`
    // entries.
    VARIANT& v = values[count - 1 - i];
    VariantInit(&v);
    if (SUCCEEDED(hr)) hr = ToComValue(args[i], &v);
  }
  DISPPARAMS params{count == 0 ? nullptr : values, nullptr, static_cast<UINT>(count), 0};
  if (SUCCEEDED(hr)) {
    // A handler may release the last outside reference to the control, so it is held until Fire
    // has returned.
    const KeepAlive<CComControl> alive(this);
    if (!m_events->Fire(dispid, &params)) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) Answered(hr, L"FireEvent (the event is not fired)", L"dispid=%ld", static_cast<long>(dispid));
  // Runs on failure too, freeing whatever was converted before it. Entries from `count` on were
  // never initialised and must not be cleared.
  for (std::size_t i = 0; i < count; ++i) VariantClear(&values[i]);
}

}  // namespace orvane::com
