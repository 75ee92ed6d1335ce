#pragma once
// The services through which the control reaches the machine: the registry,
// the file system and the debug channel. They are given to the control,
// never taken from a global, so that a test can put its own in their place.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"
#include "mapcontrol/platform/processors.h"
#include "mapcontrol/platform/registry.h"

namespace orvane::platform {

// Existing files, opened for reading. The file system makes the files it
// opens: the system's (NewSystemFileSystem), or bytes held in memory
// (platform::testing::MemoryFileSystem), so that whoever reads them does not
// care which.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole of `path` mapped read-only into `file` (SystemMappedFile::Open
  // on disk); on failure `file` is empty.
  virtual base::Status Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) = 0;
  // `path` opened for positioned reads into `file` (SystemPositionedFile::Open
  // on disk); on failure `file` is empty.
  virtual base::Status Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) = 0;
  // Whether `path` names an existing file (IsExistingFile), asked without
  // opening it.
  virtual bool Exists(const std::u16string& path) { return IsExistingFile(path); }
  // The stamp of the folder `folder` while it has not changed for a while
  // (SettledFolderStamp): while it stays the same, no file in it was
  // created, removed or renamed.
  virtual std::optional<FileStamp> FolderStamp(const std::u16string& folder) {
    return SettledFolderStamp(folder);
  }
};

class Environment {
 public:
  virtual ~Environment() = default;
  virtual MachineRegistry& Registry() = 0;
  virtual FileSystem& Files() = 0;
  // Told of every open that failed; reports it on the debug channel when
  // diagnostics are asked for.
  virtual void ReportFailure(const base::Status& failure) = 0;
  // Told what was looked at and found where a person may want to follow it
  // (each registry key tried for the client); written on the debug channel
  // when diagnostics are asked for.
  virtual void ReportNote(std::u16string_view note) { (void)note; }
  // How many processors the control's work may be spread over
  // (platform::UsableProcessorCount), at least 1.
  virtual int UsableProcessorCount() { return platform::UsableProcessorCount(); }
};

// The machine's own file system. What it keeps (the listings of the folders
// searched for names without regard to case) lives as long as it does.
std::unique_ptr<FileSystem> NewSystemFileSystem();

// True when the environment variable ORVANE_DEBUG is "1".
bool DebugRequested();

// Writes one line on the debug channel: OutputDebugString on Windows,
// standard error elsewhere.
void WriteDebugLine(const std::u16string& line);

// What a host's control uses: SystemRegistry(), a system file system of its own, and a
// report of each failed open on the debug channel when DebugRequested() was
// true when it was first asked for. What it keeps is the file system's
// folder listings.
Environment& DefaultEnvironment();

}  // namespace orvane::platform
