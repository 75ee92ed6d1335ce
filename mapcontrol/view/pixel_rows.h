#pragma once
// Rows of samples written into frame rows: each sample a pixel value
// (blue, green, red in its low three bytes, PixelOfColour) that covers `run`
// consecutive pixels. Nothing is written beyond the last pixel of the row
// piece. And a whole block's cells coloured straight into the frame, one
// pixel per cell (ColourBlock) or 2 x 2 (ColourBlockDoubled), where blocks
// are drawn whole at zoom levels 0 and 1; at one pixel per cell also from
// the radar entries of the block's cells gathered first (TileIndexes), with
// the statics that win their cells put in, so that each frame pixel is
// stored once.
//
// Row writers with the same members: `scalar::RowWriter`, plain C++;
// `sse2::RowWriter`, sixteen bytes at a time with SSE2, which every x86-64
// processor and every 32-bit one worth supporting has; `ssse3::RowWriter`,
// with byte shuffles; `sse41::RowWriter`, with inserts too; `vbmi::RowWriter`,
// with AVX-512's byte permutations and 64-byte stores. The composition
// takes `ChosenRowWriter()`, chosen once at the end of this file; the tests
// run each.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "mapcontrol/view/frame_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>
#define ORVANE_PIXEL_ROWS_SSE2 1
// The AVX-512 writer is left out of the Windows builds: their compiler
// keeps the stack aligned to 16 bytes only, and a 64-byte register it
// spilled there would be stored with an instruction that wants 64.
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVANE_PIXEL_ROWS_VBMI 1
#endif
#endif

namespace orvane {

// The pieces the block writers below share are forced inline: called
// instead, they made whole compositions at zoom level 0 a third slower.

// The scaled rows of a band: the first row is packed, the other `lines` -
// 1 copied from it whole, so each frame line is written once. (Building
// each piece in registers and storing it to every row, and streaming
// stores that skip the cache, both measured slower: the copy moves 64
// bytes per store, and the frame is read again soon after, when shown.)
// `row`: `bytes` written; the copies go `rowBytes` apart after it. Whole
// frame rows lie one after the other, so from eight rows on the rows done
// so far are copied in one go, doubling each time: fewer and longer copies,
// which made whole compositions 6-10% faster at zoom levels 4 to 7 and 2-4%
// at zoom level 3 (and 2% slower with runs of four rows, zoom level 2).
inline constexpr int kDoublingCopyLines = 8;
inline void CopyRow(std::uint8_t* row, std::size_t bytes, std::size_t rowBytes, int lines) {
  if (bytes != rowBytes || lines < kDoublingCopyLines) {
    for (int y = 1; y < lines; ++y) std::memcpy(row + static_cast<std::size_t>(y) * rowBytes, row, bytes);
    return;
  }
  for (int done = 1; done < lines;) {
    const int copied = std::min(done, lines - done);
    std::memcpy(row + static_cast<std::size_t>(done) * rowBytes, row, static_cast<std::size_t>(copied) * rowBytes);
    done += copied;
  }
}

// The radar entries of a block's 64 cells (row k / 8, column k % 8).
struct BlockIndexes {
  std::uint16_t at[64];
};

namespace scalar {

// Four pixels, twelve bytes, from registers.
inline void StoreFour(std::uint8_t* at, std::uint32_t v0, std::uint32_t v1, std::uint32_t v2,
                      std::uint32_t v3) {
  const std::uint64_t low = v0 | std::uint64_t{v1} << 24 | std::uint64_t{v2} << 48;
  const std::uint32_t high = v2 >> 16 | v3 << 8;
  std::memcpy(at, &low, 8);
  std::memcpy(at + 8, &high, 4);
}

// The radar colour of the cell at `cell` (its first two bytes, the tile
// number, little-endian).
inline std::uint32_t CellColour(const std::uint8_t* cell, const std::uint32_t* radar) {
  return radar[cell[0] | cell[1] << 8];
}

struct RowWriter {
  // The 64 cells of a block (3 bytes each from `cells` on, row by row) as
  // 8 x 8 pixels coloured from `radar`: cell row j to the 8 pixels at
  // at + j * rowBytes.
  static void ColourBlock(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                          std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, cells += 24, at += rowBytes) {
      auto pixel = [&](int i) { return PixelOfColour(CellColour(cells + 3 * i, radar)); };
      StoreFour(at, pixel(0), pixel(1), pixel(2), pixel(3));
      StoreFour(at + 12, pixel(4), pixel(5), pixel(6), pixel(7));
    }
  }

