// Fuzz target of "tosa-convert-integer-type-to-signless" and "tosa-downgrade-1-1-to-1-0": a
// module that parses and verifies must come out of each pipeline without a crash, a hang or a
// sanitizer report. The downgrade never fails on valid IR and leaves valid IR. The signless
// conversion may fail (a constant it cannot rebuild), but then leaves the module exactly as it
// was; when it succeeds, the module is valid and holds no signed or unsigned integer tensor.
#include "FuzzTarget.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"

#include <cstdio>
#include <cstdlib>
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

bool isSignedOrUnsignedTensor(Type type) {
  if (!ruda::isa<RankedTensorType, UnrankedTensorType>(type))
    return false;
  auto element = ruda::dyn_cast<IntegerType>(ruda::cast<ShapedType>(type).getElementType());
  return element && !element.isSignless();
}

// Whether a value, block argument or function type of `module` still holds
// a signed or unsigned integer tensor.
bool holdsSignedTensor(Operation *module) {
  bool found = false;
  module->walk([&](Operation *op) {
    for (Type type : op->getResultTypes())
      found |= isSignedOrUnsignedTensor(type);
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (BlockArgument argument : block.getArguments())
          found |= isSignedOrUnsignedTensor(argument.getType());
    if (auto func = ruda::dyn_cast<func::FuncOp>(op)) {
      FunctionType type = func.getFunctionType();
      for (Type t : type.getInputs())
        found |= isSignedOrUnsignedTensor(t);
      for (Type t : type.getResults())
        found |= isSignedOrUnsignedTensor(t);
    }
  });
  return found;
}

[[noreturn]] void report(const char *what, const std::string &pipeline, const std::string &ir) {
  std::fprintf(stderr, "%s %s:\n%s\n", pipeline.c_str(), what, ir.c_str());
  std::abort();
}

}  // namespace

int kova_fuzz_one(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  enum Pipeline { Signless, Downgrade, Both };
  for (Pipeline pipeline : {Signless, Downgrade, Both}) {
    // A fresh context per run, so that nothing one run leaves behind can affect the next.
    KovaContext context;
    context.loadDialect<func::FuncDialect, arith::ArithDialect, tosa::TosaDialect>();
    ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) { return success(); });
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "fuzz.kir");
    if (!module || failed(verify(module->getOperation())))
      return 0;
    std::string name = pipeline == Signless    ? "tosa-convert-integer-type-to-signless"
                       : pipeline == Downgrade ? "tosa-downgrade-1-1-to-1-0"
                                               : "signless then downgrade";
    std::string before = print(module->getOperation());

    if (pipeline != Downgrade) {
      PassManager pm(&context);
      pm.enableVerifier(false);
      pm.addNestedPass<func::FuncOp>(tosa::createTosaConvertIntegerTypeToSignless());
      if (failed(pm.run(module->getOperation()))) {
        // A failed conversion restores what it changed.
        if (print(module->getOperation()) != before)
          report("changed the IR and failed", name, print(module->getOperation()));
        continue;
      }
      if (failed(verify(module->getOperation())))
        report("left invalid IR", name, print(module->getOperation()));
      if (holdsSignedTensor(module->getOperation()))
        report("left a signed or unsigned tensor", name, print(module->getOperation()));
    }
    if (pipeline != Signless) {
      PassManager pm(&context);
      pm.enableVerifier(false);
      pm.addNestedPass<func::FuncOp>(tosa::createTosaDowngrade1p1To1p0Pass());
      if (failed(pm.run(module->getOperation())))
        report("failed on valid IR", name, text);
      if (failed(verify(module->getOperation())))
        report("left invalid IR", name, print(module->getOperation()));
    }
    (void)print(module->getOperation());
  }
  return 0;
}
