// A context for the benchmarks with every dialect of the platform loaded, as
// the driver has it.

#ifndef KOVA_BENCH_BENCHDIALECTS_H
#define KOVA_BENCH_BENCHDIALECTS_H

#include "BenchCommon.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/KovaContext.h"
#ifdef KOVA_BENCH_HAVE_TOSA
#include "kova/Dialect/Tosa/TosaOps.h"
#endif

#include <memory>

namespace kova::bench {

inline std::unique_ptr<KovaContext> makeContext() {
  DialectRegistry registry;
  registry
      .insert<func::FuncDialect, arith::ArithDialect, tensor::TensorDialect, quant::QuantDialect>();
#ifdef KOVA_BENCH_HAVE_TOSA
  registry.insert<tosa::TosaDialect>();
#endif
  auto context = std::make_unique<KovaContext>(registry);
  context->loadAllAvailableDialects();
  return context;
}

}  // namespace kova::bench

#endif  // KOVA_BENCH_BENCHDIALECTS_H
