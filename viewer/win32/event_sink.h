#pragma once
// The viewer's sink for the control's events (_DOrvaneEvents): MouseDown,
// MouseMove and MouseUp reach a listener of the window.

#include <oaidl.h>

namespace orvane::viewer {

struct MouseEvent {
  short button;  // 1 left, 2 right; for moves the buttons held, OR-ed (16 middle)
  short shift;   // 4 while Shift is down
  long x;        // control pixels
  long y;
};

class MouseListener {
 public:
  virtual void OnMouseDown(const MouseEvent& event) = 0;
  virtual void OnMouseMove(const MouseEvent& event) = 0;
  virtual void OnMouseUp(const MouseEvent& event) = 0;

 protected:
  ~MouseListener() = default;
};

class CEventSink final : public IDispatch {
 public:
  // The sink answers to `eventsIid` (the control's event interface) and
  // calls `listener`, until Disconnect.
  static CEventSink* Create(REFIID eventsIid, MouseListener* listener);
  void Disconnect() { m_listener = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** object) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) noexcept override;

 private:
  CEventSink(REFIID eventsIid, MouseListener* listener) : m_eventsIid(eventsIid), m_listener(listener) {}
  ~CEventSink() = default;

  LONG m_refs = 1;
  IID m_eventsIid;
  MouseListener* m_listener;
};

}  // namespace orvane::viewer
