// The i64-to-i32 narrowing over a 64 MiB i64 constant, dense and as a
// resource, each at most 3 times a plain loop that checks and converts the
// same data; and the pass over the 100,000-operation elementwise chain, where
// nothing is to narrow, at most 1.5 times a full conversion with the same
// converter and target and no patterns.
// bench-requires: KovaIR KovaTosaDialect KovaTosaTransforms

#include "BenchModules.h"

#include "tosa-transforms/Passes.h"

#include "kova/IR/DenseElementsAttr.h"
#include "kova/Pass/PassManager.h"
#include "kova/Transforms/DialectConversion.h"

#include <malloc.h>

#include <limits>
#include <vector>

using namespace kova;

namespace {

constexpr int64_t kNumElements = (64 << 20) / sizeof(int64_t);

/// 64 MiB of i64 values that all fit in 32 bits, none repeated nearby.
const std::vector<int64_t> &values() {
  static auto *data = [] {
    auto *v = new std::vector<int64_t>(kNumElements);
    for (int64_t i = 0; i < kNumElements; ++i)
      (*v)[i] = (i * 2654435761LL) % 2147483647LL - 1073741823LL;
    return v;
  }();
  return *data;
}

/// A module whose one function returns a constant of `values()`, held either
/// as a dense attribute or as a resource.
struct ConstantModel {
  std::unique_ptr<KovaContext> context;
  OwningOpRef<ModuleOp> module;
};

ConstantModel &constantModel(bool resource) {
  static ConstantModel *models[2] = {nullptr, nullptr};
  ConstantModel *&m = models[resource];
  if (m)
    return *m;
  m = new ConstantModel;
  m->context = bench::makeContext();
  std::string type = "tensor<" + std::to_string(kNumElements) + "xi64>";
  std::string source = "module {\n  func.func @f() -> " + type +
                       " {\n    %0 = tosa.const {values = dense<0> : " + type + "} : () -> " +
                       type + "\n    func.return %0 : " + type + "\n  }\n}\n";
  m->module = parseSourceString(source, m->context.get(), "constant.kir");
  if (!m->module) {
    std::fprintf(stderr, "the constant module does not parse\n");
    std::abort();
  }
  Operation *constant = nullptr;
  m->module->getOperation()->walk([&](Operation *op) {
    if (ruda::isa<tosa::ConstOp>(op))
      constant = op;
  });
  auto shaped = ruda::cast<ShapedType>(constant->getResult(0).getType());
  ArrayRef<char> raw(reinterpret_cast<const char *>(values().data()),
                     values().size() * sizeof(int64_t));
  Attribute attr;
  if (resource)
    attr = DenseResourceElementsAttr::get(
        shaped, "weights", HeapAsmResourceBlob::allocateAndCopyWithAlign(raw, alignof(int64_t)));
  else
    attr = DenseElementsAttr::getFromRawBuffer(shaped, raw);
  constant->setAttr("values", attr);
  return *m;
}

/// Narrows a fresh copy of the constant's module each iteration; the copy is
/// made and destroyed outside the timing.
void runConstant(benchmark::State &state, bool resource) {
  ConstantModel &m = constantModel(resource);
  PassManager pm(m.context.get());
  pm.enableVerifier(false);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaNarrowI64ToI32Pass());
  for (auto _ : state) {
    state.PauseTiming();
    OwningOpRef<Operation *> copy(m.module->getOperation()->clone());
    state.ResumeTiming();
    if (failed(pm.run(copy.get()))) {
      state.SkipWithError("the pass failed");
      break;
    }
    state.PauseTiming();
    // The context keeps a narrowed resource's blob for its whole life; it is
    // released here so that each iteration writes into recycled memory, as
    // the plain loop does, rather than into pages never touched before.
    if (resource)
      copy->walk([](Operation *op) {
        auto attr = ruda::dyn_cast_if_present<DenseResourceElementsAttr>(op->getAttr("values"));
        if (attr && attr.getElementType().isInteger(32))
          attr.getRawHandle().getResource()->setBlob(AsmResourceBlob());
      });
    copy = nullptr;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kNumElements * int64_t(sizeof(int64_t)));
}

