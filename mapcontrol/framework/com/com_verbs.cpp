// The control's verbs: what EnumVerbs lists is exactly what DoVerb
// answers, so a container builds its object menu without registry keys.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_debug.h"

#include <iterator>

#include "base/malloc_allocated.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {
namespace {

struct Verb {
  LONG verb;
  const wchar_t* name;
  DWORD attributes;
};

// Edit (the primary verb) and Properties go on the container's menu; the
// standard activation verbs are answered but not offered to the user.
const Verb kVerbs[] = {
    {OLEIVERB_PRIMARY, L"&Edit", OLEVERBATTRIB_ONCONTAINERMENU},
    {OLEIVERB_PROPERTIES, L"&Properties...", OLEVERBATTRIB_ONCONTAINERMENU},
    {OLEIVERB_SHOW, L"Show", 0},
    {OLEIVERB_HIDE, L"Hide", OLEVERBATTRIB_NEVERDIRTIES},
    {OLEIVERB_UIACTIVATE, L"Activate", 0},
    {OLEIVERB_INPLACEACTIVATE, L"Activate in place", 0},
};
constexpr ULONG kVerbCount = static_cast<ULONG>(std::size(kVerbs));

// Hands out copies of the rows; each name is a CoTaskMem string the caller frees.
class CVerbEnum final : public IEnumOLEVERB, public base::MallocAllocated {
 public:
  explicit CVerbEnum(ULONG position) : m_position(position) { ObjectCreated(); }
  CVerbEnum(const CVerbEnum&) = delete;
  CVerbEnum& operator=(const CVerbEnum&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
    static const QiEntry table[] = {{&IID_IEnumOLEVERB, 0}, {nullptr, 0}};
    const HRESULT hr = FindInterface(this, table, riid, ppv);
    if (SUCCEEDED(hr)) AddRef();
    if (hr == E_NOINTERFACE) TraceNoInterface(L"EnumOLEVERB", riid);
    return hr;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  STDMETHODIMP Next(ULONG count, OLEVERB* out, ULONG* fetched) noexcept override {
    if (fetched) *fetched = 0;
    if (count == 0) return S_OK;
    if (out == nullptr) return E_POINTER;
    // Without a count to report, only one element may be asked for.
    if (fetched == nullptr && count != 1) return E_INVALIDARG;
    ULONG done = 0;
    while (done < count && m_position < kVerbCount) {
      const Verb& v = kVerbs[m_position];
      LPOLESTR name = CoTaskString(v.name);
      if (name == nullptr) {
        for (ULONG i = 0; i < done; ++i) {
          CoTaskMemFree(out[i].lpszVerbName);
          out[i].lpszVerbName = nullptr;
        }
        m_position -= done;
        return E_OUTOFMEMORY;
      }
      out[done] = OLEVERB{v.verb, name, MF_STRING | MF_ENABLED, v.attributes};
      ++done;
      ++m_position;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }

  STDMETHODIMP Skip(ULONG count) noexcept override {
    const ULONG left = kVerbCount - m_position;
    if (count > left) {
      m_position = kVerbCount;
      return S_FALSE;
    }
    m_position += count;
    return S_OK;
  }

  STDMETHODIMP Reset() noexcept override {
    m_position = 0;
    return S_OK;
  }

  STDMETHODIMP Clone(IEnumOLEVERB** out) noexcept override {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) CVerbEnum(m_position);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~CVerbEnum() { ObjectDestroyed(); }

  std::atomic<ULONG> m_refs{1};
  ULONG m_position;
};

}  // namespace

STDMETHODIMP CComControl::EnumVerbs(IEnumOLEVERB** verbs) noexcept {
  if (verbs == nullptr) return E_POINTER;
  *verbs = new (std::nothrow) CVerbEnum(0);
  return *verbs ? S_OK : E_OUTOFMEMORY;
}

}  // namespace orvane::com
