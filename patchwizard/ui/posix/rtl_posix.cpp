// POSIX back end of the run-time helpers. Paths arrive with '\' separators and
// in UTF-16; both are translated here and nowhere else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "patchwizard/ui/rtl.h"

namespace orvane::ui {

namespace {

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

std::string NativePath(std::u16string_view fileName) {
  std::string path = Utf16ToUtf8(fileName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::u16string Describe(const char* operation, std::u16string_view fileName, int error) {
  std::u16string text = Utf8ToUtf16(operation);
  text += u" \"";
  text += fileName;
  text += u"\": ";
  text += Utf8ToUtf16(std::strerror(error));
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
    arguments.push_back(Utf8ToUtf16(std::string_view(all).substr(start, end - start)));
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
