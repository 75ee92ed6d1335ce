/*
 * Answers from Windows metadata whether a file exists, what stamp a settled folder has, and what
 * stamp an open handle has. Stamps join the two halves of the size and of the last write time into
 * 64-bit values. The calls that take a path turn away empty ones and those with an embedded NUL
 * before asking the system, and a failure comes back as false or as no value.
 */
#include <windows.h>

#include "mapcontrol/platform/file_info.h"
#include "mapcontrol/platform/win32/file_handle_stamp.h"
#include "mapcontrol/platform/win32/wide_string.h"

namespace orvane::platform {
namespace {

bool FileAttributes(const std::u16string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  if (path.empty() || win32::HasEmbeddedNul(path)) return false;
  return ::GetFileAttributesExW(win32::ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Windows finds names without regard to case itself: nothing is kept.
class FolderListings::Kept {};

FolderListings::FolderListings() : m_kept(std::make_unique<Kept>()) {}
FolderListings::~FolderListings() = default;

bool IsExistingFile(const std::u16string& path, FolderListings*) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return FileAttributes(path, data);
}

std::optional<FileStamp> SettledFolderStamp(const std::u16string& folder) {
  if (folder.empty() || win32::HasEmbeddedNul(folder)) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32::ToWide(folder).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::nullopt;
  }
  // The high half is widened before the shift; as a 32-bit value it could not be moved up by 32.
  const std::uint64_t modified =
      (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // File times count 100-nanosecond ticks.
  constexpr std::uint64_t kTwoSeconds = 20000000;
  // A folder changed within the last two seconds gets no stamp, since another change could still
  // be recorded with the same time and go unnoticed. With a write at tick 100000000, the first
  // tick that yields a stamp is 120000001. A write time in the future gives none either.
  if (modified + kTwoSeconds >= ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime)) {
    return std::nullopt;
  }
  return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                   static_cast<std::int64_t>(modified)};
}

namespace win32 {

std::optional<FileStamp> StampOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileStamp{(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                   static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace win32

}  // namespace orvane::platform
