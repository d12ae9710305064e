// Uniquing of types and attributes from several threads sharing one context:
// lookups of values that exist (the hot path of every pass) and creation of
// new ones. Run with 1 and 8 threads; the ratio printed at the end is the
// throughput of 8 threads over that of one (8 would be perfect scaling).
// bench-requires: KovaIR

#include "BenchCommon.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/KovaContext.h"

#include <atomic>
#include <cstdint>

using namespace kova;

namespace {

KovaContext &sharedContext() {
  static KovaContext *context = new KovaContext();
  return *context;
}

constexpr const char *kNames[] = {"input",  "weight", "bias",   "input_zp", "weight_zp", "pad",
                                  "stride", "kernel", "perms",  "min_val",  "max_val",   "axis",
                                  "values", "shift",  "output", "acc_type"};
constexpr int kRound = 16;

// Per round: an integer type, a tensor type, an integer attribute, a dense
// array and a string attribute, all of which exist after the first round.
void BM_UniqueExisting(benchmark::State &state) {
  KovaContext *ctx = &sharedContext();
  Type f32 = Float32Type::get(ctx);
  Type i32 = IntegerType::get(ctx, 32);
  for (auto _ : state) {
    for (int k = 0; k < kRound; ++k) {
      benchmark::DoNotOptimize(IntegerType::get(ctx, unsigned(1 + k * 3)));
      int64_t shape[] = {1, 56, 56, 64 - k};
      benchmark::DoNotOptimize(RankedTensorType::get(shape, f32));
      benchmark::DoNotOptimize(IntegerAttr::get(i32, int64_t(k)));
      int64_t pad[] = {k, 1, 1, k};
      benchmark::DoNotOptimize(DenseI64ArrayAttr::get(ctx, pad));
      benchmark::DoNotOptimize(StringAttr::get(ctx, kNames[k]));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRound * 5);
}
BENCHMARK(BM_UniqueExisting)->Threads(1)->Threads(8)->UseRealTime();

// Per iteration: a tensor type and an integer attribute never seen before;
// every thread inserts into the shared tables.
void BM_UniqueNew(benchmark::State &state) {
  static std::atomic<int64_t> nextRange{1};
  KovaContext *ctx = &sharedContext();
  Type f32 = Float32Type::get(ctx);
  Type i64 = IntegerType::get(ctx, 64);
  // Each thread and run takes its own range of values, so none is a hit.
  int64_t value = nextRange.fetch_add(1) << 32;
  for (auto _ : state) {
    int64_t shape[] = {value, 7};
    benchmark::DoNotOptimize(RankedTensorType::get(shape, f32));
    benchmark::DoNotOptimize(IntegerAttr::get(i64, value));
    ++value;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UniqueNew)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  return kova::bench::runBenchmarks(
      argc, argv,
      {{"lookup throughput, 8 threads over 1 thread", "BM_UniqueExisting/real_time/threads:8",
        "BM_UniqueExisting/real_time/threads:1", true},
       {"creation throughput, 8 threads over 1 thread", "BM_UniqueNew/real_time/threads:8",
        "BM_UniqueNew/real_time/threads:1", true}});
}
