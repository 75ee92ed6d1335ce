#pragma once
// Fakes a container provides to a control: an event sink that records what
// it receives, and a client site that lets the control go in place into a
// window of the test.

#include <ocidl.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {

struct ReceivedEvent {
  DISPID dispid;
  std::vector<long> args;  // in declaration order, converted to long
};

class EventSink : public IDispatch {
 public:
  explicit EventSink(const IID& eventIid) : m_iid(eventIid) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the test's stack
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                      EXCEPINFO*, UINT*) override;

  std::vector<ReceivedEvent> events;
  ULONG refs() const { return m_refs; }

 private:
  IID m_iid;
  ULONG m_refs = 0;
};

// A client and in-place site in front of a parent window.
class InPlaceSite : public IOleClientSite, public IOleInPlaceSite {
 public:
  InPlaceSite(HWND parent, RECT position) : m_parent(parent), m_position(position) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    if (m) *m = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    *hwnd = m_parent;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override {
    ++inPlaceActivations;
    return S_OK;
  }
  STDMETHODIMP OnUIActivate() override {
    ++uiActivations;
    return S_OK;
  }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *pos = m_position;
    *clip = m_position;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override {
    ++inPlaceDeactivations;
    return S_OK;
  }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  int inPlaceActivations = 0;
  int inPlaceDeactivations = 0;
  int uiActivations = 0;
  ULONG refs() const { return m_refs; }

 private:
  HWND m_parent;
  RECT m_position;
  ULONG m_refs = 0;
};

// A property bag in memory, as a web page's parameter list would be.
class PropertyBag : public IPropertyBag {
 public:
  ~PropertyBag();
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

  // Stores a copy of `value` under `name`.
  void Set(const std::wstring& name, const VARIANT& value);
  const VARIANT* Find(const std::wstring& name) const;
  std::vector<std::wstring> names;  // in the order first written
  ULONG refs() const { return m_refs; }

 private:
  std::map<std::wstring, VARIANT> m_values;
  ULONG m_refs = 0;
};

}  // namespace orvane::com_test
