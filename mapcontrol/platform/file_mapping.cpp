// The lifetime of a mapping, the same on every platform; opening and the
// handles themselves belong to the back ends.

#include "mapcontrol/platform/file_mapping.h"

namespace orvane::platform {

SystemMappedFile::SystemMappedFile() noexcept = default;
SystemMappedFile::~SystemMappedFile() { Close(); }

SystemMappedFile::SystemMappedFile(SystemMappedFile&& other) noexcept
    : m_handles(std::move(other.m_handles)), m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

SystemMappedFile& SystemMappedFile::operator=(SystemMappedFile&& other) noexcept {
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

void SystemMappedFile::Close() noexcept {
  m_handles.reset();
  m_data = nullptr;
  m_size = 0;
}

}  // namespace orvane::platform
