#include "mapcontrol/host/win32/orvane_page_object.h"

#include <memory>

#include "mapcontrol/framework/com/com_prop_page.h"
#include "mapcontrol/host/orvane_prop_page.h"

namespace orvane::com {

HRESULT CreateOrvanePropPageObject(IUnknown* outer, REFIID riid, void** ppv) {
  return CreatePropertyPageObject(
      []() -> std::unique_ptr<COlePropertyPage> { return std::make_unique<COrvanePropPage>(); },
      outer, riid, ppv);
}

}  // namespace orvane::com
