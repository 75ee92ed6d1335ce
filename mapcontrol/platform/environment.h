#pragma once
// The services through which the control reaches the machine: the registry,
// the file system and the debug channel. They are given to the control,
// never taken from a global, so that a test can put its own in their place.

#include <optional>
#include <string>

#include "base/status.h"
#include "mapcontrol/platform/file_info.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/platform/positioned_file.h"
#include "mapcontrol/platform/processors.h"
#include "mapcontrol/platform/registry.h"

namespace orvane::platform {

// Existing files, opened for reading.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // MappedFile::Open of `path` into `file`.
  virtual base::Status Map(const std::u16string& path, MappedFile& file) = 0;
  // PositionedFile::Open of `path` into `file`.
  virtual base::Status Open(const std::u16string& path, PositionedFile& file) = 0;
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
  virtual void ReportNote(const std::u16string& note) { (void)note; }
  // How many processors the control's work may be spread over
  // (platform::UsableProcessorCount), at least 1.
  virtual int UsableProcessorCount() { return platform::UsableProcessorCount(); }
};

// The machine's own file system.
FileSystem& SystemFileSystem();

// True when the environment variable ORVANE_DEBUG is "1".
bool DebugRequested();

// Writes one line on the debug channel: OutputDebugString on Windows,
// standard error elsewhere.
void WriteDebugLine(const std::u16string& line);

// What a host's control uses: SystemRegistry(), SystemFileSystem(), and a
// report of each failed open on the debug channel when DebugRequested() was
// true when it was first asked for. What it keeps is the file system's
// folder listings.
Environment& DefaultEnvironment();

}  // namespace orvane::platform
