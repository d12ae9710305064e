// Shape inference over the 100,000-operation ResNet-like module: every
// operation that implements InferShapedTypeOpInterface has its result
// shapes inferred as the shape-inference pass asks for them (operands,
// discardable attributes, properties, regions), against verifying the same
// module. Goal: inference at most 6 times the cost of verification.
//
// The pass "tosa-infer-shapes" over the same module written with its
// intermediate result types unranked, which it refines back to the static
// ones (every result once, the returned value through one cast), against
// that inference. Goal: at most 3 times its cost per operation.
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Pass/PassManager.h"

using namespace kova;

namespace {

// The operations of the ResNet-like module that implement the interface,
// counted once per program.
int64_t numInferring() {
  static const int64_t count = [] {
    int64_t n = 0;
    bench::resnet().root()->walk([&](Operation *op) {
      if (ruda::isa<InferShapedTypeOpInterface>(op))
        ++n;
    });
    return n;
  }();
  return count;
}

void setCounters(benchmark::State &state, const bench::ParsedModel &model) {
  bench::setPerOpCounters(state, model.numOps);
  state.counters["inferring_ops"] = double(numInferring());
}

void BM_InferShapes(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  Operation *root = model.root();
  ruda::SmallVector<ShapedTypeComponents, 2> components;
  for (auto _ : state) {
    int64_t failures = 0;
    root->walk([&](Operation *op) {
      auto iface = ruda::dyn_cast<InferShapedTypeOpInterface>(op);
      if (!iface)
        return;
      components.clear();
      if (failed(iface.inferReturnTypeComponents(
              op->getContext(), op->getLoc(), ValueShapeRange(op->getOperands()),
              op->getDiscardableAttrDictionary(), op->getPropertiesStorage(), op->getRegions(),
              components)))
        ++failures;
      benchmark::DoNotOptimize(components.data());
    });
    if (failures) {
      state.SkipWithError("an operation of the generated module does not infer");
      break;
    }
  }
  setCounters(state, model);
}
BENCHMARK(BM_InferShapes)->Unit(benchmark::kMillisecond);

// Each iteration refines a fresh copy of the unranked module, copied and
// destroyed outside the timing.
void BM_InferShapesPass(benchmark::State &state) {
  bench::ParsedModel &model =
      bench::parsedModel("--kind resnet --ops 100000 --unranked-intermediates");
  PassManager pm(model.context.get());
  pm.enableVerifier(false);
  pm.setThreadCount(1);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaInferShapesPass());
  for (auto _ : state) {
    state.PauseTiming();
    Operation *copy = model.root()->clone();
    state.ResumeTiming();
    if (failed(pm.run(copy))) {
      state.SkipWithError("tosa-infer-shapes failed on the generated module");
      break;
    }
    state.PauseTiming();
    copy->erase();
    state.ResumeTiming();
  }
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_InferShapesPass)->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runVerify(state, model.root());
  setCounters(state, model);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"shape inference over verify (goal: at most 6)", "BM_InferShapes", "BM_Verify"},
       {"tosa-infer-shapes over shape inference (goal: at most 3)", "BM_InferShapesPass",
        "BM_InferShapes"}});
}