  // The same with each cell as 2 x 2 pixels: cell row j to the 16 pixels of
  // frame rows 2j and 2j + 1 from `at` on.
  static void ColourBlockDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                                 std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, cells += 24, at += 2 * rowBytes) {
      auto pixel = [&](int i) { return PixelOfColour(CellColour(cells + 3 * i, radar)); };
      for (int i = 0; i < 8; i += 2) {
        const std::uint32_t p0 = pixel(i), p1 = pixel(i + 1);
        StoreFour(at + 6 * i, p0, p0, p1, p1);
        StoreFour(at + rowBytes + 6 * i, p0, p0, p1, p1);
      }
    }
  }

  // The same as 8 rows of 8 samples (pixel values) from `samples` on,
  // `stride` samples apart, for the rows scaled after (zoom levels 2 and up).
  static void ColourSamples(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* samples,
                            std::size_t stride) {
    for (int j = 0; j < 8; ++j, cells += 24, samples += stride) {
      for (int i = 0; i < 8; ++i) samples[i] = PixelOfColour(CellColour(cells + 3 * i, radar));
    }
  }

  // The cells' tile numbers (their radar entries) into `indexes`.
  static void TileIndexes(const std::uint8_t* cells, BlockIndexes& indexes) {
    for (int k = 0; k < 64; ++k) indexes.at[k] = static_cast<std::uint16_t>(cells[3 * k] | cells[3 * k + 1] << 8);
  }
  // ColourBlock from radar entries.
  static void ColourIndexes(const BlockIndexes& indexes, const std::uint32_t* radar, std::uint8_t* at,
                            std::size_t rowBytes) {
    const std::uint16_t* x = indexes.at;
    for (int j = 0; j < 8; ++j, x += 8, at += rowBytes) {
      auto pixel = [&](int i) { return PixelOfColour(radar[x[i]]); };
      StoreFour(at, pixel(0), pixel(1), pixel(2), pixel(3));
      StoreFour(at + 12, pixel(4), pixel(5), pixel(6), pixel(7));
    }
  }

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

};

}  // namespace scalar

#if ORVANE_PIXEL_ROWS_SSE2
// Three byte orders of a register `kBytes` wide (shuffle or permutation
// masks), worked out when compiled from `order(piece, byte)`: worked out on
// each call instead (a row's worth of samples), the scaled rows' masks took
// about 4% of a zoom level 2 composition's time.
template <int kBytes>
struct alignas(kBytes) ByteOrders {
  std::int8_t mask[3][kBytes];
};
template <int kBytes, typename Order>
constexpr ByteOrders<kBytes> ByteOrdersOf(Order order) {
  ByteOrders<kBytes> orders{};
  for (int piece = 0; piece < 3; ++piece) {
    for (int b = 0; b < kBytes; ++b) orders.mask[piece][b] = static_cast<std::int8_t>(order(piece, b));
  }
  return orders;
}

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

// Eight pixels, twenty-four bytes, exactly.
inline void StoreEight(std::uint8_t* at, __m128i first, __m128i second) {
  const __m128i a = PackFour(first), b = PackFour(second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(a, _mm_slli_si128(b, 12)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 16), _mm_srli_si128(b, 4));
}

