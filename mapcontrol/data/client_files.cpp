/*
 * Decides which files on disk serve a map number, then maps them for a composition or reads a
 * single block for a height query. File access goes through m_files, which can refuse paths that
 * are not full. The directory feeds the file table, and the table's paths feed the difference
 * lists, so a change must be applied in that order. OpenMapFileSet, MissingMapFiles and
 * GetMapHeight share ChooseFiles, whose kept answers must be dropped when a path or the refusal
 * rule changes. Failures pass through Note, and loading goes on after them.
 */
#include "mapcontrol/data/client_files.h"

#include <array>

#include "mapcontrol/data/effective_records.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/mapped_bytes.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/text.h"

namespace orvane {
namespace {

// The trace is reported even when no client is found, in which case the result is empty. The
// explicit move is needed because a member of a local variable is not moved implicitly on return.
std::u16string FoundClientDirectory(platform::Environment& environment) {
  ClientDiscovery found = FindClientDirectory(environment.Registry());
  for (const std::u16string& line : found.trace) environment.ReportNote(line);
  return std::move(found.directory);
}

}  // namespace

// With an empty client directory a default path is a bare name such as "map1.mul"; it passes while
// the rule is off and is refused while it is on.
bool ClientFiles::FullPathFiles::Refused(const std::u16string& path) const {
  return m_refuseRelative && !platform::IsFullPath(path);
}

namespace {

// Shaped like a failed open, so that callers can note and report a refusal the same way as any
// other failure.
base::Status RelativeRefused(const std::u16string& path) {
  return base::Status::Failure(u"open", path, 0, u"not a full path, which an untrusted caller may not read");
}

}  // namespace

base::Status ClientFiles::FullPathFiles::Map(const std::u16string& path,
                                             std::unique_ptr<platform::MappedFile>& file) {
  if (Refused(path)) {
    // Lets go of a file the caller's pointer may still hold, so that a refusal does not leave an
    // earlier mapping looking like the result.
    file.reset();
    return RelativeRefused(path);
  }
  return m_files.Map(path, file);
}

base::Status ClientFiles::FullPathFiles::Open(const std::u16string& path,
                                              std::unique_ptr<platform::PositionedFile>& file) {
  if (Refused(path)) {
    file.reset();
    return RelativeRefused(path);
  }
  return m_files.Open(path, file);
}

// A refused path counts as absent. The choice of a map file then falls through to the plain path,
// and opening that gives the refusal as its failure.
bool ClientFiles::FullPathFiles::Exists(const std::u16string& path) {
  return !Refused(path) && m_files.Exists(path);
}

std::optional<platform::FileStamp> ClientFiles::FullPathFiles::FolderStamp(const std::u16string& folder) {
  // Without a stamp ChooseFiles keeps nothing and decides anew on each call.
  if (Refused(folder)) return std::nullopt;
  return m_files.FolderStamp(folder);
}

void ClientFiles::SetCallerUntrusted(bool untrusted) {
  // The rule must be in force before Reload opens anything. Reload also drops the kept choices,
  // whose existence checks were answered under the previous rule. Passing the value already in
  // force clears and reloads all the same.
  m_files.RefuseRelative(untrusted);
  // What was read before goes first, so that a reload that runs out of
  // memory part way keeps nothing read from a file now refused.
  m_radarColours->fill(0);
  for (DifferenceList& list : m_differenceLists.map) ClearDifferenceList(list);
  for (DifferenceList& list : m_differenceLists.statics) ClearDifferenceList(list);
  Reload();
}

// The initialisers rely on the member order in the class: m_files takes its file system from
// m_environment, so the latter is declared first. The directory is used as the search returns it,
// already ending with a separator when one was found.
ClientFiles::ClientFiles(platform::Environment& environment)
    : m_environment(environment),
      m_directory(FoundClientDirectory(environment)),
      m_radarColours(std::make_unique<RadarColourTable>()) {
  Note(LoadRadarColours(m_files, m_directory, *m_radarColours));
  // The slots need their default paths before the lists are loaded, since each list is read from
  // its slot's path.
  m_fileTable.Reset(m_directory);
  LoadDifferenceLists();
}

ClientFiles::~ClientFiles() = default;

void ClientFiles::SetClientPath(const std::u16string& pszClientPath) {
  m_directory = NormaliseClientDirectory(pszClientPath);
  // Must come before Reload, which would otherwise read the difference lists from the previous
  // directory's paths.
  m_fileTable.ChangeDirectory(m_directory);
  m_keptChoices.clear();
  Reload();
}

// The result tells only whether the table took the path. A difference list that then fails to load
// is noted, and the call still returns true.
bool ClientFiles::SetCustomMulPath(std::int16_t sFileIndex, const std::u16string& pszFilePath) {
  if (!m_fileTable.SetCustomMulPath(sFileIndex, pszFilePath)) return false;
  // The custom mark changes which source reads a map file, while the client folder's stamp may
  // stay the same and would not reveal that a kept choice is outdated.
  m_keptChoices.clear();
  if (DifferenceList* list = DifferenceListOfSlot(m_differenceLists, sFileIndex)) {
    Note(LoadDifferenceList(m_files, pszFilePath, *list,
                            MapFileSetOfListSlot(sFileIndex)->blockCount()));
  }
  return true;
}

std::u16string_view ClientFiles::GetCustomMulPath(std::int16_t sFileIndex) const {
  return m_fileTable.GetCustomMulPath(sFileIndex);
}

// A success leaves the earlier failure in place. The reference returned is the argument itself, so
// when that is a temporary it may be tested within the same expression but not kept.
const base::Status& ClientFiles::Note(const base::Status& status) const {
  if (!status) {
    m_lastFailure = status;
    m_environment.ReportFailure(status);
  }
  return status;
}

void ClientFiles::Reload() {
  m_keptChoices.clear();
  Note(LoadRadarColours(m_files, m_directory, *m_radarColours));
  LoadDifferenceLists();
}

// The index n is the map number, and OpenMapFileSet and GetMapHeight use it to find the same lists
// again. A list that fails is noted and the rest are still loaded; after several failures the last
// one in this order, statics after map, remains as the last failure.
void ClientFiles::LoadDifferenceLists() {
  for (std::size_t n = 0; n < kMapFileSets.size(); ++n) {
    Note(LoadDifferenceList(m_files, m_fileTable.Path(kMapFileSets[n].mapDifferenceListFile),
                            m_differenceLists.map[n], kMapFileSets[n].blockCount()));
  }
  for (std::size_t n = 0; n < kMapFileSets.size(); ++n) {
    Note(LoadDifferenceList(m_files,
                            m_fileTable.Path(kMapFileSets[n].staticsDifferenceListFile),
                            m_differenceLists.statics[n], kMapFileSets[n].blockCount()));
  }
}

namespace {

// Maps one of the files besides the map file; its bytes stay valid while
// the returned holder lives.
std::unique_ptr<MappedBytes> MapFile(platform::FileSystem& files, const std::u16string& path,
                                     base::Status& status) {
  // The holder is returned even when mapping fails, so the caller can still ask a difference file
  // that did not open for its bytes.
  auto mapped = std::make_unique<MappedBytes>();
  status = files.Map(path, mapped->file);
  return mapped;
}

}  // namespace

// The map number must already have been checked, because DecideFiles indexes kMapFileSets with it
// directly.
ClientFiles::FileSetChoice ClientFiles::ChooseFiles(int mapNumber) const {
  // Every candidate lies in the client folder (or is a host's own path,
  // which drops the kept choices when set), so while the folder's stamp
  // stays the same the same ones exist. The stamp is taken before the
  // choice is made: a file created meanwhile changes it for the next call.
  const std::optional<platform::FileStamp> folder = m_files.FolderStamp(m_directory);
  if (!folder) return DecideFiles(mapNumber);
  for (auto it = m_keptChoices.begin(); it != m_keptChoices.end(); ++it) {
    if (it->mapNumber != mapNumber) continue;
    if (it->folder == *folder) return it->choice;
    // Erasing the outdated entry before adding the new one keeps at most one entry for each map
    // number. The erase invalidates the iterator, so the loop has to end here.
    m_keptChoices.erase(it);
    break;
  }
  m_keptChoices.push_back({mapNumber, *folder, DecideFiles(mapNumber)});
  return m_keptChoices.back().choice;
}

ClientFiles::FileSetChoice ClientFiles::DecideFiles(int mapNumber) const {
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(mapNumber)];
  FileSetChoice choice{DecideMapFile(mapNumber), m_fileTable.Path(set.staticIndexFile),
                       m_fileTable.Path(set.staticsFile)};
  // Each file is replaced separately: a folder with "staidx1.mul" but no "statics1.mul" gives the
  // map its own index and the slot's statics path. Only the path is taken over, as these two files
  // are mapped directly and not through a source.
  if (mapNumber == 1) {
    if (std::optional<MapFileChoice> own = MapOneOwnFile(set.staticIndexFile)) choice.staticIndex = own->path;
    if (std::optional<MapFileChoice> own = MapOneOwnFile(set.staticsFile)) choice.statics = own->path;
  }
  return choice;
}

