#pragma once
// Rows of samples written into frame rows: each sample a pixel value
// (blue, green, red in its low three bytes, PixelOfColor) that covers `run`
// consecutive pixels. Nothing is written beyond the last pixel of the row
// piece.
//
// Two row writers with the same members: `scalar::RowWriter`, plain C++,
// and `sse2::RowWriter`, sixteen bytes at a time with SSE2, which every
// x86-64 processor and every 32-bit one worth supporting has. The
// composition takes `ChosenRowWriter`, chosen once at the end of this file;
// the tests run both.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mapcontrol/view/frame_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ORVANE_PIXEL_ROWS_SSE2 1
#endif

namespace orvane {

namespace scalar {

// Four pixels, twelve bytes, from registers.
inline void StoreFour(std::uint8_t* at, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2,
                      std::uint32_t v3) {
  const std::uint64_t low = v0 | std::uint64_t{v1} << 24 | std::uint64_t{v2} << 48;
  const std::uint32_t high = v2 >> 16 | v3 << 8;
  std::memcpy(at, &low, 8);
  std::memcpy(at + 8, &high, 4);
}

struct RowWriter {
  // Pixels samples[0..count) to `out`, one each.
  static void PackPixels(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 12) {
      StoreFour(out, samples[i], samples[i + 1], samples[i + 2], samples[i + 3]);
    }
    for (; i < count; ++i, out += 3) StorePixel(out, samples[i]);
  }

  // Each of samples[0..count) as `run` pixels (run >= 1).
  static void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
    if (run == 1) return PackPixels(samples, count, out);
    std::size_t i = 0;
    if (run == 2) {
      for (; i + 2 <= count; i += 2, out += 12) {
        StoreFour(out, samples[i], samples[i], samples[i + 1], samples[i + 1]);
      }
    }
    for (; i < count; ++i, out += 3 * run) FillPixels(out, run, samples[i]);
  }

  // The same to `lines` frame rows, `rowBytes` apart from `out` on: the
  // first row is packed, the others copied from it.
  static void StoreRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out,
                        std::size_t rowBytes, int lines) {
    PackRuns(samples, count, run, out);
    const std::size_t bytes = count * static_cast<std::size_t>(run) * 3;
    for (int y = 1; y < lines; ++y) std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, out, bytes);
  }
};

}  // namespace scalar

#if ORVANE_PIXEL_ROWS_SSE2
namespace sse2 {

// Four pixels (top bytes zero) to their twelve bytes, in the low twelve
// bytes of the result; the top four are zero.
inline __m128i PackFour(__m128i v) {
  const __m128i even = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  // Each half: its first pixel, then its second moved down next to it.
  const __m128i halves = _mm_or_si128(_mm_and_si128(v, even), _mm_srli_epi64(_mm_andnot_si128(even, v), 8));
  const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1);
  return _mm_or_si128(_mm_and_si128(halves, lowHalf), _mm_srli_si128(_mm_andnot_si128(lowHalf, halves), 2));
}

// Eight pixels packed into twenty-four bytes: sixteen, then eight.
struct Eight {
  __m128i low, high;
};
inline Eight PackEight(__m128i first, __m128i second) {
  const __m128i a = PackFour(first), b = PackFour(second);
  return {_mm_or_si128(a, _mm_slli_si128(b, 12)), _mm_srli_si128(b, 4)};
}
inline void Store(std::uint8_t* at, const Eight& e) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), e.low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), e.high);
}
// Eight pixels, twenty-four bytes, exactly.
inline void StoreEight(std::uint8_t* at, __m128i first, __m128i second) { Store(at, PackEight(first, second)); }

