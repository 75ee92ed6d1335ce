#pragma once
// How many processors this process may run on.

namespace orvane::platform {

// The processors of the process's affinity (what `taskset` or a job object
// leaves it), at least 1.
int UsableProcessorCount() noexcept;

}  // namespace orvane::platform
