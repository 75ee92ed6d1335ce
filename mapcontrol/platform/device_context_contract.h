#pragma once
// The contract every DeviceContext keeps, as a parameterised test: a surface
// is filled with one colour, takes bitmaps and is read back pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "mapcontrol/platform/device_context.h"

namespace orvane::platform::testing {

class Surface {
 public:
  virtual ~Surface() = default;
  virtual DeviceContext& dc() = 0;
  // The pixel at (x, y) as 0x00BBGGRR.
  virtual std::uint32_t Pixel(int x, int y) = 0;
};

struct SurfaceMaker {
  std::string name;
  // A surface of width x height pixels, all `fill`.
  std::function<std::unique_ptr<Surface>(int width, int height, std::uint32_t fill)> make;
};

inline void PrintTo(const SurfaceMaker& maker, std::ostream* out) { *out << maker.name; }

class DeviceContextContractTest : public ::testing::TestWithParam<SurfaceMaker> {};

inline std::string SurfaceName(const ::testing::TestParamInfo<SurfaceMaker>& info) {
  return info.param.name;
}

}  // namespace orvane::platform::testing
