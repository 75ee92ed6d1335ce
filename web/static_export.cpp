/*
 * Writes the page, its assets, the map list and the tiles as a folder that a plain web server can
 * serve. The tile list is built in full first; then the calling thread and a pool take tiles from
 * it by a shared atomic index, while another thread reports progress. The first files written are
 * the page and the list, so an unwritable folder ends the export before a tile is composed. A
 * failure in one worker sets a flag that the others read before their next tile. The result's
 * totals are read after the threads are joined.
 */
#include "web/static_export.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these two with a leading underscore; the macros let the code below
// use the POSIX names.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "mapcontrol/platform/processors.h"
#include "mapcontrol/view/whole_image.h"
#include "web/page_assets.h"

namespace orvane::web {
namespace {

namespace fs = std::filesystem;

// Writes `bytes` to `path` through a temporary name beside it.
bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, the stream below fails to open and
  // reports it.
  fs::create_directories(path.parent_path(), ec);
  fs::path temporary = path;
  // Staying in the same folder keeps the rename within one file system, and the thread's number
  // keeps the names of parallel writers apart.
  temporary += ".tmp" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()) % 100000);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state before it is tested.
    out.close();
    if (!out) {
      error = "cannot write " + temporary.string();
      fs::remove(temporary, ec);
      return false;
    }
  }
  // The final name appears with the complete content, so an interrupted export leaves no
  // half-written file under it.
  fs::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
    // The message is built before this call, which overwrites ec.
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// Rounds to the nearest second: 3725.4 gives 1:02:05 and 59.6 gives 0:01:00.
std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace

// Failures come back in result.error, and files already written stay in place. An empty map list
// in the request stands for the maps that are available.
ExportResult ExportStatic(MapService& service, const ExportRequest& request) {
  ExportResult result;
  const fs::path root(request.directory);
  std::vector<int> maps = request.maps;
  if (maps.empty()) {
    for (int m = 0; m < 4; ++m)
      if (service.MapAvailable(m)) maps.push_back(m);
  }
  std::vector<TileRequest> tiles;
  // A map asked for by number but without files is dropped with a warning, and the rest are still
  // exported.
  std::erase_if(maps, [&](int m) {
    if (service.MapAvailable(m)) return false;
    std::fprintf(stderr, "orvane-serve: map %d has no files; its tiles are left out\n", m);
    return true;
  });
  for (int m : maps) {
    for (int z = request.minZoom; z <= request.maxZoom; ++z) {
      const std::optional<ImageSize> size = WholeImageSize(m, z);
      if (!size) continue;
      // Rounds up, so a strip narrower than a tile at the right or bottom edge still gets one: a
      // width of kTileSize + 1 gives 2 across.
      const std::int64_t across = (size->width + kTileSize - 1) / kTileSize;
      const std::int64_t down = (size->height + kTileSize - 1) / kTileSize;
      for (Layer layer : request.layers)
        for (std::int64_t x = 0; x < across; ++x)
          for (std::int64_t y = 0; y < down; ++y) tiles.push_back({m, layer, z, x, y});
    }
  }

  // The page, told to read the map list from its file, and the list.
  std::atomic<std::uint64_t> bytes{0};
  for (std::size_t i = 0; i < PageAssetCount(); ++i) {
    const PageAsset& a = PageAssetAt(i);
    std::string content(a.bytes);
    fs::path path = root / "assets" / std::string(a.name);
    if (a.name == "index.html") {
      // Must match the text in index.html to the letter; otherwise the page is written unchanged
      // and keeps asking for api/maps, which the export does not write.
      const std::string from = "window.orvaneMapsUrl = \"api/maps\";";
      if (auto at = content.find(from); at != std::string::npos) {
        content.replace(at, from.size(), "window.orvaneMapsUrl = \"api/maps.json\";");
      }
      path = root / "index.html";
    }
    if (!WriteFile(path, content, result.error)) return result;
    bytes += content.size();
  }
  // Given the same maps as the tiles, so the list and the tile folders agree.
  const std::string maps_json = service.MapsJson(false, &maps);
  if (!WriteFile(root / "api" / "maps.json", maps_json, result.error)) return result;
  bytes += maps_json.size();

  const bool terminal = isatty(fileno(stderr)) != 0;
  const int threads = request.threads > 0 ? request.threads : platform::UsableProcessorCount();
  // next hands out tiles and done counts those written; between them lie the tiles still in work.
  std::atomic<std::size_t> next{0}, done{0};
  std::mutex errorMutex, printMutex;
  std::atomic<bool> failed{false};
  const auto started = std::chrono::steady_clock::now();
  std::size_t lastTenth = 0;
  auto progress = [&](bool last) {
    const std::size_t d = done.load();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double rate = elapsed > 0 ? d / elapsed : 0;
    const double left = rate > 0 ? (tiles.size() - d) / rate : 0;
    std::lock_guard lock(printMutex);
    if (terminal) {
      const int width = 30;
      // With 50 of 200 tiles done, 30 * 50 / 200 fills 7 of the 30 places. An empty list shows a
      // full bar and avoids dividing by zero.
      const int filled = tiles.empty() ? width : static_cast<int>(width * d / tiles.size());
      std::fprintf(stderr, "\r[%s%s] %zu/%zu tiles, %.0f tiles/s, %s left ", std::string(filled, '#').c_str(),
                   std::string(width - filled, '.').c_str(), d, tiles.size(), rate, Clock(left).c_str());
      if (last) std::fputc('\n', stderr);
    } else {
      const std::size_t tenth = tiles.empty() ? 10 : d * 10 / tiles.size();
      // In a log, a line appears when another tenth is reached: of 200 tiles, 20 to 39 done count
      // as the first tenth.
      if (tenth != lastTenth || last) {
        lastTenth = tenth;
        std::fprintf(stderr, "orvane-serve: %zu of %zu tiles, %.0f tiles/s\n", d, tiles.size(), rate);
      }
    }
  };
  auto work = [&] {
    for (;;) {
      // The atomic increment gives each index to one worker, so no tile is composed twice and the
      // list needs no lock.
      const std::size_t i = next++;
      if (i >= tiles.size() || failed) return;
      const TileRequest& t = tiles[i];
      Answer why;
      std::string error;
      std::optional<std::vector<std::uint8_t>> pixels = service.TilePixels(t, why);
      if (!pixels) {
        // Several workers can fail at about the same time; the lock guards the string, and the
        // last one to write it gives the message.
        std::lock_guard lock(errorMutex);
        result.error = "a tile of map " + std::to_string(t.map) + " could not be made";
        failed = true;
        return;
      }
      const std::string png = EncodePng(std::move(*pixels), kTileSize, kTileSize);
      // The same layout as the server's tile URLs, such as tiles/0/terrain/-4/0/0.png, so the page
      // finds tiles the same way in both.
      const fs::path path = root / "tiles" / std::to_string(t.map) /
                            (t.layer == Layer::kStatics ? "statics" : "terrain") / std::to_string(t.zoom) /
                            std::to_string(t.x) / (std::to_string(t.y) + ".png");
      if (!WriteFile(path, png, error)) {
        std::lock_guard lock(errorMutex);
        result.error = error;
        failed = true;
        return;
      }
      bytes += png.size();
      ++done;
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread runs work as well; with one thread the pool stays
  // empty.
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  std::thread reporter([&] {
    // The failed flag is needed here: after a failure done never reaches the total, and the join
    // below would wait forever.
    while (done.load() < tiles.size() && !failed) {
      progress(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(terminal ? 200 : 1000));
      if (next.load() >= tiles.size() && done.load() + threads >= tiles.size()) std::this_thread::yield();
    }
  });
  work();
  // The threads hold this function's locals by reference, so they must be joined before it
  // returns.
  for (std::thread& t : pool) t.join();
  reporter.join();
  progress(true);
  result.tiles = done.load();
  result.bytes = bytes.load();
  return result;
}

}  // namespace orvane::web
