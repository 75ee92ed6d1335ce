#pragma once
// Plain types of the control framework: points, rectangles, identifiers and
// the automation result codes, with the values Windows gives them so that
// the COM back end passes them through unchanged.

#include <cstdint>

namespace orvane {

using DISPID = std::int32_t;
using HRESULT = std::int32_t;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Same layout as the Windows GUID.
struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};

constexpr HRESULT Hr(std::uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

constexpr HRESULT kS_OK = 0;
constexpr HRESULT kS_FALSE = 1;
constexpr HRESULT kE_NOTIMPL = Hr(0x80004001);
constexpr HRESULT kE_POINTER = Hr(0x80004003);
constexpr HRESULT kE_FAIL = Hr(0x80004005);
constexpr HRESULT kE_UNEXPECTED = Hr(0x8000FFFF);
constexpr HRESULT kE_OUTOFMEMORY = Hr(0x8007000E);
constexpr HRESULT kE_INVALIDARG = Hr(0x80070057);
constexpr HRESULT kDISP_E_MEMBERNOTFOUND = Hr(0x80020003);
constexpr HRESULT kDISP_E_PARAMNOTFOUND = Hr(0x80020004);
constexpr HRESULT kDISP_E_TYPEMISMATCH = Hr(0x80020005);
constexpr HRESULT kDISP_E_UNKNOWNNAME = Hr(0x80020006);
constexpr HRESULT kDISP_E_NONAMEDARGS = Hr(0x80020007);
constexpr HRESULT kDISP_E_BADVARTYPE = Hr(0x80020008);
constexpr HRESULT kDISP_E_EXCEPTION = Hr(0x80020009);
constexpr HRESULT kDISP_E_OVERFLOW = Hr(0x8002000A);
constexpr HRESULT kDISP_E_BADPARAMCOUNT = Hr(0x8002000E);
constexpr HRESULT kDISP_E_PARAMNOTOPTIONAL = Hr(0x8002000F);
// The control error for putting a read-only property.
constexpr HRESULT kCTL_E_SETNOTSUPPORTED = Hr(0x800A017F);
// The control error for an operation the caller may not perform.
constexpr HRESULT kCTL_E_PERMISSIONDENIED = Hr(0x800A0046);

// IDispatch::Invoke flags.
constexpr std::uint16_t kDispatchMethod = 1;
constexpr std::uint16_t kDispatchPropertyGet = 2;
constexpr std::uint16_t kDispatchPropertyPut = 4;
constexpr std::uint16_t kDispatchPropertyPutRef = 8;

constexpr DISPID kDispidReadyState = -525;
constexpr DISPID kDispidReadyStateChange = -609;
constexpr DISPID kDispidMouseDown = -605;
constexpr DISPID kDispidMouseMove = -606;
constexpr DISPID kDispidMouseUp = -607;
constexpr DISPID kDispidPropertyPut = -3;

constexpr std::int32_t kReadyStateUninitialized = 0;
constexpr std::int32_t kReadyStateLoading = 1;
constexpr std::int32_t kReadyStateComplete = 4;

// Window messages and key flags the control handles, with their Windows values.
constexpr std::uint32_t kWmMouseMove = 0x0200;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmLButtonUp = 0x0202;
constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
constexpr std::uint32_t kWmRButtonDown = 0x0204;
constexpr std::uint32_t kWmRButtonUp = 0x0205;
constexpr std::uint32_t kWmRButtonDblClk = 0x0206;
constexpr std::uint32_t kWmMButtonDown = 0x0207;
constexpr std::uint32_t kWmMButtonUp = 0x0208;

constexpr std::uint32_t kMkLButton = 0x0001;
constexpr std::uint32_t kMkRButton = 0x0002;
constexpr std::uint32_t kMkShift = 0x0004;
constexpr std::uint32_t kMkControl = 0x0008;
constexpr std::uint32_t kMkMButton = 0x0010;

// Control flags (GetControlFlags).
constexpr std::uint32_t kClipPaintDC = 0x1;
constexpr std::uint32_t kPointerInactive = 0x4;

}  // namespace orvane
