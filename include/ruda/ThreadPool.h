// A fixed-size pool of worker threads running submitted tasks in FIFO
// order, and parallelForEach for running one function over a range. Used by
// the pass manager to run function pipelines in parallel.
#ifndef RUDA_THREADPOOL_H
#define RUDA_THREADPOOL_H

#include "ruda/Compiler.h"
#include "ruda/STLExtras.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace ruda {

namespace detail {
/// The completion state shared by a task and its handles.
struct TaskStateBase {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  void markDone() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return done; });
  }
  bool isReady() {
    std::lock_guard<std::mutex> lock(mutex);
    return done;
  }
};

template <typename R>
struct TaskState : TaskStateBase {
  std::optional<R> result;
};
template <>
struct TaskState<void> : TaskStateBase {};
}  // namespace detail

/// A handle to a task's completion (and result). Copies share the task.
template <typename R>
class TaskHandle {
public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::TaskState<R>> state) : state(std::move(state)) {}

  bool valid() const { return state != nullptr; }
  /// Blocks until the task has run.
  void wait() const { state->wait(); }
  bool isReady() const { return state->isReady(); }
  /// Waits, then gives the task's result.
  template <typename U = R>
  requires(!std::is_void_v<U>) const U &get() const {
    state->wait();
    return *state->result;
  }

private:
  std::shared_ptr<detail::TaskState<R>> state;
};

class RUDA_EXPORT ThreadPool {
public:
  /// Starts `numThreads` workers (0: one per hardware thread).
  explicit ThreadPool(unsigned numThreads = 0);
  /// Runs what is still queued, then joins the workers.
  ~ThreadPool();
  ThreadPool(const ThreadPool &) = delete;
  ThreadPool &operator=(const ThreadPool &) = delete;

  /// Queues `fn` to run on a worker; the handle reports completion and the
  /// result.
  template <typename Fn>
  auto async(Fn &&fn) -> TaskHandle<std::invoke_result_t<std::decay_t<Fn> &>> {
    using R = std::invoke_result_t<std::decay_t<Fn> &>;
    auto state = std::make_shared<detail::TaskState<R>>();
    enqueue([state, fn = std::forward<Fn>(fn)]() mutable {
      if constexpr (std::is_void_v<R>)
        fn();
      else
        state->result.emplace(fn());
      state->markDone();
    });
    return TaskHandle<R>(std::move(state));
  }

  /// Blocks until every task queued so far has finished. Must not be called
  /// from a task of this pool.
  void wait();

  unsigned getThreadCount() const { return static_cast<unsigned>(workers.size()); }

  /// Whether the calling thread is one of this pool's workers.
  bool isWorkerThread() const;

private:
  void enqueue(std::function<void()> task);
  void workerLoop();

  std::vector<std::thread> workers;
  std::deque<std::function<void()>> tasks;
  std::mutex mutex;
  std::condition_variable taskAvailable;
  std::condition_variable allDone;
  size_t activeTasks = 0;
  bool stopping = false;
};

namespace detail {
/// Runs `fn(i)` for every i in [0, count) on the calling thread and up to
/// `helpers` pool tasks (or threads of its own when there is no pool). The
/// caller takes part and waits only for helpers that started, so nested use
/// from a pool task cannot deadlock.
RUDA_EXPORT void parallelForIndex(size_t count, unsigned numThreads, ThreadPool *pool,
                                  function_ref<void(size_t)> fn);
}  // namespace detail

/// Calls `fn` on every element of [begin, end) using up to `numThreads`
/// threads (the caller included); 1 or fewer runs sequentially in order.
/// Elements are processed in no particular order.
template <typename RandomIt, typename Fn>
void parallelForEach(RandomIt begin, RandomIt end, Fn &&fn, unsigned numThreads) {
  size_t count = static_cast<size_t>(std::distance(begin, end));
  detail::parallelForIndex(count, numThreads, nullptr, [&](size_t i) { fn(begin[i]); });
}

/// As above, using the threads of `pool`.
template <typename RandomIt, typename Fn>
void parallelForEach(ThreadPool &pool, RandomIt begin, RandomIt end, Fn &&fn) {
  size_t count = static_cast<size_t>(std::distance(begin, end));
  detail::parallelForIndex(count, pool.getThreadCount() + 1, &pool,
                           [&](size_t i) { fn(begin[i]); });
}

}  // namespace ruda

#endif  // RUDA_THREADPOOL_H