inline __m128i Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

struct RowWriter {
  static void ColourBlock(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                          std::size_t rowBytes) {
    scalar::RowWriter::ColourBlock(cells, radar, at, rowBytes);
  }
  static void ColourBlockDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                                 std::size_t rowBytes) {
    scalar::RowWriter::ColourBlockDoubled(cells, radar, at, rowBytes);
  }
  static void ColourSamples(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* samples,
                            std::size_t stride) {
    scalar::RowWriter::ColourSamples(cells, radar, samples, stride);
  }
  static void TileIndexes(const std::uint8_t* cells, BlockIndexes& indexes) {
    scalar::RowWriter::TileIndexes(cells, indexes);
  }
  static void ColourIndexes(const BlockIndexes& indexes, const std::uint32_t* radar, std::uint8_t* at,
                            std::size_t rowBytes) {
    scalar::RowWriter::ColourIndexes(indexes, radar, at, rowBytes);
  }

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

};

}  // namespace sse2

// The same with SSSE3's byte shuffle, which x86 processors have had since
// 2006 but the 64-bit baseline does not promise: asked of the processor
// once (ChosenRowWriter). A shuffle packs four pixels in one instruction,
// and scales two or four samples straight into sixteen frame bytes.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif
namespace ssse3 {

// For sixteen pixels (48 bytes, three registers) of samples scaled by
// `kRun`: the first sample each register's bytes come from, and the
// shuffle that takes them from the four samples loaded there.
template <int kRun>
struct ScaledPieces {
  static constexpr int kSamples = 16 / kRun;  // per 48 bytes
  static constexpr int First(int piece) { return (16 * piece / 3) / kRun; }
  static constexpr int Source(int piece, int byte) {
    const int o = 16 * piece + byte;
    return (o / 3 / kRun - First(piece)) * 4 + o % 3;
  }
  // Samples a run of 48 bytes reads from its first one on.
  static constexpr int kReads = First(2) + 4;
};

// The three shuffles.
template <int kRun>
inline constexpr ByteOrders<16> kShuffles =
    ByteOrdersOf<16>([](int piece, int byte) { return ScaledPieces<kRun>::Source(piece, byte); });

template <int kRun>
inline __m128i Shuffle(int piece) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles<kRun>.mask[piece]));
}

// Samples from samples[0] on, scaled by kRun, to `out`; returns where it
// stopped (it reads only samples it writes or the next few).
template <int kRun>
inline std::size_t ScaleRuns(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
  using P = ScaledPieces<kRun>;
  const __m128i m0 = Shuffle<kRun>(0), m1 = Shuffle<kRun>(1), m2 = Shuffle<kRun>(2);
  std::size_t i = 0;
  for (; i + P::kReads <= count; i += P::kSamples) {
    std::uint8_t* at = out + i * kRun * 3;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(sse2::Load(samples + i + P::First(0)), m0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16),
                     _mm_shuffle_epi8(sse2::Load(samples + i + P::First(1)), m1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 32),
                     _mm_shuffle_epi8(sse2::Load(samples + i + P::First(2)), m2));
  }
  return i;
}

// Eight cells (24 bytes) to their eight pixels (24 bytes): the eight
// colours looked up into two registers, whose bytes one shuffle each puts
// in pixel order (a colour 0x00BBGGRR holds blue, green, red in its bytes
// 2, 1, 0), stored in two pieces of 16 and 8 bytes.
[[gnu::always_inline]] inline void ColoursOfEightCells(const std::uint8_t* cells, const std::uint32_t* radar, __m128i& a, __m128i& b) {
  auto colour = [&](int i) { return static_cast<int>(scalar::CellColour(cells + 3 * i, radar)); };
  a = _mm_setr_epi32(colour(0), colour(1), colour(2), colour(3));
  b = _mm_setr_epi32(colour(4), colour(5), colour(6), colour(7));
}

