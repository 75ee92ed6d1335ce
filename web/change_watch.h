#pragma once
// Tells whether anything in the client folder may have changed since it was
// last asked, so that the server need not ask the file system for the
// identity of every file at every request. On Linux a change is noticed by
// inotify, whose events the kernel queues as the change is made: a request
// made after a file was written sees it. Elsewhere every call counts as a
// change, and the identities are read again each time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace orvane::web {

class ChangeWatch {
 public:
  explicit ChangeWatch(const std::u16string& folder);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // A number that stays the same while nothing in the folder changed.
  std::uint64_t Generation();

 private:
  int m_descriptor = -1;
  std::mutex m_mutex;
  std::atomic<std::uint64_t> m_generation{1};
};

}  // namespace orvane::web
