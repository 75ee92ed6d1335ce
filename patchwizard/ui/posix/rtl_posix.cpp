// POSIX back end of the run-time helpers. Paths arrive with '\' separators and
// in UTF-16; both are translated here and nowhere else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/system_error.h"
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

base::Status ReadFileSize(std::u16string_view fileName, std::uint64_t* size) {
  *size = 0;
  // Non-blocking, so that a named pipe cannot hold the program.
  const int fd = ::open(NativePath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return base::SystemFailure(u"open", fileName, static_cast<std::uint32_t>(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const base::Status failure = base::SystemFailure(u"read the size of", fileName, static_cast<std::uint32_t>(errno));
    ::close(fd);
    return failure;
  }
  if (::close(fd) != 0) return base::SystemFailure(u"close", fileName, static_cast<std::uint32_t>(errno));
  *size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

}  // namespace orvane::ui
