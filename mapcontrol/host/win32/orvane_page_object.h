#pragma once
// The COM object of the control's property page.

#include <unknwn.h>

#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

HRESULT CreateOrvanePropPageObject(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace orvane::com
