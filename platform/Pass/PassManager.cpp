// Running pipelines: dependent dialects, the instrumentations around each
// pass (verification and timing among them), nested pipelines on a thread
// pool with diagnostics delivered in operation order, and the timing report.
#include "PassDetail.h"

#include "kova/IR/Verifier.h"
#include "ruda/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kova {

namespace {

//===----------------------------------------------------------------------===//
// Diagnostics of parallel runs
//===----------------------------------------------------------------------===//

/// The handler collecting the diagnostics of the current thread, and the
/// position of the operation that thread works on.
thread_local constinit const void *currentCollector = nullptr;
thread_local constinit size_t currentOrder = 0;

/// Holds back the diagnostics emitted while operations are processed in
/// parallel and delivers them, when destroyed, in the order of the
/// operations (and in emission order for one operation).
class OrderedDiagnosticCollector {
public:
  explicit OrderedDiagnosticCollector(KovaContext *context) : engine(context->getDiagEngine()) {
    handlerID = engine.registerHandler([this](Diagnostic &diag) -> LogicalResult {
      if (currentCollector != this)
        return failure();
      std::lock_guard<std::mutex> lock(mutex);
      collected.emplace_back(currentOrder, std::move(diag));
      return success();
    });
  }
  ~OrderedDiagnosticCollector() {
    engine.eraseHandler(handlerID);
    std::stable_sort(collected.begin(), collected.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[order, diag] : collected)
      engine.emit(std::move(diag));
  }

  /// While alive, the diagnostics of this thread belong to operation
  /// `order`.
  class Scope {
  public:
    Scope(OrderedDiagnosticCollector &collector, size_t order)
        : previousCollector(currentCollector), previousOrder(currentOrder) {
      currentCollector = &collector;
      currentOrder = order;
    }
    ~Scope() {
      currentCollector = previousCollector;
      currentOrder = previousOrder;
    }

  private:
    const void *previousCollector;
    size_t previousOrder;
  };

private:
  DiagnosticEngine &engine;
  DiagnosticEngine::HandlerID handlerID;
  std::mutex mutex;
  std::vector<std::pair<size_t, Diagnostic>> collected;
};

}  // namespace

//===----------------------------------------------------------------------===//
// The executor
//===----------------------------------------------------------------------===//

namespace detail {

struct PassExecutor {
  /// The operation the run started on.
  Operation *root;
  KovaContext *context;
  unsigned threads;
  ruda::ThreadPool *pool;
  /// The hooks around each pass, in installation order.
  std::vector<PassInstrumentation *> instrumentations;

  LogicalResult runPipeline(OpPassManager &pm, Operation *op);
  LogicalResult runPass(Pass &pass, Operation *op);
  LogicalResult runNested(OpToOpPassAdaptor &adaptor, Operation *op);
  LogicalResult initialize(OpPassManager &pm);
  void prepareAdaptors(OpPassManager &pm);

