// POSIX back end of the run-time helpers. Paths arrive with '\' separators and
// in UTF-16; both are translated here and nowhere else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/system_error.h"
#include "base/text.h"
#include "patchwizard/ui/rtl.h"

namespace orvane::ui {

namespace {

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

// The result is a UTF-8 path for system calls only; error reports keep the name as the caller
// wrote it.
std::string NativePath(std::u16string_view fileName) {
  std::string path = Utf16ToUtf8(fileName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace

// Each argument in the process's command line ends with a NUL, so the bytes "a", NUL, NUL, "b",
// NUL give three arguments, the middle one empty. If the file cannot be opened the result is
// empty, without even the program's name.
std::vector<std::u16string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::u16string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    // A last argument without its NUL still counts and runs to the end of the data.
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

// The failure value has all bits set, so a caller must compare with faInvalid before testing
// single bits, or a missing file looks like a read-only directory.
std::uint32_t FileGetAttr(std::u16string_view fileName) {
  struct stat st;
  if (::stat(NativePath(fileName).c_str(), &st) != 0) return faInvalid;
  std::uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
  // faNormal stands alone: a writable file gives 0x80, a write-protected one 0x01, a writable
  // directory 0x10.
  return attributes == 0 ? faNormal : attributes;
}

namespace {

class PosixOpenedFile final : public OpenedFile {
 public:
  PosixOpenedFile(int fd, std::u16string_view fileName) : m_fd(fd), m_fileName(fileName) {}
  ~PosixOpenedFile() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  PosixOpenedFile(const PosixOpenedFile&) = delete;
  PosixOpenedFile& operator=(const PosixOpenedFile&) = delete;

  base::Status Size(std::uint64_t* size) override {
    struct stat st;
    // Sizes of 4 GB and more are whole on every target.
    static_assert(sizeof(st.st_size) >= sizeof(std::uint64_t));
    if (::fstat(m_fd, &st) != 0) {
      return base::SystemFailure(u"read the size of", m_fileName, static_cast<std::uint32_t>(errno));
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return {};
  }

  base::Status Close() override {
    const int fd = m_fd;
    // The descriptor is given up before the call, even if closing fails. Otherwise the destructor
    // would close the same number again, which may by then belong to another file.
    m_fd = -1;
    if (::close(fd) != 0) return base::SystemFailure(u"close", m_fileName, static_cast<std::uint32_t>(errno));
    return {};
  }

 private:
  int m_fd;
  std::u16string m_fileName;
};

class PosixFileSystem final : public FileSystem {
 public:
  base::Status OpenForReading(std::u16string_view fileName, std::unique_ptr<OpenedFile>* file) override {
    // Emptied first, so that a failed open cannot leave the caller with an earlier file.
    file->reset();
    // Non-blocking, so that a named pipe cannot hold the program.
    const int fd = ::open(NativePath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return base::SystemFailure(u"open", fileName, static_cast<std::uint32_t>(errno));
    *file = std::make_unique<PosixOpenedFile>(fd, fileName);
    return {};
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static PosixFileSystem files;
  return files;
}

}  // namespace orvane::ui
