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

// How much work a PNG is worth: kSmall, stb's own choice of filter for
// each row and its own deflate (pictures saved as files); kFast, every row
// filtered by "sub" and zlib's fastest level, about a fifth of the time for
// pictures of the same size or smaller (tiles served as they are asked
// for; bench/png_encode_bench.cpp measures both against libpng). A BMP is
// the same either way.
enum class PngEffort { kSmall, kFast };

// The bytes of the file. Empty when the picture is empty, its pixel buffer
// does not match its size, or there is not enough memory to encode it.
std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format,
                                        PngEffort effort = PngEffort::kSmall);

// A PNG encoded row by row, for pictures too large to hold whole: only the
// compressed bytes are kept, never the picture's pixels.
class PngRowEncoder {
 public:
  PngRowEncoder(int width, int height);
  PngRowEncoder(const PngRowEncoder&) = delete;
  PngRowEncoder& operator=(const PngRowEncoder&) = delete;
  ~PngRowEncoder();

  // Adds `rows` rows of `width` blue, green, red pixels each, top to bottom.
  // False, and the encoder failed for good, when the rows go past the
  // height or memory runs out.
  bool AddRows(const std::uint8_t* bgr, int rows);
  // The bytes of the file once every row was added; empty otherwise.
  std::vector<std::uint8_t> Finish();

 private:
  bool Deflate(const std::uint8_t* data, std::size_t size, bool last);
  void Chunk(const char type[4], const std::uint8_t* data, std::size_t size);

  int m_width;
  int m_height;
  int m_rows = 0;
  bool m_failed = false;
  void* m_stream = nullptr;  // zlib's z_stream
  std::vector<std::uint8_t> m_out;
  std::vector<std::uint8_t> m_compressed;  // of the data chunk being filled
  std::vector<std::uint8_t> m_row;
};

// Encodes `picture` and writes it as the whole file `path`
// (platform::WriteWholeFile: every write and the close checked, no partial
// file left at `path`). A picture that cannot be encoded fails as "encode"
// with the system's out-of-memory error; nothing is written then.
base::Status WriteImageFile(const std::u16string& path, const Picture& picture, ImageFormat format);

}  // namespace orvane::render
