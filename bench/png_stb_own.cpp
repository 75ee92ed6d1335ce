// stb's PNG writer with its own deflate, as orvane-render uses it, in a unit
// of its own: the benchmark's other unit gives stb zlib's deflate.
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>

std::size_t StbOwnDeflate(const std::vector<unsigned char>& rgb, int width, int height) {
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &length);
  std::free(png);
  return static_cast<std::size_t>(length);
}
