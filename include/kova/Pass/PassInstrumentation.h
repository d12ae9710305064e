// Pass instrumentation: hooks that a PassManager calls around each pass it
// runs, nested pipelines included (their adaptor passes too), on the thread
// that runs the pass. The pass manager's own verification after each pass
// and its timing are instrumentations as well; a driver adds its own
// (kova-opt's match-failure remarks) with PassManager::addInstrumentation.
//
// Around one run of `pass` on `op`, every instrumentation's runBeforePass
// is called in the order of installation, then the pass runs, then each
// instrumentation, in the reverse order, gets exactly one of
//   runAfterPass       the pass succeeded and no later-installed
//                      instrumentation failed it: its answer may fail it
//   runAfterPassFailed the pass failed, by itself or by an after-hook
// so the hooks of one thread nest like brackets. Function pipelines run on
// several threads at once: an instrumentation's hooks must be safe to call
// concurrently for different passes and operations.
//
// Implemented in platform/Pass/PassManager.cpp.
#ifndef KOVA_PASS_PASSINSTRUMENTATION_H
#define KOVA_PASS_PASSINSTRUMENTATION_H

#include "kova/IR/Export.h"
#include "ruda/LogicalResult.h"

namespace kova {

class Operation;
class Pass;

class KOVA_EXPORT PassInstrumentation {
public:
  virtual ~PassInstrumentation();

  /// Before `pass` runs on `op`.
  virtual void runBeforePass(Pass *pass, Operation *op) {}
  /// After `pass` succeeded on `op`; a failure fails the pass (and the
  /// run), its diagnostics being this hook's to emit.
  virtual ruda::LogicalResult runAfterPass(Pass *pass, Operation *op) { return ruda::success(); }
  /// After `pass` failed on `op`.
  virtual void runAfterPassFailed(Pass *pass, Operation *op) {}
};

}  // namespace kova

#endif  // KOVA_PASS_PASSINSTRUMENTATION_H
