#pragma once
// Opening a client file on POSIX: read only, and only a regular file. A
// FIFO, a device (/dev/zero, a terminal) or a socket in a file's place is a
// file that does not open. The open itself never blocks: a FIFO without a
// writer would otherwise hold it for good.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "mapcontrol/platform/system_error.h"

namespace orvane::platform::posix {

// The descriptor of the regular file `path` with `*size` its size, or -1
// with `*error` the system's error or the refusal's code.
inline int OpenRegularFile(const std::string& path, off_t* size, std::uint32_t* error) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = LastSystemError();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    *error = LastSystemError();
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = RefusalCode(S_ISDIR(st.st_mode) ? Refusal::kDirectory : Refusal::kNotADiskFile);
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
