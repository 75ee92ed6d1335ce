/*
 * Turns tile, height and map list requests into answers made from a client's files, and tags tiles
 * and heights with a hash of those files' identities. A tile request passes through Opened, which
 * takes the current Snapshot from Current and the map's file set, reusing both while the change
 * watch or the noted file identities show no change. QuickTile settles what needs no composing;
 * Tile composes and encodes the rest and puts it in a cache keyed by ETag. m_mutex guards the
 * snapshot and its ClientFiles, m_openedMutex the kept sets and m_cacheMutex the cache; no two of
 * them are held at once.
 */
#include "web/map_service.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/text.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/view/whole_image.h"
#include "tools/render/image_file.h"

namespace orvane::web {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string EncodePng(std::vector<std::uint8_t> bgr, int width, int height) {
  const render::Picture picture{width, height, std::move(bgr)};
  const std::vector<std::uint8_t> png = render::EncodePicture(picture, render::ImageFormat::Png, render::PngEffort::kFast);
  // No output is treated as lack of memory; HttpServer answers this exception with 503 when it
  // comes out of the handler.
  if (png.empty()) throw std::bad_alloc();
  return std::string(png.begin(), png.end());
}

std::string ErrorJson(const std::string& message) { return "{\"error\": " + JsonString(message) + "}"; }

namespace {

Answer Json(int status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::make_shared<const std::string>(std::move(body));
  return a;
}

// A failed open or read as a reason that names the file but no folder.
std::string Reason(const base::Status& failure) {
  if (failure.ok()) return "the map's files cannot be read";
  // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is kept;
  // "/client/map0.mul" becomes "map0.mul".
  const std::string name = base::Utf16ToUtf8(failure.path().substr(failure.path().find_last_of(u"/\\") + 1));
  std::string message = base::Utf16ToUtf8(failure.systemMessage());
  return base::Utf16ToUtf8(failure.operation()) + " " + name + (message.empty() ? "" : ": " + message);
}

// Folds the bytes into `h` one at a time, an exclusive or and then a multiplication that wraps at
// 64 bits. The result of one call is passed to the next, so the order of the calls matters.
std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Goes through the header's comma-separated list: for the tag "cd" the list W/"ab", "cd" matches
// at its second entry. Weak and strong tags compare alike, and * matches whatever the tag is.
// Splitting at commas is enough because the tags made by Etag contain none.
bool EtagMatches(const std::string& ifNoneMatch, const std::string& etag) {
  if (ifNoneMatch.empty()) return false;
  std::size_t at = 0;
  while (at < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', at);
    if (end == std::string::npos) end = ifNoneMatch.size();
    std::string token = ifNoneMatch.substr(at, end - at);
    const auto first = token.find_first_not_of(" \t"), last = token.find_last_not_of(" \t");
    token = first == std::string::npos ? "" : token.substr(first, last - first + 1);
    if (token.rfind("W/", 0) == 0) token = token.substr(2);
    if (token == "*" || token == etag) return true;
    at = end + 1;
  }
  return false;
}

// The answer for a tile of a map whose files did not open or read.
Answer Unavailable(int map, const base::Status& why) {
  return Json(404, ErrorJson("map " + std::to_string(map) + " is unavailable: " + Reason(why)));
}

}  // namespace

// Gives ClientFiles the machine's registry but the service's own ServedFiles, so its file reads go
// through m_served. It keeps a reference, so m_served is declared before m_environment and
// outlives it.
class MapService::Environment final : public platform::Environment {
 public:
  explicit Environment(ServedFiles& files) : m_files(files) {}
  platform::MachineRegistry& Registry() override { return platform::DefaultEnvironment().Registry(); }
  platform::FileSystem& Files() override { return m_files; }
  void ReportFailure(const base::Status& failure) override {
    if (platform::DebugRequested()) platform::WriteDebugLine(u"ORVANE: " + failure.ToString());
  }

