// The framework's portable types.h copies values the Windows headers define
// so that the portable code never includes them. This unit holds nothing at
// run time: it compiles only if every copied value matches the SDK's own.

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <ocidl.h>

#include <cstddef>
#include <cstdint>

#include "mapcontrol/framework/types.h"

namespace orvane {
namespace {

// Inside this namespace the unqualified name is the framework's own and :: picks the SDK's. Only
// the widths are compared, so the two may be different integer types.
static_assert(sizeof(HRESULT) == sizeof(::HRESULT));
static_assert(sizeof(DISPID) == sizeof(::DISPID));

// Size alone would not notice x and y in the wrong order; with both offsets equal as well, the
// fields start at the same place in either struct.
static_assert(sizeof(Point) == sizeof(::POINT));
static_assert(offsetof(Point, x) == offsetof(::POINT, x));
static_assert(offsetof(Point, y) == offsetof(::POINT, y));

static_assert(sizeof(Rect) == sizeof(::RECT));
static_assert(offsetof(Rect, left) == offsetof(::RECT, left));
static_assert(offsetof(Rect, top) == offsetof(::RECT, top));
static_assert(offsetof(Rect, right) == offsetof(::RECT, right));
static_assert(offsetof(Rect, bottom) == offsetof(::RECT, bottom));

static_assert(sizeof(Guid) == sizeof(::GUID));
static_assert(offsetof(Guid, data1) == offsetof(::GUID, Data1));
static_assert(offsetof(Guid, data2) == offsetof(::GUID, Data2));
static_assert(offsetof(Guid, data3) == offsetof(::GUID, Data3));
static_assert(offsetof(Guid, data4) == offsetof(::GUID, Data4));
// Needed beside the total size, which padding can keep equal: with four-byte alignment, a data4 of
// 7 bytes at offset 8 would still give a Guid of 16.
static_assert(sizeof(Guid::data4) == sizeof(::GUID::Data4));

static_assert(kS_OK == S_OK);
static_assert(kS_FALSE == S_FALSE);
static_assert(kE_NOTIMPL == E_NOTIMPL);
static_assert(kE_POINTER == E_POINTER);
static_assert(kE_FAIL == E_FAIL);
static_assert(kE_UNEXPECTED == E_UNEXPECTED);
static_assert(kE_OUTOFMEMORY == E_OUTOFMEMORY);
static_assert(kE_INVALIDARG == E_INVALIDARG);
// The dispatch code returns several of these to its callers as they are, so the numbers must be
// the ones automation clients test for.
static_assert(kDISP_E_MEMBERNOTFOUND == DISP_E_MEMBERNOTFOUND);
static_assert(kDISP_E_PARAMNOTFOUND == DISP_E_PARAMNOTFOUND);
static_assert(kDISP_E_TYPEMISMATCH == DISP_E_TYPEMISMATCH);
static_assert(kDISP_E_UNKNOWNNAME == DISP_E_UNKNOWNNAME);
static_assert(kDISP_E_NONAMEDARGS == DISP_E_NONAMEDARGS);
static_assert(kDISP_E_BADVARTYPE == DISP_E_BADVARTYPE);
static_assert(kDISP_E_EXCEPTION == DISP_E_EXCEPTION);
static_assert(kDISP_E_OVERFLOW == DISP_E_OVERFLOW);
static_assert(kDISP_E_BADPARAMCOUNT == DISP_E_BADPARAMCOUNT);
static_assert(kDISP_E_PARAMNOTOPTIONAL == DISP_E_PARAMNOTOPTIONAL);
static_assert(kCTL_E_SETNOTSUPPORTED == CTL_E_SETNOTSUPPORTED);
static_assert(kCTL_E_PERMISSIONDENIED == CTL_E_PERMISSIONDENIED);

// Bit flags with the values 1, 2, 4 and 8. A caller may combine them and the dispatch code tests
// them with &, so a wrong value would select the wrong kind of call.
static_assert(kDispatchMethod == DISPATCH_METHOD);
static_assert(kDispatchPropertyGet == DISPATCH_PROPERTYGET);
static_assert(kDispatchPropertyPut == DISPATCH_PROPERTYPUT);
static_assert(kDispatchPropertyPutRef == DISPATCH_PROPERTYPUTREF);

// Hosts recognise these standard members by number, not by name, so a differing value would go
// unnoticed until run time.
static_assert(kDispidReadyState == DISPID_READYSTATE);
static_assert(kDispidReadyStateChange == DISPID_READYSTATECHANGE);
static_assert(kDispidMouseDown == DISPID_MOUSEDOWN);
static_assert(kDispidMouseMove == DISPID_MOUSEMOVE);
static_assert(kDispidMouseUp == DISPID_MOUSEUP);
static_assert(kDispidPropertyPut == DISPID_PROPERTYPUT);

// The SDK enum has two more states between loading and complete, so complete is 4 and not 2.
static_assert(kReadyStateUninitialized == READYSTATE_UNINITIALIZED);
static_assert(kReadyStateLoading == READYSTATE_LOADING);
static_assert(kReadyStateComplete == READYSTATE_COMPLETE);

static_assert(kWmMouseMove == WM_MOUSEMOVE);
static_assert(kWmLButtonDown == WM_LBUTTONDOWN);
static_assert(kWmLButtonUp == WM_LBUTTONUP);
static_assert(kWmLButtonDblClk == WM_LBUTTONDBLCLK);
static_assert(kWmRButtonDown == WM_RBUTTONDOWN);
static_assert(kWmRButtonUp == WM_RBUTTONUP);
static_assert(kWmRButtonDblClk == WM_RBUTTONDBLCLK);
static_assert(kWmMButtonDown == WM_MBUTTONDOWN);
static_assert(kWmMButtonUp == WM_MBUTTONUP);

// Bits of a mouse message's wParam. The middle button is 0x10 and not 4, because shift and control
// take 4 and 8.
static_assert(kMkLButton == MK_LBUTTON);
static_assert(kMkRButton == MK_RBUTTON);
static_assert(kMkShift == MK_SHIFT);
static_assert(kMkControl == MK_CONTROL);
static_assert(kMkMButton == MK_MBUTTON);

// kClipPaintDC and kPointerInactive are the framework's own control flags,
// with no SDK counterpart to check.

}  // namespace
}  // namespace orvane
