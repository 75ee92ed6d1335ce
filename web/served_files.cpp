#include "web/served_files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <filesystem>

#include "base/text.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvane::web {
namespace {

thread_local FileNotes* t_notes = nullptr;

void Note(const std::u16string& path, const FileIdentity& identity) {
  if (t_notes != nullptr) t_notes->push_back({path, identity});
}

}  // namespace

FileIdentity IdentityOf(const std::u16string& path) {
  FileIdentity id;
#ifdef _WIN32
  // The file's own stamp, to the system's finest units (a folder has none
  // that matters here: files in it are noted one by one).
  platform::SystemPositionedFile file;
  if (!file.Open(path).ok()) return id;
  const std::optional<platform::FileStamp> stamp = file.Stamp();
  if (!stamp) return id;
  id.size = stamp->size;
  id.modified = stamp->modified;
#else
  struct stat st;
  if (::stat(base::Utf16ToUtf8(path).c_str(), &st) != 0) return id;
  id.modified = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.size = static_cast<std::uint64_t>(st.st_size);
#endif
  id.exists = true;
  return id;
}

NotingFiles::NotingFiles(FileNotes& notes) : m_previous(t_notes) { t_notes = &notes; }
NotingFiles::~NotingFiles() { t_notes = m_previous; }

bool Unchanged(const FileNotes& notes) {
  for (const NotedFile& f : notes) {
    if (!(IdentityOf(f.path) == f.identity)) return false;
  }
  return true;
}

ServedFiles::ServedFiles(std::uint64_t byteLimit, std::unique_ptr<platform::FileSystem> system)
    : m_system(system ? std::move(system) : platform::NewSystemFileSystem()), m_byteLimit(byteLimit) {}

ServedFiles::~ServedFiles() {
#ifdef __linux__
  for (const Copy& c : m_copies) ::close(c.descriptor);
#endif
}

base::Status ServedFiles::Open(const std::u16string& path, std::unique_ptr<platform::PositionedFile>& file) {
  // The identity is taken before the open: a file replaced in between is
  // seen as changed at the next request.
  Note(path, IdentityOf(path));
  return m_system->Open(path, file);
}

bool ServedFiles::Exists(const std::u16string& path) {
  const bool exists = m_system->Exists(path);
  Note(path, IdentityOf(path));
  return exists;
}

std::optional<platform::FileStamp> ServedFiles::FolderStamp(const std::u16string& folder) {
  Note(folder, IdentityOf(folder));
  return m_system->FolderStamp(folder);
}

base::Status ServedFiles::Map(const std::u16string& path, std::unique_ptr<platform::MappedFile>& file) {
  const FileIdentity identity = IdentityOf(path);
  Note(path, identity);
#ifndef __linux__
  return m_system->Map(path, file);
#else
  file.reset();
  std::unique_ptr<platform::PositionedFile> source;
  if (base::Status opened = m_system->Open(path, source); !opened.ok()) return opened;
  int descriptor = -1;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
      if (it->path == path && it->identity == identity && identity.exists) {
        m_copies.splice(m_copies.begin(), m_copies, it);
        descriptor = ::dup(it->descriptor);
        break;
      }
    }
  }
  if (descriptor < 0) {
    // Read it whole with plain reads, into memory only this process holds.
    const int copy = ::memfd_create("orvane-serve", MFD_CLOEXEC);
    if (copy < 0) return m_system->Map(path, file);
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t offset = 0;
    for (;;) {
      std::size_t got = 0;
      if (base::Status read = source->ReadAt(offset, buffer.data(), buffer.size(), got); !read) {
        // A read the system refuses is no end of the file: a copy cut there
        // would be served as the whole file. None is kept; the map is
        // unavailable with this reason and read again once the file changes.
        ::close(copy);
        return read;
      }
      if (got == 0) break;
      std::size_t written = 0;
      while (written < got) {
        const ssize_t n = ::write(copy, buffer.data() + written, got - written);
        if (n <= 0) {
          ::close(copy);
          return base::Status::Failure(u"copy", path, static_cast<std::uint32_t>(errno), u"cannot keep a copy in memory");
        }
        written += static_cast<std::size_t>(n);
      }
      offset += got;
      if (got < buffer.size()) break;
    }
    std::lock_guard lock(m_mutex);
    for (auto it = m_copies.begin(); it != m_copies.end();) {
      if (it->path == path) {
        ::close(it->descriptor);
        m_bytes -= it->bytes;
        it = m_copies.erase(it);
      } else {
        ++it;
      }
    }
    m_copies.push_front({path, identity, copy, offset});
    m_bytes += offset;
    // The least recently used copies go first; one that is mapped stays in
    // memory until its mapping is released.
    while (m_bytes > m_byteLimit && m_copies.size() > 1) {
      ::close(m_copies.back().descriptor);
      m_bytes -= m_copies.back().bytes;
      m_copies.pop_back();
    }
    descriptor = ::dup(copy);
  }
  if (descriptor < 0) return m_system->Map(path, file);
  const std::u16string procPath = base::Utf8ToUtf16("/proc/self/fd/" + std::to_string(descriptor));
  auto copied = std::make_unique<platform::SystemMappedFile>();
  base::Status mapped = copied->Open(procPath);
  ::close(descriptor);
  file.reset();
  if (mapped) file = std::move(copied);
  return mapped;
#endif
}

}  // namespace orvane::web
