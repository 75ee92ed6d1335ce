/*
 * Hosts the Orvane control and turns typed C++ calls into IDispatch calls on it. Create makes the
 * control and gives it its properties, Attach then places it in a window and connects its events,
 * and Close undoes both in reverse. The property and method wrappers pack their arguments into
 * VARIANTs and pass through the private Invoke, which puts them in COM order. They need a
 * successful Create but no window, whereas DrawPicture also needs the window handle found by
 * Attach. COM failures come back as false, a default value or an HRESULT, not as exceptions.
 */
#include "viewer/win32/map_control.h"

#include <oleauto.h>
#include <olectl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "orvane.h"
#include "viewer/win32/settings_bag.h"

namespace orvane::viewer {
namespace {

using AtlAxWinInitFn = BOOL(WINAPI*)();
using AtlAxAttachControlFn = HRESULT(WINAPI*)(IUnknown*, HWND, IUnknown**);

// The control's persisted properties: a settings file that holds any of
// them was written by a viewer before.
constexpr const char* kPersistedNames[] = {"DrawStatics", "xCenter", "yCenter", "ZoomLevel", "MapFile"};

// F must match the export's real signature and calling convention, since the casts check nothing.
// A missing export gives null, which the caller has to test.
template <typename F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Eight digits are always written, so E_FAIL gives "0x80004005": ten characters and the
// terminator, which fit the buffer.
std::wstring Hex(HRESULT hr) {
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// A VT_I2 variant owns no memory, so values made here need no VariantClear.
VARIANT I2(short v) {
  VARIANT variant;
  V_VT(&variant) = VT_I2;
  V_I2(&variant) = v;
  return variant;
}

}  // namespace

// Closes any earlier control first, so it can be called again on the same object. The property
// step runs before Attach, so the control has its state before it is placed in a window. If a step
// after creation fails, Close releases what was obtained and the object is empty again.
bool CMapControl::Create(SettingsFile& settings, std::wstring& error) {
  Close();
  HRESULT hr = CoCreateInstance(CLSID_Orvane, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(m_control.Put()));
  if (FAILED(hr)) {
    m_control.Detach();
    // An in-process control must have the same bitness as the viewer, so the message names the one
    // this build needs.
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING) {
      error = L"The Orvane control is not registered.\r\n\r\nRegister ORVANE.OCX once with regsvr32 "
              L"(the " + std::wstring(sizeof(void*) == 8 ? L"64-bit" : L"32-bit") +
              L" control for this viewer), then start the viewer again.";
    } else {
      error = L"The Orvane control could not be created (" + Hex(hr) + L").";
    }
    return false;
  }
  hr = m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(m_dispatch.Put()));
  IPersistPropertyBag* persist = nullptr;
  if (SUCCEEDED(hr)) {
    hr = m_control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist));
  }
  if (SUCCEEDED(hr)) {
    bool saved = false;
    // One persisted name is enough to choose Load. For a name the file lacks, the bag's Read then
    // answers E_INVALIDARG. With none of them present the control gets InitNew instead; it
    // receives one of the two calls, not both.
    for (const char* name : kPersistedNames) saved = saved || settings.Get(name).has_value();
    if (saved) {
      CSettingsBag* bag = CSettingsBag::Create(settings);
      hr = bag == nullptr ? E_OUTOFMEMORY : persist->Load(bag, nullptr);
      // Drops only the reference from Create; a control that kept the bag would hold one of its
      // own.
      if (bag != nullptr) bag->Release();
    } else {
      hr = persist->InitNew();
    }
    persist->Release();
  }
  if (FAILED(hr)) {
    error = L"The Orvane control could not be initialised (" + Hex(hr) + L").";
    Close();
    return false;
  }
  return true;
}

