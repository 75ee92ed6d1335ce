// The lifetime of a positioned file, the same on every platform; opening,
// reading and the handle itself belong to the back ends.

#include "mapcontrol/platform/positioned_file.h"

namespace orvane::platform {

SystemPositionedFile::SystemPositionedFile() noexcept = default;
SystemPositionedFile::~SystemPositionedFile() { Close(); }
SystemPositionedFile::SystemPositionedFile(SystemPositionedFile&& other) noexcept = default;

SystemPositionedFile& SystemPositionedFile::operator=(SystemPositionedFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_handle = std::move(other.m_handle);
  }
  return *this;
}

void SystemPositionedFile::Close() noexcept { m_handle.reset(); }

}  // namespace orvane::platform
