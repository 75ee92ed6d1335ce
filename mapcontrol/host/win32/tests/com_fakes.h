#pragma once
// Fakes a container provides to a control: an event sink that records what
// it receives, a client site that lets the control go in place into a
// window of the test, and a site for its property page. As in a
// conformance test, a call the sink or the client site did not expect
// fails the test (and is refused), whatever the control does next.

#include <ocidl.h>
#include <windows.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {

struct ReceivedEvent {
  DISPID dispid;
  std::vector<long> args;  // in declaration order, converted to long
};

// A sink of a source's events that lives on the test's stack. It refuses
// what a source has no cause to call and an event not fired as a method;
// a sink says in OnEvent what a well-formed event does.
class EventSinkBase : public IDispatch {
 public:
  explicit EventSinkBase(const IID& eventIid) : m_iid(eventIid) {}
  virtual ~EventSinkBase() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the test's stack
  // A source fires its events by DISPID through Invoke alone.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  // An event is a method call (DISPATCH_METHOD) with IID_NULL.
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                      EXCEPINFO*, UINT*) override;

  ULONG refs() const { return m_refs; }

 protected:
  virtual void OnEvent(DISPID id, const DISPPARAMS& params) = 0;

 private:
  IID m_iid;
  ULONG m_refs = 0;
};

// Records every event with its arguments.
class EventSink : public EventSinkBase {
 public:
  using EventSinkBase::EventSinkBase;
  std::vector<ReceivedEvent> events;

 protected:
  void OnEvent(DISPID id, const DISPPARAMS& params) override;
};

// A property page's site, which answers every call and keeps the last
// status change the page reports.
class PageSite : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }  // lives on the test's stack
  STDMETHODIMP OnStatusChange(DWORD flags) override;
  STDMETHODIMP GetLocaleID(LCID* lcid) override;
  STDMETHODIMP GetPageContainer(IUnknown** unknown) override;
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

  ULONG refs = 0;
  DWORD lastStatus = 0;
};

// A client and in-place site in front of a parent window. It expects the
// calls of in-place and UI activation and deactivation (kActivation); any
// other call fails the test unless the test expects it too (Expect).
class InPlaceSite : public IOleClientSite, public IOleInPlaceSite {
 public:
  static constexpr const char* kActivation[] = {
      "GetWindow", "CanInPlaceActivate", "OnInPlaceActivate", "GetWindowContext", "OnUIActivate",
      "OnUIDeactivate", "OnInPlaceDeactivate", "ShowObject", "OnShowWindow", "GetContainer"};

  InPlaceSite(HWND parent, RECT position)
      : m_parent(parent), m_position(position), m_expected(std::begin(kActivation), std::end(kActivation)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return Called("SaveObject") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    if (m) *m = nullptr;
    return Called("GetMoniker") ? E_NOTIMPL : E_UNEXPECTED;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return Called("GetContainer") ? E_NOINTERFACE : E_UNEXPECTED;
  }
  STDMETHODIMP ShowObject() override { return Called("ShowObject") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP OnShowWindow(BOOL) override { return Called("OnShowWindow") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP RequestNewObjectLayout() override {
    return Called("RequestNewObjectLayout") ? E_NOTIMPL : E_UNEXPECTED;
  }

  // IOleInPlaceSite
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    *hwnd = m_parent;
    return Called("GetWindow") ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override {
    return Called("ContextSensitiveHelp") ? E_NOTIMPL : E_UNEXPECTED;
  }
  STDMETHODIMP CanInPlaceActivate() override { return Called("CanInPlaceActivate") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP OnInPlaceActivate() override {
    ++inPlaceActivations;
    return Called("OnInPlaceActivate") ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP OnUIActivate() override {
    ++uiActivations;
    return Called("OnUIActivate") ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *pos = m_position;
    *clip = m_position;
    return Called("GetWindowContext") ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP Scroll(SIZE) override { return Called("Scroll") ? E_NOTIMPL : E_UNEXPECTED; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return Called("OnUIDeactivate") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP OnInPlaceDeactivate() override {
    ++inPlaceDeactivations;
    return Called("OnInPlaceDeactivate") ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP DiscardUndoState() override { return Called("DiscardUndoState") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP DeactivateAndUndo() override { return Called("DeactivateAndUndo") ? S_OK : E_UNEXPECTED; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return Called("OnPosRectChange") ? S_OK : E_UNEXPECTED; }

  // Calls by method name that the test expects besides those of activation.
  void Expect(std::initializer_list<const char*> methods) { m_expected.insert(methods.begin(), methods.end()); }

  int inPlaceActivations = 0;
  int inPlaceDeactivations = 0;
  int uiActivations = 0;
  std::vector<std::string> calls;  // every call, in order
  ULONG refs() const { return m_refs; }

 private:
  // Records the call; false (after failing the test) when it was not expected.
  bool Called(const char* method);

  HWND m_parent;
  RECT m_position;
  std::set<std::string> m_expected;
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
