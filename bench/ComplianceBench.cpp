// Building and copying the compliance checker's two tables: a validation
// pass object builds them once when it is constructed and copies them into
// each clone, so both must stay cheap (goals: build under 200 us, copy
// under 100 us).
// bench-requires: KovaTosaTransforms

#include "tosa-transforms/TosaProfileCompliance.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildComplianceTables(benchmark::State &state) {
  for (auto _ : state) {
    TosaProfileCompliance checker;
    benchmark::DoNotOptimize(&checker);
  }
}
BENCHMARK(BM_BuildComplianceTables)->Unit(benchmark::kMicrosecond);

void BM_CopyComplianceTables(benchmark::State &state) {
  TosaProfileCompliance original;
  for (auto _ : state) {
    TosaProfileCompliance copy(original);
    benchmark::DoNotOptimize(&copy);
  }
}
BENCHMARK(BM_CopyComplianceTables)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
