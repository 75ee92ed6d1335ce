#include "tools/render/image_file.h"

#include <new>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "mapcontrol/platform/file_writer.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::render {
namespace {

template <typename Char>
bool EndsWithNoCase(std::basic_string_view<Char> text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    Char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
    if (c != static_cast<Char>(suffix[i])) return false;
  }
  return true;
}

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

template <typename Char>
std::optional<ImageFormat> FormatOf(std::basic_string_view<Char> name) {
  if (EndsWithNoCase(name, ".png")) return ImageFormat::Png;
  if (EndsWithNoCase(name, ".bmp")) return ImageFormat::Bmp;
  return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> FormatOfFileName(std::string_view name) { return FormatOf(name); }
std::optional<ImageFormat> FormatOfFileName(std::u16string_view name) { return FormatOf(name); }

std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format) {
  std::vector<std::uint8_t> out;
  try {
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
    if (!ok) out.clear();
  } catch (const std::bad_alloc&) {
    // The pixels in the writers' order, or the file, do not fit in memory.
    out = {};
  }
  return out;
}

base::Status WriteImageFile(const std::u16string& path, const Picture& picture, ImageFormat format) {
  const std::vector<std::uint8_t> bytes = EncodePicture(picture, format);
  if (bytes.empty()) {
    return platform::SystemFailure(u"encode", path, platform::RefusalCode(platform::Refusal::kOutOfMemory));
  }
  return platform::WriteWholeFile(path, bytes);
}

}  // namespace orvane::render
