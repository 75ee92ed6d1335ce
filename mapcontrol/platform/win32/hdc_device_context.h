#pragma once
// The device context of a Windows host, as the control paints into it.

#include <windows.h>

#include "mapcontrol/platform/device_context.h"

namespace orvane::platform {

class HdcDeviceContext : public DeviceContext {
 public:
  // Wraps `hdc` without owning it; the caller releases it. A null handle is
  // passed on to GDI, which refuses it, as it would be in a direct call.
  explicit HdcDeviceContext(HDC hdc) noexcept : m_hdc(hdc) {}

  void SetDIBitsToDevice(int left, int top, int width, int height,
                         const std::uint8_t* bits) override;

  HDC hdc() const noexcept { return m_hdc; }

 private:
  HDC m_hdc;
};

}  // namespace orvane::platform
