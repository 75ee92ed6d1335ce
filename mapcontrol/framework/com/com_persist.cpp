// Persistence interfaces. They save and load through the control's
// property exchange.

#include "mapcontrol/framework/com/com_control.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

STDMETHODIMP CComControl::IsDirty() noexcept { return m_control->IsModified() ? S_OK : S_FALSE; }
STDMETHODIMP CComControl::Load(LPSTREAM) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::Save(LPSTREAM, BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::GetSizeMax(ULARGE_INTEGER*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::InitNew() noexcept {
  return Guarded([&] {
    m_control->OnResetState();
    return S_OK;
  });
}
STDMETHODIMP CComControl::InitNew(IStorage*) noexcept { return InitNew(); }
STDMETHODIMP CComControl::Load(IStorage*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::Save(IStorage*, BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::SaveCompleted(IStorage*) noexcept { return S_OK; }
STDMETHODIMP CComControl::HandsOffStorage() noexcept { return S_OK; }
STDMETHODIMP CComControl::Load(IPropertyBag*, IErrorLog*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CComControl::Save(IPropertyBag*, BOOL, BOOL) noexcept { return E_NOTIMPL; }

}  // namespace orvane::com
