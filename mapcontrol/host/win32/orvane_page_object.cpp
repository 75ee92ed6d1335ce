#include "mapcontrol/host/win32/orvane_page_object.h"

namespace orvane::com {

HRESULT CreateOrvanePropPageObject(IUnknown* outer, REFIID, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return E_NOTIMPL;
}

}  // namespace orvane::com
