/*
 * Turns 24-bit pixels stored blue first into PNG or BMP bytes, in two ways. EncodePicture takes a
 * whole picture, reorders it to red first and lets an stb writer append the file to a vector.
 * PngRowEncoder builds the PNG's chunks itself: the constructor writes the signature and header,
 * AddRows feeds rows to zlib, and Finish ends the stream and hands the file over. The calls must
 * come in that order, and once the constructor or AddRows has failed, later calls give nothing.
 * Running out of memory shows as an empty result or false.
 */
#include "tools/render/image_file.h"

#include <cstring>
#include <new>

#include <zlib.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "mapcontrol/platform/file_writer.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::render {
namespace {

// Only `text` is folded, and only A to Z, so `suffix` must be given in lower case.
template <typename Char>
bool EndsWithNoCase(std::basic_string_view<Char> text, std::string_view suffix) {
  // Without this test the unsigned subtraction below would wrap for a short name such as "png".
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    Char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
    if (c != static_cast<Char>(suffix[i])) return false;
  }
  return true;
}

// The writers' callback: `context` is the vector that EncodePicture passes, and each piece goes
// behind the ones before it.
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

// The kFast PNG writer, in a unit of its own (image_file_fast.cpp): stb
// with zlib's deflate in place of its own.
bool WriteFastPng(void (*append)(void*, void*, int), void* context, int width, int height,
                  const std::uint8_t* rgb);

std::vector<std::uint8_t> EncodePicture(const Picture& picture, ImageFormat format, PngEffort effort) {
  std::vector<std::uint8_t> out;
  try {
    // The first factor is widened so that the product is not computed in int, which 30000 x 30000
    // x 3 would overflow. A 2x2 picture must bring exactly 12 bytes.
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
    // The effort only matters for PNG; BMP takes the last branch either way.
    const int ok = format == ImageFormat::Png && effort == PngEffort::kFast
                       ? WriteFastPng(Append, &out, picture.width, picture.height, rgb.data())
                   : format == ImageFormat::Png
                       ? stbi_write_png_to_func(Append, &out, picture.width, picture.height, 3, rgb.data(),
                                                picture.width * 3)
                       : stbi_write_bmp_to_func(Append, &out, picture.width, picture.height, 3, rgb.data());
    // A writer may have appended some bytes before it failed; callers recognise failure by an
    // empty result alone.
    if (!ok) out.clear();
  } catch (const std::bad_alloc&) {
    // The pixels in the writers' order, or the file, do not fit in memory.
    out = {};
  }
  return out;
}

namespace {

// Highest byte first, as PNG stores its numbers: 300 becomes 0, 0, 1, 44.
void PutU32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

constexpr std::size_t kDataChunk = 1 << 16;

}  // namespace

PngRowEncoder::PngRowEncoder(int width, int height) : m_width(width), m_height(height) {
  try {
    auto* stream = new z_stream{};
    // m_stream is set only after deflateInit succeeds, so the destructor never calls deflateEnd on
    // a stream that was not initialised.
    if (width <= 0 || height <= 0 || deflateInit(stream, 6) != Z_OK) {
      delete stream;
      m_failed = true;
      return;
    }
    m_stream = stream;
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    m_out.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    PutU32BE(header, static_cast<std::uint32_t>(width));
    PutU32BE(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, colour type 2 (red, green, blue), deflate, no
    // filter method beyond the standard one, no interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk("IHDR", header.data(), header.size());
    // One byte more than the pixels, for the filter type that starts each PNG row: 13 bytes at
    // width 4.
    m_row.resize(1 + static_cast<std::size_t>(width) * 3);
  } catch (const std::bad_alloc&) {
    m_failed = true;
  }
}

PngRowEncoder::~PngRowEncoder() {
  if (m_stream != nullptr) {
    deflateEnd(static_cast<z_stream*>(m_stream));
    delete static_cast<z_stream*>(m_stream);
  }
}

// The length counts the data alone, while the checksum covers the type and the data; that is why
// `start` is taken after the length is written.
void PngRowEncoder::Chunk(const char type[4], const std::uint8_t* data, std::size_t size) {
  PutU32BE(m_out, static_cast<std::uint32_t>(size));
  const std::size_t start = m_out.size();
  m_out.insert(m_out.end(), type, type + 4);
  m_out.insert(m_out.end(), data, data + size);
  const uLong crc = crc32(0L, m_out.data() + start, static_cast<uInt>(size + 4));
  PutU32BE(m_out, static_cast<std::uint32_t>(crc));
}

bool PngRowEncoder::Deflate(const std::uint8_t* data, std::size_t size, bool last) {
  auto* stream = static_cast<z_stream*>(m_stream);
  stream->next_in = const_cast<Bytef*>(data);
  stream->avail_in = static_cast<uInt>(size);
  std::uint8_t buffer[16384];
  int result = Z_OK;
  // A full buffer means zlib may hold more output, so the loop goes on; with `last` it runs until
  // the stream has ended.
  do {
    stream->next_out = buffer;
    stream->avail_out = sizeof buffer;
    result = deflate(stream, last ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR is not a failure here: it only says that a further call had nothing left to do.
    if (result == Z_STREAM_ERROR) return false;
    m_compressed.insert(m_compressed.end(), buffer, buffer + (sizeof buffer - stream->avail_out));
    // The compressed stream goes out in data chunks of a bounded size.
    while (m_compressed.size() >= kDataChunk) {
      Chunk("IDAT", m_compressed.data(), kDataChunk);
      m_compressed.erase(m_compressed.begin(), m_compressed.begin() + kDataChunk);
    }
  } while (stream->avail_out == 0 || (last && result != Z_STREAM_END));
  return true;
}

bool PngRowEncoder::AddRows(const std::uint8_t* bgr, int rows) {
  // Comparing with the rows still missing, not with a sum, keeps a huge `rows` from overflowing.
  if (m_failed || rows < 0 || rows > m_height - m_rows) {
    m_failed = true;
    return false;
  }
  try {
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* in = bgr + static_cast<std::size_t>(y) * rowBytes;
      m_row[0] = 0;  // no filter
      for (std::size_t i = 0; i < rowBytes; i += 3) {
        m_row[1 + i] = in[i + 2];
        m_row[2 + i] = in[i + 1];
        m_row[3 + i] = in[i];
      }
      if (!Deflate(m_row.data(), m_row.size(), false)) {
        m_failed = true;
        return false;
      }
    }
    m_rows += rows;
    return true;
  } catch (const std::bad_alloc&) {
    m_failed = true;
    return false;
  }
}

std::vector<std::uint8_t> PngRowEncoder::Finish() {
  // The header already promises m_height rows, so a picture with fewer gets no file.
  if (m_failed || m_rows != m_height) return {};
  try {
    if (!Deflate(nullptr, 0, true)) return {};
    // What is left here is shorter than kDataChunk, since Deflate has sent the full chunks.
    if (!m_compressed.empty()) Chunk("IDAT", m_compressed.data(), m_compressed.size());
    m_compressed.clear();
    Chunk("IEND", nullptr, 0);
    m_failed = true;  // finished: nothing more is added
    return std::move(m_out);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

base::Status WriteImageFile(const std::u16string& path, const Picture& picture, ImageFormat format) {
  const std::vector<std::uint8_t> bytes = EncodePicture(picture, format);
  if (bytes.empty()) {
    return platform::SystemFailure(u"encode", path, platform::RefusalCode(platform::Refusal::kOutOfMemory));
  }
  return platform::WriteWholeFile(path, bytes);
}

}  // namespace orvane::render