void BM_NarrowDenseConstant(benchmark::State &state) {
  runConstant(state, false);
}
BENCHMARK(BM_NarrowDenseConstant)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NarrowResourceConstant(benchmark::State &state) {
  runConstant(state, true);
}
BENCHMARK(BM_NarrowResourceConstant)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The plain loop: every value checked against the 32-bit range and stored
/// into a new buffer.
void BM_PlainConversionLoop(benchmark::State &state) {
  const std::vector<int64_t> &in = values();
  for (auto _ : state) {
    std::vector<int32_t> out(in.size());
    bool fits = true;
    for (size_t i = 0; i < in.size(); ++i) {
      int64_t v = in[i];
      fits &= v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      out[i] = int32_t(v);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(fits);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kNumElements * int64_t(sizeof(int64_t)));
}
BENCHMARK(BM_PlainConversionLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

bench::ParsedModel &chain() {
  return bench::parsedModel("--kind eltwise --ops 100000");
}

void BM_NarrowNothingToNarrow(benchmark::State &state) {
  bench::ParsedModel &m = chain();
  PassManager pm(m.context.get());
  pm.enableVerifier(false);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaNarrowI64ToI32Pass());
  for (auto _ : state) {
    if (failed(pm.run(m.module->getOperation()))) {
      state.SkipWithError("the pass failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_NarrowNothingToNarrow)->Unit(benchmark::kMillisecond);

/// The pass's converter and target in default mode, with no patterns.
void BM_NarrowDriverAlone(benchmark::State &state) {
  bench::ParsedModel &m = chain();
  KovaContext *context = m.context.get();
  TypeConverter converter;
  converter.registerConversion([](Type type) { return type; });
  converter.registerConversion([context](IntegerType type) -> Type {
    if (type.getWidth() == 64)
      return IntegerType::get(context, 32, IntegerType::Signless);
    return type;
  });
  // The element type a tensor of `element` takes: null when it stays.
  auto convertElement = [&converter](Type element) -> Type {
    if (!ruda::isa<IntegerType>(element))
      return Type();
    Type converted = converter.convertType(element);
    return converted == element ? Type() : converted;
  };
  converter.registerConversion([convertElement](RankedTensorType type) -> Type {
    Type converted = convertElement(type.getElementType());
    return converted ? RankedTensorType::get(type.getShape(), converted, type.getEncoding()) : type;
  });
  converter.registerConversion([convertElement](UnrankedTensorType type) -> Type {
    Type converted = convertElement(type.getElementType());
    return converted ? UnrankedTensorType::get(converted) : type;
  });
  using Action = ConversionTarget::LegalizationAction;
  ConversionTarget target(*context);
  target.setDialectAction({"tosa"}, Action::Dynamic);
  target.setLegalityCallback({"tosa"}, [&converter](Operation *op) {
    return converter.isLegal(op->getResultTypes()) && converter.isLegal(op->getOperandTypes());
  });
  target.addDynamicallyLegalOp("func.func", [](Operation *) { return true; });
  target.addDynamicallyLegalOp("func.return", [](Operation *) { return true; });
  FrozenRewritePatternSet empty{RewritePatternSet(context)};
  Operation *f = &m.root()->getRegion(0).front().front();
  for (auto _ : state) {
    if (failed(applyFullConversion(f, target, empty, ConversionConfig()))) {
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * m.numOps);
}
BENCHMARK(BM_NarrowDriverAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  return bench::runBenchmarks(
      argc, argv,
      {{"dense constant over the plain loop (goal: at most 3)",
        "BM_NarrowDenseConstant/iterations:10", "BM_PlainConversionLoop/iterations:10"},
       {"resource constant over the plain loop (goal: at most 3)",
        "BM_NarrowResourceConstant/iterations:10", "BM_PlainConversionLoop/iterations:10"},
       {"nothing to narrow over the driver alone (goal: at most 1.5)", "BM_NarrowNothingToNarrow",
        "BM_NarrowDriverAlone"}});
}
