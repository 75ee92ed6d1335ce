/*
 * Holds a file open for writing from construction to destruction; a failed open leaves -1, which
 * is_open reports and the destructor skips.
 */
#include <fcntl.h>
#include <unistd.h>

#include "testing/client_builder.h"

namespace orvane::testing {

struct WriterHandle::Handle {
  int fd = -1;
};

WriterHandle::WriterHandle(const std::filesystem::path& path) : m_handle(std::make_unique<Handle>()) {
  m_handle->fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

WriterHandle::~WriterHandle() {
  if (m_handle->fd >= 0) ::close(m_handle->fd);
}

bool WriterHandle::is_open() const { return m_handle->fd >= 0; }

}  // namespace orvane::testing
