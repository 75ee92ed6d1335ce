/*
 * Counts the processors the calling thread may run on by its affinity mask, else those online, and
 * never below 1.
 */
#include <sched.h>
#include <unistd.h>

#include "mapcontrol/platform/processors.h"

namespace orvane::platform {

int UsableProcessorCount() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace orvane::platform