  static bool isAdaptor(const Pass &pass) {
    return pass.getTypeID() == OpToOpPassAdaptor::getAdaptorTypeID();
  }
  /// The pass whose line of the timing report a clone's time adds to.
  static const Pass *getTimingOrigin(const Pass &pass) {
    return pass.timingOrigin ? pass.timingOrigin : &pass;
  }
  /// Makes the passes of `clone`, a copy of `original`, add their time to
  /// the lines of the original's.
  static void linkTimingOrigins(const OpPassManager &original, OpPassManager &clone);
};

void PassExecutor::linkTimingOrigins(const OpPassManager &original, OpPassManager &clone) {
  ArrayRef<std::unique_ptr<Pass>> originals = original.getPasses(), copies = clone.getPasses();
  for (size_t i = 0; i < copies.size(); ++i) {
    copies[i]->timingOrigin = getTimingOrigin(*originals[i]);
    if (const OpPassManager *nested = OpPassManager::getNestedPipeline(*originals[i]))
      linkTimingOrigins(*nested,
                        *const_cast<OpPassManager *>(OpPassManager::getNestedPipeline(*copies[i])));
  }
}

LogicalResult PassExecutor::initialize(OpPassManager &pm) {
  for (const std::unique_ptr<Pass> &pass : pm.getPasses()) {
    if (auto *nested = const_cast<OpPassManager *>(OpPassManager::getNestedPipeline(*pass))) {
      if (failed(initialize(*nested)))
        return failure();
      continue;
    }
    if (failed(pass->initialize(context)))
      return failure();
  }
  return success();
}

void PassExecutor::prepareAdaptors(OpPassManager &pm) {
  for (const std::unique_ptr<Pass> &pass : pm.getPasses())
    if (isAdaptor(*pass)) {
      auto &adaptor = static_cast<OpToOpPassAdaptor &>(*pass);
      adaptor.setExecutor(this);
      prepareAdaptors(adaptor.getNested());
    }
}

LogicalResult PassExecutor::runPipeline(OpPassManager &pm, Operation *op) {
  for (const std::unique_ptr<Pass> &pass : pm.getPasses())
    if (failed(runPass(*pass, op)))
      return failure();
  return success();
}

LogicalResult PassExecutor::runPass(Pass &pass, Operation *op) {
  if (!pass.canScheduleOn(op)) {
    emitError(op->getLoc()) << "pass '" << pass.getArgumentOrName() << "' cannot run on '"
                            << op->getName().getStringRef() << "'";
    return failure();
  }
  for (PassInstrumentation *instrumentation : instrumentations)
    instrumentation->runBeforePass(&pass, op);
  pass.currentOp = op;
  pass.runFailed = false;
  pass.runOnOperation();
  pass.currentOp = nullptr;
  bool passFailed = pass.runFailed;
  for (auto it = instrumentations.rbegin(); it != instrumentations.rend(); ++it) {
    if (passFailed)
      (*it)->runAfterPassFailed(&pass, op);
    else if (failed((*it)->runAfterPass(&pass, op)))
      passFailed = true;
  }
  return success(!passFailed);
}

std::vector<Operation *> OpToOpPassAdaptor::getTargets(Operation *op) const {
  StringRef anchor = nested.getOpAnchorName();
  std::vector<Operation *> targets;
  for (Region &region : op->getRegions())
    for (Block &block : region)
      for (Operation &child : block)
        if (child.getName().getStringRef() == anchor)
          targets.push_back(&child);
  return targets;
}

LogicalResult PassExecutor::runNested(OpToOpPassAdaptor &adaptor, Operation *op) {
  OpPassManager &nested = adaptor.getNested();
  std::vector<Operation *> targets = adaptor.getTargets(op);
  if (targets.empty())
    return success();

  unsigned workers = std::min<size_t>(threads, targets.size());
  if (workers <= 1 || !pool) {
    // Every operation is processed even after a failure, so that the
    // diagnostics do not depend on the number of threads.
    bool allSucceeded = true;
    for (Operation *target : targets)
      allSucceeded &= succeeded(runPipeline(nested, target));
    return success(allSucceeded);
  }

  // One copy of the pipeline per thread; the first thread uses the
  // pipeline itself.
  std::vector<OpPassManager> clones;
  clones.reserve(workers - 1);
  for (unsigned i = 1; i < workers; ++i) {
    clones.push_back(nested);
    linkTimingOrigins(nested, clones.back());
    prepareAdaptors(clones.back());
    if (failed(initialize(clones.back())))
      return failure();
  }
  std::vector<std::atomic<bool>> inUse(workers);
  for (std::atomic<bool> &flag : inUse)
    flag = false;
  std::atomic<bool> anyFailed{false};
  {
    OrderedDiagnosticCollector collector(context);
    ruda::detail::parallelForIndex(targets.size(), workers, pool, [&](size_t index) {
      OrderedDiagnosticCollector::Scope scope(collector, index);
      unsigned slot = 0;
      while (inUse[slot].exchange(true))
        slot = (slot + 1) % workers;
      OpPassManager &pipeline = slot == 0 ? nested : clones[slot - 1];
      if (failed(runPipeline(pipeline, targets[index])))
        anyFailed = true;
      inUse[slot] = false;
    });
  }
  return success(!anyFailed);
}

//===----------------------------------------------------------------------===//
// Verification and timing
//===----------------------------------------------------------------------===//

/// Verifies the IR after each pass that succeeded. A pass on the operation
/// the run started on is followed by a full verification. A pass inside a
/// nested pipeline (on a worker thread, perhaps) is followed by the
/// verification of its operation without the symbol-use checks, which read
/// operations that other threads may be changing; once a nested pipeline
/// directly under the root is done on all its operations, the symbol uses
/// inside them are checked, on the root's thread.
class VerifierInstrumentation : public PassInstrumentation {
public:
  explicit VerifierInstrumentation(Operation *root) : root(root) {}

  LogicalResult runAfterPass(Pass *pass, Operation *op) override {
    if (PassExecutor::isAdaptor(*pass)) {
      if (op != root)
        return success();
      bool allValid = true;
      for (Operation *target : static_cast<OpToOpPassAdaptor *>(pass)->getTargets(op))
        allValid &= succeeded(verifySymbolUses(target));
      if (allValid)
        return success();
      StringRef anchor = static_cast<OpToOpPassAdaptor *>(pass)->getNested().getOpAnchorName();
      return emitError(op->getLoc()) << "the IR is invalid after the '" << anchor << "' pipeline";
    }
    if (succeeded(op == root ? verify(op) : verifyExceptSymbolUses(op)))
      return success();
    return emitError(op->getLoc())
           << "the IR is invalid after pass '" << pass->getArgumentOrName() << "'";
  }

private:
  Operation *root;
};

/// Adds up the time each pass takes, its clones' included. A pass object
/// runs on one thread at a time, so its start time is its own.
class TimingInstrumentation : public PassInstrumentation {
public:
  void runBeforePass(Pass *pass, Operation *op) override {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    starts[pass] = now;
  }
  LogicalResult runAfterPass(Pass *pass, Operation *op) override {
    stop(pass);
    return success();
  }
  void runAfterPassFailed(Pass *pass, Operation *op) override { stop(pass); }

