// Fuzz target of the optional decompositions: a module that parses and verifies goes through
// tosa-optional-decompositions, and the result is verified and printed. Neither may crash, hang
// or trip a sanitizer.
#include "FuzzTarget.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"

#include <string>

using namespace kova;

int kova_fuzz_one(const uint8_t *data, size_t size) {
  KovaContext context;
  ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) { return success(); });
  context.loadDialect<func::FuncDialect, tosa::TosaDialect>();
  context.allowUnregisteredDialects();
  std::string text(reinterpret_cast<const char *>(data), size);
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "fuzz.kir");
  // The pass runs after verification; what does not verify is not its input.
  if (!module || failed(verify(module->getOperation())))
    return -1;
  PassManager pm(&context);
  pm.enableVerifier(false);
  pm.setThreadCount(1);
  pm.addNestedPass<func::FuncOp>(tosa::createTosaOptionalDecompositionsPass());
  (void)pm.run(module->getOperation());
  (void)verify(module->getOperation());
  std::string printed;
  ruda::raw_string_ostream os(printed);
  module->getOperation()->print(os, OpPrintingFlags().printGenericOpForm());
  return 0;
}
