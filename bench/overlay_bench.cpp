// Removing the first marker of a long list against removing it from a short
// one, in the same run: with a cost proportionate to the work (nothing but
// the removed record touched) the two take the same time, whatever the
// list's length. A plain array of the records, where every removal of the
// first moves all the others, is timed beside them for scale.
//
//   taskset -c <core> build/native/bench/orvane-overlay-bench [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mapcontrol/view/overlays.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRemovals = 1000;

void Fill(DrawObjectList& list, std::size_t count) {
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) AddDrawObject(list, static_cast<std::int16_t>(i & 0x7FFF), 1, 1, 1, 0, &changed);
}

// Nanoseconds per removal of the first of `count` markers.
double TimeList(std::size_t count) {
  DrawObjectList list;
  Fill(list, count + kRemovals);
  const auto start = Clock::now();
  for (std::size_t i = 0; i < kRemovals; ++i) RemoveDrawObjectAt(list, 0);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRemovals;
}

double TimeArray(std::size_t count) {
  std::vector<std::unique_ptr<CDrawObject>> array;
  array.reserve(count + kRemovals);
  for (std::size_t i = 0; i < count + kRemovals; ++i) array.push_back(std::make_unique<CDrawObject>());
  const auto start = Clock::now();
  for (std::size_t i = 0; i < kRemovals; ++i) array.erase(array.begin());
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kRemovals;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  using namespace orvane;
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<double> shortList, longList, longArray;
  for (int r = 0; r < repetitions; ++r) {
    shortList.push_back(TimeList(1000));
    longList.push_back(TimeList(kMaxDrawObjects - kRemovals));
    longArray.push_back(TimeArray(kMaxDrawObjects - kRemovals));
  }
  const double s = Median(shortList), l = Median(longList), a = Median(longArray);
  std::printf("remove the first marker, median of %d (ns per removal)\n", repetitions);
  std::printf("  list of 1,000:         %10.1f\n", s);
  std::printf("  list of 1,000,000:     %10.1f  (%.2f x the short list)\n", l, l / s);
  std::printf("  array of 1,000,000:    %10.1f  (%.0f x the list)\n", a, a / l);
  return 0;
}
