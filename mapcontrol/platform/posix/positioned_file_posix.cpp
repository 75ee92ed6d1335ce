/*
 * Reads a file at given offsets through one descriptor, opened without regard to the case of its
 * path. Open puts the descriptor into a Handle, whose destructor closes it; ReadAt, Size and Stamp
 * need that handle and give an error or nothing without it. ReadAt uses pread, so no file position
 * is shared between reads.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "base/text.h"
#include "mapcontrol/platform/positioned_file.h"
#include "mapcontrol/platform/posix/path_case_posix.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

struct SystemPositionedFile::Handle {
  int fd = -1;
  std::u16string path;

  Handle() = default;
  // A copy would close the same descriptor twice.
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
  // No Handle exists yet at this point, so a failed open leaves nothing to close.
  if (base::Status opened = OpenFileForReading(path, listings, &fd, &size); !opened) return opened;
  m_handle.reset(new Handle);
  m_handle->fd = fd;
  m_handle->path = path;
  return {};
}

// Loops because one pread may return fewer bytes than asked. A short `read` with success means the
// end was reached; on an error it still counts the bytes read before.
base::Status SystemPositionedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                          std::size_t& read) {
  read = 0;
  if (!m_handle) return SystemFailure(u"read", u"", EBADF);
  // Positions past what an off_t holds are past the end of any file.
  constexpr std::uint64_t kMaxOffset = std::numeric_limits<off_t>::max();
  // Written as a subtraction because offset + read could wrap for a huge offset.
  while (read < count && offset <= kMaxOffset && read <= kMaxOffset - offset) {
    const std::uint64_t position = offset + read;
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count - read, kMaxOffset - position));
    if (chunk == 0) break;
    const ssize_t n = ::pread(m_handle->fd, static_cast<char*>(buffer) + read, chunk,
                              static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(u"read", m_handle->path, static_cast<std::uint32_t>(errno));
    if (n == 0) break;
    read += static_cast<std::size_t>(n);
  }
  return {};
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
