#include "mapcontrol/platform/posix/path_case_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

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

// The entry of `directory` that equals `name` without regard to case.
bool FindIgnoringCase(const std::string& directory, std::string& name) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (EqualIgnoringCase(name, entry->d_name)) {
      name = entry->d_name;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ResolvePathIgnoringCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  // Walk the components from the front, keeping those that exist as they
  // are; "." and ".." and empty components stay as written.
  std::string resolved;
  std::size_t at = 0;
  if (path[0] == '/') {
    resolved = "/";
    at = 1;
  }
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(at, end - at);
    const std::string parent = resolved;
    if (!component.empty() && component != "." && component != "..") {
      std::string candidate = parent + component;
      if (!Exists(candidate)) {
        if (!FindIgnoringCase(parent, component)) return path;
      }
    }
    resolved = parent + component;
    if (end == path.size()) break;
    resolved += '/';
    at = end + 1;
  }
  return resolved;
}

int OpenIgnoringCase(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  const std::string resolved = ResolvePathIgnoringCase(path);
  if (resolved == path) return -1;
  return ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace orvane::platform
