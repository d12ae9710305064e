// Shape inference over the 100,000-operation ResNet-like module: every
// operation that implements InferShapedTypeOpInterface has its result
// shapes inferred as the shape-inference pass asks for them (operands,
// discardable attributes, properties, regions), against verifying the same
// module. Goal: inference at most 6 times the cost of verification.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchModules.h"

#include "kova/Dialect/Tosa/TosaOps.h"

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

void BM_Verify(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runVerify(state, model.root());
  setCounters(state, model);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv, {{"shape inference over verify (goal: at most 6)", "BM_InferShapes", "BM_Verify"}});
}
