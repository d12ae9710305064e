// Running pipelines: dependent dialects, verification after each pass,
// nested pipelines on a thread pool with diagnostics delivered in operation
// order, and the timing report.
#include "PassDetail.h"

#include "kova/IR/Verifier.h"
#include "ruda/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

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
  KovaContext *context;
  bool verifyPasses;
  unsigned threads;
  ruda::ThreadPool *pool;
  bool timing;
  std::mutex timingMutex;
  std::map<const Pass *, uint64_t> nanoseconds;

  LogicalResult runPipeline(OpPassManager &pm, Operation *op);
  LogicalResult runPass(Pass &pass, Operation *op);
  LogicalResult runNested(OpToOpPassAdaptor &adaptor, Operation *op);
  LogicalResult initialize(OpPassManager &pm);
  void prepareAdaptors(OpPassManager &pm);
};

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
    if (pass->getTypeID() == OpToOpPassAdaptor::getAdaptorTypeID()) {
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
  bool isAdaptor = pass.getTypeID() == OpToOpPassAdaptor::getAdaptorTypeID();
  pass.currentOp = op;
  pass.runFailed = false;
  auto start = std::chrono::steady_clock::now();
  pass.runOnOperation();
  if (timing) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    std::lock_guard<std::mutex> lock(timingMutex);
    nanoseconds[pass.timingOrigin ? pass.timingOrigin : &pass] += uint64_t(elapsed.count());
  }
  pass.currentOp = nullptr;
  if (pass.runFailed)
    return failure();
  // A nested pipeline verified each operation it ran on.
  if (verifyPasses && !isAdaptor && failed(verify(op))) {
    emitError(op->getLoc()) << "the IR is invalid after pass '" << pass.getArgumentOrName() << "'";
    return failure();
  }
  return success();
}

LogicalResult PassExecutor::runNested(OpToOpPassAdaptor &adaptor, Operation *op) {
  OpPassManager &nested = adaptor.getNested();
  StringRef anchor = nested.getOpAnchorName();
  std::vector<Operation *> targets;
  for (Region &region : op->getRegions())
    for (Block &block : region)
      for (Operation &child : block)
        if (child.getName().getStringRef() == anchor)
          targets.push_back(&child);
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
  executor.context = context;
  executor.verifyPasses = verifyPasses;
  executor.threads = threads;
  executor.pool = threadPool.get();
  executor.timing = timingStream != nullptr;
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
    printTimingLines(os, *this, executor.nanoseconds, total, 0);
    os.flush();
    *timingStream << report;
  }
  return result;
}

}  // namespace kova
