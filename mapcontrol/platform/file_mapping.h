#pragma once
// The bytes of a whole existing file, read-only, released with their owner.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"

namespace orvane::platform {

// The bytes of a whole file, read-only, for as long as the object lives: a
// mapping of a file on disk (SystemMappedFile), or bytes a test file system
// holds in memory. Made by a FileSystem's Map.
class MappedFile {
 public:
  virtual ~MappedFile() = default;
  // Empty for an empty file.
  virtual std::span<const std::uint8_t> bytes() const noexcept = 0;
  const std::uint8_t* data() const noexcept { return bytes().data(); }
  std::size_t size() const noexcept { return bytes().size(); }
  // The file's size and modification time, or nothing when they cannot be
  // read.
  virtual std::optional<FileStamp> Stamp() const = 0;
};

// A file on disk mapped by the system.
class SystemMappedFile final : public MappedFile {
 public:
  SystemMappedFile() noexcept;
  ~SystemMappedFile() override;
  SystemMappedFile(SystemMappedFile&& other) noexcept;
  SystemMappedFile& operator=(SystemMappedFile&& other) noexcept;
  SystemMappedFile(const SystemMappedFile&) = delete;
  SystemMappedFile& operator=(const SystemMappedFile&) = delete;

  // Opens an existing file for reading, sharing read access with other
  // processes, and maps all of it read-only. Returns a failure with the path
  // and the system's error when the file cannot be opened or mapped; the
  // object is then closed. An empty file
  // opens (is_open() is true) but has no mapping: data() is null, size() 0.
  // A file is never created. On Windows writers are not admitted: the open
  // fails while another handle has the file open for writing, and the file
  // cannot be opened for writing while it is mapped. On POSIX a name that
  // differs only in case is found through `listings` when given.
  base::Status Open(const std::u16string& path, FolderListings* listings = nullptr);

  // Unmaps the view, closes the mapping and the file. Safe to repeat.
  void Close() noexcept;

  bool is_open() const noexcept { return m_handles != nullptr; }
  std::span<const std::uint8_t> bytes() const noexcept override { return {m_data, m_size}; }

  // The mapped file's size and modification time, or nothing when the
  // object is closed or they cannot be read.
  std::optional<FileStamp> Stamp() const override;

 private:
  struct Handles;  // the back end's file, mapping and view, released by its destructor
  struct HandlesDeleter {
    void operator()(Handles* handles) const noexcept;  // defined by the back end
  };
  using HandlesPtr = std::unique_ptr<Handles, HandlesDeleter>;
  HandlesPtr m_handles;
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace orvane::platform
