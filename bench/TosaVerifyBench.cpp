// The TOSA dialect's share of verification: over the 100,000-operation
// ResNet-like module, a bare walk (every operation, each operand and result
// type read), the registered verify hooks of the operations alone, and the
// whole verifier, with both as multiples of the bare walk.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchModules.h"

#include "kova/Dialect/Tosa/TosaOps.h"

#include <vector>

using namespace kova;

namespace {

// The TOSA operations of the ResNet-like module, in walk order, collected
// once per program.
const std::vector<Operation *> &tosaOps() {
  static const std::vector<Operation *> *ops = [] {
    auto *list = new std::vector<Operation *>;
    bench::resnet().root()->walk([&](Operation *op) {
      if (ruda::isa<tosa::TosaOp>(op))
        list->push_back(op);
    });
    return list;
  }();
  return *ops;
}

void setCounters(benchmark::State &state, const bench::ParsedModel &model) {
  bench::setPerOpCounters(state, model.numOps);
  state.counters["tosa_ops"] = double(tosaOps().size());
}

void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runBareWalk(state, model.root());
  setCounters(state, model);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

// The TOSA operations' own hooks (schema checks and family checks), without
// the verifier's structural rules, over a list of the operations collected
// beforehand.
void BM_TosaVerifyHooks(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  const std::vector<Operation *> &ops = tosaOps();
  for (auto _ : state) {
    bool ok = true;
    for (Operation *op : ops)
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
  bench::ParsedModel &model = bench::resnet();
  bench::runVerify(state, model.root());
  setCounters(state, model);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"verify over bare walk (goal: at most 10)", "BM_Verify", "BM_BareWalk"},
       {"TOSA verify hooks over bare walk", "BM_TosaVerifyHooks", "BM_BareWalk"}});
}
