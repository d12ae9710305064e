// Shape inference over the 100,000-operation ResNet-like module: every
// operation that implements InferShapedTypeOpInterface has its result
// shapes inferred as the shape-inference pass asks for them (operands,
// discardable attributes, properties, regions), against verifying the same
// module. Goal: inference at most 6 times the cost of verification.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchDialects.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/Operation.h"
#include "kova/IR/Parser.h"
#include "kova/IR/Verifier.h"

#include <cstdio>
#include <cstdlib>

using namespace kova;

namespace {

struct ParsedModel {
  std::unique_ptr<KovaContext> context;
  OwningOpRef<ModuleOp> module;
  int64_t numOps = 0;
  int64_t numInferring = 0;
};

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
    m->module->getOperation()->walk([&](Operation *op) {
      ++m->numOps;
      if (ruda::isa<InferShapedTypeOpInterface>(op))
        ++m->numInferring;
    });
    return m;
  }();
  return *model;
}

void setCounters(benchmark::State &state, const ParsedModel &model) {
  state.SetItemsProcessed(int64_t(state.iterations()) * model.numOps);
  state.counters["ops"] = double(model.numOps);
  state.counters["inferring_ops"] = double(model.numInferring);
}

void BM_InferShapes(benchmark::State &state) {
  ParsedModel &model = resnet();
  Operation *root = model.module->getOperation();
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
  ParsedModel &model = resnet();
  Operation *root = model.module->getOperation();
  for (auto _ : state) {
    if (failed(verify(root))) {
      state.SkipWithError("the generated module does not verify");
      break;
    }
  }
  setCounters(state, model);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv, {{"shape inference over verify (goal: at most 6)", "BM_InferShapes", "BM_Verify"}});
}
