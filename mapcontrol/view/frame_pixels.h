#pragma once
// Writing runs of 24-bit pixels (blue, green, red) into a frame row.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane {

// The three pixel bytes of a colour 0x00BBGGRR (red in the low byte), in
// the low three bytes of a little-endian word: blue, green, red.
constexpr std::uint32_t PixelOfColour(std::uint32_t color) {
  // 0x??BBGGRR byte-swapped is 0xRRGGBB??; shifted down, 0x00RRGGBB.
  return __builtin_bswap32(color) >> 8;
}
static_assert(PixelOfColour(0xFF123456) == 0x563412);

inline void StorePixel(std::uint8_t* at, std::uint32_t pixel) {
  at[0] = static_cast<std::uint8_t>(pixel);
  at[1] = static_cast<std::uint8_t>(pixel >> 8);
  at[2] = static_cast<std::uint8_t>(pixel >> 16);
}

// Writes `count` pixels of the same value from `at` on.
inline void FillPixels(std::uint8_t* at, std::int64_t count, std::uint32_t pixel) {
  if (count <= 0) return;
  // Four pixels are twelve bytes, three words; write those in one go and
  // the rest one by one.
  const std::uint32_t b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
  const std::uint32_t w0 = b | g << 8 | r << 16 | b << 24;
  const std::uint32_t w1 = g | r << 8 | b << 16 | g << 24;
  const std::uint32_t w2 = r | b << 8 | g << 16 | r << 24;
  std::uint32_t words[3] = {w0, w1, w2};
  std::int64_t i = 0;
  for (; i + 4 <= count; i += 4, at += 12) std::memcpy(at, words, 12);
  for (; i < count; ++i, at += 3) StorePixel(at, pixel);
}

// OR-s the pixel bytes into `count` pixels from `at` on.
inline void OrPixels(std::uint8_t* at, std::int64_t count, std::uint32_t pixel) {
  const auto b = static_cast<std::uint8_t>(pixel), g = static_cast<std::uint8_t>(pixel >> 8),
             r = static_cast<std::uint8_t>(pixel >> 16);
  for (std::int64_t i = 0; i < count; ++i, at += 3) {
    at[0] |= b;
    at[1] |= g;
    at[2] |= r;
  }
}

}  // namespace orvane
