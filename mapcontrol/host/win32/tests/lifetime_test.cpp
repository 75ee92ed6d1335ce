// A host may release its last reference to the control from inside any call
// the control makes into it: an event, a view notification, a property
// page's change. The control must finish the call that led there on live
// memory and be destroyed when that call returns. Every entry point that can
// reach the host is driven here with the host's last reference released in
// its callback; the test runs under Wine's heap checking, which fills freed
// blocks, so a use after the release faults instead of reading stale data.

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_resource_ids.h"
#include "mapcontrol/host/win32/tests/com_fakes.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// Whether ORVANE.OCX has live objects: DllCanUnloadNow answers S_OK only
// when none is left.
bool ModuleHasObjects() {
  HMODULE module = GetModuleHandleW(L"ORVANE.OCX");
  if (module == nullptr) return false;
  using CanUnload = HRESULT(STDAPICALLTYPE*)();
  auto canUnload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  return canUnload != nullptr && canUnload() != S_OK;
}

// What the host does inside its callback; set by each case.
using Callback = std::function<void()>;

// An event sink that runs the callback on every event.
class ReleasingSink : public EventSinkBase {
 public:
  ReleasingSink() : EventSinkBase(ToGuid(kDiidDOrvaneEvents)) {}
  Callback onEvent;
  int events = 0;

 protected:
  void OnEvent(DISPID, const DISPPARAMS&) override {
    ++events;
    if (onEvent) std::exchange(onEvent, nullptr)();
  }
};

// A view sink that runs the callback on a view change.
class ReleasingViewSink : public IAdviseSink {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAdviseSink)) {
      *ppv = static_cast<IAdviseSink*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {
    ++changes;
    if (onChange) std::exchange(onChange, nullptr)();
  }
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override {}
  STDMETHODIMP_(void) OnClose() override {}
  Callback onChange;
  int changes = 0;
  ULONG refs = 0;
};

class ControlLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(m_com.result());
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IUnknown, reinterpret_cast<void**>(&m_control)));
    m_parent = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 400, 300, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(m_parent, nullptr);
  }
  void TearDown() override {
    if (m_control) m_control->Release();
    if (m_parent) DestroyWindow(m_parent);
  }

  template <typename T>
  T* Query(const IID& iid) {
    T* p = nullptr;
    EXPECT_HRESULT_SUCCEEDED(m_control->QueryInterface(iid, reinterpret_cast<void**>(&p)));
    return p;
  }

  // Connects `sink` to the control's events.
  void Connect(ReleasingSink& sink) {
    IConnectionPointContainer* container = Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ASSERT_NE(container, nullptr);
    IConnectionPoint* point = nullptr;
    ASSERT_HRESULT_SUCCEEDED(container->FindConnectionPoint(ToGuid(kDiidDOrvaneEvents), &point));
    DWORD cookie = 0;
    ASSERT_HRESULT_SUCCEEDED(point->Advise(&sink, &cookie));
    point->Release();
    container->Release();
  }

  // Hands the test's reference to the host's callback: the returned
  // callback releases it, the last one.
  Callback ReleaseLast() {
    IUnknown* last = std::exchange(m_control, nullptr);
    return [last] { last->Release(); };
  }

  ComApartment m_com;
  IUnknown* m_control = nullptr;
  HWND m_parent = nullptr;
};

TEST_F(ControlLifetime, InactiveMouseMoveWhoseEventReleasesTheControl) {
  ReleasingSink sink;
  Connect(sink);
  IPointerInactive* inactive = Query<IPointerInactive>(IID_IPointerInactive);
  ASSERT_NE(inactive, nullptr);
  m_control->Release();  // the host keeps only the pointer interface
  m_control = inactive;
  sink.onEvent = ReleaseLast();
  const RECT bounds{10, 10, 330, 250};
  EXPECT_HRESULT_SUCCEEDED(inactive->OnInactiveMouseMove(&bounds, 50, 60, 0));
  EXPECT_EQ(sink.events, 1);
  EXPECT_FALSE(ModuleHasObjects()) << "the control is destroyed when the call returns";
  EXPECT_EQ(sink.refs(), 0u);
}

TEST_F(ControlLifetime, InactiveSetCursorAfterAnEventReleasedTheOtherReferences) {
  // Setting the cursor fires no event; the host's last reference goes
  // with the call's end all the same, and nothing is left behind.
  IPointerInactive* inactive = Query<IPointerInactive>(IID_IPointerInactive);
  ASSERT_NE(inactive, nullptr);
  m_control->Release();
  m_control = nullptr;
  const RECT bounds{0, 0, 320, 240};
  EXPECT_HRESULT_SUCCEEDED(inactive->OnInactiveSetCursor(&bounds, 5, 5, WM_MOUSEMOVE, FALSE));
  EXPECT_EQ(inactive->Release(), 0u);
  EXPECT_FALSE(ModuleHasObjects());
}

