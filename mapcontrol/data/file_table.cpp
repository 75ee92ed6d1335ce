/*
 * Keeps one path per file slot, built from the client directory and a default name or set by the
 * host. A flag per slot records which paths the host set, so that a change of directory rewrites
 * only the others, while a reset rewrites them all. The directory is joined to the name as it
 * stands, so it has to be normalised before it is passed in.
 */
#include "mapcontrol/data/file_table.h"

#include <cassert>
#include <optional>

#include "base/little_endian.h"
#include "mapcontrol/platform/text.h"

namespace orvane {
namespace {

constexpr std::array<std::u16string_view, kFileTableSize> kDefaultFileNames = {
    u"map0.mul",     u"staidx0.mul",  u"statics0.mul", u"artidx.mul",   u"art.mul",
    u"anim.idx",     u"anim.mul",     u"soundidx.mul", u"sound.mul",    u"texidx.mul",
    u"texmaps.mul",  u"gumpidx.mul",  u"gumpart.mul",  u"multi.idx",    u"multi.mul",
    u"skills.idx",   u"skills.mul",   u"lightidx.mul", u"light.mul",
    u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",  // 19 to 29: reserved
    u"tiledata.mul", u"animdata.mul", u"hues.mul",     u"animinfo.mul", u"fonts.mul",
    u"radarcol.mul", u"verdata.mul",  u"map2.mul",     u"staidx2.mul",  u"statics2.mul",
    u"anim2.mul",    u"anim2.idx",
    u"", u"", u"", u"", u"", u"",  // 42 to 47
    u"map3.mul",     u"staidx3.mul",  u"statics3.mul",
    u"", u"",  // 51, 52
    u"mapdif3.mul",  u"mapdifl3.mul", u"stadif3.mul",  u"stadifi3.mul", u"stadifl3.mul",
    u"", u"", u"", u"", u"", u"",  // 58 to 63
    u"mapdif0.mul",  u"mapdif1.mul",  u"mapdif2.mul",  u"mapdifl0.mul", u"mapdifl1.mul",
    u"mapdifl2.mul", u"stadif0.mul",  u"stadif1.mul",  u"stadif2.mul",  u"stadifi0.mul",
    u"stadifi1.mul", u"stadifi2.mul", u"stadifl0.mul", u"stadifl1.mul",
    // Named like the other maps' lists so that map 2's statics differences
    // apply without a host having to set the slot.
    u"stadifl2.mul",
};

// Every slot has its entry: the last one must be slot 78's.
static_assert(kDefaultFileNames[kFileTableSize - 1] == u"stadifl2.mul");
// Inner slots are checked too, because a missing name and a surplus one further on would cancel
// out and leave the last slot right.
static_assert(kDefaultFileNames[53] == u"mapdif3.mul" && kDefaultFileNames[37] == u"map2.mul");

// Both bounds are inclusive. Only this range is closed to the host: other slots without a default
// name, such as 42, can still be given a path.
constexpr std::int16_t kFirstReservedIndex = 19;
constexpr std::int16_t kLastReservedIndex = 29;

}  // namespace

std::u16string_view DefaultFileName(int fileIndex) {
  assert(fileIndex >= 0 && fileIndex < kFileTableSize);
  return kDefaultFileNames[static_cast<std::size_t>(fileIndex)];
}

void FileTable::Reset(const std::u16string& clientDirectory) {
  for (int i = 0; i < kFileTableSize; ++i) WriteDefault(clientDirectory, i);
  // Clearing the flags makes the slots follow later directory changes again.
  m_custom.fill(false);
}

void FileTable::ChangeDirectory(const std::u16string& clientDirectory) {
  for (int i = 0; i < kFileTableSize; ++i) {
    if (!m_custom[static_cast<std::size_t>(i)]) WriteDefault(clientDirectory, i);
  }
}

void FileTable::WriteDefault(const std::u16string& clientDirectory, int fileIndex) {
  const std::u16string_view name = kDefaultFileNames[static_cast<std::size_t>(fileIndex)];
  auto& slot = m_paths[static_cast<std::size_t>(fileIndex)];
  if (name.empty()) {
    // A slot without a default name gets an empty path, not the bare directory.
    slot.clear();
  } else {
    slot = clientDirectory;
    slot += name;
  }
}

const std::u16string& FileTable::Path(int fileIndex) const {
  assert(fileIndex >= 0 && fileIndex < kFileTableSize);
  return m_paths[static_cast<std::size_t>(fileIndex)];
}

bool FileTable::IsCustom(int fileIndex) const {
  assert(fileIndex >= 0 && fileIndex < kFileTableSize);
  return m_custom[static_cast<std::size_t>(fileIndex)];
}

bool IsHostFileIndex(std::int16_t sFileIndex) {
  if (sFileIndex < 0) return false;
  if (sFileIndex >= kFileTableSize) return false;
  if (sFileIndex >= kFirstReservedIndex && sFileIndex <= kLastReservedIndex) return false;
  return true;
}

// A refused call leaves the slot as it was. An empty path is refused, so this cannot undo a custom
// path; Reset does.
bool FileTable::SetCustomMulPath(std::int16_t sFileIndex, const std::u16string& pszFilePath) {
  if (!IsHostFileIndex(sFileIndex) || pszFilePath.empty()) return false;
  const auto slot = static_cast<std::size_t>(sFileIndex);
  m_paths[slot] = pszFilePath;
  m_custom[slot] = true;
  return true;
}

// Returns the default path when none was set; IsCustom tells them apart. The view refers to the
// stored string, so it must not be kept across a change to the slot.
std::u16string_view FileTable::GetCustomMulPath(std::int16_t sFileIndex) const {
  if (!IsHostFileIndex(sFileIndex)) return {};
  return m_paths[static_cast<std::size_t>(sFileIndex)];
}

std::u16string NormaliseClientDirectory(const std::u16string& pszClientPath) {
  std::u16string directory = pszClientPath;
  // Either slash counts as an ending on every platform. An empty directory stays empty, because a
  // separator alone would turn relative file names into paths from the root.
  if (!directory.empty() && directory.back() != u'\\' && directory.back() != u'/') {
    directory.push_back(platform::PathSeparator());
  }
  return directory;
}

}  // namespace orvane
