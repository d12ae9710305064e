// The compliance checker's costs: building and copying its two tables (a
// validation pass object builds them once when it is constructed and copies
// them into each clone; goals: build under 200 us, copy under 100 us), and a
// lookup, which should cost little more than collecting the operation's
// types: a hash of its name and a scan of its own entries.
// bench-requires: KovaTosaTransforms

#include "BenchDialects.h"

#include "tosa-transforms/TosaProfileCompliance.h"

#include "kova/Parser/Parser.h"

#include <cstdio>
#include <cstdlib>

using namespace kova;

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

// A conv2d: seven collected positions, five profile entries' worth of tuples
// to compare (the widest rule).
const char *conv2dModule = R"(
func.func @f(%a: tensor<1x8x8x4xi8>, %w: tensor<8x3x3x4xi8>, %b: tensor<8xi32>,
             %zi: tensor<1xi8>, %zw: tensor<1xi8>) -> tensor<1x6x6x8xi32> {
  %0 = "tosa.conv2d"(%a, %w, %b, %zi, %zw) {acc_type = i32, dilation = array<i64: 1, 1>,
      pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>}
      : (tensor<1x8x8x4xi8>, tensor<8x3x3x4xi8>, tensor<8xi32>, tensor<1xi8>, tensor<1xi8>)
      -> tensor<1x6x6x8xi32>
  func.return %0 : tensor<1x6x6x8xi32>
}
)";

struct Conv2dFixture {
  std::unique_ptr<KovaContext> context = bench::makeContext();
  OwningOpRef<ModuleOp> module = parseSourceString(conv2dModule, context.get());
  Operation *conv = nullptr;

  Conv2dFixture() {
    if (!module) {
      std::fprintf(stderr, "cannot parse the conv2d module\n");
      std::abort();
    }
    module->walk([&](Operation *op) {
      if (op->getName().getStringRef() == "tosa.conv2d")
        conv = op;
    });
  }
};

void BM_CollectConv2d(benchmark::State &state) {
  Conv2dFixture fixture;
  for (auto _ : state) {
    ProfileInfoDepot depot(fixture.conv);
    benchmark::DoNotOptimize(&depot);
  }
}
BENCHMARK(BM_CollectConv2d);

void BM_LookupConv2d(benchmark::State &state) {
  Conv2dFixture fixture;
  TosaProfileCompliance checker;
  for (auto _ : state) {
    auto profiles = checker.getOperatorMatchedEntries<tosa::Profile>(fixture.conv);
    auto extensions = checker.getOperatorMatchedEntries<tosa::Extension>(fixture.conv);
    benchmark::DoNotOptimize(&profiles);
    benchmark::DoNotOptimize(&extensions);
  }
}
BENCHMARK(BM_LookupConv2d);

}  // namespace

int main(int argc, char **argv) {
  return kova::bench::runBenchmarks(
      argc, argv,
      {{"lookup in both tables / one collection (conv2d)", "BM_LookupConv2d", "BM_CollectConv2d"}});
}
