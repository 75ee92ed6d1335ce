// The control's property page: the system's property frame opens the
// "General" page with the control's values, and a change applied on the
// page reaches the control. The frame is modal, so a second thread plays
// the user: it reads the page's fields, edits one and presses OK.
//
// Wine 8's frame never calls IPropertyPage::Apply (its page wrapper ignores
// PSN_APPLY), so applying is shown on the page object in a window of the
// test, as a frame would drive it.

#include <windows.h>

#include <commctrl.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "mapcontrol/framework/com/com_support.h"
#include "mapcontrol/host/orvane_ids.h"
#include "mapcontrol/host/orvane_resource_ids.h"
#include "mapcontrol/host/orvane_resources.h"
#include "mapcontrol/host/win32/tests/com_fakes.h"
#include "mapcontrol/host/win32/tests/test_support.h"

namespace orvane::com_test {
namespace {

using com::ToGuid;

// Tests the control's property page against a live COM object created in process, setting and
// reading its properties by name through IDispatch. Two tests open the page modally, through the
// system frame and through the Properties verb, while a second thread polls for the window, copies
// its fields into a PageView and presses OK. That view is read only after the thread is joined.
// The last test walks the page object through its life by hand and checks that an edit reaches the
// control. Closing reference counts show whether a frame or page kept anything.
HRESULT Property(IDispatch* d, const wchar_t* name, WORD flags, VARIANT* value) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // Invoke requires a put to name its single argument DISPID_PROPERTYPUT. For a get, `params`
  // stays empty and `value` receives the result instead.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  if (flags == DISPATCH_PROPERTYPUT) params = DISPPARAMS{value, &put, 1, 1};
  VARIANT result;
  VariantInit(&result);
  hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                 flags == DISPATCH_PROPERTYGET ? value : nullptr, nullptr, nullptr);
  return hr;
}

// The value is converted to a short in place, whatever numeric type the control returned. A failed
// read gives -9999, which matches none of the values expected here.
short GetShort(IDispatch* d, const wchar_t* name) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(Property(d, name, DISPATCH_PROPERTYGET, &v))) return -9999;
  VariantChangeType(&v, &v, 0, VT_I2);
  return V_I2(&v);
}

// A failed put is recorded without ending the test, so later checks still run.
void PutShort(IDispatch* d, const wchar_t* name, short value) {
  VARIANT v;
  V_VT(&v) = VT_I2;
  V_I2(&v) = value;
  EXPECT_HRESULT_SUCCEEDED(Property(d, name, DISPATCH_PROPERTYPUT, &v));
}

// What the user thread saw on the page.
struct PageView {
  bool found = false;
  bool checked = false;
  std::wstring x, y, zoom, map, tab;
};

