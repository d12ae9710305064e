// The signless conversion and the 1.1-to-1.0 downgrade over the 100,000-
// operation elementwise chain, where neither has anything to change, each
// against its driver alone: the signless pass at most 1.5 times a full
// conversion with the same converter and target and no patterns, the
// downgrade at most 1.5 times a greedy run whose patterns on the same roots
// never match. The bare walk is printed for reference.
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/Pass/PassManager.h"
#include "kova/Transforms/DialectConversion.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <malloc.h>

using namespace kova;

namespace {

bench::ParsedModel &chain() {
  return bench::parsedModel("--kind eltwise --ops 100000");
}

Operation *function(bench::ParsedModel &m) {
  return &m.root()->getRegion(0).front().front();
}

void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &m = chain();
  bench::runBareWalk(state, m.root());
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

/// Runs the function pass `makePass()` on every function of the chain.
template <typename MakePass>
void runPass(benchmark::State &state, MakePass makePass) {
  bench::ParsedModel &m = chain();
  PassManager pm(m.context.get());
  pm.enableVerifier(false);
  pm.addNestedPass<func::FuncOp>(makePass());
  for (auto _ : state) {
    if (failed(pm.run(m.module->getOperation()))) {
      state.SkipWithError("the pass failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}

void BM_SignlessPass(benchmark::State &state) {
  runPass(state, [] { return tosa::createTosaConvertIntegerTypeToSignless(); });
}
BENCHMARK(BM_SignlessPass)->Unit(benchmark::kMillisecond);

/// The signless pass's converter and target, with no patterns.
void BM_SignlessDriverAlone(benchmark::State &state) {
  bench::ParsedModel &m = chain();
  KovaContext *context = m.context.get();
  TypeConverter converter;
  converter.addConversion([context](Type type) -> Type {
    if (!ruda::isa<RankedTensorType, UnrankedTensorType>(type))
      return type;
    auto shaped = ruda::cast<ShapedType>(type);
    auto element = ruda::dyn_cast<IntegerType>(shaped.getElementType());
    if (!element || element.isSignless())
      return type;
    return shaped.cloneWith(std::nullopt, IntegerType::get(context, element.getWidth()));
  });
  ConversionTarget target(*context);
  target.addDynamicallyLegalOp<func::FuncOp>([&](func::FuncOp op) {
    return converter.isSignatureLegal(op.getFunctionType()) && converter.isLegal(&op.getBody());
  });
  target.addDynamicallyLegalOp<tosa::ConstOp>([&](tosa::ConstOp op) {
    return converter.isLegal(op->getResult(0).getType()) &&
           converter.isLegal(op.getValues().getType());
  });
  target.setLegalityCallback([&](Operation *op) {
    return converter.isLegal(op->getOperandTypes()) && converter.isLegal(op->getResultTypes());
  });
  FrozenRewritePatternSet empty{RewritePatternSet(context)};
  Operation *f = function(m);
  for (auto _ : state) {
    if (failed(applyFullConversion(f, target, empty))) {
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_SignlessDriverAlone)->Unit(benchmark::kMillisecond);

void BM_DowngradePass(benchmark::State &state) {
  runPass(state, [] { return tosa::createTosaDowngrade1p1To1p0Pass(); });
}
BENCHMARK(BM_DowngradePass)->Unit(benchmark::kMillisecond);

/// A pattern rooted at `rootName` that always declines.
class NeverMatches : public RewritePattern {
public:
  NeverMatches(StringRef rootName, KovaContext *context) : RewritePattern(rootName, 1, context) {}
  LogicalResult matchAndRewrite(Operation *, PatternRewriter &) const override { return failure(); }
};

/// The downgrade's roots, with patterns that never match.
void BM_DowngradeDriverAlone(benchmark::State &state) {
  bench::ParsedModel &m = chain();
  KovaContext *context = m.context.get();
  RewritePatternSet patterns(context);
  for (StringRef name : {"tosa.cast", "tosa.gather", "tosa.scatter"})
    patterns.add<NeverMatches>(name, context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  Operation *f = function(m);
  for (auto _ : state) {
    bool converged = true;
    for (Region &region : f->getRegions())
      converged &= succeeded(applyPatternsGreedily(region, frozen));
    if (!converged) {
      state.SkipWithError("the driver did not converge");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_DowngradeDriverAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return bench::runBenchmarks(
      argc, argv,
      {{"signless pass over its driver alone (goal: at most 1.5)", "BM_SignlessPass",
        "BM_SignlessDriverAlone"},
       {"downgrade pass over its driver alone (goal: at most 1.5)", "BM_DowngradePass",
        "BM_DowngradeDriverAlone"},
       {"signless pass over the bare walk (reference)", "BM_SignlessPass", "BM_BareWalk"},
       {"downgrade pass over the bare walk (reference)", "BM_DowngradePass", "BM_BareWalk"}});
}
