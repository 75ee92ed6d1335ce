#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/text.h"
#include "mapcontrol/platform/positioned_file.h"
#include "mapcontrol/platform/posix/path_case_posix.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

struct SystemPositionedFile::Handle {
  int fd = -1;

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
};

void SystemPositionedFile::HandleDeleter::operator()(Handle* handle) const noexcept { delete handle; }

base::Status SystemPositionedFile::Open(const std::u16string& path, FolderListings* listings) {
  Close();
  int fd = -1;
  off_t size = 0;
  if (base::Status opened = OpenFileForReading(path, listings, &fd, &size); !opened) return opened;
  m_handle.reset(new Handle);
  m_handle->fd = fd;
  return {};
}

std::size_t SystemPositionedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!m_handle) return 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(m_handle->fd, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::optional<std::uint64_t> SystemPositionedFile::Size() {
  if (!m_handle) return std::nullopt;
  struct stat st {};
  if (::fstat(m_handle->fd, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileStamp> SystemPositionedFile::Stamp() {
  if (!m_handle) return std::nullopt;
  return StampOfDescriptor(m_handle->fd);
}

}  // namespace orvane::platform
