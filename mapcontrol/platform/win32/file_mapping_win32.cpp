/*
 * Maps a whole file into memory for reading. Open gathers the file, mapping and view in a local
 * Handles object and moves it into the member only at the end, so each early return releases what
 * was acquired so far. An empty file succeeds with a file handle but without a mapping or view.
 * Stamp asks the handle still held, not the path.
 */
#include <windows.h>

#include <cstdint>

#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/system_error.h"
#include "mapcontrol/platform/win32/failed_open.h"
#include "mapcontrol/platform/win32/file_handle_stamp.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {

struct SystemMappedFile::Handles {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;  // null for an empty file, which cannot be mapped
  const void* view = nullptr;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    // Released in the reverse of the order they were acquired. Each is tested, because an open
    // that failed midway has filled only some of them.
    if (view) ::UnmapViewOfFile(view);
    if (mapping) ::CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
};

// Stands below the full definition of Handles, which delete needs in order to run its destructor.
void SystemMappedFile::HandlesDeleter::operator()(Handles* handles) const noexcept { delete handles; }

base::Status SystemMappedFile::Open(const std::u16string& path, FolderListings*) {
  Close();
  if (win32::HasEmbeddedNul(path)) return SystemFailure(u"open", path, RefusalCode(Refusal::kInvalidName));
  HandlesPtr handles(new Handles);
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open. Writers are
  // not admitted, so the size read below stays the size of the mapping.
  handles->file = ::CreateFileW(win32::ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handles->file == INVALID_HANDLE_VALUE) return win32::FailedOpen(path, LastSystemError());
  // CreateFileW also opens devices and pipes, which are not files that can be mapped whole.
  if (::GetFileType(handles->file) != FILE_TYPE_DISK) {
    return SystemFailure(u"open", path, RefusalCode(Refusal::kNotADiskFile));
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handles->file, &size)) return SystemFailure(u"open", path, LastSystemError());
  // A file larger than the address space cannot be viewed whole.
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) {
    return SystemFailure(u"map", path, RefusalCode(Refusal::kTooLarge));
  }
  if (size.QuadPart > 0) {
    // Zeros for the maximum size mean the file's current size, and the zero length given to
    // MapViewOfFile means the whole mapping.
    handles->mapping = ::CreateFileMappingW(handles->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The error is read while the result is being built, before the destructor of handles makes
    // system calls that could replace it.
    if (!handles->mapping) return SystemFailure(u"map", path, LastSystemError());
    handles->view = ::MapViewOfFile(handles->mapping, FILE_MAP_READ, 0, 0, 0);
    if (!handles->view) return SystemFailure(u"map", path, LastSystemError());
    // Set only after the last step that can fail, so a failed open does not leave a pointer into a
    // view that is then unmapped.
    m_data = static_cast<const std::uint8_t*>(handles->view);
    m_size = static_cast<std::size_t>(size.QuadPart);
  }
  m_handles = std::move(handles);
  return {};
}

std::optional<FileStamp> SystemMappedFile::Stamp() const {
  if (!m_handles) return std::nullopt;
  return win32::StampOfHandle(m_handles->file);
}

}  // namespace orvane::platform
