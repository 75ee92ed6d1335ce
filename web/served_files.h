#pragma once
// The file system the server composes from. On Linux a mapped file that
// another program cuts short ends the process that reads it (SIGBUS); the
// server never maps a client file: it reads each one with plain reads into
// memory of its own, kept while the file's identity (size and modification
// time) stays the same, and maps that. A file cut short while it is read
// gives fewer bytes, never a fault; a read the system refuses gives no copy
// and fails the mapping with that read's failure. Elsewhere (Windows, where a mapped file
// cannot be cut short) files are mapped as the control maps them.
//
// Every file opened is noted, with its identity, in the notes of the
// calling thread when it has some: the server makes ETags of them.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mapcontrol/platform/environment.h"

namespace orvane::web {

// A file's identity: whether it exists, its size and modification time.
struct FileIdentity {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` now (a folder too).
FileIdentity IdentityOf(const std::u16string& path);

struct NotedFile {
  std::u16string path;
  FileIdentity identity;
};
using FileNotes = std::vector<NotedFile>;

// While it lives, the files the calling thread opens are noted in `notes`.
class NotingFiles {
 public:
  explicit NotingFiles(FileNotes& notes);
  ~NotingFiles();
  NotingFiles(const NotingFiles&) = delete;
  NotingFiles& operator=(const NotingFiles&) = delete;

 private:
  FileNotes* m_previous;
};

// Whether every noted file still has the identity noted.
bool Unchanged(const FileNotes& notes);

class ServedFiles final : public platform::FileSystem {
 public:
  // Keeps copies of at most `byteLimit` bytes besides those mapped at the
  // time. Reads through `system`, the machine's file system when null.
  explicit ServedFiles(std::uint64_t byteLimit = std::uint64_t{3} << 30,
                       std::unique_ptr<platform::FileSystem> system = nullptr);
  ~ServedFiles() override;

  base::Status Map(const std::u16string& path, std::unique_ptr<platform::MappedFile>& file) override;
  base::Status Open(const std::u16string& path, std::unique_ptr<platform::PositionedFile>& file) override;
  bool Exists(const std::u16string& path) override;
  std::optional<platform::FileStamp> FolderStamp(const std::u16string& folder) override;

 private:
  struct Copy {
    std::u16string path;
    FileIdentity identity;
    int descriptor;
    std::uint64_t bytes;
  };
  const std::unique_ptr<platform::FileSystem> m_system;
  std::mutex m_mutex;
  std::list<Copy> m_copies;  // most recently used first
  std::uint64_t m_bytes = 0;
  std::uint64_t m_byteLimit;
};

}  // namespace orvane::web
