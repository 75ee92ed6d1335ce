// Lifetime, identity and the site side of the control object, and the small
// interfaces that only report fixed facts of the class.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"

#include "mapcontrol/framework/com/com_events.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {
namespace {

// 320 x 240 pixels at 96 dots per inch, in HIMETRIC units.
constexpr LONG kDefaultExtentX = 320 * 2540 / 96;
// 240 * 2540 / 96 is exactly 6350. The width, 812800 / 96, is cut from 8466.67 to 8466.
constexpr LONG kDefaultExtentY = 240 * 2540 / 96;

// MulDiv rounds to the nearest whole number, so the cut default width of 8466 (319.98 pixels)
// still comes back as 320. The resolution is fixed at 96 and not read from the screen.
LONG HimetricToPixels(LONG himetric) { return MulDiv(himetric, 96, 2540); }

}  // namespace

// The new object is born with one reference, which the local ComPtr takes over, and QueryInterface
// adds the caller's own. When the ComPtr goes out of scope the caller's reference remains. If
// `riid` was refused, nothing else holds the object and it is destroyed there.
HRESULT CreateControlObject(const ControlClass& cls, IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Aggregation is refused because the class has a single IUnknown that counts for itself and
  // never delegates to an outer object.
  if (outer != nullptr) return Answered(CLASS_E_NOAGGREGATION, L"IClassFactory::CreateInstance", L"outer=%p", outer);
  return Guarded([&]() -> HRESULT {
    std::unique_ptr<COleControl> control = cls.create();
    if (!control) return E_OUTOFMEMORY;
    ComPtr<CComControl> object;
    object.Attach(new (std::nothrow) CComControl(cls, std::move(control)));
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(riid, ppv);
  });
}

// `control` must not be null, because the body reads its event interface at once.
// CreateControlObject checks this beforehand.
CComControl::CComControl(const ControlClass& cls, std::unique_ptr<COleControl> control)
    : m_class(cls), m_control(std::move(control)), m_extent{kDefaultExtentX, kDefaultExtentY} {
  m_events = std::make_unique<CConnectionPoint>(*this, ToGuid(*m_control->GetEventIid()));
  m_control->SetSite(this);
  // Counted last: if an earlier step throws, the destructor does not run, so a count taken before
  // it would never be given back by ObjectDestroyed.
  ObjectCreated();
}

