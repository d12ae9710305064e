// Fuzz target of the narrowing passes: a module that parses and verifies goes through
// tosa-narrow-i64-to-i32 and tosa-narrow-f64-to-f32 with each combination of
// "aggressive-rewrite" and "convert-function-boundaries", each on its own copy, and the result
// is verified and printed. Neither may crash, hang or trip a sanitizer; a failed conversion must
// leave a module that prints.
#include "FuzzTarget.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"

#include <string>

using namespace kova;

namespace {
/// A context with the dialects the driver loads, accepting unregistered operations, that drops
/// diagnostics.
class FuzzContext {
public:
  FuzzContext() : quiet(&context, [](Diagnostic &) { return success(); }) {
    context.loadDialect<func::FuncDialect, arith::ArithDialect, tensor::TensorDialect,
                        tosa::TosaDialect>();
    context.allowUnregisteredDialects();
  }
  KovaContext *get() { return &context; }

private:
  KovaContext context;
  ScopedDiagnosticHandler quiet;
};
}  // namespace

int kova_fuzz_one(const uint8_t *data, size_t size) {
  FuzzContext context;
  std::string text(reinterpret_cast<const char *>(data), size);
  OwningOpRef<ModuleOp> module = parseSourceString(text, context.get(), "fuzz.kir");
  // The pass runs after verification; what does not verify is not its input.
  if (!module || failed(verify(module->getOperation())))
    return -1;

  for (int options = 0; options < 8; ++options) {
    OwningOpRef<ModuleOp> copy(ruda::cast<ModuleOp>(module->getOperation()->clone()));
    bool aggressive = options & 1;
    bool boundaries = options & 2;
    PassManager pm(context.get());
    pm.enableVerifier(false);
    pm.setThreadCount(1);
    if (options & 4)
      pm.addNestedPass<func::FuncOp>(tosa::createTosaNarrowF64ToF32Pass({aggressive, boundaries}));
    else
      pm.addNestedPass<func::FuncOp>(tosa::createTosaNarrowI64ToI32Pass({aggressive, boundaries}));
    (void)pm.run(copy->getOperation());
    (void)verify(copy->getOperation());
    std::string printed;
    ruda::raw_string_ostream os(printed);
    copy->getOperation()->print(os, OpPrintingFlags().printGenericOpForm());
  }
  return 0;
}