 private:
  ServedFiles& m_files;
};

MapService::MapService(const std::u16string& clientDirectory, std::uint64_t tileCacheBytes,
                       std::unique_ptr<platform::FileSystem> files)
    : m_served(std::make_unique<ServedFiles>(std::uint64_t{3} << 30, std::move(files))),
      m_environment(std::make_unique<Environment>(*m_served)),
      m_cacheLimit(tileCacheBytes) {
  m_directory = clientDirectory;
  // A temporary ClientFiles is made just to learn the registered directory; the one that serves
  // requests is built by Current below.
  if (m_directory.empty()) {
    ClientFiles registered(*m_environment);
    m_directory = registered.directory();
  }
  // Watched before anything is read, so that no change goes unseen.
  m_watch = std::make_unique<ChangeWatch>(m_directory);
  Current(m_watch->Generation());
}

MapService::~MapService() = default;

namespace {

// Hashes each field by itself, since hashing the whole struct could take in padding bytes with no
// fixed value. A file that appears, vanishes, or changes size or time gives another identity, and
// so other ETags.
std::uint64_t Identity(const FileNotes& a, const FileNotes& b) {
  std::uint64_t h = 14695981039346656037ull;
  for (const FileNotes* notes : {&a, &b}) {
    for (const NotedFile& f : *notes) {
      h = Mix(h, f.path.data(), f.path.size() * sizeof(char16_t));
      h = Mix(h, &f.identity.exists, sizeof f.identity.exists);
      h = Mix(h, &f.identity.size, sizeof f.identity.size);
      h = Mix(h, &f.identity.modified, sizeof f.identity.modified);
    }
  }
  return h;
}

#ifdef __linux__
// Where this is false m_opened stays empty, and each call of Opened opens the map's files again.
constexpr bool kKeepOpenedSets = true;
#else
constexpr bool kKeepOpenedSets = false;
#endif

}  // namespace

// Gives the kept snapshot if it still holds, else builds a new one. `generation` must be read from
// the watch before the call: a change that comes during the building then shows as a newer
// generation next time.
std::shared_ptr<MapService::Snapshot> MapService::Current(std::uint64_t generation) {
  std::shared_ptr<Snapshot> current;
  {
    std::lock_guard lock(m_mutex);
    current = m_snapshot;
  }
  // Equal generations settle it cheaply; otherwise the noted files are compared. If the snapshot
  // was stamped 7 and the watch says 8 because of some other file, it is kept and stamped 8, so
  // the next call is cheap again.
  if (current && (current->generation.load() == generation || Unchanged(current->notes))) {
    current->generation = generation;
    return current;
  }
  // Built without holding m_mutex, so two callers may each build one; the last to finish is kept,
  // and the other stays valid for whoever holds it.
  auto fresh = std::make_shared<Snapshot>();
  fresh->generation = generation;
  {
    NotingFiles noting(fresh->notes);
    // The directory itself is noted too, so a change of its identity also leads to a new snapshot.
    fresh->notes.push_back({m_directory, IdentityOf(m_directory)});
    fresh->files = std::make_unique<ClientFiles>(*m_environment);
    if (!m_directory.empty()) fresh->files->SetClientPath(m_directory);
  }
  std::lock_guard lock(m_mutex);
  m_snapshot = fresh;
  return fresh;
}

// `map` indexes m_opened and must be 0 to 3. The tile methods check it through TileOnMap first,
// while MapAvailable passes on what it is given.
std::shared_ptr<MapService::OpenedMap> MapService::Opened(int map) {
  const std::uint64_t generation = m_watch->Generation();
  const std::shared_ptr<Snapshot> snapshot = Current(generation);
  std::shared_ptr<OpenedMap> kept;
  {
    std::lock_guard lock(m_openedMutex);
    kept = m_opened[map];
  }
  // A set opened from an earlier snapshot is not reused even if its own files are unchanged,
  // because its colours and identity come from that snapshot.
  if (kept && kept->snapshot == snapshot && (kept->generation.load() == generation || Unchanged(kept->notes))) {
    kept->generation = generation;
    return kept;
  }
  auto opened = std::make_shared<OpenedMap>();
  opened->snapshot = snapshot;
  opened->generation = generation;
  {
    std::lock_guard lock(m_mutex);
    NotingFiles noting(opened->notes);
    opened->set = snapshot->files->OpenMapFileSet(map);
    // Read under the same lock as the opening, before another thread's call can replace the last
    // failure. A failed opening is kept as well, with its reason, until the files change.
    if (!opened->set) opened->why = snapshot->files->lastFailure();
  }
  opened->identity = Identity(snapshot->notes, opened->notes);
  if (kKeepOpenedSets) {
    std::lock_guard lock(m_openedMutex);
    m_opened[map] = opened;
  }
  return opened;
}

// Depends on nothing but the files' identities and the request, so equal inputs give an equal tag.
// Two quotes, 16 hex digits and the closing null take 19 of the 24 bytes.
std::string MapService::Etag(std::uint64_t identity, const std::string& request) {
  const std::uint64_t h = Mix(identity, request.data(), request.size());
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
  return buf;
}

bool MapService::TileOnMap(const TileRequest& r) {
  const std::optional<ImageSize> size = WholeImageSize(r.map, r.zoom);
  if (!size || r.x < 0 || r.y < 0) return false;
  // Tests the tile's top left corner: an image 600 pixels wide has columns 0, 1 and 2, as 2 * 256
  // = 512 lies inside and 3 * 256 = 768 does not.
  return r.x * kTileSize < size->width && r.y * kTileSize < size->height;
}

namespace {

// The cache finds tiles by the ETag made from this key, so whatever changes the pixels must be in
// it. The slashes keep tiles apart: without them x 1, y 12 and x 11, y 2 would both end in 112.
std::string TileKey(const TileRequest& r) {
  return "tile " + std::to_string(r.map) + "/" + std::to_string(int(r.layer)) + "/" + std::to_string(r.zoom) + "/" +
         std::to_string(r.x) + "/" + std::to_string(r.y);
}

const char kNoSuchTile[] = "no such tile: it lies outside the map or names no map, layer or level";

// The tile's pixels, composed as a window of the map's whole image from the
// files opened for it.
std::vector<std::uint8_t> ComposeTile(const OpenedMapFileSet& set, const RadarColourTable& colours,
                                      const TileRequest& r) {
  const CompositionSources sources{set.mapDifferences(), set.staticsDifferences(), colours};
  std::vector<std::uint8_t> frame;
  // Tile 3, 2 is the window whose corner is at pixel 768, 512. The callers have checked TileOnMap,
  // so the corner lies within the image.
  ComposeWholeImageWindow(r.map, r.zoom, r.layer == Layer::kStatics, static_cast<std::int32_t>(r.x * kTileSize),
                          static_cast<std::int32_t>(r.y * kTileSize), kTileSize, kTileSize, set.bytes(), sources,
                          frame);
  return frame;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> MapService::TilePixels(const TileRequest& r, Answer& failure) {
  if (!TileOnMap(r)) {
    failure = Json(404, ErrorJson(kNoSuchTile));
    return std::nullopt;
  }
  const std::shared_ptr<OpenedMap> opened = Opened(r.map);
  if (!opened->set) {
    failure = Unavailable(r.map, opened->why);
    return std::nullopt;
  }
  // Set on success too: the caller finds the tile's ETag in `failure` beside the returned pixels.
  failure.etag = Etag(opened->identity, TileKey(r));
  return ComposeTile(*opened->set, opened->snapshot->files->radarColours(), r);
}

std::optional<Answer> MapService::QuickTile(const TileRequest& r, const std::string& ifNoneMatch) {
  if (!TileOnMap(r)) return Json(404, ErrorJson(kNoSuchTile));
  const std::shared_ptr<OpenedMap> opened = Opened(r.map);
  if (!opened->set) return Unavailable(r.map, opened->why);
  const std::string etag = Etag(opened->identity, TileKey(r));
  Answer a;
  a.contentType = "image/png";
  a.etag = etag;
  // Comes before the cache, since the tag needs only the files' identities: a client with a
  // current copy gets its 304 even when the tile is no longer cached.
  if (EtagMatches(ifNoneMatch, etag)) {
    a.status = 304;
    return a;
  }
  std::lock_guard lock(m_cacheMutex);
  if (auto it = m_cacheIndex.find(etag); it != m_cacheIndex.end()) {
    // Moves the entry to the front as the most recently used. splice keeps iterators valid, so
    // m_cacheIndex needs no update.
    m_cache.splice(m_cache.begin(), m_cache, it->second);
    a.body = it->second->second;
    return a;
  }
  return std::nullopt;
}

Answer MapService::Tile(const TileRequest& r, const std::string& ifNoneMatch) {
  if (std::optional<Answer> quick = QuickTile(r, ifNoneMatch)) return *quick;
  // Taken again, as the files may have changed since QuickTile looked; the tag and the pixels
  // below come from this one OpenedMap and so agree. No lock is held while the tile is composed
  // and encoded.
  const std::shared_ptr<OpenedMap> opened = Opened(r.map);
  if (!opened->set) return Unavailable(r.map, opened->why);
  Answer a;
  a.contentType = "image/png";
  a.etag = Etag(opened->identity, TileKey(r));
  a.body = std::make_shared<const std::string>(
      EncodePng(ComposeTile(*opened->set, opened->snapshot->files->radarColours(), r), kTileSize, kTileSize));
  if (m_cacheLimit == 0) return a;
  std::lock_guard lock(m_cacheMutex);
  // Another thread may have composed the same tile meanwhile; a second entry would be counted
  // twice and leave the index pointing at only one of them.
  if (m_cacheIndex.find(a.etag) == m_cacheIndex.end()) {
    m_cache.emplace_front(a.etag, a.body);
    m_cacheIndex[a.etag] = m_cache.begin();
    // An entry is charged its body, its 18-character tag and 64 bytes more: 10082 for a PNG of
    // 10000 bytes. The loop below must subtract by the same formula or the total would drift. A
    // tile larger than the whole limit is dropped at once but still answered, as `a` shares its
    // body.
    m_cacheBytes += a.body->size() + a.etag.size() + 64;
    while (m_cacheBytes > m_cacheLimit && !m_cache.empty()) {
      m_cacheBytes -= m_cache.back().second->size() + m_cache.back().first.size() + 64;
      // The key is read from the list's last entry, so the index is cleared before that entry is
      // removed.
      m_cacheIndex.erase(m_cache.back().first);
      m_cache.pop_back();
    }
  }
  return a;
}

Answer MapService::Height(int map, int x, int y, const std::string& ifNoneMatch) {
  const std::optional<MapSize> size = MapSizeOf(map);
  if (!size) return Json(400, ErrorJson("map must be 0, 1, 2 or 3"));
  // Must come before the casts to 16 bits below, which could turn 65537 into 1 and give the height
  // of another cell.
  if (x < 0 || y < 0 || x >= size->width || y >= size->height) {
    return Json(400, ErrorJson("cell " + std::to_string(x) + "," + std::to_string(y) + " lies outside map " +
                               std::to_string(map) + " (" + std::to_string(size->width) + " x " +
                               std::to_string(size->height) + ")"));
  }
  const std::shared_ptr<Snapshot> snapshot = Current(m_watch->Generation());
  FileNotes notes;
  std::int16_t height = 0;
  {
    std::lock_guard lock(m_mutex);
    NotingFiles noting(notes);
    height = snapshot->files->GetMapHeight(map, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  Answer a = Json(200, "{\"map\": " + std::to_string(map) + ", \"x\": " + std::to_string(x) + ", \"y\": " +
                           std::to_string(y) + ", \"height\": " + std::to_string(height) + "}");
  a.etag = Etag(Identity(snapshot->notes, notes), "height " + std::to_string(map) + "/" + std::to_string(x) + "/" + std::to_string(y));
  // Tested after the height is read, because the tag is made from the files noted during that
  // reading.
  if (EtagMatches(ifNoneMatch, a.etag)) {
    a.status = 304;
    a.body.reset();
  }
  return a;
}

bool MapService::MapAvailable(int map) { return Opened(map)->set.has_value(); }

std::string MapService::MapsJson(bool withHeights, const std::vector<int>* only) {
  std::string out = "{\"tileSize\": 256, \"minZoom\": " + std::to_string(kMinZoomLevel) +
                    ", \"maxZoom\": " + std::to_string(kMaxZoomLevel) +
                    ", \"heights\": " + (withHeights ? "true" : "false") + ", \"maps\": [";
  for (int m = 0; m < kMapCount; ++m) {
    const MapFileSet& set = kMapFileSets[static_cast<std::size_t>(m)];
    bool available = false, mapFile = false, index = false, statics = false;
    std::string reason;
    // Called before m_mutex is taken: Opened locks it too, and a std::mutex cannot be locked twice
    // by one thread.
    const std::shared_ptr<OpenedMap> opened = Opened(m);
    {
      std::lock_guard lock(m_mutex);
      ClientFiles& files = *opened->snapshot->files;
      available = opened->set.has_value();
      // A map left out by `only` is listed as unavailable, but its files are shown as present,
      // since they did open.
      if (available && only != nullptr && std::find(only->begin(), only->end(), m) == only->end()) {
        available = false;
        mapFile = index = statics = true;
        reason = "it is not part of this export";
      } else if (available) {
        mapFile = index = statics = true;
      } else {
        reason = Reason(opened->why);
        platform::FileSystem& fs = *m_served;
        index = fs.Exists(files.fileTable().Path(set.staticIndexFile));
        statics = fs.Exists(files.fileTable().Path(set.staticsFile));
        const std::u16string mapPath = files.fileTable().Path(set.mapFile);
        // The map's data may also be in a .uop file in the same folder. Map 1 looks for
        // map0LegacyMUL.uop, the others for their own number, such as map2LegacyMUL.uop.
        mapFile = fs.Exists(mapPath) ||
                  fs.Exists(mapPath.substr(0, mapPath.find_last_of(u"/\\") + 1) + u"map" +
                            base::Utf8ToUtf16(std::to_string(m == 1 ? 0 : m)) + u"LegacyMUL.uop");
      }
    }
    if (m) out += ", ";
    out += "{\"map\": " + std::to_string(m) + ", \"width\": " + std::to_string(set.width) +
           ", \"height\": " + std::to_string(set.height) + ", \"available\": " + (available ? "true" : "false") +
           ", \"files\": {\"map\": " + (mapFile ? "true" : "false") + ", \"index\": " + (index ? "true" : "false") +
           ", \"statics\": " + (statics ? "true" : "false") + "}";
    if (!available) out += ", \"reason\": " + JsonString(reason);
    out += ", \"zoomLevels\": [";
    for (int z = kMinZoomLevel; z <= kMaxZoomLevel; ++z) out += (z == kMinZoomLevel ? "" : ", ") + std::to_string(z);
    out += "]}";
  }
  return out + "]}";
}

}  // namespace orvane::web