// The eight pixels of colours a (the first four) and b.
[[gnu::always_inline]] inline void StoreEightColours(__m128i a, __m128i b, std::uint8_t* out) {
  const __m128i first = _mm_or_si128(
      _mm_shuffle_epi8(a, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)),
      _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 1, 0, 6)));
  const __m128i rest = _mm_shuffle_epi8(b, _mm_setr_epi8(5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), rest);
}

// The eight colours a (the first four) and b as eight samples (pixel
// values: blue, green, red in the low three bytes, the top one zero).
[[gnu::always_inline]] inline void StoreEightSamples(__m128i a, __m128i b, std::uint32_t* out) {
  const __m128i pixel = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, pixel));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi8(b, pixel));
}

// Eight cells to sixteen pixels, each cell twice (48 bytes, three
// registers), stored to two frame rows `rowBytes` apart.
inline void StoreEightColoursDoubled(__m128i a, __m128i b, std::uint8_t* out, std::size_t rowBytes) {
  const __m128i first = _mm_shuffle_epi8(a, _mm_setr_epi8(2, 1, 0, 2, 1, 0, 6, 5, 4, 6, 5, 4, 10, 9, 8, 10));
  const __m128i second = _mm_or_si128(
      _mm_shuffle_epi8(a, _mm_setr_epi8(9, 8, 14, 13, 12, 14, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1)),
      _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, 1, 0, 2, 1, 0, 6, 5)));
  const __m128i third = _mm_shuffle_epi8(b, _mm_setr_epi8(4, 6, 5, 4, 10, 9, 8, 10, 9, 8, 14, 13, 12, 14, 13, 12));
  for (std::uint8_t* row : {out, out + rowBytes}) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16), second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 32), third);
  }
}

// The eight colours of radar entries x[0..8).
[[gnu::always_inline]] inline void ColoursOfEightIndexes(const std::uint16_t* x, const std::uint32_t* radar, __m128i& a, __m128i& b) {
  a = _mm_setr_epi32(static_cast<int>(radar[x[0]]), static_cast<int>(radar[x[1]]), static_cast<int>(radar[x[2]]),
                     static_cast<int>(radar[x[3]]));
  b = _mm_setr_epi32(static_cast<int>(radar[x[4]]), static_cast<int>(radar[x[5]]), static_cast<int>(radar[x[6]]),
                     static_cast<int>(radar[x[7]]));
}

// A row of eight cells (24 bytes) to its eight tile numbers, from two
// overlapping loads (bytes 0-15 and 8-23) and one shuffle each.
[[gnu::always_inline]] inline void TileIndexesOfBlock(const std::uint8_t* cells, BlockIndexes& indexes) {
  const __m128i first = _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -1, -1, -1, -1, -1, -1);
  const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 10, 11, 13, 14);
  for (int j = 0; j < 8; ++j, cells += 24) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(indexes.at + 8 * j),
                     _mm_or_si128(_mm_shuffle_epi8(lo, first), _mm_shuffle_epi8(hi, second)));
  }
}

inline void ColourEightCells(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* out) {
  __m128i a, b;
  ColoursOfEightCells(cells, radar, a, b);
  StoreEightColours(a, b, out);
}

inline void ColourEightCellsDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* out,
                                    std::size_t rowBytes) {
  __m128i a, b;
  ColoursOfEightCells(cells, radar, a, b);
  StoreEightColoursDoubled(a, b, out, rowBytes);
}

