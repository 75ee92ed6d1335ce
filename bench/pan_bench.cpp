// Frame times of a pan: 60 successive compositions of 1920 x 1080 on map 0,
// the centre moving 16 cells east each time, at zoom levels -3, -1 and 1
// with statics, as a host scrolling the view asks for them. Each pan starts
// on a row of its own; pans with the pool and on the calling thread alone
// take turns. Reports the median, the 99th percentile and the worst frame
// against the 16.7 ms of 60 frames per second.
//
//   taskset -c 2,3 build/native/bench/orvane-pan-bench [--pans N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_client.h"

int main(int argc, char** argv) {
  using namespace orvane;
  using namespace orvane::bench;
  int pans = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--pans" && i + 1 < argc) {
      pans = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--pans N]\n", argv[0]);
      return 2;
    }
  }
  constexpr int kFrames = 60, kStep = 16, kWidth = 1920, kHeight = 1080;
  constexpr double kBudget = 1.0 / 60;
  const Client& client = TheClient();
  const int processors = UsableProcessors();
  WorkerPool pool(processors);
  std::printf("%d usable processors, pool of %d threads; %d pans of %d frames each\n", processors,
              pool.Threads(), pans, kFrames);
  std::printf("\n%-24s %10s %10s %10s %8s\n", "pan (ms per frame)", "median", "p99", "worst",
              "p99 fits");
  std::vector<std::uint8_t> frame;
  for (const std::int16_t zoom : {-3, -1, 1}) {
    std::vector<double> seconds[2];  // alone, with the pool
    for (int pan = 0; pan < 2 * pans; ++pan) {
      const int withPool = pan % 2;
      ViewState v;
      v.SetMapFile(0);
      v.SetZoomLevel(zoom);
      v.SetDrawStatics(true);
      const std::int16_t y = static_cast<std::int16_t>(600 + (pan / 2) * 2900 / pans);
      for (int f = 0; f < kFrames; ++f) {
        v.SetCenter(static_cast<std::int16_t>(2000 + f * kStep), y);
        const double t0 = Now();
        const ViewGeometry g = v.ComputeViewGeometry(kWidth, kHeight);
        if (!Compose(client, v, g, withPool ? &pool : nullptr, frame)) {
          std::fprintf(stderr, "cannot open the client's files\n");
          return 1;
        }
        KeepValue(frame.data());
        seconds[withPool].push_back(Now() - t0);
      }
    }
    for (int withPool = 0; withPool < 2; ++withPool) {
      char name[48];
      std::snprintf(name, sizeof name, "z%+d statics %s", zoom, withPool ? "pool" : "alone");
      const double p99 = Percentile(seconds[withPool], 0.99);
      std::printf("%-24s %10.2f %10.2f %10.2f %8s\n", name, Median(seconds[withPool]) * 1e3,
                  p99 * 1e3, *std::max_element(seconds[withPool].begin(), seconds[withPool].end()) * 1e3,
                  p99 <= kBudget ? "yes" : "no");
    }
  }
  std::printf("budget: %.1f ms per frame\n", kBudget * 1e3);
  return 0;
}
