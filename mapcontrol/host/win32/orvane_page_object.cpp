#include "mapcontrol/host/win32/orvane_page_object.h"

#include <memory>
#include <new>

#include "mapcontrol/framework/com/com_prop_page.h"
#include "mapcontrol/host/orvane_prop_page.h"

namespace orvane::com {

HRESULT CreateOrvanePropPageObject(IUnknown* outer, REFIID riid, void** ppv) {
  return CreatePropertyPageObject(
      []() -> std::unique_ptr<COlePropertyPage> {
        // Null when memory is short; the page needs nothing but itself.
        return std::unique_ptr<COlePropertyPage>(new (std::nothrow) COrvanePropPage());
      },
      outer, riid, ppv);
}

}  // namespace orvane::com
