#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "base/text.h"
#include "mapcontrol/platform/file_writer.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {
namespace {

// Writes all of `bytes` to `fd`; 0, or the error of the write that failed.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Closes `fd`; 0, or the close's error (a file system may report a failed
// write only here).
int CloseChecked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

}  // namespace

base::Status WriteWholeFile(const std::u16string& path, std::span<const std::uint8_t> bytes) {
  if (path.find(u'\0') != std::u16string::npos) {
    return SystemFailure(u"create", path, RefusalCode(Refusal::kInvalidName));
  }
  const std::string target = base::Utf16ToUtf8(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return SystemFailure(u"create", path, RefusalCode(Refusal::kDirectory));
    // A device or a FIFO takes the bytes as they come; there is nothing to rename.
    int fd = -1;
    do {
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return SystemFailure(u"create", path, LastSystemError());
    const int written = WriteAll(fd, bytes);
    const int closed = CloseChecked(fd);
    if (written != 0) return SystemFailure(u"write", path, static_cast<std::uint32_t>(written));
    if (closed != 0) return SystemFailure(u"close", path, static_cast<std::uint32_t>(closed));
    return {};
  }

  // A name of our own beside the target: the process and a counter make it
  // unique among writers, O_EXCL makes sure no other file is taken over.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd < 0) return SystemFailure(u"create", base::Utf8ToUtf16(temporary), LastSystemError());
  const int written = WriteAll(fd, bytes);
  const int closed = CloseChecked(fd);
  if (written != 0 || closed != 0) {
    ::unlink(temporary.c_str());
    return written != 0 ? SystemFailure(u"write", path, static_cast<std::uint32_t>(written))
                        : SystemFailure(u"close", path, static_cast<std::uint32_t>(closed));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::uint32_t error = LastSystemError();
    ::unlink(temporary.c_str());
    return SystemFailure(u"rename", path, error);
  }
  return {};
}

}  // namespace orvane::platform