CComControl::~CComControl() {
  if (m_hwnd) {
    // With the back pointer cleared, the messages DestroyWindow sends go to DefWindowProc and not
    // into an object that is half torn down.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
  // The control loses its site before it is deleted, so its own teardown finds no site to call
  // back through.
  m_control->SetSite(nullptr);
  m_control.reset();
  m_events.reset();
  // Released here, in this order and before the module count drops, rather
  // than with the members afterwards.
  m_viewSink.Reset();
  m_oleAdvise.Reset();
  m_frame.Reset();
  m_uiWindow.Reset();
  m_inPlaceSite.Reset();
  m_clientSite.Reset();
  m_typeLib.Reset();
  ObjectDestroyed();
}

STDMETHODIMP CComControl::QueryInterface(REFIID riid, void** ppv) noexcept {
  // Each base lies at its own offset, the same in every object, so one static table serves all
  // instances. IOleWindow and IPersist are bases of several interfaces, so each is answered
  // through one chosen path.
  static const QiEntry table[] = {
      {&IID_IDispatch, BaseOffset<IDispatch>(this)},
      {&IID_IProvideClassInfo, BaseOffset<IProvideClassInfo2>(this)},
      {&IID_IProvideClassInfo2, BaseOffset<IProvideClassInfo2>(this)},
      {&IID_IConnectionPointContainer, BaseOffset<IConnectionPointContainer>(this)},
      {&IID_IOleObject, BaseOffset<IOleObject>(this)},
      {&IID_IOleWindow, BaseOffset<IOleInPlaceObject>(this)},
      {&IID_IOleInPlaceObject, BaseOffset<IOleInPlaceObject>(this)},
      {&IID_IOleInPlaceActiveObject, BaseOffset<IOleInPlaceActiveObject>(this)},
      {&IID_IOleControl, BaseOffset<IOleControl>(this)},
      {&IID_IViewObject, BaseOffset<IViewObject2>(this)},
      {&IID_IViewObject2, BaseOffset<IViewObject2>(this)},
      {&IID_IPersist, BaseOffset<IPersistStreamInit>(this)},
      {&IID_IPersistStreamInit, BaseOffset<IPersistStreamInit>(this)},
      {&IID_IPersistStorage, BaseOffset<IPersistStorage>(this)},
      {&IID_IPersistPropertyBag, BaseOffset<IPersistPropertyBag>(this)},
      {&IID_ISpecifyPropertyPages, BaseOffset<ISpecifyPropertyPages>(this)},
      {&IID_IPointerInactive, BaseOffset<IPointerInactive>(this)},
      {&IID_IObjectSafety, BaseOffset<IObjectSafety>(this)},
      {nullptr, 0},
  };
  HRESULT hr = FindInterface(this, table, riid, ppv);
  // The control's own dispatch interface is IDispatch under another name.
  if (hr == E_NOINTERFACE && m_control->GetDispatchIid() &&
      SameGuid(riid, *m_control->GetDispatchIid())) {
    *ppv = static_cast<IDispatch*>(this);
    hr = S_OK;
  }
  // The lookup only fills in the pointer; the reference is added here, once, for both ways of
  // finding an interface.
  if (SUCCEEDED(hr)) AddRef();
  if (hr == E_NOINTERFACE) TraceNoInterface(L"Control", riid);
  return hr;
}

STDMETHODIMP_(ULONG) CComControl::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CComControl::Release() noexcept {
  // The new count is kept in a local because no member may be read once the object has been
  // deleted.
  const ULONG refs = --m_refs;
  if (refs == 0) {
    // Guard against re-entry through calls made while tearing down.
    m_refs = 1;
    delete this;
  }
  return refs;
}

// ControlSite

void CComControl::InvalidateControl(bool erase) {
  // With a window, the system collects the damage and sends WM_PAINT. Without one the container
  // does the drawing, so its view sink is told, provided it registered for the content aspect.
  if (m_hwnd) {
    ::InvalidateRect(m_hwnd, nullptr, erase ? TRUE : FALSE);
    return;
  }
  if (m_viewSink && (m_viewAspects & DVASPECT_CONTENT)) m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

std::optional<Rect> CComControl::GetClientRect() const {
  if (!m_hwnd) return std::nullopt;
  RECT rc{};
  ::GetClientRect(m_hwnd, &rc);
  return Rect{rc.left, rc.top, rc.right, rc.bottom};
}

Rect CComControl::GetPositionRect() const {
  // While in place, this is the rectangle last given by the container. Otherwise it starts at 0, 0
  // and its size comes from the extent, 320 x 240 by default.
  if (m_inPlaceSite) return Rect{m_posRect.left, m_posRect.top, m_posRect.right, m_posRect.bottom};
  return Rect{0, 0, HimetricToPixels(m_extent.cx), HimetricToPixels(m_extent.cy)};
}

void CComControl::DefaultMouseMessage(std::uint32_t message, std::uint32_t, Point) {
  // A click makes an in-place active control the UI active one, as hosts
  // expect of a control that takes the focus.
  if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && m_inPlaceSite && !m_uiActive) {
    UIActivate();
  }
}

// IPersist

STDMETHODIMP CComControl::GetClassID(CLSID* clsid) noexcept {
  if (clsid == nullptr) return E_POINTER;
  *clsid = ToGuid(*m_class.clsid);
  return S_OK;
}

// ISpecifyPropertyPages

STDMETHODIMP CComControl::GetPages(CAUUID* pages) noexcept {
  if (pages == nullptr) return E_POINTER;
  // Emptied first, so that a class without pages, or a failed allocation, leaves the caller a
  // consistent empty list.
  pages->cElems = 0;
  pages->pElems = nullptr;
  const std::size_t count = m_class.propertyPages.size();
  if (count == 0) return S_OK;
  // Allocated with CoTaskMemAlloc because the caller owns the array and frees it with
  // CoTaskMemFree.
  auto* ids = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
  if (ids == nullptr) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < count; ++i) ids[i] = ToGuid(m_class.propertyPages[i]);
  pages->cElems = static_cast<ULONG>(count);
  pages->pElems = ids;
  return S_OK;
}

// IPointerInactive: the container forwards mouse moves while the control is
// not active; they reach the control as window messages in its coordinates.

STDMETHODIMP CComControl::GetActivationPolicy(DWORD* policy) noexcept {
  if (policy == nullptr) return E_POINTER;
  *policy = 0;
  // A policy of 0 asks the container neither to activate the control when the pointer enters nor
  // to deactivate it when the pointer leaves.
  return S_OK;
}

STDMETHODIMP CComControl::OnInactiveMouseMove(LPCRECT bounds, LONG x, LONG y, DWORD keyState) noexcept {
  if (bounds == nullptr) return E_POINTER;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    // The position is made relative to the control's corner: with bounds starting at 100, 50, a
    // pointer at 130, 60 becomes 30, 10.
    m_control->OnWindowMessage(WM_MOUSEMOVE, keyState, Point{x - bounds->left, y - bounds->top});
    return S_OK;
  });
}

STDMETHODIMP CComControl::OnInactiveSetCursor(LPCRECT, LONG, LONG, DWORD, BOOL) noexcept {
  const KeepAlive<CComControl> alive(this);
  // The same arrow the window class uses, so the pointer looks alike before and after activation.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return S_OK;
}

}  // namespace orvane::com
