// What the fuzz targets of passes share: a quiet context with the dialects the driver loads, the
// parse-and-verify step that picks their inputs, and one run of a pass pipeline on a copy of the
// module, after which the result is verified and printed.

#ifndef KOVA_FUZZ_PASSFUZZSUPPORT_H
#define KOVA_FUZZ_PASSFUZZSUPPORT_H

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

#include <cstddef>
#include <cstdint>
#include <string>

namespace kova::fuzz {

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

/// The module of the input when it parses and verifies (passes run after verification; what
/// does not verify is not their input), else null.
inline OwningOpRef<ModuleOp> parseVerified(const uint8_t *data, size_t size, FuzzContext &context) {
  std::string text(reinterpret_cast<const char *>(data), size);
  OwningOpRef<ModuleOp> module = parseSourceString(text, context.get(), "fuzz.kir");
  if (!module || failed(verify(module->getOperation())))
    return {};
  return module;
}

/// Runs the passes that `addPasses` adds, on one thread without the verifier, on a copy of
/// `module`; then verifies the copy and prints it in the generic form.
template <typename AddPassesFn>
void runOnCopy(FuzzContext &context, ModuleOp module, AddPassesFn &&addPasses) {
  OwningOpRef<ModuleOp> copy(ruda::cast<ModuleOp>(module.getOperation()->clone()));
  PassManager pm(context.get());
  pm.enableVerifier(false);
  pm.setThreadCount(1);
  addPasses(pm);
  (void)pm.run(copy->getOperation());
  (void)verify(copy->getOperation());
  std::string printed;
  ruda::raw_string_ostream os(printed);
  copy->getOperation()->print(os, OpPrintingFlags().printGenericOpForm());
}

}  // namespace kova::fuzz

#endif  // KOVA_FUZZ_PASSFUZZSUPPORT_H
