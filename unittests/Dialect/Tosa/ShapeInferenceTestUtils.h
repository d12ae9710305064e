// A table runner for the TOSA shape-inference tests. A case names an
// operation, its operands and attributes; the runner builds a function that
// holds the operation in the generic form (function arguments for tensor
// operands, tosa.const_shape and tosa.const operations for the others),
// calls the operation's inferReturnTypeComponents the two ways callers do
// (inherent attributes as properties with the discardable ones as
// attributes; all of them as attributes without properties) and compares
// the components with the expected text: "[1, 8, ?]" per result, "*" for an
// unranked one, results joined by "; ", or "failure".
#ifndef KOVA_UNITTESTS_DIALECT_TOSA_SHAPEINFERENCETESTUTILS_H
#define KOVA_UNITTESTS_DIALECT_TOSA_SHAPEINFERENCETESTUTILS_H

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kova::testing {

/// An unknown size in expected shapes.
inline constexpr int64_t Q = dynamicSize;

/// "[1, ?, 3]" for the sizes given.
inline std::string dims(std::initializer_list<int64_t> sizes) {
  std::string text = "[";
  bool first = true;
  for (int64_t s : sizes) {
    if (!first)
      text += ", ";
    first = false;
    text += s == Q ? std::string("?") : std::to_string(s);
  }
  return text + "]";
}

inline const std::string unranked = "*";
inline const std::string fails = "failure";

/// An operand of a case: a tensor type (a function argument), the values of
/// a tosa.const_shape, or a tosa.const's value attribute with its type.
struct Operand {
  enum Kind { Argument, Shape, Constant } kind;
  std::string text;
};
inline Operand arg(std::string type) {
  return {Operand::Argument, std::move(type)};
}
inline Operand shape(std::initializer_list<int64_t> values) {
  std::string text;
  for (int64_t v : values)
    text += (text.empty() ? "" : ", ") + std::to_string(v);
  return {Operand::Shape, text};
}
inline Operand constant(std::string valueAndType) {
  return {Operand::Constant, std::move(valueAndType)};
}

struct InferCase {
  const char *name;
  const char *op;
  std::vector<Operand> operands;
  std::string attrs;
  std::string expected;
  unsigned numResults = 1;
};

inline std::ostream &operator<<(std::ostream &os, const InferCase &c) {
  return os << c.name;
}

class ShapeInferenceTest : public ::testing::TestWithParam<InferCase> {
protected:
  ShapeInferenceTest() {
    context.loadDialect<func::FuncDialect, quant::QuantDialect, tosa::TosaDialect>();
  }

  /// The function text of a case.
  static std::string buildFunction(const InferCase &c) {
    std::string args, body, names, types;
    for (size_t i = 0; i < c.operands.size(); ++i) {
      const Operand &operand = c.operands[i];
      std::string name = "%v" + std::to_string(i);
      std::string type;
      if (operand.kind == Operand::Argument) {
        type = operand.text;
        args += (args.empty() ? "" : ", ") + name + ": " + type;
      } else if (operand.kind == Operand::Shape) {
        size_t count = operand.text.empty() ? 0 : 1;
        for (char ch : operand.text)
          count += ch == ',';
        type = "!tosa.shape<" + std::to_string(count) + ">";
        body += "  " + name + " = \"tosa.const_shape\"() {values = dense<[" + operand.text +
                "]> : tensor<" + std::to_string(count) + "xindex>} : () -> " + type + "\n";
      } else {
        type = operand.text.substr(operand.text.rfind(" : ") + 3);
        body += "  " + name + " = \"tosa.const\"() {values = " + operand.text + "} : () -> " +
                type + "\n";
      }
      names += (names.empty() ? "" : ", ") + name;
      types += (types.empty() ? "" : ", ") + type;
    }
    std::string results;
    for (unsigned i = 0; i < c.numResults; ++i)
      results += std::string(i ? ", " : "") + "tensor<*xf32>";
    std::string lhs = c.numResults == 1 ? "%r = " : "%r:" + std::to_string(c.numResults) + " = ";
    body += "  " + lhs + "\"" + c.op + "\"(" + names + ")" +
            (c.attrs.empty() ? "" : " {" + c.attrs + "}") + " : (" + types + ") -> (" + results +
            ")\n";
    return "func.func @f(" + args + ") {\n" + body + "  func.return\n}\n";
  }

  static std::string format(ruda::SmallVectorImpl<ShapedTypeComponents> &components) {
    std::string text;
    for (size_t i = 0; i < components.size(); ++i) {
      if (i)
        text += "; ";
      const ShapedTypeComponents &c = components[i];
      if (!c.hasRank()) {
        text += "*";
        continue;
      }
      text += "[";
      for (size_t d = 0; d < c.getDims().size(); ++d) {
        int64_t s = c.getDims()[d];
        text += (d ? ", " : "") + (s == Q ? std::string("?") : std::to_string(s));
      }
      text += "]";
    }
    return text;
  }

  /// The operation of the case's function (the one before func.return).
  Operation *parseCase(const InferCase &c, OwningOpRef<ModuleOp> &module) {
    std::string text = buildFunction(c);
    module = parseSourceString(text, &context);
    if (!module) {
      ADD_FAILURE() << "the case does not parse:\n" << text;
      return nullptr;
    }
    Operation *found = nullptr;
    module->getOperation()->walk([&](Operation *op) {
      if (op->getName().getStringRef() == c.op)
        found = op;
    });
    return found;
  }

  /// Runs the inference with the attributes split as the pass splits them
  /// (`asProperties`) or all passed as attributes.
  static std::string infer(Operation *op, bool asProperties) {
    auto iface = ruda::dyn_cast<InferShapedTypeOpInterface>(op);
    if (!iface)
      return "no inference";
    ruda::SmallVector<ShapedTypeComponents, 2> components;
    DictionaryAttr attributes =
        asProperties ? op->getDiscardableAttrDictionary() : op->getAttrDictionary();
    DictionaryAttr properties = asProperties ? op->getPropertiesStorage() : DictionaryAttr();
    if (failed(iface.inferReturnTypeComponents(op->getContext(), op->getLoc(),
                                               ValueShapeRange(op->getOperands()), attributes,
                                               properties, op->getRegions(), components))) {
      if (!components.empty())
        return "failure that left components";
      return fails;
    }
    return format(components);
  }

  void runCase(const InferCase &c) {
    OwningOpRef<ModuleOp> module;
    Operation *op = parseCase(c, module);
    ASSERT_TRUE(op) << buildFunction(c);
    EXPECT_EQ(infer(op, true), c.expected) << buildFunction(c);
    EXPECT_EQ(infer(op, false), c.expected) << "attributes only\n" << buildFunction(c);
  }

  KovaContext context;
  CapturingDiagnosticHandler diagnostics{&context};
};

/// Names the instantiations of a case table after the cases.
inline std::string caseName(const ::testing::TestParamInfo<InferCase> &info) {
  return info.param.name;
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_DIALECT_TOSA_SHAPEINFERENCETESTUTILS_H