std::optional<ClientFiles::MapFileChoice> ClientFiles::MapOneOwnFile(int fileIndex) const {
  // Each role by itself: a client may have some of the files and not others.
  constexpr std::u16string_view kOwnNames[] = {u"map1.mul", u"staidx1.mul", u"statics1.mul"};
  // A path set by the host wins over the map's own file. The range check also guards the lookup in
  // kOwnNames.
  if (fileIndex < 0 || fileIndex > 2 || m_fileTable.IsCustom(fileIndex)) return std::nullopt;
  platform::FileSystem& files = m_files;
  std::u16string path = m_directory + std::u16string(kOwnNames[fileIndex]);
  if (files.Exists(path)) return MapFileChoice{&m_plainMapFiles, std::move(path)};
  // Only the map file is looked for in a packed form, and only when the plain one is absent.
  if (fileIndex == 0) {
    std::u16string packed = m_directory + PackedMapFileName(kOwnNames[0]);
    if (files.Exists(packed)) return MapFileChoice{&m_packedMapFiles, std::move(packed)};
  }
  return std::nullopt;
}

ClientFiles::MapFileChoice ClientFiles::DecideMapFile(int mapNumber) const {
  const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(mapNumber)];
  const std::u16string& path = m_fileTable.Path(set.mapFile);
  // A host's path is taken without asking whether it exists; a wrong one shows up when it is
  // opened.
  if (m_fileTable.IsCustom(set.mapFile)) return {&m_customMapFiles, path};
  if (mapNumber == 1) {
    if (std::optional<MapFileChoice> own = MapOneOwnFile(set.mapFile)) return std::move(*own);
  }
  // Asked without opening anything, so that a plain client opens exactly
  // the files it always did.
  platform::FileSystem& files = m_files;
  if (!files.Exists(path)) {
    std::u16string packed = PackedMapFileName(DefaultFileName(set.mapFile));
    if (!packed.empty()) {
      packed.insert(0, m_directory);
      if (files.Exists(packed)) return {&m_packedMapFiles, std::move(packed)};
    }
  }
  // Also reached when neither form exists, so that the open that follows fails on the plain path
  // and reports that name.
  return {&m_plainMapFiles, path};
}

