// A real container: the ATL control host window of the system's atl.dll
// creates the control by its ProgID, activates it in place, and the
// control's window shows the same pixels as the headless render.

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "mapcontrol/host/win32/tests/test_client.h"
#include "mapcontrol/host/win32/tests/test_support.h"
#include "mapcontrol/platform/device_context.h"

namespace orvane::com_test {
namespace {

using AtlAxWinInitFn = BOOL(WINAPI*)();
using AtlAxGetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);

// The host window class of each ATL version Wine ships.
struct AtlVersion {
  const wchar_t* dll;
  const wchar_t* windowClass;
};
// AtlHost tries these in order and keeps the first that starts. Each ATL version registers its own
// window class name, so a name is of use only with the DLL beside it.
constexpr AtlVersion kAtlVersions[] = {
    {L"atl.dll", L"AtlAxWin"}, {L"atl100.dll", L"AtlAxWin100"}, {L"atl80.dll", L"AtlAxWin80"}};

template <typename F>
F Proc(HMODULE module, const char* name) {
  // The step through void* keeps compilers from warning about a cast between unrelated function
  // types. A name the DLL does not export gives null, which callers must test.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Dispatches this thread's messages for about the given time. The windows belong to this thread,
// so their posted messages and paints are handled only while it pumps. The body runs before the
// time is tested, so the queue is emptied at least once even for 0 milliseconds.
void PumpMessages(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  } while (GetTickCount() < end);
}

// Looks the member up by name as a scripting container would and calls it with the given flags. An
// unknown name returns DISP_E_UNKNOWNNAME without a call. Only the result code is handed back, so
// the returned value is cleared here.
HRESULT Invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<VARIANT> args) {
  const DISPID id = IdOf(d, name);
  if (id == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
  CallResult r = Call(d, id, flags, std::move(args));
  VariantClear(&r.value);
  return r.hr;
}

// The first ATL control host of the system that starts.
struct AtlHost {
  // Stays null when no version starts; the tests check it before they use windowClass. After a
  // success the library is kept loaded, because the window class and getControl both live in it.
  HMODULE atl = nullptr;
  const wchar_t* windowClass = nullptr;
  AtlAxGetControlFn getControl = nullptr;
  AtlHost() {
    for (const AtlVersion& v : kAtlVersions) {
      atl = LoadLibraryW(v.dll);
      if (atl == nullptr) continue;
      auto init = Proc<AtlAxWinInitFn>(atl, "AtlAxWinInit");
      // AtlAxWinInit registers the host window class, so a DLL counts as usable only once this has
      // succeeded.
      if (init != nullptr && init()) {
        windowClass = v.windowClass;
        getControl = Proc<AtlAxGetControlFn>(atl, "AtlAxGetControl");
        return;
      }
      // A DLL that loads but does not start is released, and the handle is reset so that a failed
      // last try does not look like a host.
      FreeLibrary(atl);
      atl = nullptr;
    }
  }
};

// Paints the control's window now, through the container's WM_PAINT.
void PaintNow(HWND window) {
  // RDW_UPDATENOW sends WM_PAINT before the call returns; the pump afterwards handles whatever the
  // paint posted.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpMessages(100);
}

TEST(AtlContainer, HostsTheControlInPlaceAndItPaintsTheMap) {
  // Declared first, so it is destroyed last, after every interface pointer of the test.
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  testing::ClientBuilder client;
  WriteTestClient(client);
  const std::u16string directory = client.ClientDirectory();

  AtlHost atlHost;
  ASSERT_NE(atlHost.atl, nullptr) << "no ATL control host";
  const wchar_t* windowClass = atlHost.windowClass;
  auto getControl = atlHost.getControl;
  ASSERT_NE(getControl, nullptr);

  // The pixels are later copied from the window's own DC, so the frame is visible and topmost to
  // keep other windows from covering them.
  HWND frame = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"container", WS_POPUP | WS_VISIBLE, 0, 0,
                               400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(frame, nullptr);
  constexpr int kWidth = 203, kHeight = 157;
  // The ATL host class takes its window text as the name of the control to create, so this title
  // is the ProgID and the control exists once the window does.
  HWND host = CreateWindowExW(0, windowClass, L"ORVANE.OrvaneCtrl.1", WS_CHILD | WS_VISIBLE, 0, 0,
                              kWidth, kHeight, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  {
    // The inner block ends the life of the interface pointers before DestroyWindow takes down the
    // host that holds the control.
    Ptr<IUnknown> unknown;
    ASSERT_HRESULT_SUCCEEDED(getControl(host, unknown.Out()));
    ASSERT_TRUE(unknown);
    Ptr<IDispatch> map;
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IDispatch, map.OutVoid()));
    VARIANT path;
    V_VT(&path) = VT_BSTR;
    // wchar_t is 16 bits wide on Windows, so the UTF-16 path can be read through the cast.
    V_BSTR(&path) = SysAllocString(reinterpret_cast<const wchar_t*>(directory.c_str()));
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"SetClientPath", DISPATCH_METHOD, {path}));
    // These values and their order are repeated on the headless reference below; a change to one
    // side must be made to the other.
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"MapFile", DISPATCH_PROPERTYPUT, {I2(2)}));
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"SetCenter", DISPATCH_METHOD, {I2(1000), I2(800)}));
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"ZoomLevel", DISPATCH_PROPERTYPUT, {I2(1)}));

    // In place: the control has its own window inside the host's.
    Ptr<IOleInPlaceObject> inPlace;
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()));
    HWND window = nullptr;
    ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&window));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsChild(host, window));
    RECT rc{};
    // A client rectangle starts at 0,0, so right and bottom are the size. The size is taken from
    // the window itself so that the reference is drawn at exactly the same one.
    GetClientRect(window, &rc);
    const int w = rc.right, h = rc.bottom;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpMessages(300);

    // The window's pixels, read back from the screen.
    HDC windowDc = GetDC(window);
    DibDc screen(w, h, 0);
    ASSERT_TRUE(screen.ok());
    // The result is kept and tested after ReleaseDC, because a failing ASSERT returns at once and
    // would leave the DC unreleased.
    const BOOL copied = BitBlt(screen.dc(), 0, 0, w, h, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    ASSERT_TRUE(copied);

    // The same view, drawn headless at the window's size.
    HeadlessContainer reference(std::make_unique<COrvaneCtrl>(), w, h);
    reference.SetWindowed(true);
    reference.Call(u"SetClientPath", {Variant::Str(directory)});
    reference.Put(u"MapFile", Variant::I2(2));
    reference.Call(u"SetCenter", {Variant::I2(1000), Variant::I2(800)});
    reference.Put(u"ZoomLevel", Variant::I2(1));
    const platform::MemoryDeviceContext expected = reference.PaintToMemory();

    // Each comparison adds 0 or 1. Two blank images would also agree, so the count of nonzero
    // pixels must pass half the area: for 203 x 157, which is 31871 pixels, at least 15936 of
    // them.
    int differing = 0, coloured = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t pixel = screen.Pixel(x, y);
        differing += pixel != expected.Pixel(x, y);
        coloured += pixel != 0;
      }
    }
    EXPECT_EQ(differing, 0) << "of " << w * h << " pixels";
    EXPECT_GT(coloured, w * h / 2) << "the map is painted";
  }
  DestroyWindow(host);
  DestroyWindow(frame);
  PumpMessages(50);
}

