// Worker threads of ThreadPool and the work-sharing loop of parallelForEach.
#include "ruda/ThreadPool.h"

namespace ruda {

namespace {
// The pool the current thread works for, if any. Constant-initialised.
thread_local const ThreadPool *currentPool = nullptr;
}  // namespace

// Runs queued tasks on a fixed set of threads and shares index loops between a caller and its
// helpers. enqueue adds to tasks and wakes a worker, and workerLoop takes tasks from the front and
// runs them unlocked. The mutex guards the queue, activeTasks and stopping, from which wait learns
// that the pool is idle. parallelForIndex has its own shared state, and its caller works through
// indices too.
ThreadPool::ThreadPool(unsigned numThreads) {
  // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one.
  if (numThreads == 0)
    numThreads = std::max(1u, std::thread::hardware_concurrency());
  workers.reserve(numThreads);
  for (unsigned i = 0; i < numThreads; ++i)
    workers.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
  {
    // Changing the flag under the lock keeps a worker from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  taskAvailable.notify_all();
  for (std::thread &worker : workers)
    worker.join();
}

bool ThreadPool::isWorkerThread() const {
  return currentPool == this;
}

void ThreadPool::enqueue(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    tasks.push_back(std::move(task));
  }
  taskAvailable.notify_one();
}

void ThreadPool::wait() {
  // The calling task would itself count in activeTasks, so the condition below could not come
  // true.
  ruda_assert(!isWorkerThread(), "ThreadPool::wait called from one of its own tasks");
  std::unique_lock<std::mutex> lock(mutex);
  allDone.wait(lock, [&] { return tasks.empty() && activeTasks == 0; });
}

void ThreadPool::workerLoop() {
  currentPool = this;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex);
      taskAvailable.wait(lock, [&] { return stopping || !tasks.empty(); });
      // Drain the queue before stopping, so queued work is never lost.
      if (tasks.empty())
        return;
      task = std::move(tasks.front());
      tasks.pop_front();
      // Counted under the same lock as the pop, so wait can't see an empty queue while a task is
      // in hand but uncounted.
      ++activeTasks;
    }
    task();
    {
      std::lock_guard<std::mutex> lock(mutex);
      --activeTasks;
      if (tasks.empty() && activeTasks == 0)
        allDone.notify_all();
    }
  }
}

namespace detail {

namespace {
/// Shared between the caller of parallelForIndex and its helpers. Helpers
/// that start after all indices are taken return without touching `fn`.
struct ForState {
  // The next index to hand out. It may run past count, as each thread stops by drawing one index
  // too many.
  std::atomic<size_t> next{0};
  size_t count = 0;
  std::mutex mutex;
  std::condition_variable cv;
  unsigned running = 0;
  // Refers to the caller's callable, so it may be called only while parallelForIndex has not
  // returned.
  function_ref<void(size_t)> fn;
};

void runIndices(ForState &state) {
  for (size_t i = state.next.fetch_add(1); i < state.count; i = state.next.fetch_add(1))
    state.fn(i);
}

void helper(const std::shared_ptr<ForState> &state) {
  {
    // Checking for work and raising running form one step under the mutex. The caller takes that
    // mutex after the indices run out, so a helper is either counted by then or finds nothing left
    // and leaves.
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->next.load() >= state->count)
      return;
    ++state->running;
  }
  runIndices(*state);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    --state->running;
  }
  state->cv.notify_all();
}
}  // namespace

void parallelForIndex(size_t count, unsigned numThreads, ThreadPool *pool,
                      function_ref<void(size_t)> fn) {
  if (numThreads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i)
      fn(i);
    return;
  }
  auto state = std::make_shared<ForState>();
  state->count = count;
  state->fn = fn;
  // The caller is one of the threads, and more helpers than remaining indices would be idle: 8
  // threads for 3 indices need 2.
  size_t numHelpers = std::min<size_t>(numThreads - 1, count - 1);
  std::vector<std::thread> threads;
  for (size_t h = 0; h < numHelpers; ++h) {
    if (pool)
      (void)pool->async([state] { helper(state); });
    else
      threads.emplace_back([state] { helper(state); });
  }
  runIndices(*state);
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    // Waits only for helpers that have started. Those still queued in the pool don't hold up the
    // caller, even if all workers are busy.
    state->cv.wait(lock, [&] { return state->running == 0; });
  }
  for (std::thread &t : threads)
    t.join();
}

}  // namespace detail
}  // namespace ruda
