// Composition of the map image on the full-size synthetic client: every zoom
// level, two frame sizes, statics on and off. Each case is timed three ways:
//   compose  the shipped composition (open and map the six files, compose,
//            release them), as every view change of a host runs it;
//   plain    the step-by-step composition written from the drawing rules;
//   floor    the least any composition must do: map the files afresh, read
//            once the bytes of the cells and statics the view shows, and
//            write the frame once.
//   warm     the floor on mappings that stay open, which no composition may
//            keep: it shows what mapping the files afresh costs;
//   wcompose the composition on mappings that stay open.
// The table at the end gives, per case, compose/plain, compose/floor,
// compose/warm and wcompose/warm. With --benchmark_repetitions the fastest
// repetition counts.
//
//   build/native/bench/orvane-bench [--benchmark_filter=...]
// The client is written on the first run into ORVANE_BENCH_CLIENT_DIR (or the
// directory named by the environment variable of the same name).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/data/map_records.h"
#include "mapcontrol/data/radar_colours.h"
#include "mapcontrol/platform/fake_registry.h"
#include "mapcontrol/platform/file_mapping.h"
#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/composition_reference.h"
#include "testing/synthetic_client.h"

namespace orvane {
namespace {

struct Client {
  platform::FakeRegistry none;  // no client registered
  ClientFiles files{none};
};

Client& TheClient() {
  static Client* client = [] {
    const char* env = std::getenv("ORVANE_BENCH_CLIENT_DIR");
    const std::filesystem::path dir = env != nullptr ? env : ORVANE_BENCH_CLIENT_DIR;
    if (!std::filesystem::exists(dir / "radarcol.mul")) {
      std::fprintf(stderr, "Writing the synthetic client into %s ...\n", dir.string().c_str());
      if (!testing::SyntheticClient(1).Write(dir)) {
        std::fprintf(stderr, "cannot write the client into %s\n", dir.string().c_str());
        std::exit(1);
      }
    }
    auto* c = new Client;
    c->files.SetClientPath((dir / "").u16string());
    return c;
  }();
  return *client;
}

struct Case {
  int mapNumber;
  std::int16_t zoom;
  int width, height;
  bool statics;

