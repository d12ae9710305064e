// The pass manager: runs pipelines of passes on operations. An
// OpPassManager holds the passes of one anchor ("builtin.module",
// "func.func", ...) and nested pipelines for the operations directly inside
// it; a PassManager is the top-level one, bound to a context.
//
// A run loads every dependent dialect of every pass first, then runs the
// passes in order. A nested pipeline runs on each operation of its anchor
// name directly inside the parent (for "func.func": every function of the
// module, declarations included); with threading on, functions run on a
// thread pool, each thread with its own clone of every pass, and their
// diagnostics are delivered in function order. The IR is verified after
// each pass that succeeded; a failed pass or verification fails the run.
// A pass inside a nested pipeline is followed by the verification of its
// operation without the symbol-use checks (a call against its callee reads
// another function, which may be changing on another thread); those checks
// run on the nested pipeline's operations once the pipeline is done on all
// of them. Verification and timing are instrumentations
// (kova/Pass/PassInstrumentation.h), after those added with
// addInstrumentation.
//
// Implemented in platform/Pass/PassManager.cpp.
#ifndef KOVA_PASS_PASSMANAGER_H
#define KOVA_PASS_PASSMANAGER_H

#include "kova/Pass/Pass.h"
#include "kova/Pass/PassInstrumentation.h"

#include <memory>
#include <string>
#include <vector>

namespace ruda {
class ThreadPool;
}  // namespace ruda

namespace kova {

class KOVA_EXPORT OpPassManager {
public:
  /// A pipeline of passes on operations named `anchorName`.
  explicit OpPassManager(StringRef anchorName = "builtin.module");
  OpPassManager(OpPassManager &&other);
  OpPassManager &operator=(OpPassManager &&other);
  /// A deep copy: every pass cloned with its option values.
  OpPassManager(const OpPassManager &other);
  OpPassManager &operator=(const OpPassManager &other);
  ~OpPassManager();

  StringRef getOpAnchorName() const { return anchorName; }

  /// Appends `pass`, which the manager then owns.
  void addPass(std::unique_ptr<Pass> pass);
  /// The pipeline run on each operation named `opName` directly inside the
  /// anchor (the last one when the previous entry is already such a
  /// pipeline, so consecutive nested passes share one).
  OpPassManager &nest(StringRef opName);
  template <typename OpT>
  OpPassManager &nest() {
    return nest(OpT::getOperationName());
  }
  template <typename OpT>
  void addNestedPass(std::unique_ptr<Pass> pass) {
    nest<OpT>().addPass(std::move(pass));
  }

  /// Moves the passes of `other` to the end of this pipeline.
  void appendPasses(OpPassManager &&other);

  /// The passes, nested pipelines included as adaptor passes.
  ArrayRef<std::unique_ptr<Pass>> getPasses() const { return passes; }
  size_t size() const { return passes.size(); }
  bool empty() const { return passes.empty(); }
  void clear() { passes.clear(); }

  /// The nested pipeline of an entry of getPasses(), or null when the entry
  /// is an ordinary pass.
  static const OpPassManager *getNestedPipeline(const Pass &pass);

  /// Adds the dependent dialects of every pass, nested ones included.
  void getDependentDialects(DialectRegistry &registry) const;
  /// Prints `anchor(pass{options}, nested(...))`.
  void printAsTextualPipeline(ruda::raw_ostream &os) const;

private:
  std::string anchorName;
  std::vector<std::unique_ptr<Pass>> passes;
};

class KOVA_EXPORT PassManager : public OpPassManager {
public:
  explicit PassManager(KovaContext *context, StringRef anchorName = "builtin.module");
  ~PassManager();

  KovaContext *getContext() const { return context; }

  /// Runs the pipeline on `op`, whose name must be the anchor, in `op`'s
  /// context (where the dependent dialects are loaded), so that one manager
  /// can run on the modules of several contexts one after the other.
  LogicalResult run(Operation *op);

  /// Adds an instrumentation, which the manager then owns. Its hooks wrap
  /// those of the instrumentations added after it; the added ones wrap the
  /// verification and the timing.
  void addInstrumentation(std::unique_ptr<PassInstrumentation> instrumentation);

  /// Whether the IR is verified after each pass (on by default).
  void enableVerifier(bool enabled = true) { verifyPasses = enabled; }
  /// At most `count` threads run nested pipelines (0, the default: one per
  /// hardware thread; 1: no thread pool). The context's multithreading
  /// setting must allow threads as well.
  void setThreadCount(unsigned count);
  /// After each run, prints the time each pass took to `os` (nested passes:
  /// summed over the operations they ran on).
  void enableTiming(ruda::raw_ostream &os);

private:
  KovaContext *context;
  bool verifyPasses = true;
  unsigned threadCount = 0;
  ruda::raw_ostream *timingStream = nullptr;
  std::vector<std::unique_ptr<PassInstrumentation>> instrumentations;
  std::unique_ptr<ruda::ThreadPool> threadPool;
};

}  // namespace kova

#endif  // KOVA_PASS_PASSMANAGER_H
