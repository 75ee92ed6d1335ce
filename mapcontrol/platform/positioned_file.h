#pragma once
// An existing file opened for positioned reads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"

namespace orvane::platform {

// A file read at positions: a file on disk (SystemPositionedFile), or bytes
// a test file system holds in memory. Made by a FileSystem's Open.
class PositionedFile {
 public:
  virtual ~PositionedFile() = default;

  // Reads up to `count` bytes starting at byte `offset` into `buffer` and
  // sets `read` to how many were read: fewer near the end of the file, 0 at
  // or past it; neither is a failure. Returns the failure (operation "read")
  // when the system refuses the read or the file is not open; `read` then
  // holds how many bytes were read before it failed (0 when none). The bytes
  // beyond `read` are untouched.
  virtual base::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                              std::size_t& read) = 0;

  // The file's size in bytes, or nothing when it cannot be read.
  virtual std::optional<std::uint64_t> Size() = 0;

  // The open file's size and modification time, or nothing when they
  // cannot be read.
  virtual std::optional<FileStamp> Stamp() = 0;
};

// A file on disk, opened for reading only and shared with readers and
// writers.
class SystemPositionedFile final : public PositionedFile {
 public:
  SystemPositionedFile() noexcept;
  ~SystemPositionedFile() override;
  SystemPositionedFile(SystemPositionedFile&& other) noexcept;
  SystemPositionedFile& operator=(SystemPositionedFile&& other) noexcept;
  SystemPositionedFile(const SystemPositionedFile&) = delete;
  SystemPositionedFile& operator=(const SystemPositionedFile&) = delete;

  // Opens an existing file for reading only, allowing other processes to
  // read and write it meanwhile. Returns a failure with the path and the
  // system's error when it cannot be opened (missing, a directory, no
  // access). A file is never created. On POSIX a name that differs only in
  // case is found through `listings` when given.
  base::Status Open(const std::u16string& path, FolderListings* listings = nullptr);
  void Close() noexcept;
  bool is_open() const noexcept { return m_handle != nullptr; }

  base::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                      std::size_t& read) override;
  std::optional<std::uint64_t> Size() override;
  std::optional<FileStamp> Stamp() override;

 private:
  struct Handle;  // the back end's file, closed by its destructor
  struct HandleDeleter {
    void operator()(Handle* handle) const noexcept;  // defined by the back end
  };
  using HandlePtr = std::unique_ptr<Handle, HandleDeleter>;
  HandlePtr m_handle;
};

}  // namespace orvane::platform
