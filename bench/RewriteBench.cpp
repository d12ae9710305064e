// The rewrite drivers and the pass manager at scale: a greedy run of a
// trivial pattern and a full type conversion over elementwise chains of
// 10,000 and 100,000 operations (the time per operation should grow by at
// most 1.5 times from the small to the large size), the drivers' own cost
// over the large chain (a greedy run whose patterns never match at most 5
// times the bare walk, a full conversion with nothing to convert at most 6
// times), and a function pipeline over 64 functions on 1 and on 8 threads
// (8 threads should be at least 4 times faster).
// bench-requires: KovaIR KovaTosaDialect

#include "BenchModules.h"

#include "kova/Pass/PassManager.h"
#include "kova/Transforms/DialectConversion.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <malloc.h>

using namespace kova;

namespace {

bench::ParsedModel &chain(int64_t ops) {
  return bench::parsedModel("--kind eltwise --ops " + std::to_string(ops));
}

/// The reference: a walk reading every operand and result type.
void BM_BareWalk(benchmark::State &state) {
  bench::ParsedModel &m = chain(state.range(0));
  bench::runBareWalk(state, m.root());
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_BareWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// tosa.tanh => tosa.tanh {seen}: changes each tanh once.
class MarkTanh : public RewritePattern {
public:
  explicit MarkTanh(KovaContext *context) : RewritePattern("tosa.tanh", 1, context) {}
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const override {
    if (op->hasAttr("seen"))
      return failure();
    rewriter.modifyOpInPlace(op, [&] { op->setAttr("seen", rewriter.getUnitAttr()); });
    return success();
  }
};

void BM_Greedy(benchmark::State &state) {
  bench::ParsedModel &m = chain(state.range(0));
  RewritePatternSet patterns(m.context.get());
  patterns.add<MarkTanh>(m.context.get());
  FrozenRewritePatternSet frozen(std::move(patterns));
  for (auto _ : state) {
    state.PauseTiming();
    Operation *copy = m.module->getOperation()->clone();
    state.ResumeTiming();
    bool changed = false;
    if (failed(
            applyPatternsGreedily(copy->getRegion(0), frozen, GreedyRewriteConfig(), &changed)) ||
        !changed) {
      state.SkipWithError("the greedy run did not converge after a change");
      break;
    }
    state.PauseTiming();
    copy->erase();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_Greedy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// A pattern rooted at `rootName` that always declines.
class NeverMatches : public RewritePattern {
public:
  NeverMatches(StringRef rootName, KovaContext *context) : RewritePattern(rootName, 1, context) {}
  LogicalResult matchAndRewrite(Operation *, PatternRewriter &) const override { return failure(); }
};

/// The greedy driver's own cost: one sweep in which every operation of the
/// chain is looked at and its patterns decline.
void BM_GreedyNoMatch(benchmark::State &state) {
  bench::ParsedModel &m = chain(state.range(0));
  KovaContext *context = m.context.get();
  RewritePatternSet patterns(context);
  for (StringRef name : {"tosa.add", "tosa.mul", "tosa.clamp", "tosa.tanh"})
    patterns.add<NeverMatches>(name, context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  Region &body = m.root()->getRegion(0);
  for (auto _ : state) {
    bool changed = true;
    if (failed(applyPatternsGreedily(body, frozen, GreedyRewriteConfig(), &changed)) || changed) {
      state.SkipWithError("a pattern that never matches changed the module");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_GreedyNoMatch)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Tensors of `from` elements become tensors of `to` elements.
class ElementTypeConverter : public TypeConverter {
public:
  ElementTypeConverter(Type from, Type to) {
    registerConversion([](Type type) { return type; });
    registerConversion([from, to](RankedTensorType type) -> Type {
      if (type.getElementType() != from)
        return type;
      return RankedTensorType::get(type.getShape(), to, type.getEncoding());
    });
    auto cast = [](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
      if (inputs.size() != 1)
        return Value();
      return builder.create<UnrealizedConversionCastOp>(loc, TypeRange(type), inputs)->getResult(0);
    };
    addSourceMaterialization(cast);
    addTargetMaterialization(cast);
  }
};

/// Any TOSA operation => the same operation on converted types.
class RebuildWithConvertedTypes : public ConversionPattern {
public:
  RebuildWithConvertedTypes(const TypeConverter &converter, KovaContext *context)
      : ConversionPattern(converter, MatchAnyOpTypeTag(), 0, context) {}
  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    ruda::SmallVector<Type, 2> types;
    if (failed(typeConverter->convertTypes(op->getResultTypes(), types)))
      return failure();
    OperationState state(op->getLoc(), op->getName());
    state.addOperands(ValueRange(operands));
    state.addTypes(types);
    state.addAttributes(op->getAttrs());
    rewriter.replaceOp(op, rewriter.create(state));
    return success();
  }
};

/// TOSA operations are legal when the converter leaves their types alone.
struct TypeConversionSetup {
  TypeConversionSetup(KovaContext *context, Type from, Type to)
      : converter(from, to), target(*context) {
    target.setDialectAction({"tosa"}, ConversionTarget::LegalizationAction::Dynamic);
    target.setLegalityCallback({"tosa"}, [this](Operation *op) { return converter.isLegal(op); });
    target.addLegalOp("func.func");
    target.addLegalOp("func.return");
    target.addLegalOp("builtin.unrealized_conversion_cast");
    RewritePatternSet set(context);
    set.add<RebuildWithConvertedTypes>(converter, context);
    patterns = FrozenRewritePatternSet(std::move(set));
  }

  ElementTypeConverter converter;
  ConversionTarget target;
  FrozenRewritePatternSet patterns;
};

/// Every operation of the chain goes from f32 to f16.
void BM_FullConversion(benchmark::State &state) {
  bench::ParsedModel &m = chain(state.range(0));
  KovaContext *context = m.context.get();
  TypeConversionSetup setup(context, Float32Type::get(context), Float16Type::get(context));
  const ConversionTarget &target = setup.target;
  const FrozenRewritePatternSet &frozen = setup.patterns;
  for (auto _ : state) {
    state.PauseTiming();
    Operation *copy = m.module->getOperation()->clone();
    Operation *function = &copy->getRegion(0).front().front();
    state.ResumeTiming();
    if (failed(applyFullConversion(function, target, frozen))) {
      state.SkipWithError("the conversion failed");
      break;
    }
    state.PauseTiming();
    copy->erase();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_FullConversion)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// The conversion driver's own cost: f16 becomes f32 over the f32 chain, so
/// every operation is legal and nothing changes.
void BM_FullConversionNothingToConvert(benchmark::State &state) {
  bench::ParsedModel &m = chain(state.range(0));
  KovaContext *context = m.context.get();
  TypeConversionSetup setup(context, Float16Type::get(context), Float32Type::get(context));
  Operation *function = &m.root()->getRegion(0).front().front();
  for (auto _ : state) {
    if (failed(applyFullConversion(function, setup.target, setup.patterns))) {
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_FullConversionNothingToConvert)->Arg(100000)->Unit(benchmark::kMillisecond);

/// A function pass that runs the greedy driver with MarkTanh, as a
/// canonicalisation would.
class GreedyPass : public PassWrapper<GreedyPass, OperationPass<func::FuncOp>> {
public:
  StringRef getArgument() const override { return "bench-greedy"; }
  LogicalResult initialize(KovaContext *context) override {
    RewritePatternSet set(context);
    set.add<MarkTanh>(context);
    patterns = FrozenRewritePatternSet(std::move(set));
    return success();
  }
  void runOnOperation() override {
    if (failed(applyPatternsGreedily(getOperation().getOperation(), patterns)))
      markPassFailed();
  }

private:
  FrozenRewritePatternSet patterns;
};

void BM_FunctionPipeline(benchmark::State &state) {
  bench::ParsedModel &m = bench::parsedModel("--kind resnet --ops 128000 --funcs 64");
  PassManager pm(m.context.get());
  pm.setThreadCount(unsigned(state.range(0)));
  pm.enableVerifier(false);
  pm.addNestedPass<func::FuncOp>(std::make_unique<GreedyPass>());
  for (auto _ : state) {
    if (failed(pm.run(m.module->getOperation()))) {
      state.SkipWithError("the pipeline failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_FunctionPipeline)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  // Freed memory stays with the allocator, as in a long-running compiler,
  // so that each iteration of the large runs does not fault fresh pages in
  // again after the previous one handed them back.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return bench::runBenchmarks(
      argc, argv,
      {{"bare walk: time per op, 100k over 10k (reference)", "BM_BareWalk/10000",
        "BM_BareWalk/100000", true},
       {"greedy: time per op, 100k over 10k (goal: at most 1.5)", "BM_Greedy/10000",
        "BM_Greedy/100000", true},
       {"conversion: time per op, 100k over 10k (goal: at most 1.5)", "BM_FullConversion/10000",
        "BM_FullConversion/100000", true},
       {"greedy, no match: time over the bare walk (goal: at most 5)", "BM_GreedyNoMatch/100000",
        "BM_BareWalk/100000"},
       {"conversion, all legal: time over bare walk (goal: at most 6)",
        "BM_FullConversionNothingToConvert/100000", "BM_BareWalk/100000"},
       {"function pipeline: 1 thread over 8 threads (goal: at least 4)",
        "BM_FunctionPipeline/1/real_time", "BM_FunctionPipeline/8/real_time"}});
}