// Needs a control from Create. What has been acquired when a later step fails stays in the
// members, and Close releases it.
bool CMapControl::Attach(HWND host, MouseListener* listener, std::wstring& error) {
  if (m_control == nullptr) return false;
  if (m_atl == nullptr) m_atl = LoadLibraryW(L"atl.dll");
  auto init = m_atl ? Proc<AtlAxWinInitFn>(m_atl, "AtlAxWinInit") : nullptr;
  auto attach = m_atl ? Proc<AtlAxAttachControlFn>(m_atl, "AtlAxAttachControl") : nullptr;
  // AtlAxWinInit has to succeed before the control is attached, as it sets up ATL's hosting code.
  if (init == nullptr || attach == nullptr || !init()) {
    error = L"The system's control host (atl.dll) is missing.";
    return false;
  }
  HRESULT hr = attach(m_control.get(), host, m_container.Put());
  if (FAILED(hr) || m_container == nullptr) {
    m_container.Detach();
    error = L"The Orvane control could not be placed in the window (" + Hex(hr) + L").";
    return false;
  }
  IOleInPlaceObject* inPlace = nullptr;
  // The window handle is optional here: without it Attach can still succeed, but m_window stays
  // null and DrawPicture returns false.
  if (SUCCEEDED(m_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    inPlace->GetWindow(&m_window);
    inPlace->Release();
  }
  IConnectionPointContainer* points = nullptr;
  hr = m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
  if (SUCCEEDED(hr)) {
    hr = points->FindConnectionPoint(DIID__DOrvaneEvents, m_events.Put());
    points->Release();
  }
  if (SUCCEEDED(hr)) {
    m_sink.Attach(CEventSink::Create(DIID__DOrvaneEvents, listener));
    // The cookie identifies this connection and is what Close passes to Unadvise.
    hr = m_sink == nullptr ? E_OUTOFMEMORY : m_events->Advise(m_sink.get(), &m_cookie);
  }
  if (FAILED(hr)) {
    error = L"The Orvane control's events could not be connected (" + Hex(hr) + L").";
    return false;
  }
  return true;
}

// The control calls the bag's Write for its properties, and each accepted one goes into the
// settings through Set. The two TRUE arguments clear the control's dirty flag and ask for all
// properties, including those still at their defaults.
bool CMapControl::Save(SettingsFile& settings) {
  if (m_control == nullptr) return false;
  IPersistPropertyBag* persist = nullptr;
  if (FAILED(m_control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)))) return false;
  CSettingsBag* bag = CSettingsBag::Create(settings);
  const HRESULT hr = bag == nullptr ? E_OUTOFMEMORY : persist->Save(bag, TRUE, TRUE);
  if (bag != nullptr) bag->Release();
  persist->Release();
  return SUCCEEDED(hr);
}

// Can be called repeatedly, because each step copes with members that are already empty; Create
// and the destructor rely on that. Unadvise comes first, while the connection point is still held.
void CMapControl::Close() {
  if (m_events != nullptr && m_cookie != 0) m_events->Unadvise(m_cookie);
  m_cookie = 0;
  // If something still holds the sink, a late event now finds no listener and does not reach a
  // window that may be gone.
  if (m_sink != nullptr) m_sink->Disconnect();
  m_sink.Reset();
  m_events.Reset();
  // The host deactivates the control and lets it go when its last
  // reference goes or when its window is destroyed, whichever comes first.
  m_container.Reset();
  // The window belongs to the control, so the handle is forgotten and not destroyed.
  m_window = nullptr;
  m_dispatch.Reset();
  m_control.Reset();
}

// Takes the arguments in declaration order. The copies are shallow: strings stay owned by the
// caller, who clears its own array after the call. Without a control it returns E_UNEXPECTED,
// which the wrappers turn into their default values.
HRESULT CMapControl::Invoke(DISPID id, WORD flags, VARIANT* arguments, UINT count, VARIANT* result) {
  if (m_dispatch == nullptr) return E_UNEXPECTED;
  // DISPPARAMS takes the arguments last first.
  std::vector<VARIANT> reversed(arguments, arguments + count);
  // With three arguments, reversed[0] is arguments[2] and reversed[2] is arguments[0].
  for (UINT i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i];
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, count, 0};
  // IDispatch expects the new value of a property put to be a named argument called
  // DISPID_PROPERTYPUT.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  return m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

// Converts whatever type the control returns to 16 bits. A failed call or a value that does not
// fit gives 0, which the caller cannot tell from a real 0.
short CMapControl::GetShort(DISPID id) {
  VARIANT result;
  VariantInit(&result);
  if (FAILED(Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0, &result)) ||
      FAILED(VariantChangeType(&result, &result, 0, VT_I2))) {
    VariantClear(&result);
    return 0;
  }
  return V_I2(&result);
}

void CMapControl::PutShort(DISPID id, short value) {
  VARIANT argument = I2(value);
  Invoke(id, DISPATCH_PROPERTYPUT, &argument, 1, nullptr);
}

// Works on the 16-bit form, where VARIANT_TRUE is -1, so the test is for non-zero and not for 1.
bool CMapControl::GetBool(DISPID id) { return GetShort(id) != 0; }

void CMapControl::PutBool(DISPID id, bool value) {
  VARIANT argument;
  V_VT(&argument) = VT_BOOL;
  V_BOOL(&argument) = value ? VARIANT_TRUE : VARIANT_FALSE;
  Invoke(id, DISPATCH_PROPERTYPUT, &argument, 1, nullptr);
}

// Returns 0 when the call or the conversion fails, and also when the method returns nothing and
// the result stays VT_EMPTY.
long CMapControl::Call(DISPID id, std::initializer_list<short> arguments) {
  std::vector<VARIANT> values;
  for (short a : arguments) values.push_back(I2(a));
  VARIANT result;
  VariantInit(&result);
  long value = 0;
  if (SUCCEEDED(Invoke(id, DISPATCH_METHOD, values.data(), static_cast<UINT>(values.size()), &result)) &&
      V_VT(&result) != VT_EMPTY && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4))) {
    value = V_I4(&result);
  }
  VariantClear(&result);
  return value;
}

