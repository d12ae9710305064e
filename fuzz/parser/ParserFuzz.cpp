// Fuzz target of the textual form: parsing any bytes must end in a module or in an error, never
// in a crash, a hang or a sanitizer report. A module that parses is printed; when it verifies,
// the text of both the custom and the generic form must parse again and print the same: the
// printer writes only what the parser reads back.
#include "FuzzTarget.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"
#ifdef KOVA_PARSER_FUZZ_WITH_TOSA
#include "kova/Dialect/Tosa/TosaOps.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kova;

namespace {
DialectRegistry makeRegistry() {
  DialectRegistry registry;
  registry
      .insert<func::FuncDialect, arith::ArithDialect, tensor::TensorDialect, quant::QuantDialect>();
#ifdef KOVA_PARSER_FUZZ_WITH_TOSA
  registry.insert<tosa::TosaDialect>();
#endif
  return registry;
}

std::string print(ModuleOp module, const OpPrintingFlags &flags) {
  std::string text;
  ruda::raw_string_ostream os(text);
  module->print(os, flags);
  return text;
}

/// A context with every dialect, accepting unregistered operations, that drops diagnostics.
class FuzzContext {
public:
  FuzzContext() : context(makeRegistry()), quiet(&context, [](Diagnostic &) { return success(); }) {
    context.loadAllAvailableDialects();
    context.allowUnregisteredDialects();
  }
  KovaContext *get() { return &context; }

private:
  KovaContext context;
  ScopedDiagnosticHandler quiet;
};
}  // namespace

int kova_fuzz_one(const uint8_t *data, size_t size) {
  // A fresh context per input, so nothing one input leaves behind can affect the next.
  FuzzContext context;

  std::string text(reinterpret_cast<const char *>(data), size);
  OwningOpRef<ModuleOp> module = parseSourceString(text, context.get(), "fuzz.kir");
  if (!module)
    return 0;

  if (failed(verify(module->getOperation()))) {
    // Invalid IR must print without crashing, in the generic form (custom printers may rely on
    // what the verifier guarantees); it need not read back: a value used where the rules do not
    // allow it has no name there.
    OpPrintingFlags generic;
    generic.printGenericOpForm();
    (void)print(*module, generic);
    return 0;
  }
  // Valid IR reads back from both forms and prints the same again.
  OpPrintingFlags custom, generic;
  generic.printGenericOpForm();
  for (const OpPrintingFlags &flags : {custom, generic}) {
    std::string printed = print(*module, flags);
    // Another context, where resource keys are free again and so keep their names.
    FuzzContext other;
    OwningOpRef<ModuleOp> again = parseSourceString(printed, other.get(), "printed.kir");
    if (!again) {
      std::fprintf(stderr, "printed text does not parse:\n%s\n", printed.c_str());
      std::abort();
    }
    std::string reprinted = print(*again, flags);
    if (reprinted != printed) {
      std::fprintf(stderr, "printing is not stable:\n%s\n---\n%s\n", printed.c_str(),
                   reprinted.c_str());
      std::abort();
    }
  }
  return 0;
}
