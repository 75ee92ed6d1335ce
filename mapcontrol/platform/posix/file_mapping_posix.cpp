#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/system_error.h"
#include "base/text.h"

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

base::Status MappedFile::Open(const std::u16string& path) {
  Close();
  // A NUL inside the path would cut it short and name another file.
  if (path.find(u'\0') != std::u16string::npos) {
    return SystemFailure(u"open", path, RefusalCode(Refusal::kInvalidName));
  }
  const std::string native = base::Utf16ToUtf8(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(u"open", path, LastSystemError());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const std::uint32_t error = LastSystemError();
    ::close(fd);
    return SystemFailure(u"open", path, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return SystemFailure(u"open", path,
                         RefusalCode(S_ISDIR(st.st_mode) ? Refusal::kDirectory : Refusal::kNotADiskFile));
  }
  HandlesPtr handles(new Handles);
  handles->fd = fd;
  if (st.st_size > 0) {
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) return SystemFailure(u"map", path, LastSystemError());
    handles->view = view;
    handles->length = static_cast<std::size_t>(st.st_size);
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = handles->length;
  }
  m_handles = std::move(handles);
  return {};
}

}  // namespace orvane::platform
