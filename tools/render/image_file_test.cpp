/*
 * Checks the encoders by decoding their output with stb's reader and comparing it with the source
 * pixels, which Pattern generates. The whole-picture path is run over formats, efforts and sizes,
 * and the row encoder over several band heights. The remaining tests cover file names, refused
 * input and the file on disk. Decoded pixels come back red first while Picture holds blue first,
 * so the comparisons cross the first and third bytes.
 */
#include "tools/render/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "base/testing/temp_dir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace orvane::render {
namespace {

// Gives the three channels different formulas, so that swapped channels, rows or columns show up.
// The casts wrap at 256. Pixel x = 1, y = 2 has blue 39, green 22 and red 254.
Picture Pattern(int width, int height) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.bgr.push_back(static_cast<std::uint8_t>(x * 37 + y));
      picture.bgr.push_back(static_cast<std::uint8_t>(y * 11));
      picture.bgr.push_back(static_cast<std::uint8_t>(255 - x));
    }
  }
  return picture;
}

TEST(ImageFileTest, FormatFollowsTheExtension) {
  EXPECT_EQ(FormatOfFileName("C:\\maps\\view.png"), ImageFormat::Png);
  EXPECT_EQ(FormatOfFileName("VIEW.PNG"), ImageFormat::Png);
  EXPECT_EQ(FormatOfFileName("view.Bmp"), ImageFormat::Bmp);
  EXPECT_EQ(FormatOfFileName("view.jpg"), std::nullopt);
  // Without the dot the name is shorter than any known extension.
  EXPECT_EQ(FormatOfFileName("png"), std::nullopt);
  EXPECT_EQ(FormatOfFileName(""), std::nullopt);
  EXPECT_EQ(FormatOfFileName(u"C:\\Karten\\Ansicht.BMP"), ImageFormat::Bmp);
  // Only the end of the name counts, not an earlier ".png".
  EXPECT_EQ(FormatOfFileName(u"view.png.txt"), std::nullopt);
}

// Every pixel comes back from both formats and both efforts, at widths with
// and without BMP row padding.
TEST(ImageFileTest, EveryPixelSurvivesBothFormats) {
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Bmp})
  for (const PngEffort effort : {PngEffort::kSmall, PngEffort::kFast}) {
    // BMP rows are padded to a multiple of 4 bytes: widths 1, 5 and 13 give rows of 3, 15 and 39
    // bytes and need one more, while 8 and 256 need none.
    for (const auto& [width, height] : {std::pair{1, 1}, {5, 3}, {8, 2}, {13, 7}, {256, 256}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) +
                   (format == ImageFormat::Png ? " png" : " bmp") + (effort == PngEffort::kFast ? " fast" : ""));
      const Picture picture = Pattern(width, height);
      const std::vector<std::uint8_t> file = EncodePicture(picture, format, effort);
      ASSERT_FALSE(file.empty());
      // The first byte of the PNG signature, or of the "BM" that starts a BMP.
      EXPECT_EQ(file[0], format == ImageFormat::Png ? 0x89 : 'B');
      int w = 0, h = 0, channels = 0;
      stbi_uc* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
      ASSERT_NE(rgb, nullptr);
      ASSERT_EQ(w, width);
      ASSERT_EQ(h, height);
      // Counting the differences gives one failure for a picture instead of one for each wrong
      // pixel.
      int differing = 0;
      for (std::size_t i = 0; i < picture.bgr.size(); i += 3) {
        differing += rgb[i] != picture.bgr[i + 2] || rgb[i + 1] != picture.bgr[i + 1] ||
                     rgb[i + 2] != picture.bgr[i];
      }
      EXPECT_EQ(differing, 0);
      stbi_image_free(rgb);
    }
  }
}

TEST(ImageFileTest, RefusesAPictureThatDoesNotMatchItsSize) {
  Picture picture = Pattern(4, 4);
  // Leaves 47 of the 48 bytes that 4x4 pixels need.
  picture.bgr.pop_back();
  EXPECT_TRUE(EncodePicture(picture, ImageFormat::Png).empty());
  // Here the buffer does match the size, 0 bytes for 0x0, so it is the test for a positive width
  // and height that refuses it.
  EXPECT_TRUE(EncodePicture(Picture{}, ImageFormat::Bmp).empty());
}

// The file holds what the encoder made; a picture that cannot be encoded
// writes nothing.
TEST(ImageFileTest, WritesTheEncodedFile) {
  ::orvane::testing::TempDir dir;
  const Picture picture = Pattern(13, 7);
  ASSERT_TRUE(WriteImageFile(dir.PathOf("view.bmp"), picture, ImageFormat::Bmp));
  std::ifstream in(dir.path() / "view.bmp", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Encoding the same picture again must give the same bytes for this to hold.
  EXPECT_EQ(file, EncodePicture(picture, ImageFormat::Bmp));

  const base::Status failed = WriteImageFile(dir.PathOf("empty.png"), Picture{}, ImageFormat::Png);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.operation(), u"encode");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
}

// Rows added in bands of any height make the same pixels as the picture
// encoded whole; a band past the height, or rows missing, give no file.
TEST(ImageFileTest, PngMadeRowByRowHoldsEveryPixel) {
  // Most heights are no multiple of the band, so the last band is shorter: 7 rows by 3 come as 3,
  // 3 and 1, and 200 by 64 end with 8.
  for (const auto& [width, height, band] : {std::tuple{1, 1, 1}, {13, 7, 3}, {300, 200, 64}, {5, 40000, 999}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " by " + std::to_string(band));
    const Picture picture = Pattern(width, height);
    PngRowEncoder encoder(width, height);
    for (int top = 0; top < height; top += band) {
      ASSERT_TRUE(encoder.AddRows(picture.bgr.data() + static_cast<std::size_t>(top) * width * 3,
                                  std::min(band, height - top)));
    }
    const std::vector<std::uint8_t> file = encoder.Finish();
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    int differing = 0;
    for (std::size_t i = 0; i < picture.bgr.size(); i += 3) {
      differing += rgb[i] != picture.bgr[i + 2] || rgb[i + 1] != picture.bgr[i + 1] || rgb[i + 2] != picture.bgr[i];
    }
    EXPECT_EQ(differing, 0);
    stbi_image_free(rgb);
  }
  const Picture picture = Pattern(4, 4);
  PngRowEncoder short_(4, 4);
  // Three rows are accepted, as more could follow; only Finish can tell that the fourth never
  // came.
  ASSERT_TRUE(short_.AddRows(picture.bgr.data(), 3));
  EXPECT_TRUE(short_.Finish().empty()) << "a row missing";
  PngRowEncoder over(4, 4);
  // The count is refused before a pixel is read, so the missing fifth row in the buffer is not
  // touched.
  EXPECT_FALSE(over.AddRows(picture.bgr.data(), 5));
  // The refusal is lasting: the encoder gives no file afterwards.
  EXPECT_TRUE(over.Finish().empty());
}

}  // namespace
}  // namespace orvane::render
