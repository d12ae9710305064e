// ThreadPool runs every task and parallelForEach visits every element once,
// also when nested inside pool tasks.
#include "ruda/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <vector>

using namespace ruda;

namespace {

// Exercises the pool at several thread counts: results through handles, draining on destruction,
// and loops over ranges. Tasks report through atomics, as they may run at the same time.
TEST(ThreadPoolTest, RunsAllTasks) {
  for (unsigned threads : {1u, 3u, 8u}) {
    ThreadPool pool(threads);
    EXPECT_EQ(pool.getThreadCount(), threads);
    std::atomic<int> counter{0};
    std::vector<TaskHandle<int>> results;
    for (int i = 0; i < 500; ++i) {
      (void)pool.async([&counter] { counter.fetch_add(1); });
      results.push_back(pool.async([i] { return i * i; }));
    }
    // The tasks hold a reference to counter, which is destroyed before the pool, so they must
    // finish here. The handles are then expected to be ready.
    pool.wait();
    EXPECT_EQ(counter.load(), 500);
    for (int i = 0; i < 500; ++i) {
      EXPECT_TRUE(results[i].isReady());
      EXPECT_EQ(results[i].get(), i * i);
    }
  }
}

// No wait() here: the end of the inner scope must run what is queued. The counter lives outside
// that scope.
TEST(ThreadPoolTest, DestructorRunsQueuedTasks) {
  std::atomic<int> counter{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 200; ++i)
      (void)pool.async([&counter] { counter.fetch_add(1); });
  }
  EXPECT_EQ(counter.load(), 200);
}

TEST(ThreadPoolTest, ParallelForEachVisitsEachElementOnce) {
  // Zero threads, an empty range and more threads than elements are edge cases.
  for (unsigned threads : {0u, 1u, 2u, 16u}) {
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(1000)}) {
      std::vector<std::atomic<int>> visits(size);
      std::vector<size_t> indices(size);
      std::iota(indices.begin(), indices.end(), 0);
      parallelForEach(
          indices.begin(), indices.end(), [&](size_t i) { visits[i].fetch_add(1); }, threads);
      for (size_t i = 0; i < size; ++i)
        EXPECT_EQ(visits[i].load(), 1) << "threads " << threads << " size " << size;
    }
  }
}

TEST(ThreadPoolTest, NestedParallelForEachOnOnePool) {
  // Eight outer elements on two threads.
  ThreadPool pool(2);
  std::vector<int> outer(8), inner(64, 1);
  std::atomic<int> total{0};
  // Every worker may block inside a nested loop; callers take part in their
  // own loops, so this finishes.
  parallelForEach(pool, outer.begin(), outer.end(), [&](int &) {
    parallelForEach(pool, inner.begin(), inner.end(), [&](int x) { total.fetch_add(x); });
  });
  EXPECT_EQ(total.load(), 8 * 64);
}

}  // namespace
