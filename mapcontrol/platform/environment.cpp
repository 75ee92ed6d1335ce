#include "mapcontrol/platform/environment.h"

#include <cstdlib>
#include <cstring>

namespace orvane::platform {
namespace {

class SystemFiles final : public FileSystem {
 public:
  base::Status Map(const std::u16string& path, MappedFile& file) override {
    return file.Open(path, &m_listings);
  }
  base::Status Open(const std::u16string& path, PositionedFile& file) override {
    return file.Open(path, &m_listings);
  }
  bool Exists(const std::u16string& path) override { return IsExistingFile(path, &m_listings); }

 private:
  // The folders searched for names without regard to case, kept as long as
  // this service lives.
  FolderListings m_listings;
};

class SystemEnvironment final : public Environment {
 public:
  SystemEnvironment() : m_debug(DebugRequested()) {}
  MachineRegistry& Registry() override { return SystemRegistry(); }
  FileSystem& Files() override { return SystemFileSystem(); }
  void ReportFailure(const base::Status& failure) override {
    if (m_debug && !failure.ok()) WriteDebugLine(u"ORVANE: " + failure.ToString());
  }
  void ReportNote(const std::u16string& note) override {
    if (m_debug) WriteDebugLine(u"ORVANE: " + note);
  }

 private:
  const bool m_debug;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static SystemFiles files;
  return files;
}

bool DebugRequested() {
  const char* value = std::getenv("ORVANE_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

Environment& DefaultEnvironment() {
  static SystemEnvironment environment;
  return environment;
}

}  // namespace orvane::platform
