// The reference cost of the IR: a bare walk over the 100,000-operation
// ResNet-like module that reads every operand and result type, and the
// verifier over the same module. Per-operation costs, and the verifier's cost
// as a multiple of the bare walk.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchDialects.h"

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

void BM_Verify(benchmark::State &state) {
  ParsedModel &model = resnet();
  Operation *root = model.module->getOperation();
  for (auto _ : state) {
    if (failed(verify(root))) {
      state.SkipWithError("the generated module does not verify");
      break;
    }
  }
  setPerOpCounter(state, model.numOps);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv, {{"verify over bare walk (goal: at most 10)", "BM_Verify", "BM_BareWalk"}});
}
