// The validation pass's costs: a run of tosa-validate, outside and in strict
// mode, over the 100,000-operation ResNet-like module, as a multiple of a
// bare walk over the same module (goal: at most 8); and
// making a validation pass object and cloning one, which build and copy the
// compliance tables (goal: each under 1 ms).
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/Pass/PassManager.h"

using namespace kova;

namespace {

void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runBareWalk(state, model.root());
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// One pass manager holding the pass, without the verifier after it, so a
// run costs the pass and the manager's small fixed overhead.
void runValidation(benchmark::State &state, bool strict) {
  bench::ParsedModel &model = bench::resnet();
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
  bench::setPerOpCounters(state, model.numOps);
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
      {{"validate over bare walk (goal: at most 8)", "BM_Validate", "BM_BareWalk"},
       {"strict validate over bare walk (goal: at most 8)", "BM_ValidateStrict", "BM_BareWalk"}});
}