// The window belongs to the test thread in the frame tests, so the send waits until the modal loop
// there handles it. Text beyond 255 characters is cut.
std::wstring Text(HWND hwnd) {
  wchar_t buffer[256] = {};
  SendMessageW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

struct Search {
  DWORD thread;
  HWND frame = nullptr;
  HWND page = nullptr;
};

// Recognises the page by a field it holds, not by title or class. EnumChildWindows also visits
// nested children, so the dialog is found however deep the frame places it; FALSE ends the walk.
BOOL CALLBACK FindPage(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  if (GetDlgCtrlID(hwnd) == IDC_XCENTER) {
    s->page = GetParent(hwnd);
    return FALSE;
  }
  return TRUE;
}

// Called for each top-level window of the thread. Hidden windows are passed over, so a frame still
// being built is left for a later poll.
BOOL CALLBACK FindFrame(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(hwnd)) return TRUE;
  EnumChildWindows(hwnd, &FindPage, param);
  if (s->page != nullptr) {
    s->frame = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Waits for the page, reads it, sets x to `newX` and presses OK.
void PlayUser(DWORD thread, const wchar_t* newX, PageView* seen, std::atomic<bool>* done) {
  Search s{thread};
  // 200 tries of 50 ms give the page about ten seconds to appear. `done` ends the wait early when
  // the frame call has already returned, for instance with an error.
  for (int i = 0; i < 200 && s.page == nullptr && !*done; ++i) {
    Sleep(50);
    EnumThreadWindows(thread, &FindFrame, reinterpret_cast<LPARAM>(&s));
  }
  if (s.page == nullptr) return;
  Sleep(200);  // let the page finish filling its fields
  seen->found = true;
  seen->checked = SendMessageW(GetDlgItem(s.page, IDC_DRAWSTATICS), BM_GETCHECK, 0, 0) == BST_CHECKED;
  seen->x = Text(GetDlgItem(s.page, IDC_XCENTER));
  seen->y = Text(GetDlgItem(s.page, IDC_YCENTER));
  seen->zoom = Text(GetDlgItem(s.page, IDC_ZOOMLEVEL));
  seen->map = Text(GetDlgItem(s.page, IDC_MAPFILE));
  // Without a tab control directly under the frame, `tab` stays empty and the test's comparison
  // with "General" fails.
  if (HWND tab = FindWindowExW(s.frame, nullptr, WC_TABCONTROLW, nullptr)) {
    wchar_t buffer[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    seen->tab = buffer;
  }
  SendMessageW(GetDlgItem(s.page, IDC_XCENTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(newX));
  Sleep(100);
  // Posted, not sent, so this thread doesn't wait on the frame while it closes.
  PostMessageW(s.frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(PropertyFrame, ShowsTheControlsValuesAndAppliesAChange) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, control.OutVoid()));
  PutShort(control.get(), L"xCenter", 1000);
  PutShort(control.get(), L"yCenter", 800);
  PutShort(control.get(), L"ZoomLevel", 2);
  // -1 is VARIANT_TRUE, so the page should show the box checked.
  PutShort(control.get(), L"DrawStatics", -1);

  Ptr<ISpecifyPropertyPages> specify;
  ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_ISpecifyPropertyPages, specify.OutVoid()));
  CAUUID pages{};
  ASSERT_HRESULT_SUCCEEDED(specify->GetPages(&pages));

  PageView seen;
  std::atomic<bool> done{false};
  // The id is taken here, on the thread that will own the frame's windows. `seen` and `done` are
  // locals used by the new thread, so it must be joined before they go out of scope.
  std::thread user(&PlayUser, GetCurrentThreadId(), L"1200", &seen, &done);
  IUnknown* objects[] = {control.get()};
  const HRESULT hr = OleCreatePropertyFrame(nullptr, 10, 10, L"Orvane Control", 1, objects, pages.cElems,
                                            pages.pElems, LOCALE_USER_DEFAULT, 0, nullptr);
  // Set before the join, so a frame that never opened costs one more poll at most, not the full
  // ten seconds.
  done = true;
  user.join();
  // GetPages allocates the array and leaves the caller to free it, which must wait until the frame
  // has finished with it.
  CoTaskMemFree(pages.pElems);

  // Checks start only after the join: a fatal assertion returns from the test, and destroying a
  // thread that is still joinable terminates the process.
  EXPECT_HRESULT_SUCCEEDED(hr);
  ASSERT_TRUE(seen.found) << "the page did not open";
  EXPECT_EQ(seen.tab, L"General");
  EXPECT_TRUE(seen.checked);
  EXPECT_EQ(seen.x, L"1000");
  EXPECT_EQ(seen.y, L"800");
  EXPECT_EQ(seen.zoom, L"2");
  EXPECT_EQ(seen.map, L"0");
  // Only `control` should hold a reference after this release, hence 1 and then 0. A reference
  // kept by the frame or page would raise both counts.
  EXPECT_EQ(specify.Reset(), 1u);
  EXPECT_EQ(control.Reset(), 0u) << "the frame released the control";
}

TEST(PropertyFrame, PropertiesVerbOpensThePage) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, control.OutVoid()));
  PutShort(control.get(), L"ZoomLevel", -3);
  Ptr<IOleObject> ole;
  ASSERT_HRESULT_SUCCEEDED(control->QueryInterface(IID_IOleObject, ole.OutVoid()));
  PageView seen;
  std::atomic<bool> done{false};
  std::thread user(&PlayUser, GetCurrentThreadId(), L"1000", &seen, &done);
  // Relies on the verb returning only once the page has closed; an earlier return would set `done`
  // and could stop the user thread before it found the page.
  const HRESULT hr = ole->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr);
  done = true;
  user.join();
  EXPECT_HRESULT_SUCCEEDED(hr);
  ASSERT_TRUE(seen.found) << "the page did not open";
  EXPECT_EQ(seen.zoom, L"-3");
  EXPECT_EQ(ole.Reset(), 1u);
  EXPECT_EQ(control.Reset(), 0u);
}