std::vector<ClientFiles::MissingFile> ClientFiles::MissingMapFiles(int mapNumber) const {
  std::vector<MissingFile> missing;
  const MapFileSet* set = FindMapFileSet(mapNumber);
  if (set == nullptr) return missing;
  platform::FileSystem& files = m_files;
  const FileSetChoice chosen = ChooseFiles(mapNumber);
  if (!files.Exists(chosen.map.path)) {
    // Nothing was found under any name, so the slot's own path is named. The packed name is
    // offered only for a default path, because a host's path is not replaced by a container.
    MissingFile file{m_fileTable.Path(set->mapFile), {}};
    if (!m_fileTable.IsCustom(set->mapFile)) {
      const std::u16string packed = PackedMapFileName(DefaultFileName(set->mapFile));
      if (!packed.empty()) file.alternative = m_directory + packed;
    }
    missing.push_back(std::move(file));
  }
  for (const std::u16string* path : {&chosen.staticIndex, &chosen.statics}) {
    if (!files.Exists(*path)) missing.push_back({*path, {}});
  }
  const std::u16string radarColours = m_directory + kRadarColourFileName;
  if (!files.Exists(radarColours)) missing.push_back({radarColours, {}});
  return missing;
}

std::optional<OpenedMapFileSet> ClientFiles::OpenMapFileSet(int mapNumber) const {
  const MapFileSet* set = FindMapFileSet(mapNumber);
  if (set == nullptr) return std::nullopt;
  const auto n = static_cast<std::size_t>(mapNumber);

  platform::FileSystem& files = m_files;
  OpenedMapFile map;
  // The indices follow the order of opening: 0 to 2 are the files the map needs, 3 to 5 the
  // difference files. The loop that judges them below depends on this.
  base::Status opened[6];
  const FileSetChoice chosen = ChooseFiles(mapNumber);
  opened[0] = chosen.map.source->Open(chosen.map.path, map);
  auto staticIndex = MapFile(files, chosen.staticIndex, opened[1]);
  auto statics = MapFile(files, chosen.statics, opened[2]);
  auto mapDifference = MapFile(files, m_fileTable.Path(set->mapDifferenceFile), opened[3]);
  auto staticsDifference = MapFile(files, m_fileTable.Path(set->staticsDifferenceFile), opened[4]);
  auto staticIndexDifference = MapFile(files, m_fileTable.Path(set->staticIndexDifferenceFile), opened[5]);
  for (const base::Status& status : opened) Note(status);
  // Of the files the image cannot do without, the first that failed is the
  // one kept, rather than a difference file a client may well lack.
  for (int i = 0; i < 3; ++i) {
    if (!opened[i]) {
      // Set directly and not through Note, which has already reported this status and would report
      // it twice.
      m_lastFailure = opened[i];
      return std::nullopt;
    }
  }

  MapFileBytes bytes{
      .mapFile = std::move(map.bytes),
      .staticIndexFile = staticIndex->bytes(),
      .staticsFile = statics->bytes(),
      .mapDifferenceFile = mapDifference->bytes(),
      .staticIndexDifferenceFile = staticIndexDifference->bytes(),
      .staticsDifferenceFile = staticsDifference->bytes(),
  };
  // The bytes above belong to these holders, so both go into the result together. Moving a pointer
  // leaves the holder where it is, and the bytes stay valid.
  std::vector<std::unique_ptr<HeldBytes>> held;
  held.reserve(6);
  // A source may supply the map's bytes without a holder, and then no null entry is added.
  if (map.held) held.push_back(std::move(map.held));
  held.push_back(std::move(staticIndex));
  held.push_back(std::move(statics));
  held.push_back(std::move(mapDifference));
  held.push_back(std::move(staticsDifference));
  held.push_back(std::move(staticIndexDifference));
  return OpenedMapFileSet(std::move(bytes), m_differenceLists.map[n], m_differenceLists.statics[n],
                          std::move(held));
}

