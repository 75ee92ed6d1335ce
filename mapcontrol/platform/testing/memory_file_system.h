#pragma once
// A file system in memory for the tests that only need bytes: files are
// written by the test, read through the same MappedFile and PositionedFile
// interfaces as files on disk, and never touch the disk.
//
//   platform::testing::MemoryFileSystem files;
//   files.Write(u"/client/radarcol.mul", bytes);
//   LoadRadarColours(files, u"/client/", table);

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mapcontrol/platform/environment.h"

namespace orvane::platform::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  // Creates or replaces the file `path`. Files already opened keep the bytes
  // they were opened with, as a mapping of a replaced file does.
  void Write(const std::u16string& path, std::span<const std::uint8_t> bytes);
  void Remove(const std::u16string& path);

  // A path that names no file fails as not found; names are told apart by case.
  base::Status Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) override;
  base::Status Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) override;
  bool Exists(const std::u16string& path) override;
  // The folder (the part of a path up to its last separator, either '/' or
  // '\') changes its stamp whenever a file in it is written or removed.
  std::optional<FileStamp> FolderStamp(const std::u16string& folder) override;

 private:
  struct File {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::int64_t modified = 0;
  };
  std::optional<File> Find(const std::u16string& path);
  static std::u16string FolderOf(const std::u16string& path);

  std::mutex m_mutex;
  std::map<std::u16string, File> m_files;
  std::map<std::u16string, std::int64_t> m_folderChanges;
  std::int64_t m_clock = 0;  // counts every change
};

}  // namespace orvane::platform::testing
