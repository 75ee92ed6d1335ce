#include "mapcontrol/platform/win32/hdc_device_context.h"

namespace orvane::platform {

void HdcDeviceContext::SetDIBitsToDevice(int left, int top, int width, int height,
                                         const std::uint8_t* bits) {
  if (bits == nullptr || width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: the rows run top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // All scan lines at once, from the first: for a top-down bitmap the
  // source origin then is its top-left pixel.
  ::SetDIBitsToDevice(m_hdc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                      0, 0, static_cast<UINT>(height), bits, &info, DIB_RGB_COLORS);
}

}  // namespace orvane::platform
