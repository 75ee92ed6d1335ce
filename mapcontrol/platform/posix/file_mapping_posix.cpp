#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/open_counter.h"
#include "mapcontrol/platform/posix/path_case_posix.h"

namespace orvane::platform {

struct MappedFile::Handles {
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

void MappedFile::HandlesDeleter::operator()(Handles* handles) const noexcept { delete handles; }

bool MappedFile::Open(const std::u16string& path) {
  Close();
  CountFileOpen();
  // A NUL inside the path would cut it short and name another file.
  if (path.find(u'\0') != std::u16string::npos) return false;
  const std::string native = base::Utf16ToUtf8(path);
  const int fd = OpenIgnoringCase(native);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  HandlesPtr handles(new Handles);
  handles->fd = fd;
  if (st.st_size > 0) {
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return false;
    handles->view = view;
    handles->length = static_cast<std::size_t>(st.st_size);
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = handles->length;
  }
  m_handles = std::move(handles);
  return true;
}

std::optional<FileStamp> MappedFile::Stamp() const {
  if (!m_handles) return std::nullopt;
  return StampOfDescriptor(m_handles->fd);
}

}  // namespace orvane::platform
