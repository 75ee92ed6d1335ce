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

bool IsExistingFile(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return FileAttributes(path, data);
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
