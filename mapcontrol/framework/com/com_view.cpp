// IViewObject2: hosts draw the control into a device context of theirs
// (printing, snapshots, windowless drawing) through the same OnDraw.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"
#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/platform/win32/hdc_device_context.h"

namespace orvane::com {

// Draws the content aspect only, at the host's bounds or else over the client area of the
// control's window. The continue callback is ignored, so a host cannot cancel a drawing midway.
STDMETHODIMP CComControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDc,
                               LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                               ULONG_PTR) noexcept {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (drawDc == nullptr) return E_INVALIDARG;
  RECT rect{};
  if (bounds != nullptr) {
    rect = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
  } else if (m_hwnd != nullptr) {
    // Without bounds an active control draws as in its own window.
    ::GetClientRect(m_hwnd, &rect);
  } else {
    return E_INVALIDARG;
  }
  const KeepAlive<CComControl> alive(this);
  return Guarded([&] {
    platform::HdcDeviceContext context(drawDc);
    const Rect r{rect.left, rect.top, rect.right, rect.bottom};
    // A false result from OnDraw reaches the host as lack of memory.
    return m_control->OnDraw(&context, r, r) ? S_OK : E_OUTOFMEMORY;
  });
}

STDMETHODIMP CComControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                      LOGPALETTE** colors) noexcept {
  if (colors == nullptr) return E_POINTER;
  *colors = nullptr;
  // S_FALSE with a null palette tells the host there are no colours to merge into its own.
  return S_FALSE;
}

STDMETHODIMP CComControl::Freeze(DWORD aspect, LONG index, void*, DWORD* freeze) noexcept {
  // Cleared despite the failure, so a host that ignores the result holds no stray cookie.
  if (freeze) *freeze = 0;
  return Answered(E_NOTIMPL, L"IViewObject::Freeze", L"aspect=%lu, index=%ld", aspect, index);
}

STDMETHODIMP CComControl::Unfreeze(DWORD freeze) noexcept {
  return Answered(E_NOTIMPL, L"IViewObject::Unfreeze", L"freeze=%lu", freeze);
}

STDMETHODIMP CComControl::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) noexcept {
  // Holds one sink at a time, and null ends the connection. The old sink is released before the
  // new aspects and flags are stored, so a callback from that release still sees the old values.
  m_viewSink.Reset(sink);
  m_viewAspects = aspects;
  m_viewFlags = flags;
  return S_OK;
}

STDMETHODIMP CComControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) noexcept {
  if (aspects) *aspects = m_viewAspects;
  if (flags) *flags = m_viewFlags;
  if (sink) {
    *sink = m_viewSink.CopyOut();
  }
  return S_OK;
}

STDMETHODIMP CComControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) noexcept {
  // The index and target device are dropped, so the extent is the same for screen and printer.
  return GetExtent(aspect, size);
}

}  // namespace orvane::com
