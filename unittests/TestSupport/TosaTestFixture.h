// A context with the TOSA and func dialects loaded, and helpers to parse
// IR text and capture diagnostics, shared by the TOSA dialect tests; and
// the same with a module that the builder inserts into.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_TOSATESTFIXTURE_H
#define KOVA_UNITTESTS_TESTSUPPORT_TOSATESTFIXTURE_H

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::testing {

class TosaTest : public ::testing::Test {
protected:
  TosaTest() { context.loadDialect<func::FuncDialect, quant::QuantDialect, tosa::TosaDialect>(); }

  /// Parses `text` (diagnostics captured); null on a parse error.
  OwningOpRef<ModuleOp> parse(StringRef text) { return parseSourceString(text, &context); }

  /// The function `@f(args)` holding `body` and a func.return.
  static std::string inFunction(StringRef args, StringRef body) {
    return "func.func @f(" + std::string(args) + ") {\n" + std::string(body) +
           "\n  func.return\n}\n";
  }

  /// The first operation named `name` in `module`.
  static Operation *findOp(ModuleOp module, StringRef name) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    return found;
  }

  static std::string print(Operation *op, bool generic = false) {
    std::string text;
    ruda::raw_string_ostream os(text);
    op->print(os, OpPrintingFlags().printGenericOpForm(generic));
    os.flush();
    return text;
  }

  static std::string print(Attribute attr) {
    std::string text;
    ruda::raw_string_ostream os(text);
    attr.print(os);
    os.flush();
    return text;
  }

  static std::string print(Type type) {
    std::string text;
    ruda::raw_string_ostream os(text);
    type.print(os);
    os.flush();
    return text;
  }

  /// The messages of the captured error diagnostics, joined by line feeds.
  std::string errors() const {
    std::string text;
    for (const CapturedDiagnostic &d : diagnostics.getDiagnostics()) {
      if (d.severity != DiagnosticSeverity::Error)
        continue;
      if (!text.empty())
        text += "\n";
      text += d.message;
    }
    return text;
  }

  KovaContext context;
  CapturingDiagnosticHandler diagnostics{&context};
  OpBuilder builder{&context};
};

/// A TosaTest with a module to build into: the builder inserts at its end.
class TosaModuleTest : public TosaTest {
protected:
  TosaModuleTest() {
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module->getBody());
  }

  Location loc() { return builder.getUnknownLoc(); }
  static RankedTensorType tensor(ArrayRef<int64_t> shape, Type element) {
    return RankedTensorType::get(shape, element);
  }
  /// A value of `type` defined by an unregistered operation.
  Value source(Type type) {
    OperationState state(loc(), "test.source");
    state.addTypes(type);
    return builder.create(state)->getResult(0);
  }

  OwningOpRef<ModuleOp> module;
};

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_TOSATESTFIXTURE_H
