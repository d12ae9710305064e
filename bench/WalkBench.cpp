// The reference cost of the IR: a bare walk over the 100,000-operation
// ResNet-like module that reads every operand and result type, and the
// verifier over the same module. Per-operation costs, and the verifier's cost
// as a multiple of the bare walk.
// bench-requires: KovaIR KovaTosaDialect

#include "BenchModules.h"

using namespace kova;

namespace {

void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runBareWalk(state, model.root());
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State &state) {
  bench::ParsedModel &model = bench::resnet();
  bench::runVerify(state, model.root());
  bench::setPerOpCounters(state, model.numOps);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv, {{"verify over bare walk (goal: at most 10)", "BM_Verify", "BM_BareWalk"}});
}
