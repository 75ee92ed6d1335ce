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
//   kept     the floor with the six files mapped once and kept between
//            frames: floor - kept is what opening and mapping the files and
//            first touching their pages cost a frame;
//   plain    the step-by-step composition written from the drawing rules.
// Repetitions are interleaved: each round times every kind of every case in
// turn, a few iterations each, so that a shared machine's load falls on all
// of them alike; the table gives the median of the rounds, and the ratios
// come from the same run.
//
//   taskset -c 2,3 build/native/bench/orvane-bench [--rounds N] [--sample-ms M] [--filter TEXT]
//       [--sizes WxH,...] [--check FILE] [--strips N,N,...] [--cpu]
//
// --check FILE compares each row's compose/floor with the worst ratio FILE
// allows for it (bench/expected-ratios.txt: lines "case ratio", # comments)
// and fails, naming the rows that got worse. --strips times the composition
// with each of the given strip widths (block columns per strip, 0 for the
// shipped table's) instead, with the pool when more than one processor may
// be used: the measurement the strip width table comes from. --cpu adds a
// table of where each kind's time goes: user and system processor time and
// minor page faults per composition (getrusage over the timed rounds).
//
// The client is written on the first run into ORVANE_BENCH_CLIENT_DIR (the
// environment variable, else the build's demo client). When two builds are
// compared, give both the same ORVANE_BENCH_CLIENT_DIR: each build's own
// copy of the same files can cost a different time to map (how the page
// cache holds them), and the floor of one copy measured 25% slower than the
// other's with the same code.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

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

enum Kind { kCompose, kPool, kFloor, kKept, kPlain, kKinds };
const char* const kKindNames[kKinds] = {"compose", "pool", "floor", "kept", "plain"};

// Processor time and minor faults of the whole process (the pool's threads too).
struct Usage {
  double user = 0, system = 0, faults = 0;
  static Usage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6, double(u.ru_minflt)};
  }
};

struct Timings {
  int iterations[kKinds] = {};
  std::vector<double> seconds[kKinds];  // per round, per iteration
  Usage used[kKinds];                   // over all timed rounds
  int runs[kKinds] = {};
};

struct Options {
  int rounds = 7;
  double sampleSeconds = 0.02;
  std::string filter;
  std::string kinds = "compose,pool,floor,kept,plain";  // the others are not run
  std::vector<std::pair<int, int>> sizes = {{1920, 1080}, {1024, 768}};
  std::string check;                  // file of the worst ratios allowed
  std::vector<std::size_t> strips;    // strip widths to time instead
  bool cpu = false;                   // the table of processor time and faults
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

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
    } else if (arg == "--sizes" && hasValue) {
      o.sizes.clear();
      for (const std::string& size : Split(argv[++i])) {
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) o.sizes.push_back({w, h});
      }
    } else if (arg == "--check" && hasValue) {
      o.check = argv[++i];
    } else if (arg == "--cpu") {
      o.cpu = true;
    } else if (arg == "--strips" && hasValue) {
      for (const std::string& n : Split(argv[++i])) o.strips.push_back(std::stoul(n));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] [--sample-ms M] [--filter TEXT] [--kinds LIST] [--sizes WxH,...]\n"
                   "          [--check FILE] [--strips N,N,...] [--cpu]\n"
                   "  --filter keeps the cases whose name contains TEXT (e.g. z-3/1920x1080)\n"
                   "  --kinds  runs only these of compose,pool,floor,kept,plain (for profiling)\n"
                   "  --sizes  the frame sizes (default 1920x1080,1024x768)\n"
                   "  --check  fails when a row's compose/floor is worse than FILE allows\n"
                   "  --strips times these strip widths (0: the shipped table's) instead\n"
                   "  --cpu    adds user and system time and minor faults per composition\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

