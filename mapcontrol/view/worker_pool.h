#pragma once
// A few threads that share the strips of one composition with the thread
// that asks for it. The threads are started by the first call that has work
// for more than one of them and end with the pool; between calls they wait.
// Tasks may touch only what the caller hands them (the frame, the mapped
// bytes of one composition): the control keeps answering its host on the
// caller's thread alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/malloc_allocated.h"

namespace orvane {

// Made with new (std::nothrow), it comes from malloc (MallocAllocated).
class WorkerPool : public base::MallocAllocated {
 public:
  static constexpr int kMaxThreads = 4;

  // `threads`: how many threads may work on one call, the caller's own
  // included; brought within 1..kMaxThreads. No thread starts here.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // How many threads a call may use, the caller's included.
  int Threads() const { return m_threads; }
  // The least work, in nanoseconds of one thread, that a caller should
  // share out: below it waking the threads costs more than they save.
  // Tests set 0 to share everything.
  static constexpr double kDefaultMinimumWork = 600'000;
  double MinimumWork() const { return m_minimumWork; }
  void SetMinimumWork(double nanoseconds) { m_minimumWork = nanoseconds; }

  // How long a caller that has run out of tasks waits awake for the pool's
  // threads to finish theirs before it sleeps. The last of a call's tasks
  // ends within one task's time of the caller's, mostly well within a
  // millisecond, and a sleeping caller is woken only some 40-70 us later
  // (measured on a virtual machine's pinned cores), which on a frame of one
  // or two milliseconds is a few per cent lost.
  static constexpr std::chrono::microseconds kAwakeJoin{1000};

  // How many threads of the pool's own have been started so far.
  int StartedThreads() const { return m_started; }

  // Runs task(worker, index) once for every index 0 <= index < count,
  // spread over up to Threads() threads, and returns when all have run.
  // `worker` (0 for the caller, 1..Threads()-1 for the pool's threads) says
  // which thread runs a task, for per-thread scratch space. When a task
  // throws, tasks not yet begun are skipped and the first exception is
  // rethrown here once every thread has left the call. Not reentrant: one
  // call at a time, from one thread.
  template <typename Task>
  void Run(std::size_t count, Task&& task) {
    Job job;
    job.count = count;
    job.context = &task;
    job.run = [](void* context, int worker, std::size_t index) {
      (*static_cast<std::remove_reference_t<Task>*>(context))(worker, index);
    };
    Dispatch(job);
  }

 private:
  struct Job {
    std::size_t count = 0;
    void* context = nullptr;
    void (*run)(void* context, int worker, std::size_t index) = nullptr;
  };

  void Dispatch(const Job& job);
  // Takes tasks of the current job until none is left.
  void Work(int worker);
  void WorkerMain(int worker);
  void StartThreads();

  const int m_threads;
  double m_minimumWork = kDefaultMinimumWork;
  // Kept in place, so that starting them needs no list of its own.
  std::thread m_workers[kMaxThreads - 1];
  int m_started = 0;

  std::mutex m_mutex;
  std::condition_variable m_wake;  // a job was posted, or the pool ends
  std::condition_variable m_left;  // a thread left the current job
  std::uint64_t m_generation = 0;  // counts the jobs posted
  bool m_open = false;             // the current job still admits threads
  std::atomic<int> m_inside{0};    // pool threads working on the current job; changed under the lock
  bool m_stop = false;
  Job m_job;
  std::atomic<std::size_t> m_next{0};
  std::exception_ptr m_error;
};

}  // namespace orvane