  /// The nanoseconds of each pass of the pipeline (by the original passes).
  const std::map<const Pass *, uint64_t> &getTimes() const { return nanoseconds; }

private:
  void stop(Pass *pass) {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - starts[pass]);
    nanoseconds[PassExecutor::getTimingOrigin(*pass)] += uint64_t(elapsed.count());
  }

  std::mutex mutex;
  std::map<const Pass *, std::chrono::steady_clock::time_point> starts;
  std::map<const Pass *, uint64_t> nanoseconds;
};

//===----------------------------------------------------------------------===//
// OpToOpPassAdaptor
//===----------------------------------------------------------------------===//

void OpToOpPassAdaptor::runOnOperation() {
  ruda_assert(executor, "a nested pipeline runs only inside a pass manager run");
  if (failed(executor->runNested(*this, getOperation())))
    markPassFailed();
}

}  // namespace detail

//===----------------------------------------------------------------------===//
// PassManager
//===----------------------------------------------------------------------===//

PassManager::PassManager(KovaContext *context, StringRef anchorName)
    : OpPassManager(anchorName), context(context) {}

PassManager::~PassManager() = default;

void PassManager::setThreadCount(unsigned count) {
  if (count != threadCount)
    threadPool.reset();
  threadCount = count;
}

void PassManager::enableTiming(ruda::raw_ostream &os) {
  timingStream = &os;
}

void PassManager::addInstrumentation(std::unique_ptr<PassInstrumentation> instrumentation) {
  instrumentations.push_back(std::move(instrumentation));
}

PassInstrumentation::~PassInstrumentation() = default;

namespace {
void printTimingLines(ruda::raw_ostream &os, const OpPassManager &pm,
                      const std::map<const Pass *, uint64_t> &nanoseconds, double total,
                      unsigned indent) {
  for (const std::unique_ptr<Pass> &pass : pm.getPasses()) {
    auto it = nanoseconds.find(pass.get());
    double ms = it == nanoseconds.end() ? 0.0 : double(it->second) / 1e6;
    std::string line;
    ruda::raw_string_ostream ls(line);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "  %10.3f ms (%5.1f%%)  ", ms,
                  total > 0 ? 100.0 * ms / total : 0.0);
    ls << buffer << std::string(indent, ' ');
    const OpPassManager *nested = OpPassManager::getNestedPipeline(*pass);
    if (nested)
      ls << "'" << nested->getOpAnchorName() << "' pipeline";
    else
      ls << pass->getArgumentOrName();
    ls << "\n";
    ls.flush();
    os << line;
    if (nested)
      printTimingLines(os, *nested, nanoseconds, total, indent + 2);
  }
}
}  // namespace

LogicalResult PassManager::run(Operation *op) {
  if (op->getName().getStringRef() != getOpAnchorName()) {
    emitError(op->getLoc()) << "a pass manager on '" << getOpAnchorName() << "' cannot run on '"
                            << op->getName().getStringRef() << "'";
    return failure();
  }

  KovaContext *context = op->getContext();
  // Every dialect a pass may create is loaded before anything runs, so no
  // thread loads one later.
  DialectRegistry registry;
  getDependentDialects(registry);
  context->appendDialectRegistry(registry);
  for (StringRef name : registry.getDialectNames())
    context->getOrLoadDialect(name);

  unsigned threads = threadCount ? threadCount : std::max(1u, std::thread::hardware_concurrency());
  if (!context->isMultithreadingEnabled())
    threads = 1;
  // Only nested pipelines run in parallel; without one, no thread starts.
  bool hasNested = false;
  for (const std::unique_ptr<Pass> &pass : getPasses())
    hasNested |= getNestedPipeline(*pass) != nullptr;
  if (threads > 1 && hasNested && !threadPool)
    threadPool = std::make_unique<ruda::ThreadPool>(threads - 1);

  detail::PassExecutor executor;
  executor.root = op;
  executor.context = context;
  executor.threads = threads;
  executor.pool = threadPool.get();
  for (const std::unique_ptr<PassInstrumentation> &instrumentation : instrumentations)
    executor.instrumentations.push_back(instrumentation.get());
  std::optional<detail::VerifierInstrumentation> verifier;
  if (verifyPasses)
    executor.instrumentations.push_back(&verifier.emplace(op));
  // Last, so that its hooks are the innermost: the time is the pass's own.
  std::optional<detail::TimingInstrumentation> timing;
  if (timingStream)
    executor.instrumentations.push_back(&timing.emplace());
  executor.prepareAdaptors(*this);
  if (failed(executor.initialize(*this)))
    return failure();

  auto start = std::chrono::steady_clock::now();
  LogicalResult result = executor.runPipeline(*this, op);
  if (timingStream) {
    double total = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count()) /
                   1e6;
    std::string report;
    ruda::raw_string_ostream os(report);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "  total %.3f ms\n", total);
    os << "pass timing report (nested passes summed over the operations they ran on)\n" << buffer;
    printTimingLines(os, *this, timing->getTimes(), total, 0);
    os.flush();
    *timingStream << report;
  }
  return result;
}

}  // namespace kova
