#include "mapcontrol/view/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace orvane {
namespace {

// Tells the processor that this thread only waits (x86: PAUSE), which
// frees its resources for a sibling thread of the same core.
inline void WaitingPause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Spins until done() holds or `limit` has passed; whether done() holds.
template <typename Done>
bool SpinUntil(std::chrono::microseconds limit, Done done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      WaitingPause();
    }
    if (std::chrono::steady_clock::now() > end) return done();
  }
}

}  // namespace

WorkerPool::WorkerPool(int threads) : m_threads(std::clamp(threads, 1, kMaxThreads)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (int w = 0; w < m_started; ++w) m_workers[w].join();
}

void WorkerPool::StartThreads() {
  try {
    for (int w = 1; w < m_threads; ++w) {
      m_workers[m_started] = std::thread([this, w] { WorkerMain(w); });
      ++m_started;
    }
  } catch (...) {
    // Fewer threads than asked for still do the work; the caller alone if
    // need be (a thread could not be made, or its state not allocated).
  }
}

void WorkerPool::Dispatch(const Job& job) {
  if (job.count == 0) return;
  if (job.count == 1 || m_threads == 1) {
    for (std::size_t i = 0; i < job.count; ++i) job.run(job.context, 0, i);
    return;
  }
  if (m_started == 0) StartThreads();
  {
    std::lock_guard lock(m_mutex);
    m_job = job;
    m_next.store(0, std::memory_order_relaxed);
    m_error = nullptr;
    m_open = true;
    ++m_generation;
  }
  m_wake.notify_all();
  Work(0);
  std::exception_ptr error;
  {
    std::unique_lock lock(m_mutex);
    // Threads that come later find the job closed; those inside are
    // finishing the tasks they took.
    m_open = false;
    if (m_inside.load(std::memory_order_relaxed) != 0) {
      lock.unlock();
      SpinUntil(kAwakeJoin, [this] { return m_inside.load(std::memory_order_acquire) == 0; });
      lock.lock();
    }
    m_left.wait(lock, [this] { return m_inside.load(std::memory_order_relaxed) == 0; });
    error = std::exchange(m_error, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void WorkerPool::Work(int worker) {
  for (;;) {
    const std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed);
    if (i >= m_job.count) return;
    try {
      m_job.run(m_job.context, worker, i);
    } catch (...) {
      std::lock_guard lock(m_mutex);
      if (!m_error) m_error = std::current_exception();
      m_next.store(m_job.count, std::memory_order_relaxed);
    }
  }
}

void WorkerPool::WorkerMain(int worker) {
  std::uint64_t seen = 0;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_stop || (m_open && m_generation != seen); });
    if (m_stop) return;
    seen = m_generation;
    ++m_inside;
    lock.unlock();
    Work(worker);
    lock.lock();
    if (m_inside.fetch_sub(1, std::memory_order_release) == 1) m_left.notify_one();
  }
}

}  // namespace orvane
