// The lifetime of a mapping, the same on every platform; opening and the
// handles themselves belong to the back ends.

#include "mapcontrol/platform/file_mapping.h"

namespace orvane::platform {

MappedFile::MappedFile() noexcept = default;
MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_handles(std::move(other.m_handles)), m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_handles = std::move(other.m_handles);
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_size = 0;
  }
  return *this;
}

void MappedFile::Close() noexcept {
  m_handles.reset();
  m_data = nullptr;
  m_size = 0;
}

}  // namespace orvane::platform
