/*
 * Receives the control's events as IDispatch calls and hands the three mouse events to a
 * MouseListener. Invoke converts the four arguments through Argument, packs them into a MouseEvent
 * and calls the matching listener method before it returns. The sink lives by its reference count,
 * but the listener is a plain pointer that is not owned; once Disconnect has cleared it, events
 * are still accepted and then dropped.
 */
#include "viewer/win32/event_sink.h"

#include <olectl.h>

#include <new>

namespace orvane::viewer {
namespace {

// Argument `index` in declaration order as a 32-bit integer; DISPPARAMS
// holds the arguments last first.
bool Argument(const DISPPARAMS& params, UINT index, long* out) {
  // With four arguments, index 0 reads rgvarg[3] and index 3 reads rgvarg[0]. Without this check a
  // larger index would wrap the unsigned subtraction below.
  if (index >= params.cArgs) return false;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &params.rgvarg[params.cArgs - 1 - index], 0, VT_I4))) return false;
  *out = V_I4(&converted);
  return true;
}

}  // namespace

// The new sink already counts one reference, which belongs to the caller. The result is null when
// memory runs out.
CEventSink* CEventSink::Create(REFIID eventsIid, MouseListener* listener) {
  return new (std::nothrow) CEventSink(eventsIid, listener);
}

STDMETHODIMP CEventSink::QueryInterface(REFIID riid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Events arrive through IDispatch::Invoke, so a request for the event interface gets the same
  // pointer as one for IDispatch.
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, m_eventsIid)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CEventSink::AddRef() noexcept { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CEventSink::Release() noexcept {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

STDMETHODIMP CEventSink::GetTypeInfoCount(UINT* count) noexcept {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                UINT*) noexcept {
  if (result != nullptr) VariantInit(result);
  // Other events succeed here, before their parameters are looked at.
  if (id != DISPID_MOUSEDOWN && id != DISPID_MOUSEMOVE && id != DISPID_MOUSEUP) return S_OK;
  if (params == nullptr) return E_POINTER;
  long button = 0, shift = 0, x = 0, y = 0;
  if (!Argument(*params, 0, &button) || !Argument(*params, 1, &shift) || !Argument(*params, 2, &x) ||
      !Argument(*params, 3, &y)) {
    return DISP_E_BADPARAMCOUNT;
  }
  if (m_listener == nullptr) return S_OK;
  const MouseEvent event{static_cast<short>(button), static_cast<short>(shift), x, y};
  // An exception must not cross the COM boundary; leaving this noexcept method, it would end the
  // process.
  try {
    if (id == DISPID_MOUSEDOWN) m_listener->OnMouseDown(event);
    if (id == DISPID_MOUSEMOVE) m_listener->OnMouseMove(event);
    if (id == DISPID_MOUSEUP) m_listener->OnMouseUp(event);
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

}  // namespace orvane::viewer
