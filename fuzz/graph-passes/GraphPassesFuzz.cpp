// Fuzz target of "tosa-reduce-transposes", "tosa-arith-const-to-tosa-const" and
// "tosa-experimental-input-shape": a module that parses and verifies goes through each pass on a
// copy of its own. Transpose reduction and constant conversion must leave valid IR, and constant
// conversion must succeed (its one pattern always settles); transpose reduction may fail (a
// constant without elements, or of rank 0, in a chain) but never leave invalid IR. Input shapes
// run with a fixed set of descriptions, good and bad; they may fail and may leave calls that no
// longer match their callee, but the result must print. None may crash, hang or trip a
// sanitizer.
#include "FuzzTarget.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kova;

namespace {

std::string print(Operation *op) {
  std::string text;
  ruda::raw_string_ostream os(text);
  op->print(os, OpPrintingFlags().printGenericOpForm());
  os.flush();
  return text;
}

struct Run {
  std::function<std::unique_ptr<Pass>()> makePass;
  bool mustSucceed, mustVerify;
};

}  // namespace

int kova_fuzz_one(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const Run runs[] = {
      {[] { return tosa::createTosaReduceTransposes(); }, false, true},
      {[] { return tosa::createTosaArithConstantToTosaConstPass(); }, true, true},
      {[] {
         return tosa::createTosaInputShapePass({"arg0:1x2x3", "arg1:4"});
       },
       false, false},
      {[] {
         return tosa::createTosaInputShapePass({"arg0:", "arg2:2x2x"});
       },
       false, false},
      {[] { return tosa::createTosaInputShapePass({"arg0:2x0"}); }, false, false},
      {[] { return tosa::createTosaInputShapePass({"argx:1"}); }, false, false},
  };
  for (const Run &run : runs) {
    // A fresh context per run, so that nothing one run leaves behind can affect the next.
    KovaContext context;
    context.loadDialect<func::FuncDialect, arith::ArithDialect, tensor::TensorDialect,
                        tosa::TosaDialect>();
    ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) { return success(); });
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "fuzz.kir");
    if (!module || failed(verify(module->getOperation())))
      return 0;
    std::unique_ptr<Pass> pass = run.makePass();
    std::string argument = pass->getArgument().str();
    PassManager pm(&context);
    pm.enableVerifier(false);
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    if (failed(pm.run(module->getOperation())) && run.mustSucceed) {
      std::fprintf(stderr, "%s failed on valid IR:\n%s\n", argument.c_str(), text.c_str());
      std::abort();
    }
    if (run.mustVerify && failed(verify(module->getOperation()))) {
      std::fprintf(stderr, "%s left invalid IR:\n%s\n", argument.c_str(),
                   print(module->getOperation()).c_str());
      std::abort();
    }
    (void)print(module->getOperation());
  }
  return 0;
}
