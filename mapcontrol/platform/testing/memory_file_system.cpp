/*
 * Serves files from a map of paths to shared, immutable bytes. Map and Open take a copy of the
 * entry through Find, under the lock, and build their object from it after the lock is released;
 * the shared pointer keeps the bytes alive once the entry is replaced or removed. One counter,
 * stepped by each write and each removal that finds its file, supplies both the file's modified
 * value and its folder's change value, so two changes never carry the same number.
 */
#include "mapcontrol/platform/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "mapcontrol/platform/system_error.h"

namespace orvane::platform::testing {
namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class MemoryMappedFile final : public MappedFile {
 public:
  MemoryMappedFile(Bytes bytes, FileStamp stamp) : m_bytes(std::move(bytes)), m_stamp(stamp) {}
  std::span<const std::uint8_t> bytes() const noexcept override {
    // An empty file has no mapping, as on disk.
    if (m_bytes->empty()) return {};
    return {m_bytes->data(), m_bytes->size()};
  }
  std::optional<FileStamp> Stamp() const override { return m_stamp; }

 private:
  Bytes m_bytes;
  FileStamp m_stamp;
};

class MemoryPositionedFile final : public PositionedFile {
 public:
  MemoryPositionedFile(Bytes bytes, FileStamp stamp) : m_bytes(std::move(bytes)), m_stamp(stamp) {}
  base::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& read) override {
    read = 0;
    // Reading at or past the end succeeds with zero bytes. The check also keeps the subtraction
    // below from wrapping round.
    if (offset >= m_bytes->size()) return {};
    // In a file of 5 bytes, a read of 4 at offset 3 gives min(4, 5 - 3) = 2.
    read = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bytes->size() - offset));
    std::memcpy(buffer, m_bytes->data() + offset, read);
    return {};
  }
  std::optional<std::uint64_t> Size() override { return m_bytes->size(); }
  std::optional<FileStamp> Stamp() override { return m_stamp; }

 private:
  Bytes m_bytes;
  FileStamp m_stamp;
};

base::Status NotFound(const std::u16string& path) {
  return SystemFailure(u"open", path, RefusalCode(Refusal::kNotFound));
}

}  // namespace

std::u16string MemoryFileSystem::FolderOf(const std::u16string& path) {
  // The separator stays in the result: "/c/a.mul" gives "/c/". A bare name gives the empty string,
  // which then serves as the folder key.
  const std::size_t separator = path.find_last_of(u"/\\");
  return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

void MemoryFileSystem::Write(const std::u16string& path, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  ++m_clock;
  m_files[path] = File{std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), m_clock};
  m_folderChanges[FolderOf(path)] = m_clock;
}

void MemoryFileSystem::Remove(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  // Removing a file that is not there changes neither the clock nor the folder's stamp.
  if (m_files.erase(path) == 0) return;
  m_folderChanges[FolderOf(path)] = ++m_clock;
}

// Returns a copy, because a reference into the map would be used after the lock is gone.
std::optional<MemoryFileSystem::File> MemoryFileSystem::Find(const std::u16string& path) {
  std::lock_guard lock(m_mutex);
  const auto it = m_files.find(path);
  if (it == m_files.end()) return std::nullopt;
  return it->second;
}

base::Status MemoryFileSystem::Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) {
  // Reset first, so that a failure leaves the caller with null and not with an earlier file.
  file.reset();
  const std::optional<File> found = Find(path);
  if (!found) return NotFound(path);
  file = std::make_unique<MemoryMappedFile>(found->bytes, FileStamp{found->bytes->size(), found->modified});
  return {};
}

base::Status MemoryFileSystem::Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) {
  file.reset();
  const std::optional<File> found = Find(path);
  if (!found) return NotFound(path);
  file = std::make_unique<MemoryPositionedFile>(found->bytes, FileStamp{found->bytes->size(), found->modified});
  return {};
}

bool MemoryFileSystem::Exists(const std::u16string& path) { return Find(path).has_value(); }

std::optional<FileStamp> MemoryFileSystem::FolderStamp(const std::u16string& folder) {
  std::u16string key = folder;
  // Brings the name to the form FolderOf yields, "/c" to "/c/". An empty name stays empty and so
  // matches files written without a folder.
  if (!key.empty() && key.back() != u'/' && key.back() != u'\\') key += u'/';
  std::lock_guard lock(m_mutex);
  std::uint64_t count = 0;
  // Counts direct children only: "/c/d/x" belongs to "/c/d/" and adds nothing to "/c/".
  for (const auto& [path, file] : m_files) count += FolderOf(path) == key;
  std::int64_t changed = 0;
  if (const auto it = m_folderChanges.find(key); it != m_folderChanges.end()) changed = it->second;
  // The first change is numbered 1, so 0 means that nothing was ever written or removed here. A
  // folder emptied by Remove still has a stamp, with a count of 0.
  if (count == 0 && changed == 0) return std::nullopt;
  return FileStamp{count, changed};
}

}  // namespace orvane::platform::testing
