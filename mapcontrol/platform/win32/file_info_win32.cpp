#include <windows.h>

#include "mapcontrol/platform/file_info.h"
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

std::optional<FileStamp> StampOfFile(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!FileAttributes(path, data)) return std::nullopt;
  return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                   static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                             data.ftLastWriteTime.dwLowDateTime)};
}

}  // namespace orvane::platform