// A result of 0 can be a real altitude or any of the failures; a caller who must know the
// difference has to look at lastFailure, which a missing block or a short read does not change.
std::int16_t ClientFiles::GetMapHeight(int mapNumber, std::int16_t x, std::int16_t y) const {
  const MapFileSet* set = FindMapFileSet(mapNumber);
  if (set == nullptr) return 0;
  // Checked before the block number is computed, as a cell outside the map could otherwise land in
  // some other block.
  if (x < 0 || y < 0 || x >= set->width || y >= set->height) return 0;

  const std::uint32_t block = BlockNumberOfCell(x, y, set->height);
  const DifferenceList& list = m_differenceLists.map[static_cast<std::size_t>(mapNumber)];
  const RecordSource source = EffectiveRecordSource(block, FindDifferencePosition(list, block));
  if (source.absent) return 0;

  std::array<std::uint8_t, kMapBlockSize> record{};
  // Widened before multiplying: record 22,000,000 times 196 bytes is 4,312,000,000, more than 32
  // bits can hold.
  const std::uint64_t offset = std::uint64_t{source.record} * kMapBlockSize;
  std::size_t got = 0;
  if (source.fromDifference) {
    std::unique_ptr<platform::PositionedFile> file;
    // A difference file that fails ends the query; the map file's older record is not used in its
    // place.
    if (!Note(m_files.Open(m_fileTable.Path(set->mapDifferenceFile), file))) return 0;
    if (!Note(file->ReadAt(offset, record.data(), record.size(), got))) return 0;
  } else {
    // The same offset is passed to whichever source was chosen, so the query need not know whether
    // the map file is plain or packed.
    const MapFileChoice mapFile = ChooseFiles(mapNumber).map;
    if (!Note(mapFile.source->ReadAt(mapFile.path, offset, record.data(), record.size(), got))) return 0;
  }
  // A read may succeed and still deliver fewer than 196 bytes at the end of a file; a partial
  // block is not decoded.
  if (got != record.size()) return 0;
  return ReadBlockCell(record, CellIndexOfCell(x, y)).altitude;
}

}  // namespace orvane
