#pragma once
// A file system that hands everything to another but fails the reads of
// chosen files, as a disk that cannot be read does: a read that reaches a
// chosen byte gives the bytes before it and fails with the system's I/O
// error. Mappings are passed on as they are.
//
//   platform::testing::MemoryFileSystem memory;
//   platform::testing::FailingReads files(memory);
//   files.FailReadsOf(u"/client/list.mul", 4096);

#include <cstdint>
#include <memory>
#include <string>

#include "mapcontrol/platform/environment.h"

namespace orvane::platform::testing {

// The system's code for a read the device could not do (EIO on POSIX,
// ERROR_READ_FAULT on Windows).
std::uint32_t ReadFaultCode();

class FailingReads final : public FileSystem {
 public:
  // Over `files`, which must outlive it.
  explicit FailingReads(FileSystem& files);
  // Over a system file system of its own.
  FailingReads();
  ~FailingReads() override;

  // From now on every read of `path` (by name, in files opened before too)
  // that reaches byte `from`, in a file that holds it, fails there.
  void FailReadsOf(const std::u16string& path, std::uint64_t from = 0);
  // Reads of `path` succeed again.
  void ReadNormally(const std::u16string& path);

  base::Status Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) override;
  base::Status Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) override;
  bool Exists(const std::u16string& path) override;
  std::optional<FileStamp> FolderStamp(const std::u16string& folder) override;

 private:
  struct Failures;  // shared with the files opened
  class File;
  std::unique_ptr<FileSystem> m_own;
  FileSystem& m_files;
  std::shared_ptr<Failures> m_failures;
};

}  // namespace orvane::platform::testing
