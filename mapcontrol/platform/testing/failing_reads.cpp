/*
 * Wraps a file system so that reads of chosen paths fail from a chosen byte on. Open puts each
 * file it opens into a File, whose ReadAt consults the table of faults at each call; Map, Exists
 * and FolderStamp pass straight through. The table is shared with the open files, so a fault set
 * or lifted later applies to them too.
 */
#include "mapcontrol/platform/testing/failing_reads.h"

#include <map>
#include <mutex>
#include <optional>

#include "mapcontrol/platform/system_error.h"

namespace orvane::platform::testing {

// Owned jointly by FailingReads and its open files, so the table lives until the last of them is
// gone.
struct FailingReads::Failures {
  // The first byte of the file at `path` that cannot be read, if any.
  std::optional<std::uint64_t> From(const std::u16string& path) {
    std::lock_guard lock(mutex);
    const auto it = from.find(path);
    if (it == from.end()) return std::nullopt;
    return it->second;
  }

  std::mutex mutex;
  std::map<std::u16string, std::uint64_t> from;
};

class FailingReads::File final : public PositionedFile {
 public:
  File(std::unique_ptr<PositionedFile> file, std::u16string path, std::shared_ptr<Failures> failures)
      : m_file(std::move(file)), m_path(std::move(path)), m_failures(std::move(failures)) {}

  base::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& read) override {
    read = 0;
    const std::optional<std::uint64_t> from = m_failures->From(m_path);
    // A read that ends before the fault, or a file that ends before it,
    // never reaches it.
    const std::optional<std::uint64_t> size = m_file->Size();
    // With a fault at byte 100, a read of 10 bytes at 90 ends at 100 and passes, while one of 20
    // bytes at 90 leaves 10 in `read` and then fails. A size that cannot be told does not exempt
    // the file.
    if (!from || offset + count <= *from || (size && *size <= *from)) {
      return m_file->ReadAt(offset, buffer, count, read);
    }
    if (offset < *from) {
      // The bytes before the fault are read, then the read fails.
      const auto before = static_cast<std::size_t>(*from - offset);
      if (base::Status status = m_file->ReadAt(offset, buffer, before, read); !status) return status;
    }
    return SystemFailure(u"read", m_path, ReadFaultCode());
  }
  std::optional<std::uint64_t> Size() override { return m_file->Size(); }
  std::optional<FileStamp> Stamp() override { return m_file->Stamp(); }

 private:
  std::unique_ptr<PositionedFile> m_file;
  std::u16string m_path;
  std::shared_ptr<Failures> m_failures;
};

FailingReads::FailingReads(FileSystem& files) : m_files(files), m_failures(std::make_shared<Failures>()) {}
// `m_own` has to be initialized before `m_files`, which refers to what it owns.
FailingReads::FailingReads()
    : m_own(NewSystemFileSystem()), m_files(*m_own), m_failures(std::make_shared<Failures>()) {}
FailingReads::~FailingReads() = default;

void FailingReads::FailReadsOf(const std::u16string& path, std::uint64_t from) {
  std::lock_guard lock(m_failures->mutex);
  m_failures->from[path] = from;
}

void FailingReads::ReadNormally(const std::u16string& path) {
  std::lock_guard lock(m_failures->mutex);
  m_failures->from.erase(path);
}

base::Status FailingReads::Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) {
  return m_files.Map(path, file);
}

base::Status FailingReads::Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) {
  std::unique_ptr<PositionedFile> opened;
  const base::Status status = m_files.Open(path, opened);
  // The caller's pointer is cleared on failure too, so it does not keep a file from before.
  file.reset();
  if (status) file = std::make_unique<File>(std::move(opened), path, m_failures);
  return status;
}

bool FailingReads::Exists(const std::u16string& path) { return m_files.Exists(path); }

std::optional<FileStamp> FailingReads::FolderStamp(const std::u16string& folder) {
  return m_files.FolderStamp(folder);
}

}  // namespace orvane::platform::testing
