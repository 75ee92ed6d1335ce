#include "mapcontrol/platform/posix/path_case_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/text.h"
#include "mapcontrol/platform/posix/open_regular_file.h"
#include "mapcontrol/platform/system_error.h"

namespace orvane::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> ReadNames(const std::string& directory) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
  return names;
}

}  // namespace

// The names in the last few directories searched, kept while a directory's
// modification time stays the same. A directory changed within the last two
// seconds is read again every time, since its time may not yet show a
// change made within the same tick.
class FolderListings::Kept {
 public:
  // The entry of `directory` that equals `name` without regard to case.
  bool Find(const std::string& directory, std::string& name) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Listing* listing = nullptr;
    for (Listing& l : m_listings) {
      if (l.directory == directory) listing = &l;
    }
    // Only a listing read once the directory's time had settled is kept.
    const bool settled = st.st_mtim.tv_sec + 2 < std::time(nullptr);
    if (listing == nullptr || !listing->settled || !Same(listing->stamp, st)) {
      if (listing == nullptr) {
        if (m_listings.size() == kListings) m_listings.erase(m_listings.begin());
        m_listings.push_back({directory, {}, false, {}});
        listing = &m_listings.back();
      }
      listing->stamp = st;
      listing->settled = settled;
      listing->names = ReadNames(directory);
    }
    for (const std::string& entry : listing->names) {
      if (EqualIgnoringCase(name, entry.c_str())) {
        name = entry;
        return true;
      }
    }
    return false;
  }

 private:
  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
  }
  static constexpr std::size_t kListings = 8;
  struct Listing {
    std::string directory;
    struct stat stamp;
    bool settled;
    std::vector<std::string> names;
  };
  std::mutex m_mutex;
  std::vector<Listing> m_listings;
};

FolderListings::FolderListings() : m_kept(std::make_unique<Kept>()) {}
FolderListings::~FolderListings() = default;

namespace {

bool FindIgnoringCase(FolderListings::Kept& listings, const std::string& directory, std::string& name) {
  return listings.Find(directory.empty() ? "." : directory, name);
}

// The existing path that `path` names without regard to case, found from
// the nearest existing folder above it, so that a missing file in an
// existing folder costs one search of that folder.
std::optional<std::string> Resolve(const std::string& path, FolderListings::Kept& listings) {
  if (Exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string prefix;     // the resolved folder with its '/', or nothing
  std::string directory;  // the folder to search
  bool parentResolved = false;
  if (slash == std::string::npos) {
    directory = ".";
  } else if (slash == 0) {
    prefix = directory = "/";
  } else {
    const std::optional<std::string> parent = Resolve(path.substr(0, slash), listings);
    if (!parent) return std::nullopt;
    prefix = *parent + "/";
    directory = *parent;
    parentResolved = *parent != path.substr(0, slash);
  }
  // "." and ".." and the empty names of doubled or trailing slashes stay
  // as written.
  if (name.empty() || name == "." || name == "..") {
    if (!Exists(prefix + name)) return std::nullopt;
  } else if (parentResolved && Exists(prefix + name)) {
    // The exact name, in a folder whose name was resolved.
  } else if (!FindIgnoringCase(listings, directory, name)) {
    return std::nullopt;
  }
  return prefix + name;
}

}  // namespace

std::string ResolvePathIgnoringCase(const std::string& path, FolderListings* listings) {
  if (path.empty()) return path;
  if (listings != nullptr) return Resolve(path, listings->kept()).value_or(path);
  FolderListings::Kept afresh;
  return Resolve(path, afresh).value_or(path);
}

int OpenRegularFileIgnoringCase(const std::string& path, off_t* size, std::uint32_t* error,
                                FolderListings* listings) {
  const int fd = posix::OpenRegularFile(path, size, error);
  if (fd >= 0 || (*error != ENOENT && *error != ENOTDIR)) return fd;
  const std::string resolved = ResolvePathIgnoringCase(path, listings);
  if (resolved == path) return -1;
  return posix::OpenRegularFile(resolved, size, error);
}

base::Status OpenFileForReading(const std::u16string& path, FolderListings* listings, int* fd, off_t* size) {
  if (path.find(u'\0') != std::u16string::npos) {
    return SystemFailure(u"open", path, RefusalCode(Refusal::kInvalidName));
  }
  std::uint32_t error = 0;
  *fd = OpenRegularFileIgnoringCase(base::Utf16ToUtf8(path), size, &error, listings);
  if (*fd < 0) return SystemFailure(u"open", path, error);
  return {};
}

}  // namespace orvane::platform