  std::string Name() const {
    char name[64];
    std::snprintf(name, sizeof name, "map%d/z%+d/%dx%d/statics:%d", mapNumber, zoom, width, height,
                  statics ? 1 : 0);
    return name;
  }
  ViewState View() const {
    ViewState v;
    v.SetMapFile(static_cast<std::int16_t>(mapNumber));
    v.SetZoomLevel(zoom);
    v.SetDrawStatics(statics);
    return v;
  }
};

// The drawn block columns (rows) whose pixels reach into the frame.
std::vector<std::int32_t> DrawnBlocks(std::int32_t start, std::int32_t end, std::int32_t step,
                                      std::int32_t origin, std::int32_t pixelsPerBlock,
                                      std::int32_t frameSize) {
  std::vector<std::int32_t> blocks;
  for (std::int32_t b = start; b < end; b += step) {
    const std::int64_t first = std::int64_t{(b - origin) / step} * pixelsPerBlock;
    if (first + pixelsPerBlock > 0 && first < frameSize) blocks.push_back(b);
  }
  return blocks;
}

struct FloorFiles {
  platform::MappedFile map, staticIndex, statics;
  bool Open(const FileTable& table, const MapFileSet& set) {
    return map.Open(table.Path(set.mapFile)) && staticIndex.Open(table.Path(set.staticIndexFile)) &&
           statics.Open(table.Path(set.staticsFile));
  }
};

// Reads each byte the view shows once and writes the frame once.
void Floor(const ViewState& v, const ViewGeometry& g, const FloorFiles& files,
           std::vector<std::uint8_t>& frame) {
  const BlockWindow w = ComputeBlockWindow(v, g);
  const std::int32_t spb = g.samplesPerBlock, ppb = spb * g.pixelSize;
  const std::vector<std::int32_t> cols =
      DrawnBlocks(w.xStart, w.xEnd, g.blockStep, g.originBlockX, ppb, g.frameWidth);
  const std::vector<std::int32_t> rows =
      DrawnBlocks(w.yStart, w.yEnd, g.blockStep, g.originBlockY, ppb, g.frameHeight);
  const std::int32_t bh = v.MapHeight() / 8;
  const bool statics = StaticsDrawn(v, g);
  const std::span<const std::uint8_t> map = files.map.bytes(), index = files.staticIndex.bytes(),
                                      data = files.statics.bytes();
  int cells[64];
  int cellCount = 0;
  for (int j = 0; j < spb; ++j)
    for (int i = 0; i < spb; ++i) cells[cellCount++] = (i * 8) / spb + 8 * ((j * 8) / spb);
  std::uint32_t sum = 0;
  for (std::int32_t bx : cols) {
    for (std::int32_t by : rows) {
      const std::uint32_t b = BlockNumber(bx, by, bh);
      const std::span<const std::uint8_t> record = RecordBytes(map, kMapBlockSize, b);
      if (record.empty()) continue;
      for (int n = 0; n < cellCount; ++n) {
        const std::uint8_t* cell = record.data() + 4 + 3 * cells[n];
        sum += cell[0] + cell[1] + cell[2];
      }
      if (!statics) continue;
      const std::span<const std::uint8_t> entry = RecordBytes(index, kStaticIndexEntrySize, b);
      if (entry.empty()) continue;
      const std::uint32_t offset = entry[0] | entry[1] << 8 | entry[2] << 16 | std::uint32_t{entry[3]} << 24;
      const std::uint32_t length = (entry[4] | entry[5] << 8 | entry[6] << 16 | std::uint32_t{entry[7]} << 24) / 7 * 7;
      if (offset == kNoStatics || offset > data.size() || length > data.size() - offset) continue;
      for (std::uint32_t at = offset; at < offset + length; at += 7) sum += data[at] + data[at + 4];
    }
  }
  frame.resize(static_cast<std::size_t>(std::max(g.frameWidth, 0)) * std::max(g.frameHeight, 0) * 3);
  std::memset(frame.data(), static_cast<int>(sum & 0xFF), frame.size());
  benchmark::DoNotOptimize(frame.data());
}

enum class Kind { kCompose, kPlain, kFloor, kWarmFloor, kWarmCompose };

void Run(benchmark::State& state, Case c, Kind kind) {
  Client& client = TheClient();
  const ViewState v = c.View();
  const ViewGeometry g = v.ComputeViewGeometry(c.width, c.height);
  const ClientFiles& files = client.files;
  const MapFileSet& set = kMapFileSets[c.mapNumber];
  const RadarColourTable& radar = files.radarColours();
  std::vector<std::uint8_t> frame;
  FloorFiles warmFloor;
  std::optional<OpenedMapFileSet> warm;
  if (kind == Kind::kWarmFloor && !warmFloor.Open(files.fileTable(), set)) {
    state.SkipWithError("cannot open the client");
  }
  if (kind == Kind::kWarmCompose) {
    warm = files.OpenMapFileSet(c.mapNumber);
    if (!warm) state.SkipWithError("cannot open the client");
  }
  for (auto _ : state) {
    bool ok = true;
    switch (kind) {
      case Kind::kCompose: {
        const std::optional<OpenedMapFileSet> opened = files.OpenMapFileSet(c.mapNumber);
        ok = opened.has_value();
        if (ok) ComposeMapImage(v, g, *opened, radar, frame);
        break;
      }
      case Kind::kPlain: {
        const std::optional<OpenedMapFileSet> opened = files.OpenMapFileSet(c.mapNumber);
        ok = opened.has_value();
        if (ok) {
          reference::ComposeMapImagePlain(
              v, g, opened->bytes(), {opened->mapDifferences(), opened->staticsDifferences(), radar}, frame);
        }
        break;
      }
      case Kind::kFloor: {
        FloorFiles floorFiles;
        ok = floorFiles.Open(files.fileTable(), set);
        if (ok) Floor(v, g, floorFiles, frame);
        break;
      }
      case Kind::kWarmFloor: Floor(v, g, warmFloor, frame); break;
      case Kind::kWarmCompose:
        if (warm) ComposeMapImage(v, g, *warm, radar, frame);
        break;
    }
    if (!ok) {
      state.SkipWithError("cannot open the client's files");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(frame.size()));
}

const char* const kKindNames[] = {"compose", "plain", "floor", "warm", "wcompose"};

// Keeps each run's time per iteration, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the fastest one: the machine may be shared, and
    // nothing makes a run faster than it can be.
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = m_seconds.emplace(run.run_name.function_name, seconds);
      if (!fresh && seconds < it->second) it->second = seconds;
    }
  }
  void PrintRatios(const std::vector<Case>& cases) const {
    std::printf("\n%-34s %10s %10s %8s %8s %8s %8s\n", "case", "compose ms", "floor ms", "/plain",
                "/floor", "/warm", "wc/warm");
    for (const Case& c : cases) {
      auto time = [&](const char* kind) {
        const auto it = m_seconds.find(std::string(kind) + "/" + c.Name());
        return it == m_seconds.end() ? 0.0 : it->second;
      };
      const double compose = time("compose"), plain = time("plain"), floor = time("floor"),
                   warm = time("warm"), wcompose = time("wcompose");
      if (compose == 0) continue;
      auto ratio = [&](double d) { return d > 0 ? compose / d : 0.0; };
      std::printf("%-34s %10.3f %10.3f %8.3f %8.2f %8.2f %8.2f\n", c.Name().c_str(), compose * 1e3,
                  floor * 1e3, ratio(plain), ratio(floor), ratio(warm), warm > 0 ? wcompose / warm : 0.0);
    }
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  using namespace orvane;
  std::vector<Case> cases;
  for (std::int16_t zoom = kMinZoomLevel; zoom <= kMaxZoomLevel; ++zoom)
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}})
      for (bool statics : {false, true}) cases.push_back({0, zoom, w, h, statics});
  for (const Case& c : cases) {
    for (int k = 0; k < 5; ++k) {
      auto* b = benchmark::RegisterBenchmark((std::string(kKindNames[k]) + "/" + c.Name()).c_str(),
                                             [c, k](benchmark::State& s) { Run(s, c, static_cast<Kind>(k)); });
      b->Unit(benchmark::kMillisecond)->UseRealTime();
      if (k == 1) b->MinTime(0.05);  // the plain one is slow and only a yardstick
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheClient();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(cases);
  benchmark::Shutdown();
  return 0;
}
