#pragma once
// What the benchmarks share: the full-size synthetic client, the shipped
// composition as a host's view change runs it, and medians.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapcontrol/data/client_files.h"
#include "mapcontrol/data/map_file_set.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/view/composition.h"
#include "mapcontrol/view/view_state.h"
#include "mapcontrol/view/worker_pool.h"

namespace orvane::bench {

struct Client {
  // The machine's own services; the client is named by its directory.
  ClientFiles files{platform::DefaultEnvironment()};
};

// The client in ORVANE_BENCH_CLIENT_DIR (the environment variable, else the
// build's demo client), written there first when it is not complete.
Client& TheClient();

// One composition as the control runs it: open and map the six files,
// compose, release them. `pool` null: on the calling thread alone. False
// when the files do not open.
bool Compose(const Client& client, const ViewState& view, const ViewGeometry& geometry,
             WorkerPool* pool, std::vector<std::uint8_t>& frame);

// The same with `stripColumns` block columns per strip (0: the shipped table's).
bool ComposeInStrips(const Client& client, const ViewState& view, const ViewGeometry& geometry,
                     WorkerPool* pool, std::size_t stripColumns, std::vector<std::uint8_t>& frame);

// The processors this process may use (taskset), for sizing the pool.
int UsableProcessors();

// The plain composition, the files opened the same way.
bool ComposePlain(const Client& client, const ViewState& view, const ViewGeometry& geometry,
                  std::vector<std::uint8_t>& frame);

double Median(std::vector<double> values);
// The value below which `fraction` of the values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction);

double Now();  // seconds, monotonic

// Keeps the compiler from dropping the computation of `value`.
template <typename T>
inline void KeepValue(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace orvane::bench
