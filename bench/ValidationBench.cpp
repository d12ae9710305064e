// The validation pass's costs: a run of tosa-validate, outside and in strict
// mode, over the 100,000-operation ResNet-like module, as a multiple of a
// bare walk over the same module (goal: at most 20, further goal 5); and
// making a validation pass object and cloning one, which build and copy the
// compliance tables (goal: each under 1 ms).
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchDialects.h"

#include "tosa-transforms/Passes.h"

#include "kova/IR/Operation.h"
#include "kova/IR/Parser.h"
#include "kova/Pass/PassManager.h"

#include <cstdio>
#include <cstdlib>

using namespace kova;

namespace {

struct ParsedModel {
  std::unique_ptr<KovaContext> context;
  OwningOpRef<ModuleOp> module;
  int64_t numOps = 0;
};

// The module, parsed once per program.
ParsedModel &resnet() {
  static ParsedModel *model = [] {
    auto *m = new ParsedModel;
    m->context = bench::makeContext();
    m->module = parseSourceString(bench::generateModel("--kind resnet --ops 100000"),
                                  m->context.get(), "resnet.kir");
    if (!m->module) {
      std::fprintf(stderr, "the generated module does not parse\n");
      std::abort();
    }
    m->module->getOperation()->walk([&](Operation *) { ++m->numOps; });
    return m;
  }();
  return *model;
}

void setPerOpCounter(benchmark::State &state, int64_t numOps) {
  state.SetItemsProcessed(int64_t(state.iterations()) * numOps);
  state.counters["ops"] = double(numOps);
}

void BM_BareWalk(benchmark::State &state) {
  ParsedModel &model = resnet();
  Operation *root = model.module->getOperation();
  for (auto _ : state) {
    root->walk([](Operation *op) {
      for (Value operand : op->getOperands())
        benchmark::DoNotOptimize(operand.getType());
      for (Value result : op->getResults())
        benchmark::DoNotOptimize(result.getType());
    });
  }
  setPerOpCounter(state, model.numOps);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// One pass manager holding the pass, without the verifier after it, so a
// run costs the pass and the manager's small fixed overhead.
void runValidation(benchmark::State &state, bool strict) {
  ParsedModel &model = resnet();
  PassManager pm(model.context.get());
  pm.enableVerifier(false);
  pm.setThreadCount(1);
  pm.addPass(tosa::createTosaValidation(tosa::TosaValidationOptions{strict, false}));
  for (auto _ : state) {
    if (failed(pm.run(model.module->getOperation()))) {
      state.SkipWithError("the generated module does not validate");
      break;
    }
  }
  setPerOpCounter(state, model.numOps);
}

void BM_Validate(benchmark::State &state) {
  runValidation(state, /*strict=*/false);
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

void BM_ValidateStrict(benchmark::State &state) {
  runValidation(state, /*strict=*/true);
}
BENCHMARK(BM_ValidateStrict)->Unit(benchmark::kMillisecond);

void BM_CreateValidationPass(benchmark::State &state) {
  for (auto _ : state) {
    std::unique_ptr<Pass> pass = tosa::createTosaValidation();
    benchmark::DoNotOptimize(pass.get());
  }
}
BENCHMARK(BM_CreateValidationPass)->Unit(benchmark::kMicrosecond);

void BM_CloneValidationPass(benchmark::State &state) {
  std::unique_ptr<Pass> original =
      tosa::createTosaValidation(tosa::TosaValidationOptions{true, false});
  for (auto _ : state) {
    std::unique_ptr<Pass> copy = original->clone();
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_CloneValidationPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"validate over bare walk (goal: at most 20, further 5)", "BM_Validate", "BM_BareWalk"},
       {"strict validate over bare walk (goal: at most 20, further 5)", "BM_ValidateStrict",
        "BM_BareWalk"}});
}
