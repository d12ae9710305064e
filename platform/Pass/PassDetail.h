// The pass that runs a nested pipeline on the operations directly inside
// its anchor, and the executor that runs pipelines for one PassManager run.
//
// Internal to platform/Pass/.
#ifndef KOVA_PLATFORM_PASS_PASSDETAIL_H
#define KOVA_PLATFORM_PASS_PASSDETAIL_H

#include "kova/Pass/PassManager.h"

#include <vector>

namespace kova::detail {

struct PassExecutor;

/// Runs `nested` on every operation of its anchor name directly inside the
/// operation it runs on.
class OpToOpPassAdaptor : public Pass {
public:
  explicit OpToOpPassAdaptor(OpPassManager &&nested);
  OpToOpPassAdaptor(const OpToOpPassAdaptor &other);
  ~OpToOpPassAdaptor() override;

  static TypeID getAdaptorTypeID();

  StringRef getName() const override { return "OpToOpPassAdaptor"; }
  void getDependentDialects(DialectRegistry &registry) const override {
    nested.getDependentDialects(registry);
  }
  bool canScheduleOn(RegisteredOperationName opName) const override { return true; }
  bool canScheduleOn(Operation *op) const override { return true; }

  /// The operations directly inside `op` that the nested pipeline runs on,
  /// in order.
  std::vector<Operation *> getTargets(Operation *op) const;

  OpPassManager &getNested() { return nested; }
  const OpPassManager &getNested() const { return nested; }
  void setExecutor(PassExecutor *newExecutor) { executor = newExecutor; }

protected:
  void runOnOperation() override;
  std::unique_ptr<Pass> clonePass() const override;

private:
  OpPassManager nested;
  PassExecutor *executor = nullptr;
};

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_PASS_PASSDETAIL_H