struct RowWriter {
  static void ColourBlock(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                          std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j) ColourEightCells(cells + 24 * j, radar, at + rowBytes * static_cast<std::size_t>(j));
  }
  static void ColourBlockDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                                 std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j) {
      ColourEightCellsDoubled(cells + 24 * j, radar, at + 2 * rowBytes * static_cast<std::size_t>(j), rowBytes);
    }
  }
  static void ColourSamples(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* samples,
                            std::size_t stride) {
    for (int j = 0; j < 8; ++j, cells += 24, samples += stride) {
      __m128i a, b;
      ColoursOfEightCells(cells, radar, a, b);
      StoreEightSamples(a, b, samples);
    }
  }
  static void TileIndexes(const std::uint8_t* cells, BlockIndexes& indexes) { TileIndexesOfBlock(cells, indexes); }
  static void ColourIndexes(const BlockIndexes& indexes, const std::uint32_t* radar, std::uint8_t* at,
                            std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, at += rowBytes) {
      __m128i a, b;
      ColoursOfEightIndexes(indexes.at + 8 * j, radar, a, b);
      StoreEightColours(a, b, at);
    }
  }

  // Sixteen pixels at a time: four shuffled to twelve bytes each, joined
  // into three registers.
  static void PackPixels(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, out += 48) {
      const __m128i a = _mm_shuffle_epi8(sse2::Load(samples + i), pack);
      const __m128i b = _mm_shuffle_epi8(sse2::Load(samples + i + 4), pack);
      const __m128i c = _mm_shuffle_epi8(sse2::Load(samples + i + 8), pack);
      const __m128i d = _mm_shuffle_epi8(sse2::Load(samples + i + 12), pack);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    sse2::RowWriter::PackPixels(samples + i, count - i, out);
  }

  static void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
    std::size_t i = 0;
    switch (run) {
      case 1: return PackPixels(samples, count, out);
      case 2: i = ScaleRuns<2>(samples, count, out); break;
      case 4: i = ScaleRuns<4>(samples, count, out); break;
      case 8: i = ScaleRuns<8>(samples, count, out); break;
      default: break;
    }
    sse2::RowWriter::PackRuns(samples + i, count - i, run, out + i * static_cast<std::size_t>(run) * 3);
  }

};

}  // namespace ssse3
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The same with SSE4.1 (since 2008), whose insert loads a colour straight
// into its place in a register: a third fewer instructions for eight
// cells. Asked of the processor once too.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif
namespace sse41 {

[[gnu::always_inline]] inline void ColoursOfEightIndexes(const std::uint16_t* x, const std::uint32_t* radar, __m128i& a, __m128i& b) {
  auto colour = [&](int i) { return static_cast<int>(radar[x[i]]); };
  a = _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(colour(0)), colour(1), 1), colour(2), 2),
                       colour(3), 3);
  b = _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(colour(4)), colour(5), 1), colour(6), 2),
                       colour(7), 3);
}

[[gnu::always_inline]] inline void ColoursOfEightCells(const std::uint8_t* cells, const std::uint32_t* radar, __m128i& a, __m128i& b) {
  auto colour = [&](int i) { return static_cast<int>(scalar::CellColour(cells + 3 * i, radar)); };
  a = _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(colour(0)), colour(1), 1), colour(2), 2),
                       colour(3), 3);
  b = _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(colour(4)), colour(5), 1), colour(6), 2),
                       colour(7), 3);
}

