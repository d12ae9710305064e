// The optional decompositions: over the 100,000-operation ResNet-like module,
// where nothing is to be decomposed, the pass at most 1.5 times a greedy run
// whose patterns on the same roots never match; and decomposing 100 and
// 1,000 strided transposed convolutions in one function, whose time per
// convolution at 1,000 should stay within 1.5 times that at 100.
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/Pass/PassManager.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <malloc.h>

using namespace kova;

namespace {

void BM_DecompositionsPass(benchmark::State &state) {
  bench::ParsedModel &m = bench::resnet();
  PassManager pm(m.context.get());
  pm.enableVerifier(false);
  // One thread, like the driver alone.
  pm.setThreadCount(1);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaOptionalDecompositionsPass());
  for (auto _ : state) {
    if (failed(pm.run(m.module->getOperation()))) {
      state.SkipWithError("the pass failed");
      break;
    }
  }
  bench::setPerOpCounters(state, m.numOps);
}
BENCHMARK(BM_DecompositionsPass)->Unit(benchmark::kMillisecond);

/// A pattern rooted at `rootName` that always declines.
class NeverMatches : public RewritePattern {
public:
  NeverMatches(StringRef rootName, KovaContext *context) : RewritePattern(rootName, 1, context) {}
  LogicalResult matchAndRewrite(Operation *, PatternRewriter &) const override { return failure(); }
};

/// The roots of the pass's three patterns, with patterns that never match,
/// over every function.
void BM_DecompositionsDriverAlone(benchmark::State &state) {
  bench::ParsedModel &m = bench::resnet();
  KovaContext *context = m.context.get();
  RewritePatternSet patterns(context);
  patterns.add<NeverMatches>("tosa.transpose_conv2d", context);
  patterns.add<NeverMatches>("tosa.transpose_conv2d", context);
  patterns.add<NeverMatches>("tosa.depthwise_conv2d", context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  for (auto _ : state) {
    bool converged = true;
    m.root()->walk([&](func::FuncOp f) {
      for (Region &region : f->getRegions())
        converged &= succeeded(applyPatternsGreedily(region, frozen));
    });
    if (!converged) {
      state.SkipWithError("the driver did not converge");
      break;
    }
  }
  bench::setPerOpCounters(state, m.numOps);
}
BENCHMARK(BM_DecompositionsDriverAlone)->Unit(benchmark::kMillisecond);

/// One function of `count` independent stride-2 transposed convolutions,
/// all returned (so that none is dead).
std::string stridedFunction(int64_t count) {
  std::string types, values;
  for (int64_t i = 0; i < count; ++i) {
    types += std::string(i ? ", " : "") + "tensor<1x10x8x5xi32>";
    values += std::string(i ? ", " : "") + "%" + std::to_string(i);
  }
  std::string text =
      "func.func @f(%x: tensor<1x4x4x3xi8>, %w: tensor<5x3x3x3xi8>, %b: tensor<5xi32>) -> (" +
      types +
      ") {\n"
      "  %zi = tosa.const {values = dense<3> : tensor<1xi8>} : () -> tensor<1xi8>\n"
      "  %zw = tosa.const {values = dense<-2> : tensor<1xi8>} : () -> tensor<1xi8>\n";
  for (int64_t i = 0; i < count; ++i)
    text += "  %" + std::to_string(i) +
            " = tosa.transpose_conv2d %x, %w, %b, %zi, %zw {acc_type = i32, out_pad = "
            "array<i64: 1, 0, -1, 0>, stride = array<i64: 2, 2>} : (tensor<1x4x4x3xi8>, "
            "tensor<5x3x3x3xi8>, tensor<5xi32>, tensor<1xi8>, tensor<1xi8>) -> "
            "tensor<1x10x8x5xi32>\n";
  return text + "  func.return " + values + " : " + types + "\n}\n";
}

void BM_DecomposeStrided(benchmark::State &state) {
  int64_t count = state.range(0);
  std::string text = stridedFunction(count);
  std::unique_ptr<KovaContext> context = bench::makeContext();
  PassManager pm(context.get());
  pm.enableVerifier(false);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaOptionalDecompositionsPass());
  for (auto _ : state) {
    state.PauseTiming();
    OwningOpRef<ModuleOp> module = parseSourceString(text, context.get(), "strided.kir");
    state.ResumeTiming();
    if (!module || failed(pm.run(module->getOperation()))) {
      state.SkipWithError("the pass failed");
      break;
    }
    state.PauseTiming();
    module = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_DecomposeStrided)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return bench::runBenchmarks(argc, argv,
                              {{"decompositions pass over its driver alone (goal: at most 1.5)",
                                "BM_DecompositionsPass", "BM_DecompositionsDriverAlone"},
                               {"per-convolution time at 1,000 over 100 (goal: at most 1.5)",
                                "BM_DecomposeStrided/100", "BM_DecomposeStrided/1000", true}});
}
