#pragma once
// The view saved as a picture: PNG or BMP, chosen by the file name.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::viewer {

// 24-bit pixels as a device context hands them over: blue, green, red,
// rows from top to bottom, each row `width` * 3 bytes without padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;
};

enum class ImageFormat { Png, Bmp };

// The format that a file name's extension asks for (".png" or ".bmp", in
// any case); nothing for another name.
std::optional<ImageFormat> FormatOfFileName(std::string_view name);

// The bytes of the file. Empty when the picture is empty or its pixel
// buffer does not match its size.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format);

}  // namespace orvane::viewer
