#pragma once
// Where the client's files are: the client directory from the registry and
// the file table of 79 path slots through which every client file is opened.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "mapcontrol/data/client_discovery.h"

namespace orvane {

inline constexpr int kFileTableSize = 79;

// The default file name of slot `fileIndex` (0 to 78), empty for slots that
// have none.
std::u16string_view DefaultFileName(int fileIndex);

// The 79 path slots, with a mark on each slot a host has set.
class FileTable {
 public:
  // Every slot at its default under `clientDirectory`, no slot marked.
  explicit FileTable(const std::u16string& clientDirectory = {}) { Reset(clientDirectory); }

  // Writes every slot: the client directory followed by the slot's default
  // name, or empty; clears every custom mark.
  void Reset(const std::u16string& clientDirectory);
  // Rewrites the default path of every slot not set by SetCustomMulPath.
  void ChangeDirectory(const std::u16string& clientDirectory);

  // Stores `pszFilePath` unchanged in slot `sFileIndex` and marks it.
  // Refuses (false, nothing changed) an index below 0, above 78 or from 19 to
  // 29, and an empty path.
  bool SetCustomMulPath(std::int16_t sFileIndex, const std::u16string& pszFilePath);
  // Slot `sFileIndex` as kept, valid until the table changes; empty for an
  // empty slot and for the indexes that SetCustomMulPath refuses.
  std::u16string_view GetCustomMulPath(std::int16_t sFileIndex) const;

  // Slot `fileIndex`, which must lie in 0 to 78; an empty slot opens nothing.
  const std::u16string& Path(int fileIndex) const;
  // Whether a host has set slot `fileIndex` (0 to 78) with SetCustomMulPath.
  bool IsCustom(int fileIndex) const;

 private:
  void WriteDefault(const std::u16string& clientDirectory, int fileIndex);

  std::array<std::u16string, kFileTableSize> m_paths;
  // Slots a host has set: a new client directory leaves them as they are.
  std::array<bool, kFileTableSize> m_custom{};
};

// True for the file indexes a host may set and read: 0 to 78 without the
// reserved 19 to 29.
bool IsHostFileIndex(std::int16_t sFileIndex);

// `pszClientPath` with this platform's path separator appended when it is
// not empty and ends with neither '\' nor '/', so that default names can be
// appended to it.
std::u16string NormaliseClientDirectory(const std::u16string& pszClientPath);

}  // namespace orvane