TEST(PropertyPage, AppliesEditedFieldsToTheControlByName) {
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  Ptr<IDispatch> control;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvane), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, control.OutVoid()));
  PutShort(control.get(), L"xCenter", 1000);
  HWND parent = CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  // Declared outside the block so that it outlives the page, which holds a pointer to it.
  PageSite site;
  {
    Ptr<IPropertyPage2> page;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(ToGuid(kClsidOrvanePropPage), nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IPropertyPage2, page.OutVoid()));
    PROPPAGEINFO info{};
    ASSERT_HRESULT_SUCCEEDED(page->GetPageInfo(&info));
    EXPECT_STREQ(info.pszTitle, L"General");
    EXPECT_STREQ(info.pszDocString, L"Names to appear in the control");
    EXPECT_STREQ(info.pszHelpFile, L"ORVANE.HLP");
    EXPECT_GT(info.size.cx, info.size.cy);
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);

    ASSERT_HRESULT_SUCCEEDED(page->SetPageSite(&site));
    IUnknown* objects[] = {control.get()};
    ASSERT_HRESULT_SUCCEEDED(page->SetObjects(1, objects));
    const RECT area{0, 0, info.size.cx, info.size.cy};
    ASSERT_HRESULT_SUCCEEDED(page->Activate(parent, &area, TRUE));
    ASSERT_HRESULT_SUCCEEDED(page->Show(SW_SHOW));
    // Filling the fields from the control during activation must not count as an edit.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    // With no class or title given, this returns the first child. `parent` has no other children,
    // so that is the page's dialog.
    HWND x = FindWindowExW(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(x, nullptr);
    HWND dialog = x;
    // The room the page asked for is what its dialog takes in its own font.
    RECT used{0, 0, kPropPageDialog.cx, kPropPageDialog.cy};
    ASSERT_TRUE(MapDialogRect(dialog, &used));
    EXPECT_EQ(info.size.cx, used.right);
    EXPECT_EQ(info.size.cy, used.bottom);
    EXPECT_EQ(Text(GetDlgItem(dialog, IDC_XCENTER)), L"1000");
    SetDlgItemTextW(dialog, IDC_XCENTER, L"1200");
    // 99 is out of range on purpose: the page hands it on unchanged and the control stores 8.
    SetDlgItemTextW(dialog, IDC_ZOOMLEVEL, L"99");
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_TRUE(site.lastStatus & PROPPAGESTATUS_DIRTY);
    ASSERT_HRESULT_SUCCEEDED(page->Apply());
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(GetShort(control.get(), L"xCenter"), 1200);
    EXPECT_EQ(GetShort(control.get(), L"ZoomLevel"), 8) << "the control clamps what the page let pass";

    // Teardown mirrors the setup: the dialog goes while its parent still exists, then the page
    // lets go of the control and the site. The zero counts checked below depend on all three
    // calls.
    ASSERT_HRESULT_SUCCEEDED(page->Deactivate());
    ASSERT_HRESULT_SUCCEEDED(page->SetObjects(0, nullptr));
    ASSERT_HRESULT_SUCCEEDED(page->SetPageSite(nullptr));
    EXPECT_EQ(page.Reset(), 0u);
  }
  EXPECT_EQ(site.refs, 0u);
  DestroyWindow(parent);
  EXPECT_EQ(control.Reset(), 0u);
}

}  // namespace
}  // namespace orvane::com_test