// The worst compose/floor allowed per case, from lines "case ratio".
std::map<std::string, double> ReadExpectedRatios(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::map<std::string, double> ratios;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string name;
    double ratio = 0;
    if (!(fields >> name)) continue;
    if (!(fields >> ratio) || ratio <= 0) {
      std::fprintf(stderr, "%s:%d: expected \"case ratio\"\n", path.c_str(), number);
      std::exit(2);
    }
    ratios[name] = ratio;
  }
  return ratios;
}

// Times each case composed with each strip width, interleaved as the main
// table is, and prints the medians with the fastest width of each row.
int RunStrips(const Options& options, const std::vector<Case>& cases, const Client& client, WorkerPool& pool) {
  const std::size_t widths = options.strips.size();
  std::vector<std::vector<std::vector<double>>> seconds(cases.size(), std::vector<std::vector<double>>(widths));
  std::vector<std::vector<int>> iterations(cases.size(), std::vector<int>(widths, 1));
  WorkerPool* const shared = pool.Threads() > 1 ? &pool : nullptr;
  std::vector<std::uint8_t> frame;
  auto runOnce = [&](const Case& c, const ViewGeometry& g, std::size_t w) {
    if (!ComposeInStrips(client, c.View(), g, shared, options.strips[w], frame)) {
      std::fprintf(stderr, "cannot open the client's files\n");
      std::exit(1);
    }
    KeepValue(frame.data());
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const ViewGeometry g = cases[n].View().ComputeViewGeometry(cases[n].width, cases[n].height);
    for (std::size_t w = 0; w < widths; ++w) {
      runOnce(cases[n], g, w);
      const double t0 = Now();
      runOnce(cases[n], g, w);
      iterations[n][w] = std::clamp(static_cast<int>(options.sampleSeconds / std::max(Now() - t0, 1e-6)), 1, 10000);
    }
  }
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t n = 0; n < cases.size(); ++n) {
      const ViewGeometry g = cases[n].View().ComputeViewGeometry(cases[n].width, cases[n].height);
      for (std::size_t step = 0; step < widths; ++step) {
        const std::size_t w = (step + static_cast<std::size_t>(round)) % widths;
        const double t0 = Now();
        for (int i = 0; i < iterations[n][w]; ++i) runOnce(cases[n], g, w);
        seconds[n][w].push_back((Now() - t0) / iterations[n][w]);
      }
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, options.rounds);
  }
  std::printf("\nstrip widths (block columns; 0: the table's), medians in ms, %s\n",
              shared != nullptr ? "with the pool" : "on the calling thread");
  std::printf("%-30s", "case");
  for (std::size_t w : options.strips) std::printf(" %8zu", w);
  std::printf(" %8s\n", "fastest");
  for (std::size_t n = 0; n < cases.size(); ++n) {
    std::printf("%-30s", cases[n].Name().c_str());
    std::size_t best = 0;
    std::vector<double> m(widths);
    for (std::size_t w = 0; w < widths; ++w) {
      m[w] = Median(seconds[n][w]);
      if (m[w] < m[best]) best = w;
      std::printf(" %8.3f", m[w] * 1e3);
    }
    std::printf(" %8zu\n", options.strips[best]);
  }
  return 0;
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane;
  using namespace orvane::bench;
  const Options options = ParseOptions(argc, argv);
  std::vector<Case> cases;
  for (auto [w, h] : options.sizes)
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
  if (!options.strips.empty()) return RunStrips(options, cases, client, pool);
  const std::map<std::string, double> expected =
      options.check.empty() ? std::map<std::string, double>{} : ReadExpectedRatios(options.check);

  bool runs[kKinds];
  for (int k = 0; k < kKinds; ++k) runs[k] = options.kinds.find(kKindNames[k]) != std::string::npos;
  std::vector<std::uint8_t> frame;
  auto runOnce = [&](const ViewState& v, const ViewGeometry& g, int kind) {
    bool ok = false;
    switch (kind) {
      case kCompose: ok = Compose(client, v, g, nullptr, frame); break;
      case kPool: ok = Compose(client, v, g, &pool, frame); break;
      case kFloor: ok = ComposeFloor(v, g, client.files, frame); break;
      case kKept: ok = ComposeFloorKept(v, g, client.files, frame); break;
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
        const Usage u0 = Usage::Now();
        const double t0 = Now();
        for (int i = 0; i < iterations; ++i) runOnce(v, g, k);
        timings[n].seconds[k].push_back((Now() - t0) / iterations);
        const Usage u1 = Usage::Now();
        Usage& used = timings[n].used[k];
        used.user += u1.user - u0.user;
        used.system += u1.system - u0.system;
        used.faults += u1.faults - u0.faults;
        timings[n].runs[k] += iterations;
      }
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, options.rounds);
  }

  std::printf("\n%-30s %9s %9s %9s %9s %9s %8s %8s %8s %8s %9s\n", "case (medians, ms)", "compose", "pool",
              "floor", "kept", "plain", "c/floor", "p/floor", "c/kept", "c/plain", "floor MB");
  double worst = 0;
  const Case* worstCase = nullptr;
  std::vector<std::string> worse;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    double m[kKinds];
    for (int k = 0; k < kKinds; ++k) m[k] = Median(timings[n].seconds[k]);
    const double perFloor = m[kCompose] / m[kFloor];
    // The bytes of the lines the floor loads, to tell memory-bound cases.
    const ViewState v = cases[n].View();
    const double megabytes =
        double(FloorLines(v, v.ComputeViewGeometry(cases[n].width, cases[n].height), client.files)) * 64 / 1e6;
    std::printf("%-30s %9.3f %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %8.2f %8.3f %9.1f\n", cases[n].Name().c_str(),
                m[kCompose] * 1e3, m[kPool] * 1e3, m[kFloor] * 1e3, m[kKept] * 1e3, m[kPlain] * 1e3, perFloor,
                m[kPool] / m[kFloor], m[kCompose] / m[kKept], m[kCompose] / m[kPlain], megabytes);
    if (const auto allowed = expected.find(cases[n].Name()); allowed != expected.end() && perFloor > allowed->second) {
      char line[160];
      std::snprintf(line, sizeof line, "%s: compose/floor %.2f, at most %.2f allowed", cases[n].Name().c_str(),
                    perFloor, allowed->second);
      worse.push_back(line);
    }
    if (cases[n].width == 1920 && cases[n].height == 1080 && perFloor > worst) {
      worst = perFloor;
      worstCase = &cases[n];
    }
  }
  if (options.cpu) {
    // Per composition, averaged over the timed rounds (a whole process's
    // counts, at the clock's tick: read them on cases of a millisecond or more).
    std::printf("\n%-30s", "case (per composition)");
    for (int k : {kCompose, kPool, kFloor, kKept}) {
      if (runs[k]) std::printf(" %7s:user  sys ms  faults", kKindNames[k]);
    }
    std::printf("\n");
    for (std::size_t n = 0; n < cases.size(); ++n) {
      std::printf("%-30s", cases[n].Name().c_str());
      for (int k : {kCompose, kPool, kFloor, kKept}) {
        if (!runs[k]) continue;
        const Usage& u = timings[n].used[k];
        const double count = std::max(timings[n].runs[k], 1);
        std::printf(" %12.3f %7.3f %7.1f", u.user / count * 1e3, u.system / count * 1e3, u.faults / count);
      }
      std::printf("\n");
    }
  }
  std::printf("the pool started %d threads of its own\n", pool.StartedThreads());
  if (!options.check.empty()) {
    for (const std::string& line : worse) std::printf("worse than %s: %s\n", options.check.c_str(), line.c_str());
    if (worse.empty()) std::printf("every row checked is within %s\n", options.check.c_str());
  }
  if (worstCase != nullptr) {
    std::printf("worst compose/floor: %.2f at zoom %d, statics %s, 1920x1080\n", worst,
                worstCase->zoom, worstCase->statics ? "on" : "off");
  }
  return worse.empty() ? 0 : 1;
}
