#pragma once
// Opening a client file on POSIX: read only, and only a regular file. A
// FIFO, a device (/dev/zero, a terminal) or a socket in a file's place is a
// file that does not open. The open itself never blocks: a FIFO without a
// writer would otherwise hold it for good.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace orvane::platform::posix {

// The descriptor of the regular file `path`, or -1; `*size` is its size.
inline int OpenRegularFile(const std::string& path, off_t* size) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Reads of a regular file do not care, but the descriptor is an ordinary one.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *size = st.st_size;
  return fd;
}

}  // namespace orvane::platform::posix
