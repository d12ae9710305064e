// Fuzz target of the pipelines "tosa-make-broadcastable" and "tosa-layerwise-constant-fold" (its
// option off and on): a module that parses and verifies must come out of each pipeline with the
// pass succeeded and the IR still valid, never in a crash, a hang or a sanitizer report. Neither
// pass may fail on valid IR: rank alignment never does, and the folds always settle.
#include "FuzzTarget.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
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

using namespace kova;

namespace {
std::string print(Operation *op) {
  std::string text;
  ruda::raw_string_ostream os(text);
  op->print(os, OpPrintingFlags().printGenericOpForm());
  os.flush();
  return text;
}
}  // namespace

int kova_fuzz_one(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const std::function<std::unique_ptr<Pass>()> pipelines[] = {
      [] { return tosa::createTosaMakeBroadcastablePass(); },
      [] { return tosa::createTosaLayerwiseConstantFoldPass(); },
      [] {
        return tosa::createTosaLayerwiseConstantFoldPass(
            tosa::TosaLayerwiseConstantFoldPassOptions{true});
      },
  };
  for (const auto &makePass : pipelines) {
    // A fresh context per run, so that nothing one run leaves behind (resource keys, uniqued
    // attributes) can affect the next.
    KovaContext context;
    context.loadDialect<func::FuncDialect, arith::ArithDialect, tosa::TosaDialect>();
    ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) { return success(); });
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "fuzz.kir");
    if (!module || failed(verify(module->getOperation())))
      return 0;
    std::unique_ptr<Pass> pass = makePass();
    std::string argument = pass->getArgument().str();
    PassManager pm(&context);
    pm.enableVerifier(false);
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    if (failed(pm.run(module->getOperation()))) {
      std::fprintf(stderr, "%s failed on valid IR:\n%s\n", argument.c_str(), text.c_str());
      std::abort();
    }
    if (failed(verify(module->getOperation()))) {
      std::fprintf(stderr, "%s left invalid IR:\n%s\n", argument.c_str(),
                   print(module->getOperation()).c_str());
      std::abort();
    }
    (void)print(module->getOperation());
  }
  return 0;
}
