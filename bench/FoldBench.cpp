// The constant folds on large constants: the fold of a transpose of a 64 MiB
// f32 constant ([4096, 4096], permutation [1, 0]) and the construction of a
// 64 MiB dense attribute from a raw buffer, both against a memcpy of the same
// bytes; and the reciprocal fold of 16M f32 values against a plain loop that
// divides them. Each iteration folds in a fresh context, so every attribute
// is new (nothing is found uniqued). The ratios at the end are the goals:
// fold / memcpy at most 5, construction / memcpy at most 2, reciprocal /
// loop at most 10; each also against the same copy or loop writing into
// newly allocated memory, as the folds must. The permutation's share of the
// transpose fold is the fold less the construction.
// bench-requires: KovaTosaTransforms

#include "BenchDialects.h"

#include "tosa-transforms/RewritePatterns.h"

#include "kova/IR/BuiltinOps.h"
#include "kova/Rewrite/PatternMatch.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace kova;

namespace {

constexpr int64_t kSide = 4096;
constexpr size_t kElements = size_t(kSide) * size_t(kSide);
constexpr size_t kBytes = kElements * sizeof(float);

/// Distinct, non-trivial f32 values (no splat, no zeros or infinities).
const std::vector<float> &inputValues() {
  static const std::vector<float> *values = [] {
    auto *v = new std::vector<float>(kElements);
    for (size_t i = 0; i < kElements; ++i)
      (*v)[i] = 1.0f + float(i % 8191) * 0.25f;
    return v;
  }();
  return *values;
}

ArrayRef<char> inputBytes() {
  return ArrayRef<char>(reinterpret_cast<const char *>(inputValues().data()), kBytes);
}

void BM_Memcpy64MiB(benchmark::State &state) {
  ArrayRef<char> src = inputBytes();
  std::vector<char> dst(kBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

// The same copy into memory allocated for it, as every new attribute's data
// is: the first touch of each page costs more than the copy itself.
void BM_MemcpyIntoNewBuffer64MiB(benchmark::State &state) {
  ArrayRef<char> src = inputBytes();
  for (auto _ : state) {
    std::unique_ptr<char[]> dst = std::make_unique_for_overwrite<char[]>(kBytes);
    std::memcpy(dst.get(), src.data(), kBytes);
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyIntoNewBuffer64MiB)->Unit(benchmark::kMillisecond);

void BM_DenseFromRawBuffer64MiB(benchmark::State &state) {
  ArrayRef<char> src = inputBytes();
  for (auto _ : state) {
    state.PauseTiming();
    auto context = bench::makeContext();
    auto type = RankedTensorType::get({kSide, kSide}, Float32Type::get(context.get()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(DenseElementsAttr::getFromRawBuffer(type, src));
    state.PauseTiming();
    context.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_DenseFromRawBuffer64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

/// A module holding `%c = tosa.const` of the input and one operation on it
/// made by `build`, and the pattern set that folds it.
struct FoldFixture {
  std::unique_ptr<KovaContext> context = bench::makeContext();
  OwningOpRef<ModuleOp> module{ModuleOp::create(UnknownLoc::get(context.get()))};
  RewritePatternSet patterns{context.get()};
  Operation *op = nullptr;

  template <typename BuildFn>
  FoldFixture(ArrayRef<int64_t> shape, BuildFn build) {
    auto type = RankedTensorType::get(shape, Float32Type::get(context.get()));
    OpBuilder builder(context.get());
    builder.setInsertionPointToEnd(module->getBody());
    Location loc = builder.getUnknownLoc();
    auto values = DenseElementsAttr::getFromRawBuffer(type, inputBytes());
    auto input = tosa::ConstOp::create(builder, loc, Type(type), ElementsAttr(values));
    op = build(builder, loc, Value(input));
    tosa::populateTosaFoldConstantTransposePatterns(context.get(), patterns);
    tosa::populateTosaFoldConstantReciprocalPatterns(context.get(), patterns);
  }

  bool fold() {
    PatternRewriter rewriter(context.get());
    rewriter.setInsertionPoint(op);
    for (const std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns())
      if (pattern->getRootKind() == op->getName())
        return succeeded(pattern->matchAndRewrite(op, rewriter));
    return false;
  }
};

void BM_FoldTranspose64MiB(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fixture = std::make_unique<FoldFixture>(
        ArrayRef<int64_t>{kSide, kSide}, [](OpBuilder &builder, Location loc, Value input) {
          auto type = RankedTensorType::get({kSide, kSide}, Float32Type::get(builder.getContext()));
          int32_t perms[] = {1, 0};
          return tosa::TransposeOp::create(builder, loc, Type(type), input,
                                           ArrayRef<int32_t>(perms))
              .getOperation();
        });
    state.ResumeTiming();
    if (!fixture->fold())
      state.SkipWithError("the transpose did not fold");
    state.PauseTiming();
    fixture.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_FoldTranspose64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ReciprocalLoop16M(benchmark::State &state) {
  const std::vector<float> &src = inputValues();
  std::vector<float> dst(kElements);
  for (auto _ : state) {
    for (size_t i = 0; i < kElements; ++i)
      dst[i] = 1.0f / src[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kElements));
}
BENCHMARK(BM_ReciprocalLoop16M)->Unit(benchmark::kMillisecond);

void BM_ReciprocalLoopIntoNewBuffer16M(benchmark::State &state) {
  const std::vector<float> &src = inputValues();
  for (auto _ : state) {
    std::unique_ptr<float[]> dst = std::make_unique_for_overwrite<float[]>(kElements);
    for (size_t i = 0; i < kElements; ++i)
      dst[i] = 1.0f / src[i];
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kElements));
}
BENCHMARK(BM_ReciprocalLoopIntoNewBuffer16M)->Unit(benchmark::kMillisecond);

void BM_FoldReciprocal16M(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fixture = std::make_unique<FoldFixture>(
        ArrayRef<int64_t>{int64_t(kElements)}, [](OpBuilder &builder, Location loc, Value input) {
          return tosa::ReciprocalOp::create(builder, loc, input.getType(), input).getOperation();
        });
    state.ResumeTiming();
    if (!fixture->fold())
      state.SkipWithError("the reciprocal did not fold");
    state.PauseTiming();
    fixture.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kElements));
}
BENCHMARK(BM_FoldReciprocal16M)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"transpose fold / memcpy (goal <= 5)", "BM_FoldTranspose64MiB/iterations:8",
        "BM_Memcpy64MiB"},
       {"transpose fold / memcpy into new memory", "BM_FoldTranspose64MiB/iterations:8",
        "BM_MemcpyIntoNewBuffer64MiB"},
       {"dense attribute from raw buffer / memcpy (goal <= 2)",
        "BM_DenseFromRawBuffer64MiB/iterations:8", "BM_Memcpy64MiB"},
       {"dense attribute from raw buffer / memcpy into new memory",
        "BM_DenseFromRawBuffer64MiB/iterations:8", "BM_MemcpyIntoNewBuffer64MiB"},
       {"reciprocal fold / plain loop (goal <= 10)", "BM_FoldReciprocal16M/iterations:8",
        "BM_ReciprocalLoop16M"},
       {"reciprocal fold / plain loop into new memory", "BM_FoldReciprocal16M/iterations:8",
        "BM_ReciprocalLoopIntoNewBuffer16M"}});
}
