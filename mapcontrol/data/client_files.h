#pragma once
// The client's files, owned in one place: the client directory, the file
// table of 79 slots with their custom marks, the eight difference lists and
// the radar colour table. Everything that reads a client file goes through
// it: the opened map file set of one composition and the height query.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "mapcontrol/data/custom_map_file.h"
#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/file_table.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/data/map_file_source.h"
#include "mapcontrol/data/opened_map_file_set.h"
#include "mapcontrol/data/packed_map_file.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/platform/environment.h"

namespace orvane {

class ClientFiles {
 public:
  // Reads the client directory from the environment's registry
  // (ReadClientDirectory), the radar colours from it, then writes the default
  // file table and loads the eight difference lists from their slots. Every
  // file is opened through the environment's file system, and each open that
  // fails is reported to the environment and kept as the last failure.
  explicit ClientFiles(platform::Environment& environment);
  ClientFiles(const ClientFiles&) = delete;
  ClientFiles& operator=(const ClientFiles&) = delete;
  ~ClientFiles();

  const std::u16string& directory() const { return m_directory; }
  const FileTable& fileTable() const { return m_fileTable; }
  const RadarColourTable& radarColours() const { return *m_radarColours; }
  const DifferenceLists& differenceLists() const { return m_differenceLists; }
  // The last open that failed, whether the control could go on without the
  // file (a missing difference list) or not (a missing map file); success
  // when none has.
  const base::Status& lastFailure() const { return m_lastFailure; }

  // Makes a new client directory take effect: stores it (normalised, see
  // NormaliseClientDirectory), rewrites the default path of every slot not
  // set by SetCustomMulPath, then reloads. The caller invalidates its image.
  void SetClientPath(const std::u16string& pszClientPath);

  // FileTable::SetCustomMulPath; when the slot is a difference list file,
  // that list is reloaded from the new path.
  bool SetCustomMulPath(std::int16_t sFileIndex, const std::u16string& pszFilePath);
  std::u16string_view GetCustomMulPath(std::int16_t sFileIndex) const;

  // Reads the radar colour table again from the client directory and the
  // eight difference lists from their slots' current paths.
  void Reload();

  // Tells whether the host's callers are untrusted. While they are, a path
  // that is not a full one (platform::IsFullPath; an empty or relative
  // client directory makes every default path such) opens no file: the
  // process's current folder is never taken for a client. A change reloads
  // the radar colours and difference lists under the rule, so that those
  // loaded from bare names are dropped (and come back with trust).
  void SetCallerUntrusted(bool untrusted);

  // Opens the six files of map `mapNumber`'s file set from their slots'
  // current paths (the map file possibly in a packed container, and map
  // number 1's own files where a current client has them, see
  // DecideMapFile and MapOneOwnFile): all six, in the order map, static index, statics, map
  // difference, statics difference, static index difference, before any is
  // judged. Nothing when the map number lies outside 0 to 3 or when the map
  // file, the static index file or the statics file cannot be opened (the
  // files opened are released again); a difference file that cannot be
  // opened counts as empty.
  std::optional<OpenedMapFileSet> OpenMapFileSet(int mapNumber) const;

  // A file that a map cannot be drawn without, and that cannot be found.
  struct MissingFile {
    std::u16string path;
    // Another name the same file may have: for a map file at its default
    // path, its packed container, which would do as well.
    std::u16string alternative;
  };
  // The files of map `mapNumber` that cannot be found: its map file (in
  // none of the forms OpenMapFileSet would read), static index and statics
  // files, and the radar colours. Asked without opening any; empty when all
  // are there, and for a map number outside 0 to 3.
  std::vector<MissingFile> MissingMapFiles(int mapNumber) const;

  // The `altitude` of cell (x, y) of map `mapNumber`, from the map
  // difference file when the map's difference list names the cell's block
  // (that file alone, then) and from the map file otherwise. Each call opens
  // the one file, reads the block's 196 bytes at one position and closes it;
  // nothing is cached. Returns 0 when the file cannot be opened or does not
  // hold the whole block, and, without opening any file, for a map number
  // outside 0 to 3, a cell outside that map or a block whose record no file
  // holds.
  std::int16_t GetMapHeight(int mapNumber, std::int16_t x, std::int16_t y) const;

 private:
  void LoadDifferenceLists();
  // Keeps and reports `status` when it is a failure; passes it on.
  const base::Status& Note(const base::Status& status) const;

  // The environment's file system, but while callers are untrusted an
  // open of a path that is not a full one fails and opens nothing.
  class FullPathFiles final : public platform::FileSystem {
   public:
    explicit FullPathFiles(platform::FileSystem& files) : m_files(files) {}
    void RefuseRelative(bool refuse) { m_refuseRelative = refuse; }
    base::Status Map(const std::u16string& path, std::unique_ptr<platform::MappedFile>& file) override;
    base::Status Open(const std::u16string& path, std::unique_ptr<platform::PositionedFile>& file) override;
    bool Exists(const std::u16string& path) override;
    std::optional<platform::FileStamp> FolderStamp(const std::u16string& folder) override;

   private:
    bool Refused(const std::u16string& path) const;
    platform::FileSystem& m_files;
    bool m_refuseRelative = false;
  };

  platform::Environment& m_environment;
  mutable FullPathFiles m_files{m_environment.Files()};
  std::u16string m_directory;
  std::unique_ptr<RadarColourTable> m_radarColours;
  FileTable m_fileTable;
  DifferenceLists m_differenceLists;
  // Where the map file of a map number is read from: a slot a host has set,
  // by its content (a container when it starts with the container's magic);
  // a slot at its default path, as the plain file, or, when that file does
  // not exist and the container of the same map in the same folder
  // ("map<N>LegacyMUL.uop") does, as that container.
  struct MapFileChoice {
    const MapFileSource* source;
    std::u16string path;
  };
  // The three files of a map number's file set that a current client may
  // keep apart for map number 1 (see MapOneOwnFile).
  struct FileSetChoice {
    MapFileChoice map;
    std::u16string staticIndex;
    std::u16string statics;
  };
  FileSetChoice ChooseFiles(int mapNumber) const;
  FileSetChoice DecideFiles(int mapNumber) const;
  MapFileChoice DecideMapFile(int mapNumber) const;
  // Map number 1's own file of the role of slot `fileIndex` (0, 1 or 2) in
  // the client folder ("map1.mul" or, without it, "map1LegacyMUL.uop";
  // "staidx1.mul"; "statics1.mul"), as current clients have them, when the
  // slot is still at its default path and the file exists; nothing
  // otherwise, and then map number 1 reads the slot as map number 0 does.
  std::optional<MapFileChoice> MapOneOwnFile(int fileIndex) const;

  // The choice made for a map number, kept while the client folder's stamp
  // stays the same (no file in it created, removed or renamed since), so
  // that repeated height queries and compositions do not ask again which
  // file exists. Dropped whenever a path changes or the files are reloaded.
  struct KeptChoice {
    int mapNumber;
    platform::FileStamp folder;
    FileSetChoice choice;
  };
  mutable std::vector<KeptChoice> m_keptChoices;

  PlainMapFileSource m_plainMapFiles{m_files};
  PackedMapFileSource m_packedMapFiles{m_files};
  CustomMapFileSource m_customMapFiles{m_files};
  // Written by queries too: a record of what happened, not state they read.
  mutable base::Status m_lastFailure;
};

}  // namespace orvane
