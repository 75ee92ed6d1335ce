// OLE embedding: IOleObject, in-place activation with the control's child
// window, IOleControl, and the window procedure that brings paints, size
// changes and mouse messages to the control.

#include <olectl.h>
#include <windowsx.h>

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"
#include "mapcontrol/framework/com/com_support.h"
#include "base/fallible_buffer.h"
#include "mapcontrol/platform/win32/hdc_device_context.h"

namespace orvane::com {
namespace {

constexpr wchar_t kWindowClass[] = L"OrvaneControlWindow";
// Shared by all controls of the module; 0 means the class is not registered.
ATOM g_windowClass = 0;

bool EnsureWindowClass() {
  if (g_windowClass != 0) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Without this style the system sends no double-click messages, and OnMessage forwards those to
  // the control.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &CComControl::WindowProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // What the map does not cover (the strips beyond the last whole block) is black.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kWindowClass;
  // A failure leaves 0 here, so the next activation tries again.
  g_windowClass = RegisterClassExW(&wc);
  return g_windowClass != 0;
}

}  // namespace

void CComControl::UnregisterWindowClass() {
  if (g_windowClass != 0) UnregisterClassW(kWindowClass, ModuleInstance());
  g_windowClass = 0;
}

// IOleObject

STDMETHODIMP CComControl::SetClientSite(IOleClientSite* site) noexcept {
  // Replaces the former site; a null `site` leaves the control without one, and activation then
  // needs a site passed to DoVerb.
  m_clientSite.Reset(site);
  return S_OK;
}

STDMETHODIMP CComControl::GetClientSite(IOleClientSite** site) noexcept {
  if (site == nullptr) return E_POINTER;
  *site = m_clientSite.CopyOut();
  return S_OK;
}

STDMETHODIMP CComControl::SetHostNames(LPCOLESTR, LPCOLESTR) noexcept { return S_OK; }

STDMETHODIMP CComControl::Close(DWORD saveOption) noexcept {
  // The container may drop its last reference during one of the calls below; this one keeps the
  // object until they are done.
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    // Both other save options end up here, so the prompting option saves without asking. An
    // unmodified control is not saved.
    if (saveOption != OLECLOSE_NOSAVE && m_clientSite && m_control->IsModified()) {
      m_clientSite->SaveObject();
    }
    InPlaceDeactivate();
    // Sinks are told last, when the window is already gone.
    if (m_oleAdvise) m_oleAdvise->SendOnClose();
    return S_OK;
  });
}

STDMETHODIMP CComControl::SetMoniker(DWORD which, IMoniker* moniker) noexcept {
  return Answered(E_NOTIMPL, L"IOleObject::SetMoniker", L"which=%lu, moniker=%p", which, moniker);
}

STDMETHODIMP CComControl::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) noexcept {
  if (moniker == nullptr) return E_POINTER;
  *moniker = nullptr;
  return Answered(E_NOTIMPL, L"IOleObject::GetMoniker", L"assign=%lu, which=%lu", assign, which);
}

STDMETHODIMP CComControl::InitFromData(IDataObject* data, BOOL creation, DWORD) noexcept {
  return Answered(E_NOTIMPL, L"IOleObject::InitFromData", L"data=%p, creation=%d", data, creation);
}

STDMETHODIMP CComControl::GetClipboardData(DWORD, IDataObject** data) noexcept {
  if (data == nullptr) return E_POINTER;
  *data = nullptr;
  return Answered(E_NOTIMPL, L"IOleObject::GetClipboardData");
}

// The verbs answered here are the ones EnumVerbs lists (com_verbs.cpp).
STDMETHODIMP CComControl::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent,
                                 LPCRECT) noexcept {
  const KeepAlive<CComControl> alive(this);
  return Guarded([&]() -> HRESULT {
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_UIACTIVATE:
        // The primary and UI-activate verbs also take the focus and the frame; show only makes the
        // control visible in place.
        return InPlaceActivate(activeSite, verb != OLEIVERB_SHOW);
      case OLEIVERB_INPLACEACTIVATE:
        return InPlaceActivate(activeSite, false);
      case OLEIVERB_HIDE:
        // The control stays in place with its window hidden, so a later show verb only has to show
        // it again.
        if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
        return S_OK;
      case OLEIVERB_PROPERTIES:
        return ShowProperties(parent);
      default:
        // A positive verb is one a class defines itself, and OLEOBJ_S_INVALIDVERB is a success
        // code for an unknown one. Verb 7 gets that answer, while an unhandled standard verb such
        // as OLEIVERB_OPEN (-2) gets E_NOTIMPL.
        return Answered(verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL, L"IOleObject::DoVerb", L"verb=%ld", verb);
    }
  });
}

