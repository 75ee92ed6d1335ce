#pragma once
// The one writer of pictures: a frame of 24-bit pixels encoded as PNG or BMP,
// into memory (to serve it) or into a file (to save it). orvane-render, the
// viewer's export and the web server all write through it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace orvane::render {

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
std::optional<ImageFormat> FormatOfFileName(std::u16string_view name);

// The bytes of the file. Empty when the picture is empty, its pixel buffer
// does not match its size, or there is not enough memory to encode it.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format);

// Encodes `picture` and writes it as the whole file `path`
// (platform::WriteWholeFile: every write and the close checked, no partial
// file left at `path`). A picture that cannot be encoded fails as "encode"
// with the system's out-of-memory error; nothing is written then.
base::Status WriteImageFile(const std::u16string& path, const Picture& picture, ImageFormat format);

}  // namespace orvane::render