struct RowWriter {
  static void ColourBlock(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                          std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, cells += 24, at += rowBytes) {
      __m128i a, b;
      ColoursOfEightCells(cells, radar, a, b);
      ssse3::StoreEightColours(a, b, at);
    }
  }
  static void ColourBlockDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                                 std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, cells += 24, at += 2 * rowBytes) {
      __m128i a, b;
      ColoursOfEightCells(cells, radar, a, b);
      ssse3::StoreEightColoursDoubled(a, b, at, rowBytes);
    }
  }
  static void ColourSamples(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* samples,
                            std::size_t stride) {
    for (int j = 0; j < 8; ++j, cells += 24, samples += stride) {
      __m128i a, b;
      ColoursOfEightCells(cells, radar, a, b);
      ssse3::StoreEightSamples(a, b, samples);
    }
  }
  static void TileIndexes(const std::uint8_t* cells, BlockIndexes& indexes) {
    ssse3::TileIndexesOfBlock(cells, indexes);
  }
  static void ColourIndexes(const BlockIndexes& indexes, const std::uint32_t* radar, std::uint8_t* at,
                            std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, at += rowBytes) {
      __m128i a, b;
      ColoursOfEightIndexes(indexes.at + 8 * j, radar, a, b);
      ssse3::StoreEightColours(a, b, at);
    }
  }
  static void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
    ssse3::RowWriter::PackRuns(samples, count, run, out);
  }
};

}  // namespace sse41
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if ORVANE_PIXEL_ROWS_VBMI
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi")
#endif
// The same with AVX-512 and its byte permutation (VBMI, since 2018 and
// 2022), asked of the processor once: the scaled rows and the doubled
// blocks stored in whole pieces of 64 and 48 bytes, a quarter and a third
// as many stores as sixteen bytes at a time. Whole compositions at 1920 x
// 1080, one core, measured 8% faster at zoom level 2, 2-4% at zoom levels
// 1 and 3.
namespace vbmi {

// The permutation that takes the bytes of 64 pixels (192 bytes, three
// registers; piece 0, 1 or 2) of samples scaled by kRun from the sixteen
// samples loaded from the first one on.
// (Worked out when compiled, as the shuffles above are.)
template <int kRun>
inline constexpr ByteOrders<64> kWidePermutations = ByteOrdersOf<64>([](int piece, int byte) {
  const int o = 64 * piece + byte;
  return (o / 3 / kRun) * 4 + o % 3;
});

template <int kRun>
inline __m512i WidePermutation(int piece) {
  return _mm512_load_si512(kWidePermutations<kRun>.mask[piece]);
}

// The bytes of v in the order of `order` (the form with a mask of all
// ones: the plain one reads an undefined register, which the compiler
// warns of).
[[gnu::always_inline]] inline __m512i Permute(__m512i order, __m512i v) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, v);
}

// The low n bits set (n <= 64).
[[gnu::always_inline]] inline std::uint64_t LowBits(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Samples[0..count) scaled by kRun to `out`: 192 bytes at a time, then the
// last few samples with masked loads and stores, which touch nothing past
// the samples and their pixels. (Those last few were left to the narrower
// writers before; with that and the permutations worked out when compiled,
// whole compositions at 1920 x 1080, one core, measured 4-10% faster at
// zoom level 2; zoom level 3 stayed within the noise.)
template <int kRun>
inline void ScaleRuns(const std::uint32_t* samples, std::size_t count, std::uint8_t* out) {
  constexpr int kSamples = 64 / kRun;  // per 192 bytes
  static_assert(kSamples <= 16);
  const __m512i m0 = WidePermutation<kRun>(0), m1 = WidePermutation<kRun>(1), m2 = WidePermutation<kRun>(2);
  std::size_t i = 0;
  for (; i + 16 <= count; i += kSamples) {
    const __m512i v = _mm512_loadu_si512(samples + i);
    std::uint8_t* at = out + i * kRun * 3;
    _mm512_storeu_si512(at, Permute(m0, v));
    _mm512_storeu_si512(at + 64, Permute(m1, v));
    _mm512_storeu_si512(at + 128, Permute(m2, v));
  }
  for (; i < count; i += kSamples) {
    const std::size_t n = std::min<std::size_t>(count - i, kSamples);
    const __m512i v = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(LowBits(n)), samples + i);
    const std::size_t bytes = n * kRun * 3;
    std::uint8_t* at = out + i * kRun * 3;
    _mm512_mask_storeu_epi8(at, LowBits(bytes), Permute(m0, v));
    if (bytes > 64) _mm512_mask_storeu_epi8(at + 64, LowBits(bytes - 64), Permute(m1, v));
    if (bytes > 128) _mm512_mask_storeu_epi8(at + 128, LowBits(bytes - 128), Permute(m2, v));
  }
}

