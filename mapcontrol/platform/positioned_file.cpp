// The lifetime of a positioned file, the same on every platform; opening,
// reading and the handle itself belong to the back ends.

#include "mapcontrol/platform/positioned_file.h"

namespace orvane::platform {

PositionedFile::PositionedFile() noexcept = default;
PositionedFile::~PositionedFile() { Close(); }
PositionedFile::PositionedFile(PositionedFile&& other) noexcept = default;

PositionedFile& PositionedFile::operator=(PositionedFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_handle = std::move(other.m_handle);
  }
  return *this;
}

void PositionedFile::Close() noexcept { m_handle.reset(); }

}  // namespace orvane::platform
