// Composition and height queries on a current-style client (map files in
// packed containers) against the plain client of the same world, in the
// same run: every zoom level, 1920 x 1080, statics off and on, map 0. The
// two are timed in turn, repetition after repetition, and the medians are
// compared; the goal is a ratio of 1.
//
//   taskset -c 3 build/native/bench/orvane-bench-packed [repetitions]
// The clients are written on the first run under ORVANE_BENCH_CLIENT_DIR
// (and the same path with "-packed" appended).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/view/composition.h"
#include "tools/synthetic_client/synthetic_client.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using tools::SyntheticClient;

std::filesystem::path ClientDir(bool packed) {
  const char* env = std::getenv("ORVANE_BENCH_CLIENT_DIR");
  std::string dir = env != nullptr ? env : ORVANE_BENCH_CLIENT_DIR;
  if (packed) dir += "-packed";
  return dir;
}

std::unique_ptr<ClientFiles> OpenClient(bool packed) {
  const std::filesystem::path dir = ClientDir(packed);
  if (!std::filesystem::exists(dir / "radarcol.mul")) {
    std::fprintf(stderr, "Writing the synthetic client into %s ...\n", dir.string().c_str());
    const auto form = packed ? SyntheticClient::MapFileForm::kPacked : SyntheticClient::MapFileForm::kPlain;
    if (!SyntheticClient(1).Write(dir, {}, form)) {
      std::fprintf(stderr, "cannot write the client into %s\n", dir.string().c_str());
      std::exit(1);
    }
  }
  // The machine's own services; the client is named by its directory.
  auto files = std::make_unique<ClientFiles>(platform::DefaultEnvironment());
  files->SetClientPath((dir / "").u16string());
  return files;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds per composition of `view`, over enough of them to take about 20 ms.
double TimeComposition(const ClientFiles& files, const ViewState& view, const ViewGeometry& g,
                       std::vector<std::uint8_t>& frame, int& count) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::optional<OpenedMapFileSet> opened = files.OpenMapFileSet(view.MapFile());
    if (!opened) {
      std::fprintf(stderr, "cannot open the client's files\n");
      std::exit(1);
    }
    ComposeMapImage(view, g, *opened, files.radarColours(), frame);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (seconds < 0.02 && count < 1 << 16) count *= 2;
  return seconds / count;
}

double TimeHeights(const ClientFiles& files, const std::vector<std::pair<int, int>>& cells) {
  const auto start = Clock::now();
  int sum = 0;
  for (const auto& [x, y] : cells) {
    sum += files.GetMapHeight(0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (sum == 0x7FFFFFFF) std::puts("");  // keeps the loop
  return seconds / static_cast<double>(cells.size());
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  using namespace orvane;
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::unique_ptr<ClientFiles> clients[2] = {OpenClient(false), OpenClient(true)};

  struct Row {
    std::int16_t zoom;
    bool statics;
    std::vector<double> seconds[2];
    int count[2] = {1, 1};
  };
  std::vector<Row> rows;
  for (std::int16_t zoom = kMinZoomLevel; zoom <= kMaxZoomLevel; ++zoom) {
    for (bool statics : {false, true}) {
      Row row;
      row.zoom = zoom;
      row.statics = statics;
      rows.push_back(row);
    }
  }
  std::mt19937 random(3);
  std::vector<std::pair<int, int>> cells(2000);
  for (auto& c : cells) c = {static_cast<int>(random() % 7168), static_cast<int>(random() % 4096)};
  std::vector<double> heights[2];

  std::vector<std::uint8_t> frame;
  // One warm-up pass, then the repetitions; within each, plain and packed
  // take turns case by case.
  for (int rep = -1; rep < repetitions; ++rep) {
    for (Row& row : rows) {
      ViewState view;
      view.SetMapFile(0);
      view.SetZoomLevel(row.zoom);
      view.SetDrawStatics(row.statics);
      const ViewGeometry g = view.ComputeViewGeometry(1920, 1080);
      // Which of the two goes first changes every repetition, so that
      // neither always finds the caches as the other left them.
      for (int turn = 0; turn < 2; ++turn) {
        const int kind = (turn + rep + 1) % 2;
        const double s = TimeComposition(*clients[kind], view, g, frame, row.count[kind]);
        if (rep >= 0) row.seconds[kind].push_back(s);
      }
    }
    for (int turn = 0; turn < 2; ++turn) {
      const int kind = (turn + rep + 1) % 2;
      const double s = TimeHeights(*clients[kind], cells);
      if (rep >= 0) heights[kind].push_back(s);
    }
  }

  std::printf("map 0, 1920x1080, medians of %d interleaved repetitions\n", repetitions);
  std::printf("%-6s %-8s %12s %12s %14s\n", "zoom", "statics", "plain ms", "packed ms", "packed/plain");
  std::vector<double> ratios;
  for (const Row& row : rows) {
    const double plain = Median(row.seconds[0]), packed = Median(row.seconds[1]);
    ratios.push_back(packed / plain);
    std::printf("%-6d %-8s %12.3f %12.3f %14.3f\n", row.zoom, row.statics ? "on" : "off", plain * 1e3,
                packed * 1e3, packed / plain);
  }
  const double hPlain = Median(heights[0]), hPacked = Median(heights[1]);
  std::printf("height query: plain %.2f us, packed %.2f us, packed/plain %.3f\n", hPlain * 1e6,
              hPacked * 1e6, hPacked / hPlain);
  std::printf("composition packed/plain: median %.3f, worst %.3f\n", Median(ratios),
              *std::max_element(ratios.begin(), ratios.end()));
  return 0;
}
