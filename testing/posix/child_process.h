#pragma once
// Runs a piece of a test in a child process, for what could hang or exhaust
// the test program if it went wrong: a read that never ends, a blocking
// open, memory without bound. The parent waits with a generous limit and
// ends the child if it is still running then, so a fault fails the test
// instead of stalling the suite.

#include <chrono>
#include <functional>
#include <string>

namespace orvane::testing {

struct ChildResult {
  bool finished = false;  // ended by itself within the limit
  int exitCode = -1;      // its exit code when it finished
};

// Forks, runs `body` in the child and exits with its result (0 means
// success); waits at most `limit` for it.
ChildResult RunInChild(const std::function<int()>& body, std::chrono::seconds limit);

// The peak resident memory of this process since the last reset, in bytes,
// and the reset; both read /proc/self. Nothing when /proc does not answer.
long long PeakResidentBytes();
bool ResetPeakResident();

}  // namespace orvane::testing
