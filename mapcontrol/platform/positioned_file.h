#pragma once
// An existing file opened for positioned reads, shared with readers and writers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"

namespace orvane::platform {

class PositionedFile {
 public:
  PositionedFile() noexcept;
  ~PositionedFile();
  PositionedFile(PositionedFile&& other) noexcept;
  PositionedFile& operator=(PositionedFile&& other) noexcept;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  // Opens an existing file for reading only, allowing other processes to
  // read and write it meanwhile. Returns a failure with the path and the
  // system's error when it cannot be opened (missing, a directory, no
  // access). A file is never created. On POSIX a name that differs only in
  // case is found through `listings` when given.
  base::Status Open(const std::u16string& path, FolderListings* listings = nullptr);
  void Close() noexcept;
  bool is_open() const noexcept { return m_handle != nullptr; }

  // Reads up to `count` bytes starting at byte `offset` into `buffer` and
  // returns how many were read: fewer near the end of the file, 0 at or past
  // it or on a failed read. The bytes beyond the returned count are untouched.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);

  // The file's size in bytes, or nothing when it cannot be read.
  std::optional<std::uint64_t> Size();

  // The open file's size and modification time, or nothing when they
  // cannot be read.
  std::optional<FileStamp> Stamp();

 private:
  struct Handle;  // the back end's file, closed by its destructor
  struct HandleDeleter {
    void operator()(Handle* handle) const noexcept;  // defined by the back end
  };
  using HandlePtr = std::unique_ptr<Handle, HandleDeleter>;
  HandlePtr m_handle;
};

}  // namespace orvane::platform
