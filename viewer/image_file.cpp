/*
 * Turns a Picture into the bytes of a PNG or BMP file in memory; writing them to disk is left to
 * the caller. FormatOfFileName picks the format and EncodePicture swaps the colour order, then
 * lets stb_image_write deliver the result through Append.
 */
#include "viewer/image_file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace orvane::viewer {
namespace {

// Only `text` is folded to lower case, so `suffix` has to be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The writer may call this several times for one picture, so each piece goes after the ones before
// it.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::optional<ImageFormat> FormatOfFileName(std::string_view name) {
  if (EndsWithNoCase(name, ".png")) return ImageFormat::Png;
  if (EndsWithNoCase(name, ".bmp")) return ImageFormat::Bmp;
  return std::nullopt;
}

std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format) {
  std::vector<std::uint8_t> out;
  // The width is widened before multiplying, so the product is not computed in int. A 2 x 2
  // picture needs exactly 12 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.bgr.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
    return out;
  }
  // Both writers take red, green, blue.
  std::vector<std::uint8_t> rgb(picture.bgr.size());
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = picture.bgr[i + 2];
    rgb[i + 1] = picture.bgr[i + 1];
    rgb[i + 2] = picture.bgr[i];
  }
  const int ok = format == ImageFormat::Png
                     ? stbi_write_png_to_func(Append, &out, picture.width, picture.height, 3, rgb.data(),
                                              picture.width * 3)
                     : stbi_write_bmp_to_func(Append, &out, picture.width, picture.height, 3, rgb.data());
  // A failed write may have left some bytes behind; dropping them makes failure look like the
  // other refusals, an empty result.
  if (!ok) out.clear();
  return out;
}

}  // namespace orvane::viewer