// Window messages: the control is in place in a window of the test, and
// the event of each mouse message releases the host's last reference.
TEST_F(ControlLifetime, WindowMessagesWhoseEventReleasesTheControl) {
  for (const UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
    SCOPED_TRACE(message);
    if (m_control == nullptr) {
      ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IUnknown, reinterpret_cast<void**>(&m_control)));
    }
    const RECT position{0, 0, 320, 240};
    InPlaceSite site(m_parent, position);
    ReleasingSink sink;
    Connect(sink);
    IOleObject* ole = Query<IOleObject>(IID_IOleObject);
    ASSERT_NE(ole, nullptr);
    ASSERT_HRESULT_SUCCEEDED(ole->SetClientSite(&site));
    ASSERT_HRESULT_SUCCEEDED(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, m_parent, &position));
    ole->Release();
    IOleWindow* window = Query<IOleWindow>(IID_IOleWindow);
    HWND hwnd = nullptr;
    ASSERT_HRESULT_SUCCEEDED(window->GetWindow(&hwnd));
    window->Release();
    sink.onEvent = ReleaseLast();
    SendMessageW(hwnd, message, 0, MAKELPARAM(40, 30));
    EXPECT_EQ(sink.events, 1);
    EXPECT_FALSE(ModuleHasObjects());
    EXPECT_FALSE(IsWindow(hwnd)) << "the control's window goes with it";
    EXPECT_EQ(site.refs(), 0u);
  }
}

// Automation: a put repaints, and the host's view sink releases the
// control while the put is still running.
TEST_F(ControlLifetime, PropertyPutWhoseViewChangeReleasesTheControl) {
  ReleasingViewSink view;
  IViewObject2* viewObject = Query<IViewObject2>(IID_IViewObject2);
  ASSERT_HRESULT_SUCCEEDED(viewObject->SetAdvise(DVASPECT_CONTENT, 0, &view));
  viewObject->Release();
  IDispatch* dispatch = Query<IDispatch>(IID_IDispatch);
  m_control->Release();
  m_control = dispatch;
  view.onChange = ReleaseLast();
  const DISPID zoomIn = IdOf(dispatch, L"ZoomIn");
  ASSERT_NE(zoomIn, DISPID_UNKNOWN);
  CallResult r = Call(dispatch, zoomIn, DISPATCH_METHOD, {});
  EXPECT_HRESULT_SUCCEEDED(r.hr);
  EXPECT_EQ(view.changes, 1);
  EXPECT_FALSE(ModuleHasObjects());
  EXPECT_EQ(view.refs, 0u);
}

// The property page: the page holds the control; applying a change repaints
// it, and the host's view sink takes the control off the page, which held
// the last reference.
TEST_F(ControlLifetime, PageApplyWhoseViewChangeTakesTheControlAway) {
  PageSite pageSite;
  ReleasingViewSink view;
  IPropertyPage* page = nullptr;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvanePropPage), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IPropertyPage, reinterpret_cast<void**>(&page)));
  ASSERT_HRESULT_SUCCEEDED(page->SetPageSite(&pageSite));
  {
    IViewObject2* viewObject = Query<IViewObject2>(IID_IViewObject2);
    ASSERT_HRESULT_SUCCEEDED(viewObject->SetAdvise(DVASPECT_CONTENT, 0, &view));
    viewObject->Release();
  }
  IUnknown* objects[] = {m_control};
  ASSERT_HRESULT_SUCCEEDED(page->SetObjects(1, objects));
  m_control->Release();
  m_control = nullptr;
  const RECT area{0, 0, 300, 200};
  ASSERT_HRESULT_SUCCEEDED(page->Activate(m_parent, &area, TRUE));
  HWND dialog = FindWindowExW(m_parent, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, IDC_XCENTER, L"1200");
  SetDlgItemTextW(dialog, IDC_YCENTER, L"900");
  ASSERT_EQ(page->IsPageDirty(), S_OK);
  view.onChange = [page] { EXPECT_HRESULT_SUCCEEDED(page->SetObjects(0, nullptr)); };
  EXPECT_HRESULT_SUCCEEDED(page->Apply());
  EXPECT_GE(view.changes, 1);
  EXPECT_EQ(view.refs, 0u) << "the control went when the page let it go";
  ASSERT_HRESULT_SUCCEEDED(page->Deactivate());
  ASSERT_HRESULT_SUCCEEDED(page->SetPageSite(nullptr));
  EXPECT_EQ(page->Release(), 0u);
  EXPECT_FALSE(ModuleHasObjects());
}

}  // namespace
}  // namespace orvane::com_test
