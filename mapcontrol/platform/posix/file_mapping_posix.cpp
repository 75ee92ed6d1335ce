#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/open_counter.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {

struct MappedFile::Handles {
  int fd = -1;
  void* view = nullptr;
  std::size_t length = 0;
};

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

bool MappedFile::Open(const std::u16string& path) {
  Close();
  CountFileOpen();
  // A NUL inside the path would cut it short and name another file.
  if (path.find(u'\0') != std::u16string::npos) return false;
  const std::string native = Utf16ToUtf8(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  auto handles = std::make_unique<Handles>();
  handles->fd = fd;
  if (st.st_size > 0) {
    void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    handles->view = view;
    handles->length = static_cast<std::size_t>(st.st_size);
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = handles->length;
  }
  m_handles = std::move(handles);
  return true;
}

void MappedFile::Close() noexcept {
  if (m_handles) {
    if (m_handles->view) ::munmap(m_handles->view, m_handles->length);
    if (m_handles->fd >= 0) ::close(m_handles->fd);
    m_handles.reset();
  }
  m_data = nullptr;
  m_size = 0;
}

}  // namespace orvane::platform
