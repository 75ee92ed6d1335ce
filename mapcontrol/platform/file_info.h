#pragma once
// What can be asked about a file without opening it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvane::platform {

// The listings of the folders last searched for a file's name without regard
// to case, where the file system tells case apart (POSIX), each kept while
// its folder stays unchanged: a client folder is searched for the same
// missing names at every composition and height query. The file system
// service holds one for as long as it lives; an open given none reads the
// folder afresh. Holds nothing on Windows, whose file systems ignore case
// themselves. Safe to share between threads.
class FolderListings {
 public:
  FolderListings();
  ~FolderListings();
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  class Kept;  // what the platform keeps
  Kept& kept() { return *m_kept; }

 private:
  std::unique_ptr<Kept> m_kept;
};

// True when `path` names an existing file that is not a directory (on
// POSIX also when its name differs only in case, as the file back ends
// open it, through `listings` when given).
bool IsExistingFile(const std::u16string& path, FolderListings* listings = nullptr);

// A file's size and last modification time (of an open file: see
// PositionedFile::Stamp, MappedFile::Stamp); while both stay the same, what
// was read from the file may be taken as still true.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units and epoch
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the folder `folder` (its size as the system gives it and its
// last modification time, which changes whenever a file in it is created,
// removed or renamed), when that time lies more than two seconds in the
// past; nothing when `folder` is not an existing folder or changed more
// recently, since a change made within the same tick of the file system's
// clock may not show in its time.
std::optional<FileStamp> SettledFolderStamp(const std::u16string& folder);

}  // namespace orvane::platform