// Does not use Call because the colour needs 32 bits and Call passes only shorts. Failure gives -1
// here, not 0.
long CMapControl::AddDrawObject(short x, short y, short type, short size, long colour) {
  VARIANT arguments[5] = {I2(x), I2(y), I2(type), I2(size), {}};
  V_VT(&arguments[4]) = VT_I4;
  V_I4(&arguments[4]) = colour;
  VARIANT result;
  VariantInit(&result);
  long index = -1;
  if (SUCCEEDED(Invoke(kAddDrawObject, DISPATCH_METHOD, arguments, 5, &result)) &&
      SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4))) {
    index = V_I4(&result);
  }
  VariantClear(&result);
  return index;
}

// Built like AddDrawObject, with the colour as a sixth, 32-bit argument and -1 on failure.
long CMapControl::AddDrawRect(short x, short y, short width, short height, short mode, long colour) {
  VARIANT arguments[6] = {I2(x), I2(y), I2(width), I2(height), I2(mode), {}};
  V_VT(&arguments[5]) = VT_I4;
  V_I4(&arguments[5]) = colour;
  VARIANT result;
  VariantInit(&result);
  long index = -1;
  if (SUCCEEDED(Invoke(kAddDrawRect, DISPATCH_METHOD, arguments, 6, &result)) &&
      SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4))) {
    index = V_I4(&result);
  }
  VariantClear(&result);
  return index;
}

// The BSTR is allocated here and stays ours through the call; VariantClear frees it afterwards.
void CMapControl::SetClientPath(const std::wstring& folder) {
  VARIANT argument;
  V_VT(&argument) = VT_BSTR;
  V_BSTR(&argument) = SysAllocString(folder.c_str());
  Invoke(kSetClientPath, DISPATCH_METHOD, &argument, 1, nullptr);
  VariantClear(&argument);
}

std::wstring CMapControl::GetCustomMulPath(short fileIndex) {
  VARIANT argument = I2(fileIndex);
  VARIANT result;
  VariantInit(&result);
  std::wstring path;
  // Only a string result is accepted, without conversion. A null BSTR stands for an empty string
  // and must not be assigned to the wstring.
  if (SUCCEEDED(Invoke(kGetCustomMulPath, DISPATCH_METHOD, &argument, 1, &result)) && V_VT(&result) == VT_BSTR &&
      V_BSTR(&result) != nullptr) {
    path = V_BSTR(&result);
  }
  VariantClear(&result);
  return path;
}

// Draws the whole client area into a 24-bit bitmap at its own size, then copies out the top-left
// part. A request for 800 x 600 from a 640 x 480 window yields 640 x 480. The picture is changed
// only after a successful draw.
bool CMapControl::DrawPicture(render::Picture& picture, int pictureWidth, int pictureHeight) {
  if (m_control == nullptr || m_window == nullptr) return false;
  RECT client{};
  GetClientRect(m_window, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return false;
  pictureWidth = std::min(pictureWidth, width);
  pictureHeight = std::min(pictureHeight, height);
  IViewObject* view = nullptr;
  if (FAILED(m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  bool drawn = false;
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const RECTL bounds{0, 0, width, height};
    drawn = SUCCEEDED(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr,
                                 nullptr, 0));
    // GDI may batch its drawing, so it has to finish before the bitmap's memory is read directly.
    GdiFlush();
    if (drawn) {
      // DIB rows are padded to four bytes; the picture's are not.
      const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
      const auto* rows = static_cast<const std::uint8_t*>(bits);
      picture.width = pictureWidth;
      picture.height = pictureHeight;
      picture.bgr.resize(static_cast<std::size_t>(pictureWidth) * pictureHeight * 3);
      // At a window width of 101 a row has 303 bytes of pixels but starts 304 after the one
      // before, so rows are copied one by one into the unpadded picture.
      for (int y = 0; y < pictureHeight; ++y) {
        std::copy_n(rows + y * stride, static_cast<std::size_t>(pictureWidth) * 3,
                    picture.bgr.begin() + static_cast<std::ptrdiff_t>(y) * pictureWidth * 3);
      }
    }
    // The bitmap must be out of the device context before DeleteObject can delete it.
    SelectObject(memory, previous);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  view->Release();
  return drawn;
}

// The control needs to exist but not to be attached; the HRESULT of the failing step, or of the
// verb, is returned.
HRESULT CMapControl::ShowProperties(HWND parent) {
  if (m_control == nullptr) return E_UNEXPECTED;
  IOleObject* object = nullptr;
  HRESULT hr = m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  RECT rect{};
  GetClientRect(parent, &rect);
  hr = object->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, parent, &rect);
  object->Release();
  return hr;
}

}  // namespace orvane::viewer