STDMETHODIMP CComControl::Update() noexcept { return S_OK; }
STDMETHODIMP CComControl::IsUpToDate() noexcept { return S_OK; }

STDMETHODIMP CComControl::GetUserClassID(CLSID* clsid) noexcept { return GetClassID(clsid); }

STDMETHODIMP CComControl::GetUserType(DWORD, LPOLESTR* type) noexcept {
  if (type == nullptr) return E_POINTER;
  *type = nullptr;
  return Guarded([&]() -> HRESULT {
    const std::wstring_view name = LoadModuleString(m_class.userTypeNameId);
    // Without a string resource the name comes from the class's registration.
    if (name.empty()) return OleRegGetUserType(ToGuid(*m_class.clsid), USERCLASSTYPE_FULL, type);
    *type = CoTaskString(name);
    return *type ? S_OK : E_OUTOFMEMORY;
  });
}

STDMETHODIMP CComControl::SetExtent(DWORD aspect, SIZEL* size) noexcept {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // Only the stored size changes. An existing window keeps its place until the container calls
  // SetObjectRects.
  m_extent = *size;
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    m_control->InvalidateControl();
    return S_OK;
  });
}

STDMETHODIMP CComControl::GetExtent(DWORD aspect, SIZEL* size) noexcept {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = m_extent;
  return S_OK;
}

STDMETHODIMP CComControl::Advise(IAdviseSink* sink, DWORD* cookie) noexcept {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (m_oleAdvise == nullptr) {
    const HRESULT hr = CreateOleAdviseHolder(m_oleAdvise.Put());
    if (FAILED(hr)) return hr;
  }
  return m_oleAdvise->Advise(sink, cookie);
}

STDMETHODIMP CComControl::Unadvise(DWORD cookie) noexcept {
  // No holder means Advise has never succeeded in making one, so no cookie can be valid.
  if (m_oleAdvise == nullptr) return OLE_E_NOCONNECTION;
  return m_oleAdvise->Unadvise(cookie);
}

STDMETHODIMP CComControl::EnumAdvise(IEnumSTATDATA** advise) noexcept {
  if (advise == nullptr) return E_POINTER;
  *advise = nullptr;
  if (m_oleAdvise == nullptr) return S_OK;
  return m_oleAdvise->EnumAdvise(advise);
}

STDMETHODIMP CComControl::GetMiscStatus(DWORD, DWORD* status) noexcept {
  if (status == nullptr) return E_POINTER;
  *status = m_class.miscStatus;
  return S_OK;
}

STDMETHODIMP CComControl::SetColorScheme(LOGPALETTE* palette) noexcept {
  return Answered(E_NOTIMPL, L"IOleObject::SetColorScheme", L"palette=%p", palette);
}

// In-place activation

HRESULT CComControl::InPlaceActivate(IOleClientSite* activeSite, bool uiActivate) {
  // The whole setup runs only when the control is not yet in place. Repeated activation goes
  // straight to showing the window.
  if (m_inPlaceSite == nullptr) {
    IOleClientSite* site = activeSite ? activeSite : m_clientSite.get();
    if (site == nullptr) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlace;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlace.Put())))) {
      return E_NOINTERFACE;
    }
    // Compared with S_OK because a site refuses with S_FALSE, which SUCCEEDED would let through.
    if (inPlace->CanInPlaceActivate() != S_OK) return E_FAIL;
    // Stored before the site is notified: InPlaceDeactivate works from this member, and the
    // failure paths below rely on it to send the matching OnInPlaceDeactivate.
    m_inPlaceSite = std::move(inPlace);
    m_inPlaceSite->OnInPlaceActivate();

    HWND parent = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO frameInfo{};
    // The container reads the size to know which version of the structure it may fill in.
    frameInfo.cb = sizeof frameInfo;
    if (FAILED(m_inPlaceSite->GetWindow(&parent)) ||
        FAILED(m_inPlaceSite->GetWindowContext(m_frame.Put(), m_uiWindow.Put(), &pos, &clip, &frameInfo)) ||
        !EnsureWindowClass()) {
      InPlaceDeactivate();
      return E_FAIL;
    }
    // Set before the window exists, so that a message handled during its creation already finds
    // the right position.
    m_posRect = pos;
    // The rectangle is turned into position and size: 10, 20, 330, 260 gives a window of 320 x 240
    // at 10, 20. It is created hidden and shown below. The last argument carries `this` to
    // WM_NCCREATE.
    m_hwnd = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top, parent,
                             nullptr, ModuleInstance(), this);
    if (m_hwnd == nullptr) {
      InPlaceDeactivate();
      return E_FAIL;
    }
  }
  ShowWindow(m_hwnd, SW_SHOW);
  if (uiActivate && !m_uiActive) return UIActivate();
  return S_OK;
}

