#include "mapcontrol/view/pixel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orvane {
namespace {

struct Path {
  const char* name;
  RowWriterFunctions functions;
};

template <typename Writer>
Path PathOf(const char* name) {
  return {name, kFunctionsOf<Writer>};
}

std::vector<Path> Paths() {
  std::vector<Path> paths = {PathOf<scalar::RowWriter>("scalar"), {"chosen", ChosenRowWriter()}};
#if ORVANE_PIXEL_ROWS_SSE2
  paths.push_back(PathOf<sse2::RowWriter>("sse2"));
  if (__builtin_cpu_supports("ssse3")) paths.push_back(PathOf<ssse3::RowWriter>("ssse3"));
  if (__builtin_cpu_supports("sse4.1")) paths.push_back(PathOf<sse41::RowWriter>("sse4.1"));
#endif
#if ORVANE_PIXEL_ROWS_VBMI
  if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) {
    paths.push_back(PathOf<vbmi::RowWriter>("avx512vbmi"));
  }
#endif
  return paths;
}

// Every path writes each sample's bytes `run` times, blue first, and not
// one byte beyond, whatever the count and the alignment of the output.
TEST(PixelRowsTest, RunsOfEveryLengthMatchPixelByPixel) {
  std::mt19937 rng(7);
  for (const Path& path : Paths()) {
    for (int run : {1, 2, 4, 8, 16, 32, 64, 256, 3}) {
      for (std::size_t count = 0; count <= 21; ++count) {
        for (std::size_t misalign = 0; misalign < 4; ++misalign) {
          SCOPED_TRACE(::testing::Message() << path.name << " run " << run << " count " << count
                                            << " offset " << misalign);
          std::vector<std::uint32_t> samples(count);
          for (std::uint32_t& s : samples) s = rng() & 0xFFFFFF;
          const std::size_t bytes = count * run * 3;
          std::vector<std::uint8_t> out(misalign + bytes + 32, 0xEE), expected = out;
          for (std::size_t i = 0; i < count; ++i) {
            for (int r = 0; r < run; ++r) {
              std::uint8_t* p = &expected[misalign + (i * run + r) * 3];
              p[0] = samples[i] & 0xFF;
              p[1] = (samples[i] >> 8) & 0xFF;
              p[2] = (samples[i] >> 16) & 0xFF;
            }
          }
          path.functions.packRuns(samples.data(), count, run, out.data() + misalign);
          ASSERT_EQ(out, expected);
        }
      }
    }
  }
}

TEST(PixelRowsTest, PackPixelsIsARunOfOne) {
  const std::uint32_t samples[9] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F,
                                    0x101112, 0x131415, 0x161718, 0x191A1B};
  std::uint8_t out[27 + 4] = {};
  ChosenRowWriter().packRuns(samples, 9, 1, out);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x02);
  EXPECT_EQ(out[2], 0x01);
  EXPECT_EQ(out[24], 0x1B);
  EXPECT_EQ(out[26], 0x19);
  EXPECT_EQ(out[27], 0);
}

