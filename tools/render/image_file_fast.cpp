// PNGs made fast: stb's writer with every row filtered by "sub" and zlib's
// fastest level for the deflate step (PngEffort::kFast). stb is included
// here a second time, with zlib's deflate in place of its own.

#include <cstdint>
#include <cstdlib>

#include <zlib.h>

namespace {

unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int /*quality*/) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out == nullptr) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace orvane::render {
namespace {
// Set once, before any picture is encoded.
const bool kSubFilter = (stbi_write_force_png_filter = 1, true);
}  // namespace

bool WriteFastPng(void (*append)(void*, void*, int), void* context, int width, int height,
                  const std::uint8_t* rgb) {
  (void)kSubFilter;
  return stbi_write_png_to_func(append, context, width, height, 3, rgb, width * 3) != 0;
}

}  // namespace orvane::render