// Eight colours (a: the first four) as sixteen pixels, each twice, in
// pixel order (blue, green, red), stored as 48 bytes to two rows.
[[gnu::always_inline]] inline void StoreEightColoursDoubled(__m128i a, __m128i b, std::uint8_t* out, std::size_t rowBytes) {
  alignas(64) static constexpr std::int8_t kOrder[64] = {
      2, 1, 0, 2, 1, 0, 6, 5, 4, 6, 5, 4, 10, 9, 8, 10, 9, 8, 14, 13, 12, 14, 13, 12,
      18, 17, 16, 18, 17, 16, 22, 21, 20, 22, 21, 20, 26, 25, 24, 26, 25, 24, 30, 29, 28, 30, 29, 28,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const __m512i colours = _mm512_castsi256_si512(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1));
  const __m512i pixels = Permute(_mm512_load_si512(kOrder), colours);
  constexpr __mmask64 k48 = (__mmask64{1} << 48) - 1;
  _mm512_mask_storeu_epi8(out, k48, pixels);
  _mm512_mask_storeu_epi8(out + rowBytes, k48, pixels);
}

// What it does not do faster it leaves to the SSE4.1 writer.
struct RowWriter : sse41::RowWriter {
  static void ColourBlockDoubled(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                                 std::size_t rowBytes) {
    for (int j = 0; j < 8; ++j, cells += 24, at += 2 * rowBytes) {
      __m128i a, b;
      sse41::ColoursOfEightCells(cells, radar, a, b);
      StoreEightColoursDoubled(a, b, at, rowBytes);
    }
  }
  static void PackRuns(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out) {
    switch (run) {
      case 4: return ScaleRuns<4>(samples, count, out);
      case 8: return ScaleRuns<8>(samples, count, out);
      default: return ssse3::RowWriter::PackRuns(samples, count, run, out);
    }
  }
};

}  // namespace vbmi
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#endif

// A row writer as a table of its functions.
struct RowWriterFunctions {
  void (*packRuns)(const std::uint32_t* samples, std::size_t count, int run, std::uint8_t* out);
  void (*colourBlock)(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at, std::size_t rowBytes);
  void (*colourBlockDoubled)(const std::uint8_t* cells, const std::uint32_t* radar, std::uint8_t* at,
                             std::size_t rowBytes);
  void (*colourSamples)(const std::uint8_t* cells, const std::uint32_t* radar, std::uint32_t* samples,
                        std::size_t stride);
  void (*tileIndexes)(const std::uint8_t* cells, BlockIndexes& indexes);
  void (*colourIndexes)(const BlockIndexes& indexes, const std::uint32_t* radar, std::uint8_t* at,
                        std::size_t rowBytes);
};
template <typename Writer>
inline constexpr RowWriterFunctions kFunctionsOf{Writer::PackRuns,      Writer::ColourBlock,
                                                 Writer::ColourBlockDoubled, Writer::ColourSamples,
                                                 Writer::TileIndexes, Writer::ColourIndexes};

// The composition's row writer: the fastest this processor runs, chosen
// here and nowhere else.
#if ORVANE_PIXEL_ROWS_SSE2
inline const RowWriterFunctions& ChosenRowWriter() {
  static const RowWriterFunctions& chosen =
#if ORVANE_PIXEL_ROWS_VBMI
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") ? kFunctionsOf<vbmi::RowWriter> :
#endif
      __builtin_cpu_supports("sse4.1")  ? kFunctionsOf<sse41::RowWriter>
                                            : __builtin_cpu_supports("ssse3") ? kFunctionsOf<ssse3::RowWriter>
                                                                              : kFunctionsOf<sse2::RowWriter>;
  return chosen;
}
#else
inline const RowWriterFunctions& ChosenRowWriter() { return kFunctionsOf<scalar::RowWriter>; }
#endif

}  // namespace orvane