HRESULT CComControl::UIActivate() {
  if (m_inPlaceSite == nullptr) return E_UNEXPECTED;
  // Set first, because the calls below can lead back here, and DefaultMouseMessage and
  // InPlaceActivate test it to avoid activating twice.
  m_uiActive = true;
  m_inPlaceSite->OnUIActivate();
  auto* active = static_cast<IOleInPlaceActiveObject*>(this);
  if (m_frame) m_frame->SetActiveObject(active, nullptr);
  if (m_uiWindow) m_uiWindow->SetActiveObject(active, nullptr);
  // Null says that the control wants no room for tools of its own, so the container keeps its
  // toolbars.
  if (m_frame) m_frame->SetBorderSpace(nullptr);
  // Focus moves last, once site and frame know which object is active.
  if (m_hwnd) SetFocus(m_hwnd);
  return S_OK;
}

HRESULT CComControl::ShowProperties(HWND parent) {
  if (m_class.propertyPages.empty()) return S_OK;
  base::FallibleBuffer<GUID> pages;
  // Room for all the pages is secured here, which is why the results of the pushes are not looked
  // at.
  if (!pages.TryReserve(m_class.propertyPages.size())) return E_OUTOFMEMORY;
  for (const Guid& g : m_class.propertyPages) pages.TryPushBack(ToGuid(g));
  // Many bases derive from IUnknown, so a direct conversion would be ambiguous; going through
  // IDispatch picks one.
  IUnknown* self = static_cast<IDispatch*>(this);
  wchar_t caption[256] = {};
  LoadStringW(ModuleInstance(), m_class.userTypeNameId, caption, 256);
  // The dialog is modal, so this returns only when it is closed. The reference DoVerb holds keeps
  // the object alive meanwhile. Without a parent, the control's own window owns the dialog.
  return OleCreatePropertyFrame(parent ? parent : m_hwnd, 0, 0, caption, 1, &self,
                                static_cast<ULONG>(pages.size()), pages.data(),
                                LOCALE_USER_DEFAULT, 0, nullptr);
}

// IOleWindow

STDMETHODIMP CComControl::GetWindow(HWND* hwnd) noexcept {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = m_hwnd;
  return m_hwnd ? S_OK : E_FAIL;
}

STDMETHODIMP CComControl::ContextSensitiveHelp(BOOL enter) noexcept {
  return Answered(E_NOTIMPL, L"IOleWindow::ContextSensitiveHelp", L"enter=%d", enter);
}

// IOleInPlaceObject

