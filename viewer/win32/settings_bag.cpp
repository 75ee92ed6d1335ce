/*
 * Presents a SettingsFile to the control as an IPropertyBag, with each property stored as text.
 * Read looks up a name and converts its text to the type the caller asks for; Write converts a
 * value to text and stores it through Set. Both use one fixed locale, so their text forms agree,
 * and both turn C++ exceptions into HRESULTs because none may leave a COM method.
 */
#include "viewer/win32/settings_bag.h"

#include <oleauto.h>

#include <new>

#include "viewer/win32/wide_text.h"

namespace orvane::viewer {
namespace {

// The text form does not depend on the user's locale, so a file written on
// one machine reads the same on another.
constexpr LCID kInvariant = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

}  // namespace

// The new bag counts one reference, owned by the caller; null means out of memory.
CSettingsBag* CSettingsBag::Create(SettingsFile& settings) { return new (std::nothrow) CSettingsBag(settings); }

STDMETHODIMP CSettingsBag::QueryInterface(REFIID riid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyBag)) return E_NOINTERFACE;
  *object = static_cast<IPropertyBag*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CSettingsBag::AddRef() noexcept { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CSettingsBag::Release() noexcept {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

STDMETHODIMP CSettingsBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) noexcept {
  if (name == nullptr || value == nullptr) return E_POINTER;
  try {
    const auto text = m_settings.Get(Narrow(name));
    if (!text) return E_INVALIDARG;
    // The caller states the type it wants in the variant it passes in: with VT_I2, the text "1000"
    // comes back as the short 1000. VT_EMPTY leaves the value a string.
    const VARTYPE wanted = V_VT(value);
    VARIANT read;
    V_VT(&read) = VT_BSTR;
    V_BSTR(&read) = SysAllocString(Widen(*text).c_str());
    if (V_BSTR(&read) == nullptr) return E_OUTOFMEMORY;
    if (wanted != VT_EMPTY && wanted != VT_BSTR) {
      const HRESULT hr = VariantChangeTypeEx(&read, &read, kInvariant, 0, wanted);
      if (FAILED(hr)) {
        VariantClear(&read);
        return hr;
      }
    }
    // The caller's variant is replaced only now, so a failed lookup or conversion leaves it as it
    // was. The string or converted value passes to the caller, who must clear it.
    VariantClear(value);
    *value = read;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDMETHODIMP CSettingsBag::Write(LPCOLESTR name, VARIANT* value) noexcept {
  if (name == nullptr || value == nullptr) return E_POINTER;
  try {
    VARIANT text;
    VariantInit(&text);
    // VARIANT_ALPHABOOL makes a boolean "True" or "False"; without it the text would be "-1" or
    // "0".
    HRESULT hr = VariantChangeTypeEx(&text, value, kInvariant, VARIANT_ALPHABOOL, VT_BSTR);
    if (FAILED(hr)) return hr;
    // A null BSTR means an empty string. Set refuses a value with a line break, which the control
    // sees as E_INVALIDARG.
    const bool stored = m_settings.Set(Narrow(name), Narrow(V_BSTR(&text) ? V_BSTR(&text) : L""));
    VariantClear(&text);
    return stored ? S_OK : E_INVALIDARG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace orvane::viewer
