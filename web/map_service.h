#pragma once
// What the server answers, apart from HTTP: the tiles, heights and map
// list of one client, each with an ETag made from the identity of the files
// it was made from. The client's files are read through one ClientFiles,
// made anew when its own files (radar colours, difference lists) change;
// tiles are windows of the map's whole image, composed by the view layer.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/environment.h"
#include "web/change_watch.h"
#include "web/served_files.h"

namespace orvane::web {

constexpr int kTileSize = 256;

enum class Layer { kTerrain, kStatics };

struct TileRequest {
  int map = 0;
  Layer layer = Layer::kTerrain;
  int zoom = 0;
  std::int64_t x = 0, y = 0;
};

// One answer: an HTTP status, its body and, for a tile or height, its ETag.
struct Answer {
  int status = 200;
  std::string contentType = "application/json";
  std::shared_ptr<const std::string> body;
  std::string etag;  // quoted, or empty
};

// A JSON object {"error": message}.
std::string ErrorJson(const std::string& message);
// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// The tile's pixels as 8-bit RGB PNG, by the one picture writer, made fast.
std::string EncodePng(std::vector<std::uint8_t> bgr, int width, int height);

class MapService {
 public:
  // `clientDirectory` empty: the client the registry names. The client's
  // files are read through `files`, the machine's file system when null.
  MapService(const std::u16string& clientDirectory, std::uint64_t tileCacheBytes = 64u << 20,
             std::unique_ptr<platform::FileSystem> files = nullptr);
  ~MapService();

  const std::u16string& directory() const { return m_directory; }

  // A tile, or the 404 that says why there is none; 304 when `ifNoneMatch`
  // names its current ETag.
  Answer Tile(const TileRequest& request, const std::string& ifNoneMatch);
  // The same when it needs no composing (an error, a 304, a tile in the
  // cache); nothing otherwise.
  std::optional<Answer> QuickTile(const TileRequest& request, const std::string& ifNoneMatch);
  // The tile's RGB pixels (blue, green, red), or the answer that says why
  // there are none; for the export and the tests.
  std::optional<std::vector<std::uint8_t>> TilePixels(const TileRequest& request, Answer& failure);
  Answer Height(int map, int x, int y, const std::string& ifNoneMatch);
  // {"maps": [...]}: per map its size, which files open, the zoom levels.
  // `only`: the maps to list as available (the others are not, with why).
  std::string MapsJson(bool withHeights = true, const std::vector<int>* only = nullptr);
  bool MapAvailable(int map);

  // Whether the tile lies at least partly on the map.
  static bool TileOnMap(const TileRequest& request);

 private:
  struct Snapshot {
    std::unique_ptr<ClientFiles> files;
    FileNotes notes;  // what its construction read
    std::atomic<std::uint64_t> generation{0};  // of the change watch when last found unchanged
  };
  // The opened file set of one map and what it was read from.
  struct OpenedMap {
    std::shared_ptr<Snapshot> snapshot;
    std::optional<OpenedMapFileSet> set;
    base::Status why;  // when there is no set
    FileNotes notes;
    std::uint64_t identity = 0;  // of the snapshot's files and these
    std::atomic<std::uint64_t> generation{0};
  };
  class Environment;
  std::shared_ptr<Snapshot> Current(std::uint64_t generation);
  std::shared_ptr<OpenedMap> Opened(int map);
  static std::string Etag(std::uint64_t identity, const std::string& request);

  std::unique_ptr<ServedFiles> m_served;
  std::unique_ptr<Environment> m_environment;
  std::u16string m_directory;
  std::unique_ptr<ChangeWatch> m_watch;
  std::mutex m_mutex;  // ClientFiles is not for concurrent use
  std::shared_ptr<Snapshot> m_snapshot;

  // The opened sets kept between requests, where that is safe (the server's
  // own copies of the files on Linux; on Windows a mapped file could not be
  // updated by the client's patcher).
  std::mutex m_openedMutex;
  std::shared_ptr<OpenedMap> m_opened[4];

  // Encoded tiles by ETag, the least recently used dropped beyond the limit.
  std::mutex m_cacheMutex;
  std::list<std::pair<std::string, std::shared_ptr<const std::string>>> m_cache;
  std::unordered_map<std::string, decltype(m_cache)::iterator> m_cacheIndex;
  std::uint64_t m_cacheBytes = 0, m_cacheLimit;
};

}  // namespace orvane::web
