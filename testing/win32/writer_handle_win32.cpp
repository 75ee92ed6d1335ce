#include <windows.h>

#include "testing/client_builder.h"

namespace orvane::testing {

struct WriterHandle::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

WriterHandle::WriterHandle(const std::filesystem::path& path) : m_handle(std::make_unique<Handle>()) {
  // Write access, sharing with readers and writers: a reader that does not
  // allow writers itself cannot open the file while this handle is held.
  m_handle->file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

WriterHandle::~WriterHandle() {
  if (m_handle->file != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle->file);
}

bool WriterHandle::is_open() const { return m_handle->file != INVALID_HANDLE_VALUE; }

}  // namespace orvane::testing
