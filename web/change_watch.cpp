/*
 * Turns queued inotify events into a generation number: callers compare it with the one they last
 * got, and without a working watch every call yields a new number.
 */
#include "web/change_watch.h"

#include "base/text.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane::web {

ChangeWatch::ChangeWatch(const std::u16string& folder) {
#ifdef __linux__
  // Non-blocking, so that the draining loop in Generation ends once the queue is empty instead of
  // waiting with the mutex held.
  m_descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_descriptor < 0) return;
  const std::string path = base::Utf16ToUtf8(folder);
  const std::uint32_t events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                               IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
  if (inotify_add_watch(m_descriptor, path.empty() ? "." : path.c_str(), events) < 0) {
    ::close(m_descriptor);
    m_descriptor = -1;
  }
#else
  (void)folder;
#endif
}

ChangeWatch::~ChangeWatch() {
#ifdef __linux__
  if (m_descriptor >= 0) ::close(m_descriptor);
#endif
}

std::uint64_t ChangeWatch::Generation() {
#ifdef __linux__
  if (m_descriptor >= 0) {
    // Without the lock, one thread could drain the events while another finds none and returns the
    // old number before the increment.
    std::lock_guard lock(m_mutex);
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
      const ssize_t n = ::read(m_descriptor, buffer, sizeof buffer);
      if (n > 0) {
        changed = true;
        continue;
      }
      // Nothing queued (EAGAIN), or the queue overflowed and was dropped,
      // which counts as a change too.
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (changed) ++m_generation;
    return m_generation.load();
  }
#endif
  return ++m_generation;
}

}  // namespace orvane::web
