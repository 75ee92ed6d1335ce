/*
 * Answers questions about files and folders from stat: whether a path names a non-directory, and
 * which size and modification time a folder or an open descriptor has. Times are nanoseconds since
 * the epoch, so 5 s and 7 ns become 5000000007.
 */
#include <sys/stat.h>

#include <ctime>

#include "mapcontrol/platform/file_info.h"
#include "mapcontrol/platform/posix/path_case_posix.h"
#include "base/text.h"
#include "mapcontrol/platform/text.h"

namespace orvane::platform {
namespace {

bool StatFile(const std::u16string& path, struct stat& st, FolderListings* listings) {
  if (path.empty() || path.find(u'\0') != std::u16string::npos) return false;
  const std::string native = base::Utf16ToUtf8(path);
  if (::stat(native.c_str(), &st) != 0) {
    // The exact spelling is tried first, so the search ignoring case is needed only when that
    // fails. An unchanged result leaves nothing new to ask.
    const std::string resolved = ResolvePathIgnoringCase(native, listings);
    if (resolved == native || ::stat(resolved.c_str(), &st) != 0) return false;
  }
  return !S_ISDIR(st.st_mode);
}

}  // namespace

bool IsExistingFile(const std::u16string& path, FolderListings* listings) {
  struct stat st {};
  return StatFile(path, st, listings);
}

std::optional<FileStamp> SettledFolderStamp(const std::u16string& folder) {
  if (folder.empty() || folder.find(u'\0') != std::u16string::npos) return std::nullopt;
  struct stat st {};
  if (::stat(base::Utf16ToUtf8(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // A folder changed this recently could change again without its time moving. Changed at second
  // 100, it has no stamp at 102 and one at 103.
  if (st.st_mtim.tv_sec + 2 >= std::time(nullptr)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace orvane::platform
