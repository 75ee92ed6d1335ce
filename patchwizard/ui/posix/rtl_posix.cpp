// POSIX back end of the run-time helpers. Paths arrive with '\' separators and
// in UTF-16; both are translated here and nowhere else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "patchwizard/ui/rtl.h"

namespace orvane::ui {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Malformed sequences become U+FFFD, one per offending byte.
std::u16string FromUtf8(std::string_view text) {
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t extra = lead < 0x80 ? 0 : lead < 0xC0 ? 4 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2
                              : lead < 0xF8 ? 3 : 4;
    char32_t cp = 0xFFFD;
    std::size_t length = 1;
    if (extra == 0) {
      cp = lead;
    } else if (extra < 4 && i + extra < text.size()) {
      char32_t value = lead & (0x3F >> extra);
      std::size_t k = 1;
      for (; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) break;
        value = (value << 6) | (next & 0x3F);
      }
      if (k > extra && value >= kMinimum[extra] && value <= 0x10FFFF &&
          !(value >= 0xD800 && value <= 0xDFFF)) {
        cp = value;
        length = extra + 1;
      }
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::string NativePath(std::u16string_view fileName) {
  std::string path = ToUtf8(fileName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::u16string Describe(const char* operation, std::u16string_view fileName, int error) {
  std::u16string text = FromUtf8(operation);
  text += u" \"";
  text += fileName;
  text += u"\": ";
  text += FromUtf8(std::strerror(error));
  return text;
}

}  // namespace

std::vector<std::u16string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(FromUtf8(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  return arguments;
}

bool FileExists(std::u16string_view fileName) {
  struct stat st;
  return ::stat(NativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint32_t FileGetAttr(std::u16string_view fileName) {
  struct stat st;
  if (::stat(NativePath(fileName).c_str(), &st) != 0) return faInvalid;
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
  return attributes == 0 ? faNormal : attributes;
}

FileSizeResult ReadFileSize(std::u16string_view fileName) {
  FileSizeResult result;
  // Non-blocking, so that a named pipe cannot hold the program.
  const int fd = ::open(NativePath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = Describe("Cannot open file", fileName, errno);
    return result;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    result.error = Describe("Cannot read the size of file", fileName, errno);
    ::close(fd);
    return result;
  }
  if (::close(fd) != 0) {
    result.error = Describe("Cannot close file", fileName, errno);
    return result;
  }
  result.ok = true;
  result.size = static_cast<std::uint64_t>(st.st_size);
  return result;
}

}  // namespace orvane::ui
