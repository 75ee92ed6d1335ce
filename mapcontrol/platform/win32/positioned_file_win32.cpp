#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mapcontrol/platform/positioned_file.h"
#include "mapcontrol/platform/system_error.h"
#include "mapcontrol/platform/win32/failed_open.h"
#include "mapcontrol/platform/win32/file_handle_stamp.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {

struct SystemPositionedFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::u16string path;

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
};

void SystemPositionedFile::HandleDeleter::operator()(Handle* handle) const noexcept { delete handle; }

base::Status SystemPositionedFile::Open(const std::u16string& path, FolderListings*) {
  Close();
  if (win32::HasEmbeddedNul(path)) return SystemFailure(u"open", path, RefusalCode(Refusal::kInvalidName));
  HandlePtr handle(new Handle);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  handle->file = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) return win32::FailedOpen(path, LastSystemError());
  // Only a disk file has positions; pipes and consoles ignore the offset.
  if (::GetFileType(handle->file) != FILE_TYPE_DISK) {
    return SystemFailure(u"open", path, RefusalCode(Refusal::kNotADiskFile));
  }
  handle->path = path;
  m_handle = std::move(handle);
  return {};
}

base::Status SystemPositionedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count,
                                          std::size_t& read) {
  read = 0;
  if (!m_handle) return SystemFailure(u"read", u"", ERROR_INVALID_HANDLE);
  // The largest offsets are not positions to ReadFile: -1 and -2 in an
  // OVERLAPPED ask for the end of the file and the current file pointer.
  constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::int64_t>::max();
  std::size_t done = 0;
  while (done < count && offset <= kMaxOffset && done <= kMaxOffset - offset) {
    const std::uint64_t position = offset + done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(
        std::min<std::uint64_t>({count - done, 0x40000000, kMaxOffset - position}));
    if (chunk == 0) break;
    DWORD got = 0;
    // On a handle opened for synchronous access the read completes here;
    // at or past the end it fails with ERROR_HANDLE_EOF or reads nothing.
    if (!::ReadFile(m_handle->file, static_cast<char*>(buffer) + done, chunk, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      read = done;
      return SystemFailure(u"read", m_handle->path, error);
    }
    if (got == 0) break;
    done += got;
  }
  read = done;
  return {};
}

std::optional<std::uint64_t> SystemPositionedFile::Size() {
  if (!m_handle) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(m_handle->file, &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileStamp> SystemPositionedFile::Stamp() {
  if (!m_handle) return std::nullopt;
  return win32::StampOfHandle(m_handle->file);
}

}  // namespace orvane::platform
