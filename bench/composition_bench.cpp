// Composition of the map image on the full-size synthetic client: every zoom
// level, two frame sizes, statics off and on. Each case is timed four ways:
//   compose  the shipped composition on the calling thread alone (open and
//            map the six files, compose, release them), as every view change
//            of a host runs it;
//   pool     the same with a worker pool sized by the processors this
//            process may use (taskset), at most 4;
//   floor    the least any composition must do (bench/floor.h): map the six
//            files afresh, load each 64-byte line the view needs once, write
//            the frame once;
//   plain    the step-by-step composition written from the drawing rules.
// Repetitions are interleaved: each round times every kind of every case in
// turn, a few iterations each, so that a shared machine's load falls on all
// of them alike; the table gives the median of the rounds, and the ratios
// come from the same run.
//
//   taskset -c 2,3 build/native/bench/orvane-bench [--rounds N] [--sample-ms M] [--filter TEXT]
//
// The client is written on the first run into ORVANE_BENCH_CLIENT_DIR (the
// environment variable, else the build's demo client).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_client.h"
#include "bench/floor.h"

namespace orvane::bench {
namespace {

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

enum Kind { kCompose, kPool, kFloor, kPlain, kKinds };
const char* const kKindNames[kKinds] = {"compose", "pool", "floor", "plain"};

struct Timings {
  int iterations[kKinds] = {};
  std::vector<double> seconds[kKinds];  // per round, per iteration
};

struct Options {
  int rounds = 7;
  double sampleSeconds = 0.02;
  std::string filter;
  std::string kinds = "compose,pool,floor,plain";  // the others are not run
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--rounds" && hasValue) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sample-ms" && hasValue) {
      o.sampleSeconds = std::max(0.1, std::atof(argv[++i])) / 1000;
    } else if (arg == "--filter" && hasValue) {
      o.filter = argv[++i];
    } else if (arg == "--kinds" && hasValue) {
      o.kinds = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] [--sample-ms M] [--filter TEXT] [--kinds LIST]\n"
                   "  --filter keeps the cases whose name contains TEXT (e.g. z-3/1920x1080)\n"
                   "  --kinds  runs only these of compose,pool,floor,plain (for profiling)\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane;
  using namespace orvane::bench;
  const Options options = ParseOptions(argc, argv);
  std::vector<Case> cases;
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}})
    for (std::int16_t zoom = kMinZoomLevel; zoom <= kMaxZoomLevel; ++zoom)
      for (bool statics : {false, true}) {
        const Case c{0, zoom, w, h, statics};
        if (c.Name().find(options.filter) != std::string::npos) cases.push_back(c);
      }
  const Client& client = TheClient();
  const int processors = UsableProcessors();
  WorkerPool pool(processors);
  std::printf("%d usable processors, pool of %d threads; %d rounds\n", processors, pool.Threads(),
              options.rounds);

  bool runs[kKinds];
  for (int k = 0; k < kKinds; ++k) runs[k] = options.kinds.find(kKindNames[k]) != std::string::npos;
  std::vector<std::uint8_t> frame;
  auto runOnce = [&](const ViewState& v, const ViewGeometry& g, int kind) {
    bool ok = false;
    switch (kind) {
      case kCompose: ok = Compose(client, v, g, nullptr, frame); break;
      case kPool: ok = Compose(client, v, g, &pool, frame); break;
      case kFloor: ok = ComposeFloor(v, g, client.files, frame); break;
      case kPlain: ok = ComposePlain(client, v, g, frame); break;
    }
    if (!ok) {
      std::fprintf(stderr, "cannot open the client's files\n");
      std::exit(1);
    }
    KeepValue(frame.data());
  };

  std::vector<Timings> timings(cases.size());
  // Iterations per sample, from one timed run of each.
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const ViewState v = cases[n].View();
    const ViewGeometry g = v.ComputeViewGeometry(cases[n].width, cases[n].height);
    for (int k = 0; k < kKinds; ++k) {
      if (!runs[k]) continue;
      runOnce(v, g, k);
      const double t0 = Now();
      runOnce(v, g, k);
      const double once = std::max(Now() - t0, 1e-6);
      timings[n].iterations[k] = std::clamp(static_cast<int>(options.sampleSeconds / once), 1, 10000);
    }
  }
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t n = 0; n < cases.size(); ++n) {
      const ViewState v = cases[n].View();
      const ViewGeometry g = v.ComputeViewGeometry(cases[n].width, cases[n].height);
      for (int step = 0; step < kKinds; ++step) {
        const int k = (step + round) % kKinds;  // each kind goes first in turn
        if (!runs[k]) continue;
        const int iterations = timings[n].iterations[k];
        const double t0 = Now();
        for (int i = 0; i < iterations; ++i) runOnce(v, g, k);
        timings[n].seconds[k].push_back((Now() - t0) / iterations);
      }
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, options.rounds);
  }

  std::printf("\n%-30s %9s %9s %9s %9s %8s %8s %8s %9s\n", "case (medians, ms)", "compose", "pool",
              "floor", "plain", "c/floor", "p/floor", "c/plain", "floor MB");
  double worst = 0;
  const Case* worstCase = nullptr;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    double m[kKinds];
    for (int k = 0; k < kKinds; ++k) m[k] = Median(timings[n].seconds[k]);
    const double perFloor = m[kCompose] / m[kFloor];
    // The bytes of the lines the floor loads, to tell memory-bound cases.
    const ViewState v = cases[n].View();
    const double megabytes =
        double(FloorLines(v, v.ComputeViewGeometry(cases[n].width, cases[n].height), client.files)) * 64 / 1e6;
    std::printf("%-30s %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %8.3f %9.1f\n", cases[n].Name().c_str(),
                m[kCompose] * 1e3, m[kPool] * 1e3, m[kFloor] * 1e3, m[kPlain] * 1e3, perFloor,
                m[kPool] / m[kFloor], m[kCompose] / m[kPlain], megabytes);
    if (cases[n].width == 1920 && cases[n].height == 1080 && perFloor > worst) {
      worst = perFloor;
      worstCase = &cases[n];
    }
  }
  std::printf("the pool started %d threads of its own\n", pool.StartedThreads());
  if (worstCase != nullptr) {
    std::printf("worst compose/floor: %.2f at zoom %d, statics %s, 1920x1080\n", worst,
                worstCase->zoom, worstCase->statics ? "on" : "off");
  }
  return 0;
}
