/*
 * Connects the control's services to the real machine: the system registry, files on disk and the
 * debug channel. DefaultEnvironment hands out one shared SystemEnvironment, which owns a
 * SystemFiles; mapping, opening and existence checks there go through the same folder listings, so
 * a folder read for one can serve the others.
 */
#include "mapcontrol/platform/environment.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvane::platform {
namespace {

class SystemFiles final : public FileSystem {
 public:
  base::Status Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) override {
    // Emptied first and set only on success, so a failed call cannot leave an earlier file in the
    // caller's pointer.
    file.reset();
    auto mapped = std::make_unique<SystemMappedFile>();
    base::Status status = mapped->Open(path, &m_listings);
    if (status) file = std::move(mapped);
    return status;
  }
  base::Status Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) override {
    file.reset();
    auto opened = std::make_unique<SystemPositionedFile>();
    base::Status status = opened->Open(path, &m_listings);
    if (status) file = std::move(opened);
    return status;
  }
  bool Exists(const std::u16string& path) override { return IsExistingFile(path, &m_listings); }

 private:
  // The folders searched for names without regard to case, kept as long as
  // this service lives.
  FolderListings m_listings;
};

class SystemEnvironment final : public Environment {
 public:
  // ORVANE_DEBUG is read once, here; a later change to it does not affect this object.
  SystemEnvironment() : m_files(NewSystemFileSystem()), m_debug(DebugRequested()) {}
  MachineRegistry& Registry() override { return SystemRegistry(); }
  FileSystem& Files() override { return *m_files; }
  void ReportFailure(const base::Status& failure) override {
    if (m_debug && !failure.ok()) WriteDebugLine(u"ORVANE: " + failure.ToString());
  }
  void ReportNote(std::u16string_view note) override {
    if (m_debug) WriteDebugLine(u"ORVANE: " + std::u16string(note));
  }

 private:
  const std::unique_ptr<FileSystem> m_files;
  const bool m_debug;
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<SystemFiles>(); }

bool DebugRequested() {
  const char* value = std::getenv("ORVANE_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

Environment& DefaultEnvironment() {
  // Built on the first call, which the language makes safe between threads, and kept until the
  // program exits.
  static SystemEnvironment environment;
  return environment;
}

}  // namespace orvane::platform