// Containers ask IsDirty whether to save: a property changed and then
// painted is still unsaved; saving with "clear dirty" makes it clean, and a
// paint after that leaves it clean.
TEST(AtlContainer, APaintKeepsUnsavedChanges) {
  // IsDirty answers S_OK for unsaved changes and S_FALSE for none, so both are success codes and
  // have to be compared exactly.
  ComApartment com;
  ASSERT_HRESULT_SUCCEEDED(com.result());
  testing::ClientBuilder client;
  WriteTestClient(client);
  AtlHost atlHost;
  ASSERT_NE(atlHost.atl, nullptr) << "no ATL control host";
  ASSERT_NE(atlHost.getControl, nullptr);
  HWND frame = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"container", WS_POPUP | WS_VISIBLE, 0, 0,
                               300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(frame, nullptr);
  HWND host = CreateWindowExW(0, atlHost.windowClass, L"ORVANE.OrvaneCtrl.1", WS_CHILD | WS_VISIBLE, 0, 0,
                              160, 120, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  {
    Ptr<IUnknown> unknown;
    ASSERT_HRESULT_SUCCEEDED(atlHost.getControl(host, unknown.Out()));
    Ptr<IDispatch> map;
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IDispatch, map.OutVoid()));
    Ptr<IPersistStreamInit> persist;
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()));
    Ptr<IOleInPlaceObject> inPlace;
    ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid()));
    HWND window = nullptr;
    ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&window));
    ASSERT_NE(window, nullptr);
    VARIANT path;
    V_VT(&path) = VT_BSTR;
    // SysAllocString copies the text before the temporary directory string ends with this
    // statement.
    V_BSTR(&path) = SysAllocString(reinterpret_cast<const wchar_t*>(client.ClientDirectory().c_str()));
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"SetClientPath", DISPATCH_METHOD, {path}));
    PaintNow(window);
    // Saved once, as a container does after creating the control.
    Ptr<IStream> stream;
    // TRUE makes the stream own its memory and free it on the last release.
    ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
    ASSERT_HRESULT_SUCCEEDED(persist->Save(stream.get(), TRUE));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    // The control is clean at this point, so the S_OK that follows can come only from this
    // property.
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"MapFile", DISPATCH_PROPERTYPUT, {I2(2)}));
    EXPECT_EQ(persist->IsDirty(), S_OK);
    PaintNow(window);
    RECT stale{};
    // FALSE means no part of the window still waits for painting; without this check, a paint that
    // never happened would let the next line pass.
    EXPECT_FALSE(GetUpdateRect(window, &stale, FALSE)) << "the window was painted";
    EXPECT_EQ(persist->IsDirty(), S_OK) << "a paint does not save the change";

    // With FALSE the state is written but the control stays dirty, as when a container saves a
    // copy; only the save with TRUE clears it.
    ASSERT_HRESULT_SUCCEEDED(persist->Save(stream.get(), FALSE));
    EXPECT_EQ(persist->IsDirty(), S_OK) << "saved without clearing";
    ASSERT_HRESULT_SUCCEEDED(persist->Save(stream.get(), TRUE));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    PaintNow(window);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    // Loading what was saved, and starting anew, leave the control clean.
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"ZoomLevel", DISPATCH_PROPERTYPUT, {I2(3)}));
    EXPECT_EQ(persist->IsDirty(), S_OK);
    LARGE_INTEGER start{};
    // The saves wrote to the stream one after the other, so from position 0 Load reads the first
    // one, made before MapFile was set to 2.
    ASSERT_HRESULT_SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr));
    ASSERT_HRESULT_SUCCEEDED(persist->Load(stream.get()));
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    PaintNow(window);
    EXPECT_EQ(persist->IsDirty(), S_FALSE) << "the loaded state, painted, is still the saved one";
    // The load left the control clean, so a property is set again first; otherwise InitNew would
    // have no change to clear.
    ASSERT_HRESULT_SUCCEEDED(Invoke(map.get(), L"ZoomLevel", DISPATCH_PROPERTYPUT, {I2(3)}));
    ASSERT_HRESULT_SUCCEEDED(persist->InitNew());
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
  }
  // The child host goes before its frame, and the last pump lets messages left by the teardown run
  // before the apartment closes.
  DestroyWindow(host);
  DestroyWindow(frame);
  PumpMessages(50);
}

}  // namespace
}  // namespace orvane::com_test
