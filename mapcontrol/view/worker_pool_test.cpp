#include "mapcontrol/view/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

TEST(WorkerPoolTest, ThreadsAreBroughtWithinOneToFour) {
  struct Case { int asked, threads; };
  for (const Case& t : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{64, 4}}) {
    SCOPED_TRACE(t.asked);
    EXPECT_EQ(WorkerPool(t.asked).Threads(), t.threads);
  }
}

TEST(WorkerPoolTest, EveryTaskRunsOnceOnAKnownWorker) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 1000u}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << count << " tasks");
      std::vector<std::atomic<int>> runs(count);
      std::atomic<bool> badWorker{false};
      pool.Run(count, [&](int worker, std::size_t i) {
        if (worker < 0 || worker >= threads) badWorker = true;
        ++runs[i];
      });
      EXPECT_FALSE(badWorker);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    }
  }
}

TEST(WorkerPoolTest, ThreadsStartOnlyWhenWorkCanBeShared) {
  WorkerPool pool(3);
  EXPECT_EQ(pool.StartedThreads(), 0);
  pool.Run(1, [](int, std::size_t) {});
  EXPECT_EQ(pool.StartedThreads(), 0);
  pool.Run(2, [](int, std::size_t) {});
  EXPECT_EQ(pool.StartedThreads(), 2);
  pool.Run(8, [](int, std::size_t) {});
  EXPECT_EQ(pool.StartedThreads(), 2);
  WorkerPool single(1);
  single.Run(100, [](int worker, std::size_t) { EXPECT_EQ(worker, 0); });
  EXPECT_EQ(single.StartedThreads(), 0);
}

// Two tasks that each wait for the other can only finish on two threads.
TEST(WorkerPoolTest, TasksRunAtTheSameTime) {
  WorkerPool pool(2);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> arrived{0};
    std::atomic<bool> together{true};
    pool.Run(2, [&](int, std::size_t) {
      ++arrived;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (arrived.load() < 2) {
        if (std::chrono::steady_clock::now() > deadline) {
          together = false;
          return;
        }
        std::this_thread::yield();
      }
    });
    ASSERT_TRUE(together) << "round " << round;
  }
}

// Run returns only once every task has ended, also one that a pool thread
// finishes long after the caller has run out of tasks.
TEST(WorkerPoolTest, TheCallerWaitsForEveryTask) {
  WorkerPool pool(2);
  for (int round = 0; round < 5; ++round) {
    std::atomic<int> arrived{0};
    std::atomic<bool> together{true};
    std::atomic<bool> done[2] = {false, false};
    std::atomic<int> onPoolThread{0};
    pool.Run(2, [&](int worker, std::size_t i) {
      // Both tasks run at once, so one of them is on the pool's thread.
      ++arrived;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (arrived.load() < 2) {
        if (std::chrono::steady_clock::now() > deadline) {
          together = false;
          break;
        }
        std::this_thread::yield();
      }
      if (worker != 0) {
        ++onPoolThread;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      done[i] = true;
    });
    ASSERT_TRUE(together) << "round " << round;
    EXPECT_EQ(onPoolThread.load(), 1) << "round " << round;
    EXPECT_TRUE(done[0] && done[1]) << "round " << round;
  }
}

TEST(WorkerPoolTest, TheFirstExceptionReachesTheCallerAndThePoolGoesOn) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    WorkerPool pool(threads);
    std::vector<std::atomic<int>> runs(10000);
    EXPECT_THROW(pool.Run(runs.size(),
                          [&](int, std::size_t i) {
                            ++runs[i];
                            if (i == 3) throw std::runtime_error("task 3");
                          }),
                 std::runtime_error);
    int ran = 0;
    for (const std::atomic<int>& r : runs) {
      EXPECT_LE(r.load(), 1);
      ran += r.load();
    }
    // Alone, the caller stops right after the task that threw.
    if (threads == 1) {
      EXPECT_EQ(ran, 4);
    }
    std::atomic<int> after{0};
    pool.Run(100, [&](int, std::size_t) { ++after; });
    EXPECT_EQ(after.load(), 100);
  }
}

// Many short calls in a row: no call may return while a thread still works
// on it, nor leave a task of it to the next.
TEST(WorkerPoolTest, ManyCallsInARow) {
  WorkerPool pool(4);
  std::vector<int> cells(64);
  for (int round = 0; round < 2000; ++round) {
    pool.Run(cells.size(), [&](int, std::size_t i) { cells[i] = round; });
    for (std::size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(cells[i], round) << i;
  }
}

// A pool ends, never having started a thread or with its threads waiting
// for work, and joins its threads (a pool that did not would hang here).
TEST(WorkerPoolTest, EndsWhileIdleAndUnused) {
  {
    WorkerPool unused(4);
    EXPECT_EQ(unused.StartedThreads(), 0);
  }
  std::atomic<int> ran{0};
  {
    WorkerPool idle(4);
    idle.Run(4, [&](int, std::size_t) { ++ran; });
    EXPECT_EQ(idle.StartedThreads(), 3);
  }
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace orvane