STDMETHODIMP CComControl::InPlaceDeactivate() noexcept {
  if (m_inPlaceSite == nullptr) return S_OK;
  // Comes first because it still needs the frame, the UI window and the site, which are released
  // below.
  UIDeactivate();
  if (m_hwnd) {
    HWND hwnd = m_hwnd;
    // Cleared before DestroyWindow, so that code called during the destruction does not use the
    // dying window. The cleared user data likewise keeps its last messages away from this object.
    m_hwnd = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  m_frame.Reset();
  m_uiWindow.Reset();
  // The control is no longer in place when the site hears of it.
  const ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
  site->OnInPlaceDeactivate();
  return S_OK;
}

STDMETHODIMP CComControl::UIDeactivate() noexcept {
  if (!m_uiActive) return S_OK;
  m_uiActive = false;
  if (m_frame) m_frame->SetActiveObject(nullptr, nullptr);
  if (m_uiWindow) m_uiWindow->SetActiveObject(nullptr, nullptr);
  // FALSE tells the site that no undo state is kept, in keeping with the answer of
  // ReactivateAndUndo.
  if (m_inPlaceSite) m_inPlaceSite->OnUIDeactivate(FALSE);
  return S_OK;
}

STDMETHODIMP CComControl::SetObjectRects(LPCRECT pos, LPCRECT) noexcept {
  if (pos == nullptr) return E_POINTER;
  // Kept even without a window, since GetPositionRect reads it while the control is in place. The
  // clip rectangle is not used.
  m_posRect = *pos;
  if (m_hwnd) {
    SetWindowPos(m_hwnd, nullptr, pos->left, pos->top, pos->right - pos->left,
                 pos->bottom - pos->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}

STDMETHODIMP CComControl::ReactivateAndUndo() noexcept { return INPLACE_E_NOTUNDOABLE; }

// IOleInPlaceActiveObject

STDMETHODIMP CComControl::TranslateAccelerator(LPMSG) noexcept { return S_FALSE; }
STDMETHODIMP CComControl::OnFrameWindowActivate(BOOL) noexcept { return S_OK; }
STDMETHODIMP CComControl::OnDocWindowActivate(BOOL) noexcept { return S_OK; }
STDMETHODIMP CComControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) noexcept { return S_OK; }
STDMETHODIMP CComControl::EnableModeless(BOOL) noexcept { return S_OK; }

// IOleControl

STDMETHODIMP CComControl::GetControlInfo(CONTROLINFO* info) noexcept {
  if (info == nullptr) return E_POINTER;
  // The caller states how large its structure is; a smaller one is refused before anything is
  // written to it.
  if (info->cb < sizeof(CONTROLINFO)) return E_INVALIDARG;
  info->hAccel = nullptr;
  // No accelerators are offered, so the container has no mnemonics to pass to OnMnemonic.
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

STDMETHODIMP CComControl::OnMnemonic(MSG* msg) noexcept {
  return Answered(E_NOTIMPL, L"IOleControl::OnMnemonic", L"message=0x%X", msg != nullptr ? msg->message : 0u);
}
STDMETHODIMP CComControl::OnAmbientPropertyChange(DISPID) noexcept { return S_OK; }

STDMETHODIMP CComControl::FreezeEvents(BOOL freeze) noexcept {
  // After two freezes one thaw leaves a depth of 1, so events stay frozen. A thaw without a freeze
  // leaves 0, so it cannot cancel a later freeze.
  if (freeze) {
    ++m_freezeEvents;
  } else if (m_freezeEvents > 0) {
    --m_freezeEvents;
  }
  return S_OK;
}

// The window

LRESULT CALLBACK CComControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The object's address, passed as the last argument of CreateWindowExW, is tied to the window
  // here. Messages that come earlier find no object and get default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CComControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The destructor detaches the window before destroying it, so a control
  // found here is alive and stays so until its message is handled.
  const KeepAlive<CComControl> alive(self);
  try {
    return self->OnMessage(hwnd, message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's message dispatch.
    return 0;
  }
}

void CComControl::Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the damaged area as painted; without it the system would keep sending
  // WM_PAINT.
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc != nullptr) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    platform::HdcDeviceContext context(dc);
    // The control gets the whole client area for its layout and the damaged rectangle to limit
    // what it draws.
    m_control->OnDraw(&context, Rect{client.left, client.top, client.right, client.bottom},
                      Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
  }
  EndPaint(hwnd, &ps);
}

LRESULT CComControl::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // The window class does not ask for a full redraw on resizing, so the whole area is
    // invalidated here; otherwise only newly uncovered parts would be painted.
    case WM_SIZE:
      ::InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY:
      // The container may destroy the window with its own; the control
      // then has none until it is activated again.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // InPlaceDeactivate and the destructor detach the window first, so this is reached when the
      // window is destroyed from elsewhere. The comparison leaves m_hwnd alone if it does not name
      // this window.
      if (m_hwnd == hwnd) m_hwnd = nullptr;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // True means that the control used the message; otherwise the system handles it. The
      // coordinates are read as signed 16-bit values, since a captured mouse can be left of or
      // above the window: 0xFFFB is -5, not 65531.
      if (m_control->OnWindowMessage(message, static_cast<std::uint32_t>(wParam),
                                     Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace orvane::com
