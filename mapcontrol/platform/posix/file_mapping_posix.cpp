/*
 * Maps a whole file for reading and keeps its descriptor beside the view. Open drops the previous
 * file, opens the new one, maps it and stores the handles last. The descriptor is not needed by
 * the mapping itself but lets Stamp ask about the file that is open, even if its path has since
 * come to name another.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "base/text.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/posix/path_case_posix.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {

struct SystemMappedFile::Handles {
  int fd = -1;
  void* view = nullptr;
  std::size_t length = 0;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (view) ::munmap(view, length);
    if (fd >= 0) ::close(fd);
  }
};

void SystemMappedFile::HandlesDeleter::operator()(Handles* handles) const noexcept { delete handles; }

base::Status SystemMappedFile::Open(const std::u16string& path, FolderListings* listings) {
  Close();
  int fd = -1;
  off_t size = 0;
  if (base::Status opened = OpenFileForReading(path, listings, &fd, &size); !opened) return opened;
  // From here the descriptor has an owner, so the failure returns below close it.
  HandlesPtr handles(new Handles);
  handles->fd = fd;
  // mmap refuses a length of zero, so an empty file opens with no view, which the destructor of
  // Handles allows for.
  if (size > 0) {
    // A file larger than the address space cannot be mapped.
    if (static_cast<std::uint64_t>(size) > SIZE_MAX) {
      return SystemFailure(u"map", path, RefusalCode(Refusal::kTooLarge));
    }
    void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return SystemFailure(u"map", path, LastSystemError());
    handles->view = view;
    handles->length = static_cast<std::size_t>(size);
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = handles->length;
  }
  m_handles = std::move(handles);
  return {};
}

std::optional<FileStamp> SystemMappedFile::Stamp() const {
  if (!m_handles) return std::nullopt;
  return StampOfDescriptor(m_handles->fd);
}

}  // namespace orvane::platform