// Every path colours each of a block's 64 cells from the radar entry of its
// tile (the cell's first two bytes, little-endian) into its own pixel (2 x 2
// pixels, doubled), blue first, straight from the cells or (one pixel a
// cell) from the radar entries gathered from them with some replaced (as
// statics do), and
// writes nothing between the rows nor around them.
TEST(PixelRowsTest, ColourBlockGivesEachCellItsTilesColour) {
  std::mt19937 rng(11);
  std::vector<std::uint32_t> radar(65536);
  for (std::uint32_t& colour : radar) colour = rng();  // the top byte is not a pixel's
  for (const Path& path : Paths()) {
    for (const int scale : {1, 2}) {
      for (const bool gathered : {false, true}) {
        if (gathered && scale == 2) continue;  // statics are taken in so at one pixel a cell only
        const std::size_t rowBytes = 8 * 3 * scale + 13;
        for (std::size_t misalign = 0; misalign < 4; ++misalign) {
          SCOPED_TRACE(::testing::Message() << path.name << " scale " << scale << " offset " << misalign
                                            << (gathered ? " gathered" : ""));
          std::uint8_t cells[64 * 3];
          for (std::uint8_t& b : cells) b = static_cast<std::uint8_t>(rng());
          std::uint16_t entry[64];
          for (int k = 0; k < 64; ++k) entry[k] = static_cast<std::uint16_t>(cells[3 * k] | cells[3 * k + 1] << 8);
          BlockIndexes indexes;
          if (gathered) {
            path.functions.tileIndexes(cells, indexes);
            for (int k = 0; k < 64; ++k) ASSERT_EQ(indexes.at[k], entry[k]) << "cell " << k;
            for (int k = 0; k < 64; ++k) {
              if (rng() % 3 == 0) indexes.at[k] = entry[k] = static_cast<std::uint16_t>(rng());
            }
          }
          std::vector<std::uint8_t> out(misalign + rowBytes * (8 * scale + 1), 0xEE), expected = out;
          for (int k = 0; k < 64; ++k) {
            const std::uint32_t colour = radar[entry[k]];
            for (int dy = 0; dy < scale; ++dy)
              for (int dx = 0; dx < scale; ++dx) {
                std::uint8_t* p = &expected[misalign + static_cast<std::size_t>(k / 8 * scale + dy) * rowBytes +
                                            static_cast<std::size_t>((k % 8) * scale + dx) * 3];
                p[0] = (colour >> 16) & 0xFF;
                p[1] = (colour >> 8) & 0xFF;
                p[2] = colour & 0xFF;
              }
          }
          if (gathered) {
            path.functions.colourIndexes(indexes, radar.data(), out.data() + misalign, rowBytes);
          } else {
            (scale == 1 ? path.functions.colourBlock : path.functions.colourBlockDoubled)(
                cells, radar.data(), out.data() + misalign, rowBytes);
          }
          ASSERT_EQ(out, expected);
        }
      }
    }
  }
}

// Every path colours a block's cells as 8 x 8 samples, each the pixel
// value of its tile's radar entry, row j at j * stride, and writes nothing
// between the rows nor after them.
TEST(PixelRowsTest, ColourSamplesGivesEachCellItsTilesPixel) {
  std::mt19937 rng(13);
  std::vector<std::uint32_t> radar(65536);
  for (std::uint32_t& colour : radar) colour = rng();  // the top byte is not a pixel's
  for (const Path& path : Paths()) {
    for (const std::size_t stride : {std::size_t{8}, std::size_t{11}}) {
      SCOPED_TRACE(::testing::Message() << path.name << " stride " << stride);
      std::uint8_t cells[64 * 3];
      for (std::uint8_t& b : cells) b = static_cast<std::uint8_t>(rng());
      std::vector<std::uint32_t> out(7 * stride + 8 + 5, 0xEEEEEEEE), expected = out;
      for (int k = 0; k < 64; ++k) {
        expected[static_cast<std::size_t>(k / 8) * stride + k % 8] =
            PixelOfColour(radar[cells[3 * k] | cells[3 * k + 1] << 8]);
      }
      path.functions.colourSamples(cells, radar.data(), out.data(), stride);
      ASSERT_EQ(out, expected);
    }
  }
}

// The copies of a row: every one of `lines` rows holds the first row's
// bytes, whole rows (copied in doubling runs from eight on) or a piece of
// each, and nothing else is touched.
TEST(PixelRowsTest, CopyRowRepeatsTheFirstRowAndNothingElse) {
  constexpr std::size_t kRowBytes = 30;
  for (const std::size_t bytes : {kRowBytes, std::size_t{12}}) {
    for (int lines : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33}) {
      SCOPED_TRACE(::testing::Message() << "bytes " << bytes << " lines " << lines);
      std::vector<std::uint8_t> frame(kRowBytes * 40, 0xEE);
      const std::size_t at = kRowBytes * 2 + (kRowBytes - bytes);  // the piece ends where its row does
      for (std::size_t i = 0; i < bytes; ++i) frame[at + i] = static_cast<std::uint8_t>(i + 1);
      std::vector<std::uint8_t> expected = frame;
      for (int y = 1; y < lines; ++y) {
        std::copy_n(&frame[at], bytes, &expected[at + static_cast<std::size_t>(y) * kRowBytes]);
      }
      CopyRow(&frame[at], bytes, kRowBytes, lines);
      ASSERT_EQ(frame, expected);
    }
  }
}

}  // namespace
}  // namespace orvane
