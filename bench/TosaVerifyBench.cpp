// The TOSA dialect's share of verification: over the 100,000-operation
// ResNet-like module, a bare walk (every operation, each operand and result
// type read), the registered verify hooks of the operations alone, and the
// whole verifier, with both as multiples of the bare walk.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchDialects.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/Operation.h"
#include "kova/IR/Parser.h"
#include "kova/IR/Verifier.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kova;

namespace {

struct ParsedModel {
  std::unique_ptr<KovaContext> context;
  OwningOpRef<ModuleOp> module;
  int64_t numOps = 0;
  int64_t numTosaOps = 0;
  std::vector<Operation *> tosaOps;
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
      if (ruda::isa<tosa::TosaOp>(op))
        m->tosaOps.push_back(op);
    });
    m->numTosaOps = int64_t(m->tosaOps.size());
    return m;
  }();
  return *model;
}

void setCounters(benchmark::State &state, const ParsedModel &model) {
  state.SetItemsProcessed(int64_t(state.iterations()) * model.numOps);
  state.counters["ops"] = double(model.numOps);
  state.counters["tosa_ops"] = double(model.numTosaOps);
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
  setCounters(state, model);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// The TOSA operations' own hooks (schema checks and family checks), without
// the verifier's structural rules, over a list of the operations collected
// beforehand.
void BM_TosaVerifyHooks(benchmark::State &state) {
  ParsedModel &model = resnet();
  for (auto _ : state) {
    bool ok = true;
    for (Operation *op : model.tosaOps)
      ok &= succeeded(op->getName().verifyInvariants(op));
    if (!ok) {
      state.SkipWithError("a TOSA operation of the generated module does not verify");
      break;
    }
  }
  setCounters(state, model);
}
BENCHMARK(BM_TosaVerifyHooks)->Unit(benchmark::kMillisecond);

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
      argc, argv,
      {{"verify over bare walk (goal: at most 10)", "BM_Verify", "BM_BareWalk"},
       {"TOSA verify hooks over bare walk", "BM_TosaVerifyHooks", "BM_BareWalk"}});
}
