#include "mapcontrol/framework/com/com_debug.h"
#include "mapcontrol/framework/com/com_prop_page.h"

#include <oleauto.h>

#include <cstring>
#include <string>

#include "mapcontrol/framework/com/variant_com.h"

namespace orvane::com {

// The page's dialog window behind the framework's dialog interface.
class CComPropertyPage::CDialog : public PageDialog {
 public:
  explicit CDialog(HWND dialog) : m_dialog(dialog) {}
  std::u16string GetItemText(int id) const override {
    HWND item = GetDlgItem(m_dialog, id);
    const int length = GetWindowTextLengthW(item);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(item, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return std::u16string(text.begin(), text.end());
  }
  void SetItemText(int id, std::u16string_view text) override {
    const std::wstring wide(text.begin(), text.end());
    SetDlgItemTextW(m_dialog, id, wide.c_str());
  }
  bool GetCheck(int id) const override { return IsDlgButtonChecked(m_dialog, id) == BST_CHECKED; }
  void SetCheck(int id, bool checked) override {
    CheckDlgButton(m_dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  void ReportFieldError(int id, std::u16string_view message) override {
    const std::wstring wide(message.begin(), message.end());
    MessageBoxW(m_dialog, wide.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    HWND item = GetDlgItem(m_dialog, id);
    SetFocus(item);
    SendMessageW(item, EM_SETSEL, 0, -1);
  }

 private:
  HWND m_dialog;
};

// The objects the page edits, through their IDispatch by property name. A
// put goes to every object; a get reads the first. The objects are the
// page's when the exchange starts, each held for the exchange: a host may
// change the page's objects, or release them, while a put runs.
class CComPropertyPage::CObjects : public PropertyAccess {
 public:
  CObjects() = default;
  CObjects(const CObjects&) = delete;
  CObjects& operator=(const CObjects&) = delete;
  ~CObjects() {
    for (IDispatch* object : m_objects) object->Release();
  }
  // Holds `objects` for the exchange; false when memory ran out.
  bool TryHold(const base::FallibleBuffer<IDispatch*>& objects) {
    if (!m_objects.TryAssign(objects.span())) return false;
    for (IDispatch* object : m_objects) object->AddRef();
    return true;
  }
  orvane::HRESULT GetProperty(std::u16string_view name, Variant* value) override {
    if (m_objects.empty()) return E_UNEXPECTED;
    IDispatch* first = m_objects[0];
    DISPID id = 0;
    HRESULT hr = IdOf(first, name, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    hr = first->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                              nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = FromComValue(result, value);
    VariantClear(&result);
    return hr;
  }
  orvane::HRESULT PutProperty(std::u16string_view name, const Variant& value) override {
    VARIANT arg;
    VariantInit(&arg);
    HRESULT hr = ToComValue(value, &arg);
    if (FAILED(hr)) return hr;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &put, 1, 1};
    for (IDispatch* object : m_objects) {
      DISPID id = 0;
      HRESULT one = IdOf(object, name, &id);
      if (SUCCEEDED(one)) {
        one = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                             nullptr, nullptr);
      }
      if (FAILED(one) && SUCCEEDED(hr)) hr = one;
    }
    VariantClear(&arg);
    return hr;
  }

 private:
  static HRESULT IdOf(IDispatch* object, std::u16string_view name, DISPID* id) {
    std::wstring wide(name.begin(), name.end());
    LPOLESTR names[] = {wide.data()};
    return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
  }
  base::FallibleBuffer<IDispatch*> m_objects;  // a reference each
};

namespace {

// Reads a dialog resource: its header, then the menu, class and title
// (each a zero-terminated string or an ordinal), then with DS_SETFONT the
// point size and the font's name. Every read stays inside the resource.
class DialogResourceReader {
 public:
  DialogResourceReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}
  bool ok() const { return m_ok; }
  WORD Word() {
    if (m_pos + 2 > m_size) {
      m_ok = false;
      return 0;
    }
    const WORD w = static_cast<WORD>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return w;
  }
  DWORD Dword() {
    const DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  // Reads a zero-terminated string into `out` (`capacity` characters with
  // its terminator; a longer one is cut there), or skips it when `out` is
  // null. Needs no memory: the page's size is asked for by hosts that may
  // have none left.
  void String(wchar_t* out = nullptr, std::size_t capacity = 0) {
    std::size_t length = 0;
    for (WORD c = Word(); m_ok && c != 0; c = Word()) {
      if (out != nullptr && length + 1 < capacity) out[length++] = static_cast<wchar_t>(c);
    }
    if (out != nullptr && capacity > 0) out[length] = L'\0';
  }
  void StringOrOrdinal() {
    const WORD first = Word();
    if (first == 0xFFFF) {
      Word();
    } else if (first != 0) {
      String();
    }
  }

 private:
  const BYTE* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

struct DialogLayout {
  SIZE units{250, 110};  // dialog units
  WORD pointSize = 0;    // 0: the system font
  wchar_t fontName[LF_FACESIZE] = {};  // as long as a font's face name may be
};

DialogLayout ReadDialogLayout(int dialogId) {
  DialogLayout layout;
  HRSRC resource = FindResourceW(ModuleInstance(), MAKEINTRESOURCEW(dialogId), RT_DIALOG);
  HGLOBAL loaded = resource ? LoadResource(ModuleInstance(), resource) : nullptr;
  const auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (data == nullptr) return layout;
  DialogResourceReader r(data, SizeofResource(ModuleInstance(), resource));
  const DWORD style = r.Dword();
  // An extended template starts with version 1 and 0xFFFF; the module's
  // dialogs are classic ones.
  if (r.ok() && (style & 0xFFFF) == 1 && (style >> 16) == 0xFFFF) return layout;
  r.Dword();  // extended styles
  r.Word();   // item count
  r.Word();   // x
  r.Word();   // y
  const auto cx = static_cast<SHORT>(r.Word());
  const auto cy = static_cast<SHORT>(r.Word());
  r.StringOrOrdinal();  // menu
  r.StringOrOrdinal();  // class
  r.String();           // title
  WORD pointSize = 0;
  wchar_t fontName[LF_FACESIZE] = {};
  if (style & DS_SETFONT) {
    pointSize = r.Word();
    r.String(fontName, LF_FACESIZE);
  }
  if (!r.ok()) return layout;
  layout.units = SIZE{cx, cy};
  layout.pointSize = pointSize;
  std::memcpy(layout.fontName, fontName, sizeof fontName);
  return layout;
}

// The dialog base units of a font as the dialog manager takes them: the
// average width of the Latin letters, rounded, and the font's height.
bool FontBaseUnits(const DialogLayout& layout, SIZE* units) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  const int pixels = MulDiv(layout.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DONTCARE,
                           layout.fontName);
  bool ok = false;
  if (font != nullptr) {
    HGDIOBJ old = SelectObject(dc, font);
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TEXTMETRICW metrics{};
    SIZE extent{};
    if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, kLetters, 52, &extent)) {
      *units = SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
      ok = units->cx > 0 && units->cy > 0;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
  return ok;
}

}  // namespace

SIZE DialogPixelSize(int dialogId) {
  const DialogLayout layout = ReadDialogLayout(dialogId);
  SIZE base{};
  if (layout.pointSize == 0 || !FontBaseUnits(layout, &base)) {
    const LONG units = GetDialogBaseUnits();
    base = SIZE{LOWORD(units), HIWORD(units)};
  }
  return SIZE{MulDiv(layout.units.cx, base.cx, 4), MulDiv(layout.units.cy, base.cy, 8)};
}

HRESULT CreatePropertyPageObject(PageFactory create, IUnknown* outer, REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return Guarded([&]() -> HRESULT {
    std::unique_ptr<COlePropertyPage> page = create();
    if (!page) return E_OUTOFMEMORY;
    ComPtr<CComPropertyPage> object;
    object.Attach(new (std::nothrow) CComPropertyPage(std::move(page)));
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(riid, ppv);
  });
}

CComPropertyPage::CComPropertyPage(std::unique_ptr<COlePropertyPage> page) : m_page(std::move(page)) {
  ObjectCreated();
}

CComPropertyPage::~CComPropertyPage() {
  if (m_dialog) {
    SetWindowLongPtrW(m_dialog, DWLP_USER, 0);
    DestroyWindow(m_dialog);
  }
  ReleaseObjects();
  m_site.Reset();
  ObjectDestroyed();
}

STDMETHODIMP CComPropertyPage::QueryInterface(REFIID riid, void** ppv) noexcept {
  static const QiEntry table[] = {
      {&IID_IPropertyPage, BaseOffset<IPropertyPage2>(this)},
      {&IID_IPropertyPage2, BaseOffset<IPropertyPage2>(this)},
      {nullptr, 0}};
  const HRESULT hr = FindInterface(this, table, riid, ppv);
  if (SUCCEEDED(hr)) AddRef();
  if (hr == E_NOINTERFACE) TraceNoInterface(L"PropertyPage", riid);
  return hr;
}

STDMETHODIMP_(ULONG) CComPropertyPage::AddRef() noexcept { return ++m_refs; }

STDMETHODIMP_(ULONG) CComPropertyPage::Release() noexcept {
  const ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

void CComPropertyPage::ReleaseObjects() {
  // Released once the page no longer lists them.
  base::FallibleBuffer<IDispatch*> objects = std::move(m_objects);
  m_objects = base::FallibleBuffer<IDispatch*>();
  for (IDispatch* object : objects) object->Release();
}

void CComPropertyPage::SetDirty(bool dirty) {
  m_dirty = dirty;
  if (m_site) m_site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE : 0);
}

INT_PTR CALLBACK CComPropertyPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<CComPropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self != nullptr && message == WM_COMMAND && !self->m_updating) {
    const KeepAlive<CComPropertyPage> alive(self);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE || code == BN_CLICKED) self->SetDirty(true);
  }
  return FALSE;
}

// IPropertyPage

STDMETHODIMP CComPropertyPage::SetPageSite(IPropertyPageSite* site) noexcept {
  m_site.Reset(site);
  return S_OK;
}

STDMETHODIMP CComPropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) noexcept {
  if (rect == nullptr) return E_POINTER;
  if (m_dialog != nullptr) return E_UNEXPECTED;
  const KeepAlive<CComPropertyPage> alive(this);
  const HRESULT hr = Guarded([&]() -> HRESULT {
    m_dialog = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(m_page->GetDialogId()), parent,
                                  &DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_dialog == nullptr) return E_FAIL;
    // The page is a dialog inside the frame's dialog: as a control parent
    // its fields join the frame's tab order, and the frame's focus and
    // default-button searches walk into it instead of circling forever.
    SetWindowLongPtrW(m_dialog, GWL_EXSTYLE,
                      GetWindowLongPtrW(m_dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    MoveWindow(m_dialog, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    CDialog dialog(m_dialog);
    CObjects objects;
    if (!objects.TryHold(m_objects)) return E_OUTOFMEMORY;
    m_updating = true;
    m_page->UpdateDialog(dialog, objects);
    m_updating = false;
    m_dirty = false;
    return S_OK;
  });
  // A page that could not show the values is not active: the next
  // Activate makes it anew.
  if (FAILED(hr) && m_dialog != nullptr) {
    DestroyWindow(m_dialog);
    m_dialog = nullptr;
  }
  m_updating = false;
  return hr;
}

STDMETHODIMP CComPropertyPage::Deactivate() noexcept {
  if (m_dialog) DestroyWindow(m_dialog);
  m_dialog = nullptr;
  return S_OK;
}

STDMETHODIMP CComPropertyPage::GetPageInfo(PROPPAGEINFO* info) noexcept {
  if (info == nullptr) return E_POINTER;
  return Guarded([&]() -> HRESULT {
    const std::wstring_view title = LoadModuleString(static_cast<UINT>(m_page->GetCaptionId()));
    const std::u16string_view doc = m_page->GetHelpDescription();
    const std::u16string_view help = m_page->GetHelpFile();
    // The frame makes this much room for the page: the dialog's size in
    // pixels of its own font, as the dialog manager will lay it out.
    const SIZE size = DialogPixelSize(m_page->GetDialogId());
    LPOLESTR texts[3] = {
        CoTaskString(title),
        CoTaskString(std::wstring_view(reinterpret_cast<const wchar_t*>(doc.data()), doc.size())),
        CoTaskString(std::wstring_view(reinterpret_cast<const wchar_t*>(help.data()), help.size()))};
    if (texts[0] == nullptr || texts[1] == nullptr || texts[2] == nullptr) {
      for (LPOLESTR text : texts) CoTaskMemFree(text);
      return Answered(E_OUTOFMEMORY, L"IPropertyPage::GetPageInfo");
    }
    info->cb = sizeof(PROPPAGEINFO);
    info->size = size;
    info->pszTitle = texts[0];
    info->pszDocString = texts[1];
    info->pszHelpFile = texts[2];
    info->dwHelpContext = m_page->GetHelpContext();
    return S_OK;
  });
}

STDMETHODIMP CComPropertyPage::SetObjects(ULONG count, IUnknown** objects) noexcept {
  if (count > 0 && objects == nullptr) return E_POINTER;
  return Guarded([&]() -> HRESULT {
    ReleaseObjects();
    // Room for all of them first, so that running out of memory leaves the
    // page with none rather than some.
    if (!m_objects.TryReserve(count)) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < count; ++i) {
      IDispatch* dispatch = nullptr;
      if (objects[i] && SUCCEEDED(objects[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        m_objects.TryPushBack(dispatch);  // room was made above
      }
    }
    return S_OK;
  });
}

STDMETHODIMP CComPropertyPage::Show(UINT cmdShow) noexcept {
  if (m_dialog == nullptr) return E_UNEXPECTED;
  ShowWindow(m_dialog, static_cast<int>(cmdShow));
  return S_OK;
}

STDMETHODIMP CComPropertyPage::Move(LPCRECT rect) noexcept {
  if (rect == nullptr) return E_POINTER;
  if (m_dialog == nullptr) return E_UNEXPECTED;
  MoveWindow(m_dialog, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
  return S_OK;
}

STDMETHODIMP CComPropertyPage::IsPageDirty() noexcept { return m_dirty ? S_OK : S_FALSE; }

STDMETHODIMP CComPropertyPage::Apply() noexcept {
  if (m_dialog == nullptr || !m_dirty) return S_OK;
  const KeepAlive<CComPropertyPage> alive(this);
  return Guarded([&]() -> HRESULT {
    CDialog dialog(m_dialog);
    CObjects objects;
    if (!objects.TryHold(m_objects)) return E_OUTOFMEMORY;
    // A refused field keeps the page open with its values, unapplied.
    if (!m_page->ApplyChanges(dialog, objects)) return E_FAIL;
    SetDirty(false);
    return S_OK;
  });
}

STDMETHODIMP CComPropertyPage::Help(LPCOLESTR directory) noexcept {
  return Answered(E_NOTIMPL, L"IPropertyPage::Help", L"%ls", directory != nullptr ? directory : L"(null)");
}

STDMETHODIMP CComPropertyPage::TranslateAccelerator(MSG* msg) noexcept {
  if (msg == nullptr) return E_POINTER;
  if (m_dialog && IsDialogMessageW(m_dialog, msg)) return S_OK;
  return S_FALSE;
}

STDMETHODIMP CComPropertyPage::EditProperty(DISPID dispid) noexcept {
  return Answered(E_NOTIMPL, L"IPropertyPage2::EditProperty", L"dispid=%ld", static_cast<long>(dispid));
}

}  // namespace orvane::com
