// Passes of the pass-infrastructure tests: one with an option of every
// kind, a function pass whose behaviour its options select, a function pass
// that changes its function's signature, and a module pass. They live in
// the tests only.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_TESTPASSES_H
#define KOVA_UNITTESTS_TESTSUPPORT_TESTPASSES_H

#include "XtDialect.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Pass/PassRegistry.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace kova::testing {

using namespace kova;

enum class Speed { Slow = 0, Fast = 1, Ludicrous = 7 };

/// test-options: options of every kind on the module; does nothing.
class OptionsPass : public PassWrapper<OptionsPass, OperationPass<ModuleOp>> {
public:
  OptionsPass() = default;
  OptionsPass(const OptionsPass &other) : PassWrapper(other), member(other.member) {}
  StringRef getArgument() const override { return "test-options"; }
  StringRef getDescription() const override { return "Has an option of every kind"; }
  void runOnOperation() override { ++member; }

  Option<bool> flag{*this, "flag", cl::desc("A flag"), cl::init(false)};
  Option<int32_t> count{*this, "count", cl::desc("A count"), cl::init(3)};
  Option<uint8_t> small{*this, "small", cl::desc("A small number"), cl::init(uint8_t(1))};
  Option<std::string> label{*this, "label", cl::desc("A label"), cl::init("none")};
  Option<Speed> speed{*this, "speed", cl::desc("A speed"), cl::init(Speed::Fast),
                      cl::values(clEnumValN(Speed::Fast, "fast", "Quick"),
                                 clEnumValN(Speed::Slow, "slow", "Careful"),
                                 clEnumValN(Speed::Ludicrous, "ludicrous", "Too quick"))};
  ListOption<std::string> names{*this, "names", cl::desc("Some names")};
  ListOption<int64_t> sizes{*this, "sizes", cl::desc("Some sizes")};

  /// A member of the pass itself, copied by the copy constructor.
  int member = 0;
};

/// What the function passes saw, shared by all their clones.
struct FunctionLog {
  std::mutex mutex;
  std::vector<std::string> visits;
  std::set<std::thread::id> threads;
  std::set<const void *> objects;
  std::atomic<int64_t> arrivals{0};
  void record(const std::string &visit, const void *object) {
    std::lock_guard<std::mutex> lock(mutex);
    visits.push_back(visit);
    threads.insert(std::this_thread::get_id());
    objects.insert(object);
  }
  static FunctionLog &get() {
    static FunctionLog log;
    return log;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex);
    visits.clear();
    threads.clear();
    objects.clear();
    arrivals = 0;
  }
};

/// test-function: on each function, records `<tag>:<name>`, emits the
/// remark `<tag> saw <name>`, and, as its options say, fails on one
/// function, breaks its IR, or spins to take some time.
class FunctionPass : public PassWrapper<FunctionPass, OperationPass<func::FuncOp>> {
public:
  FunctionPass() = default;
  FunctionPass(const FunctionPass &other) : PassWrapper(other) {}
  StringRef getArgument() const override { return "test-function"; }
  StringRef getDescription() const override { return "Looks at each function"; }
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect>();
  }
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    std::string name = function.getName().str();
    FunctionLog::get().record(tag.getValue() + ":" + name, this);
    if (remarks)
      emitRemark(function->getLoc()) << tag.getValue() << " saw " << name;
    if (getContext()->getLoadedDialect("arith") == nullptr)
      emitError(function->getLoc()) << "arith is not loaded";
    if (failOn.getValue() == name)
      markPassFailed();
    if (breakOn.getValue() == name && !function.isDeclaration())
      function.front().back().erase();
    if (waitFor > 0) {
      // Holds this run until `waitFor` runs have started, so that several
      // threads are at work at once (a bounded wait: it never hangs).
      FunctionLog &log = FunctionLog::get();
      ++log.arrivals;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (log.arrivals < waitFor && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    }
    volatile int64_t sink = 0;
    for (int64_t i = 0; i < spin; ++i)
      sink = sink + i;
  }

  Option<std::string> tag{*this, "tag", cl::desc("What to call the visits"), cl::init("f")};
  Option<bool> remarks{*this, "remarks", cl::desc("Emit a remark per function"), cl::init(false)};
  Option<std::string> failOn{*this, "fail-on", cl::desc("Fail on this function"), cl::init("")};
  Option<std::string> breakOn{*this, "break-on", cl::desc("Erase this function's terminator"),
                              cl::init("")};
  Option<int64_t> spin{*this, "spin", cl::desc("Iterations of busy work"), cl::init(int64_t(0))};
  Option<int64_t> waitFor{*this, "wait-for",
                          cl::desc("Runs that must have started before this one goes on"),
                          cl::init(int64_t(0))};
};

/// test-widen: makes every i32 of its function i64: the arguments, the
/// results, the results of the operations inside (calls included). A
/// call's types then match its callee once the callee is widened too.
class WidenPass : public PassWrapper<WidenPass, OperationPass<func::FuncOp>> {
public:
  WidenPass() = default;
  WidenPass(const WidenPass &other) : PassWrapper(other) {}
  StringRef getArgument() const override { return "test-widen"; }
  void runOnOperation() override {
    func::FuncOp function = getOperation();
    if (!only.getValue().empty() && only.getValue() != function.getName())
      return;
    KovaContext *context = getContext();
    Type i32 = IntegerType::get(context, 32), i64 = IntegerType::get(context, 64);
    auto widen = [&](Type type) { return type == i32 ? i64 : type; };
    std::vector<Type> inputs, results;
    for (Type type : function.getFunctionType().getInputs())
      inputs.push_back(widen(type));
    for (Type type : function.getFunctionType().getResults())
      results.push_back(widen(type));
    function.setFunctionType(FunctionType::get(context, inputs, results));
    for (Block &block : function.getBody()) {
      for (BlockArgument argument : block.getArguments())
        argument.setType(widen(argument.getType()));
      for (Operation &op : block)
        for (OpResult result : op.getResults())
          result.setType(widen(result.getType()));
    }
  }
  Option<std::string> only{*this, "only", cl::desc("Widen this function only"), cl::init("")};
};

/// test-module: records `module:<tag>`; fails when asked.
class ModulePass : public PassWrapper<ModulePass, OperationPass<ModuleOp>> {
public:
  ModulePass() = default;
  ModulePass(const ModulePass &other) : PassWrapper(other) {}
  StringRef getArgument() const override { return "test-module"; }
  StringRef getDescription() const override { return "Looks at the module"; }
  void runOnOperation() override {
    FunctionLog::get().record("module:" + tag.getValue(), this);
    if (fail)
      markPassFailed();
  }
  Option<std::string> tag{*this, "tag", cl::desc("What to call the visit"), cl::init("m")};
  Option<bool> fail{*this, "fail", cl::desc("Fail"), cl::init(false)};
};

/// test-anywhere: runs on any operation.
class AnywherePass : public PassWrapper<AnywherePass, OperationPass<>> {
public:
  StringRef getArgument() const override { return "test-anywhere"; }
  void runOnOperation() override {
    FunctionLog::get().record("anywhere:" + getOperation()->getName().getStringRef().str(), this);
  }
};

inline void registerTestPasses(PassRegistry &registry) {
  registry.registerPass([] { return std::make_unique<OptionsPass>(); });
  registry.registerPass([] { return std::make_unique<FunctionPass>(); });
  registry.registerPass([] { return std::make_unique<WidenPass>(); });
  registry.registerPass([] { return std::make_unique<ModulePass>(); });
  registry.registerPass([] { return std::make_unique<AnywherePass>(); });
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_TESTPASSES_H
