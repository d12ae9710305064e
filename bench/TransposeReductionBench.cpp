// The pass "tosa-reduce-transposes" over the 100,000-operation ResNet-like
// module (a transpose in every tenth block, whose chain it cannot rebuild),
// against the bare walk over the same module. Goal: at most 5 times the walk.
// The module comes out of each run unchanged, so every run uses the same one.
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Pass/PassManager.h"

using namespace kova;

namespace {

void BM_ReduceTransposes(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  PassManager pm(model.context.get());
  pm.enableVerifier(false);
  pm.setThreadCount(1);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaReduceTransposes());
  for (auto _ : state) {
    if (failed(pm.run(model.root()))) {
      state.SkipWithError("tosa-reduce-transposes failed on the generated module");
      break;
    }
  }
  int64_t numOps = 0;
  model.root()->walk([&](Operation *) { ++numOps; });
  if (numOps != model.numOps)
    state.SkipWithError("tosa-reduce-transposes changed the generated module");
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_ReduceTransposes)->Unit(benchmark::kMillisecond);

void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runBareWalk(state, model.root());
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(argc, argv,
                              {{"tosa-reduce-transposes over bare walk (goal: at most 5)",
                                "BM_ReduceTransposes", "BM_BareWalk"}});
}
