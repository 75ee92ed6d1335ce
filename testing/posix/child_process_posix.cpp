/*
 * Runs a test body in a forked child and polls for its end every 10 ms until a deadline. The
 * memory functions read and reset the calling process's own peak, so a body that calls them
 * measures the child.
 */
#include "testing/posix/child_process.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace orvane::testing {

ChildResult RunInChild(const std::function<int()>& body, std::chrono::seconds limit) {
  // Output still buffered at the fork would be copied into the child and could appear twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      ChildResult r;
      // A child ended by a signal, such as a crash, counts as not finished.
      r.finished = WIFEXITED(status);
      r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return r;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {};
}

long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stoll skips the blanks and stops at the unit: "VmHWM:  2048 kB" gives 2097152.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;  // in kB
  }
  return -1;
}

bool ResetPeakResident() {
  // "5" resets the peak to the present resident size.
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

}  // namespace orvane::testing