inline __m128i Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct RowWriter {
  static void PackPixels(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, out += 24) StoreEight(out, Load(samples + i), Load(samples + i + 4));
    scalar::RowWriter::PackPixels(samples + i, count - i, out);
  }

  static void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
    std::size_t i = 0;
    switch (run) {
      case 1: return PackPixels(samples, count, out);
      case 2:
        for (; i + 4 <= count; i += 4, out += 24) {
          const __m128i v = Load(samples + i);
          StoreEight(out, _mm_unpacklo_epi32(v, v), _mm_unpackhi_epi32(v, v));
        }
        break;
      case 4:
        for (; i + 2 <= count; i += 2, out += 24) {
          StoreEight(out, _mm_set1_epi32(static_cast<int>(samples[i])),
                     _mm_set1_epi32(static_cast<int>(samples[i + 1])));
        }
        break;
      case 8:
        for (; i < count; ++i, out += 24) {
          const __m128i v = _mm_set1_epi32(static_cast<int>(samples[i]));
          StoreEight(out, v, v);
        }
        break;
      default:
        if (run % 16 != 0) break;
        // Sixteen pixels are forty-eight bytes, three registers.
        for (; i < count; ++i) {
          const __m128i p = PackFour(_mm_set1_epi32(static_cast<int>(samples[i])));
          const __m128i r0 = _mm_or_si128(p, _mm_slli_si128(p, 12));
          const __m128i r1 = _mm_or_si128(_mm_srli_si128(p, 4), _mm_slli_si128(p, 8));
          const __m128i r2 = _mm_or_si128(_mm_srli_si128(p, 8), _mm_slli_si128(p, 4));
          for (int n = 0; n < run; n += 16, out += 48) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), r1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), r2);
          }
        }
        break;
    }
    scalar::RowWriter::PackRuns(samples + i, count - i, run, out);
  }

  // Each sample as `run` pixels in `lines` frame rows at once: each piece
  // of the scaled row is built in registers and stored to every row, so
  // each frame line is written once and nothing is read back. (Streaming
  // stores, which skip the cache, measured slower here: the frame is read
  // again soon after, when it is shown.)
  static void StoreRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out,
                        std::size_t rowBytes, int lines) {
    if (lines == 1) return PackRuns(samples, count, run, out);
    std::size_t i = 0;
    auto toEveryRow = [&](std::size_t at, const Eight& e) {
      for (int y = 0; y < lines; ++y) Store(out + at + static_cast<std::size_t>(y) * rowBytes, e);
    };
    switch (run) {
      case 2:
        for (; i + 4 <= count; i += 4) {
          const __m128i v = Load(samples + i);
          toEveryRow(i * 6, PackEight(_mm_unpacklo_epi32(v, v), _mm_unpackhi_epi32(v, v)));
        }
        break;
      case 4:
        for (; i + 2 <= count; i += 2) {
          toEveryRow(i * 12, PackEight(_mm_set1_epi32(static_cast<int>(samples[i])),
                                       _mm_set1_epi32(static_cast<int>(samples[i + 1]))));
        }
        break;
      case 8:
        for (; i < count; ++i) {
          const __m128i v = _mm_set1_epi32(static_cast<int>(samples[i]));
          toEveryRow(i * 24, PackEight(v, v));
        }
        break;
      default: {
        // Long runs: the row once, then whole-row copies, which move more
        // bytes per instruction than stores of three registers.
        PackRuns(samples, count, run, out);
        const std::size_t bytes = count * static_cast<std::size_t>(run) * 3;
        for (int y = 1; y < lines; ++y) std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, out, bytes);
        return;
      }
    }
    scalar::RowWriter::StoreRuns(samples + i, count - i, run, out + i * static_cast<std::size_t>(run) * 3,
                                 rowBytes, lines);
  }
};

}  // namespace sse2
using ChosenRowWriter = sse2::RowWriter;
#else
using ChosenRowWriter = scalar::RowWriter;
#endif

// The composition's choice, as plain functions.
inline void PackPixels(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
  ChosenRowWriter::PackPixels(samples, count, out);
}
inline void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
  ChosenRowWriter::PackRuns(samples, count, run, out);
}

}  // namespace orvane
