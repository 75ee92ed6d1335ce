// The tile encoder chosen by measurement: 64 distinct tiles at zoom level 0
// with statics from the full-size synthetic client, each encoded by every
// candidate, in interleaved rounds; the median time per tile of each and
// the mean size. Run on pinned cores:
//
//   taskset -c 2 build/native/bench/orvane-png-bench [CLIENT_DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

// stb's writer with zlib's deflate at a level.
static int g_zlibLevel = 1;
// Stands in for stb's deflate, so it keeps the hook's signature; the unnamed last argument is
// stb's own quality setting and is ignored in favour of g_zlibLevel. The block must come from
// malloc, because stb releases it with free once the data is copied into the PNG.
static unsigned char* ChosenCompress(unsigned char* data, int length, int* outLength, int) {
  // The worst-case size for this length, so compress2 cannot run out of room. It passes the
  // capacity in through `size` and gets the bytes actually written back.
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  compress2(out, &size, data, static_cast<uLong>(length), g_zlibLevel);
  *outLength = static_cast<int>(size);
  return out;
}
// Has to stand before the include, since stb looks for the macro while its implementation is
// compiled.
#define STBIW_ZLIB_COMPRESS ChosenCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>

#include "base/text.h"
#include "tools/render/image_file.h"
#include "web/map_service.h"

// Declared outside the unnamed namespace, or it would not link to the definition in the other
// unit.
std::size_t StbOwnDeflate(const std::vector<unsigned char>& rgb, int width, int height);

namespace {

using orvane::web::kTileSize;

// Swaps the first and third byte of each pixel, as stb takes only RGB. The length must be a
// multiple of 3, or the last step would read past the end.
std::vector<std::uint8_t> Rgb(const std::vector<std::uint8_t>& bgr) {
  std::vector<std::uint8_t> rgb(bgr.size());
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
  return rgb;
}

// Both settings are globals that the writer reads during the call, so they are set afresh each
// time. Filter -1 lets stb pick a filter for each row; 0 to 4 forces one. The channel swap counts
// towards the measured time.
std::size_t Stb(const std::vector<std::uint8_t>& bgr, int zlibLevel, int filter) {
  g_zlibLevel = zlibLevel;
  stbi_write_force_png_filter = filter;
  const std::vector<std::uint8_t> rgb = Rgb(bgr);
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), kTileSize * 3, kTileSize, kTileSize, 3, &length);
  std::free(png);
  return static_cast<std::size_t>(length);
}

std::size_t Libpng(const std::vector<std::uint8_t>& bgr, int level, int filters) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string out;
  // libpng hands over the file piece by piece; `out` gathers the pieces and must outlive the write
  // calls.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
  }, nullptr);
  png_set_IHDR(png, info, kTileSize, kTileSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level and filters must be set before the first row, when compression starts.
  png_set_compression_level(png, level);
  png_set_filter(png, 0, filters);
  // Lets the rows go in as BGR, so this path needs no converted copy of the tile.
  png_set_bgr(png);
  png_write_info(png, info);
  for (int y = 0; y < kTileSize; ++y) png_write_row(png, bgr.data() + std::size_t(y) * kTileSize * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ORVANE_BENCH_CLIENT_DIR;
  orvane::web::MapService service(orvane::base::Utf8ToUtf16(dir + "/"));
  std::vector<std::vector<std::uint8_t>> tiles;
  // Sixteen values of the fourth field by four of the fifth, so no tile repeats: i = 37 gives 4 +
  // 5 = 9 and 2 + 2 = 4.
  for (int i = 0; i < 64; ++i) {
    orvane::web::Answer why;
    auto pixels = service.TilePixels({0, orvane::web::Layer::kStatics, 0, 4 + i % 16, 2 + i / 16}, why);
    if (!pixels) {
      std::fprintf(stderr, "no tiles from %s: %s\n", dir.c_str(), why.body ? why.body->c_str() : "");
      return 1;
    }
    tiles.push_back(*pixels);
  }
  struct Candidate {
    const char* name;
    std::function<std::size_t(const std::vector<std::uint8_t>&)> encode;
    std::vector<double> times;
    std::size_t bytes = 0;
  };
  // The order matters: the base time below is taken from index 2, the kFast entry.
  std::vector<Candidate> candidates = {
      {"stb, its own deflate (level 8)", [](const auto& t) { return StbOwnDeflate(Rgb(t), kTileSize, kTileSize); }},
      {"stb filters, zlib level 1", [](const auto& t) { return Stb(t, 1, -1); }},
      {"EncodePicture kFast (served: sub, zlib 1)", [](const auto& t) { return orvane::web::EncodePng(t, kTileSize, kTileSize).size(); }},
      {"EncodePicture kSmall (saved files)", [](const auto& t) { return orvane::render::EncodePicture({kTileSize, kTileSize, t}, orvane::render::ImageFormat::Png).size(); }},
      {"stb sub filter, zlib level 1", [](const auto& t) { return Stb(t, 1, 1); }},
      {"stb up filter, zlib level 1", [](const auto& t) { return Stb(t, 1, 2); }},
      {"libpng, zlib level 1, all filters", [](const auto& t) { return Libpng(t, 1, PNG_ALL_FILTERS); }},
      {"libpng, zlib level 1, sub filter", [](const auto& t) { return Libpng(t, 1, PNG_FILTER_SUB); }},
      {"libpng, zlib level 6, all filters", [](const auto& t) { return Libpng(t, 6, PNG_ALL_FILTERS); }},
  };
  constexpr int kRounds = 11;
  for (int round = 0; round < kRounds; ++round) {
    // Each round runs every candidate once, so a slow spell of the machine is spread over them
    // instead of falling on one.
    for (Candidate& c : candidates) {
      const auto start = std::chrono::steady_clock::now();
      std::size_t bytes = 0;
      for (const auto& t : tiles) bytes += c.encode(t);
      const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
      c.times.push_back(ns / tiles.size());
      c.bytes = bytes / tiles.size();
    }
  }
  // Works on a copy of the times, as nth_element reorders them. With 11 rounds, index 5 is the
  // median.
  const double base = [&] {
    auto t = candidates[2].times;
    std::nth_element(t.begin(), t.begin() + kRounds / 2, t.end());
    return t[kRounds / 2];
  }();
  std::printf("%-44s %12s %10s %10s\n", "encoder (256 x 256 RGB tile)", "median us", "vs kFast", "bytes");
  for (Candidate& c : candidates) {
    std::nth_element(c.times.begin(), c.times.begin() + kRounds / 2, c.times.end());
    const double median = c.times[kRounds / 2];
    // Times are held in nanoseconds, so 250000 prints as 250.0 us. A ratio above 1 means slower
    // than kFast, whose own row shows 1.00.
    std::printf("%-44s %12.1f %10.2f %10zu\n", c.name, median / 1000, median / base, c.bytes);
  }
  return 0;
}
