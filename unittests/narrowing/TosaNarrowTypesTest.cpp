// The i64-to-i32 and f64-to-f32 narrowing passes from C++: the type each kind
// of type takes through a narrowed signature, and the values a dense constant
// takes in both modes, read back through the reference evaluator, and
// default-mode narrowing checked numerically against the wide function.
#include "ReferenceEvaluator.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

#include <cmath>
#include <limits>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

class TosaNarrowTypesTest : public ValidationTest {
protected:
  bool run(bool floatPass, bool aggressive, ModuleOp module) {
    PassManager pm(&context);
    if (floatPass)
      pm.addNestedPass<func::FuncOp>(createTosaNarrowF64ToF32Pass({aggressive, true}));
    else
      pm.addNestedPass<func::FuncOp>(createTosaNarrowI64ToI32Pass({aggressive, true}));
    return succeeded(pm.run(module.getOperation()));
  }
  static func::FuncOp firstFunction(ModuleOp module) {
    func::FuncOp f;
    module.getOperation()->walk([&](func::FuncOp op) {
      if (!f)
        f = op;
    });
    return f;
  }
  static std::string functionType(ModuleOp module) {
    std::string type;
    ruda::raw_string_ostream os(type);
    firstFunction(module).getFunctionType().print(os);
    os.flush();
    return type;
  }
};

TEST_F(TosaNarrowTypesTest, TypeOfEachKind) {
  struct Case {
    const char *input;
    const char *integerPass;  // The type after tosa-narrow-i64-to-i32.
    const char *floatPass;    // The type after tosa-narrow-f64-to-f32.
  };
  const Case cases[] = {
      {"tensor<2xi64>", "tensor<2xi32>", "tensor<2xi64>"},
      {"tensor<2xsi64>", "tensor<2xi32>", "tensor<2xsi64>"},
      {"tensor<2xui64>", "tensor<2xi32>", "tensor<2xui64>"},
      {"tensor<2xi32>", "tensor<2xi32>", "tensor<2xi32>"},
      {"tensor<2xi1>", "tensor<2xi1>", "tensor<2xi1>"},
      {"tensor<2xui8>", "tensor<2xui8>", "tensor<2xui8>"},
      {"tensor<2xf64>", "tensor<2xf64>", "tensor<2xf32>"},
      {"tensor<2xf32>", "tensor<2xf32>", "tensor<2xf32>"},
      {"tensor<2xf16>", "tensor<2xf16>", "tensor<2xf16>"},
      {"tensor<2xbf16>", "tensor<2xbf16>", "tensor<2xbf16>"},
      {"tensor<?x3xi64, \"enc\">", "tensor<?x3xi32, \"enc\">", "tensor<?x3xi64, \"enc\">"},
      {"tensor<?x3xf64, \"enc\">", "tensor<?x3xf64, \"enc\">", "tensor<?x3xf32, \"enc\">"},
      {"tensor<*xi64>", "tensor<*xi32>", "tensor<*xi64>"},
      {"tensor<*xf64>", "tensor<*xf64>", "tensor<*xf32>"},
      // Vectors are neither ranked nor unranked tensors: they stay.
      {"vector<4xi64>", "vector<4xi64>", "vector<4xi64>"},
      {"vector<4xf64>", "vector<4xf64>", "vector<4xf64>"},
  };
  for (const Case &c : cases) {
    for (bool floatPass : {false, true}) {
      std::string text = std::string("func.func @f(%a: ") + c.input + ") -> " + c.input +
                         " {\n  func.return %a : " + c.input + "\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << c.input;
      ASSERT_TRUE(run(floatPass, false, *module)) << c.input << diagnostics.str();
      const char *expected = floatPass ? c.floatPass : c.integerPass;
      EXPECT_EQ(functionType(*module), std::string("(") + expected + ") -> " + expected)
          << c.input << (floatPass ? " (float pass)" : " (integer pass)");
    }
  }
}

TEST_F(TosaNarrowTypesTest, DenseValuesInBothModes) {
  const double nan = std::nan("");
  struct Case {
    const char *values;  // The constant's attribute.
    const char *type;    // Its wide tensor type.
    bool floatPass;
    // The narrowed elements in default mode (nullopt: refused), then in
    // aggressive mode.
    std::optional<std::vector<double>> exact;
    std::vector<double> saturated;
  };
  const Case cases[] = {
      {"dense<[2147483647, -2147483648]>",
       "tensor<2xi64>",
       false,
       std::vector<double>{2147483647, -2147483648.0},
       {2147483647, -2147483648.0}},
      {"dense<2147483648>", "tensor<1xi64>", false, std::nullopt, {2147483647}},
      {"dense<-2147483649>", "tensor<1xi64>", false, std::nullopt, {-2147483648.0}},
      {"dense<2147483647>", "tensor<1xui64>", false, std::vector<double>{2147483647}, {2147483647}},
      {"dense<2147483648>", "tensor<1xui64>", false, std::nullopt, {2147483647}},
      {"dense<18446744073709551615>", "tensor<1xui64>", false, std::nullopt, {2147483647}},
      {"dense<7>", "tensor<3xi64>", false, std::vector<double>{7, 7, 7}, {7, 7, 7}},
      {"dense<[7, 2147483648, -3]>", "tensor<3xi64>", false, std::nullopt, {7, 2147483647, -3}},
      {"dense<[1.5, -0.0]>", "tensor<2xf64>", true, std::vector<double>{1.5, -0.0}, {1.5, -0.0}},
      {"dense<0.1>", "tensor<1xf64>", true, std::nullopt, {double(0.1f)}},
      {"dense<1.0e300>",
       "tensor<1xf64>",
       true,
       std::nullopt,
       {std::numeric_limits<double>::infinity()}},
      {"dense<0x7FF8000000000000>", "tensor<1xf64>", true, std::vector<double>{nan}, {nan}},
      {"dense<2.5>",
       "tensor<4xf64>",
       true,
       std::vector<double>{2.5, 2.5, 2.5, 2.5},
       {2.5, 2.5, 2.5, 2.5}},
  };
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  for (const Case &c : cases) {
    for (bool aggressive : {false, true}) {
      std::string text = std::string("func.func @f() -> ") + c.type +
                         " {\n  %0 = tosa.const {values = " + c.values + " : " + c.type +
                         "} : () -> " + c.type + "\n  func.return %0 : " + c.type + "\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << c.values;
      std::string name =
          std::string(c.values) + " : " + c.type + (aggressive ? " (aggressive)" : " (default)");
      bool ok = run(c.floatPass, aggressive, *module);
      if (!aggressive && !c.exact) {
        EXPECT_FALSE(ok) << name;
        continue;
      }
      ASSERT_TRUE(ok) << name << diagnostics.str();
      std::string error;
      auto result = evaluate(firstFunction(*module), {}, error);
      ASSERT_TRUE(succeeded(result)) << name << ": " << error;
      ASSERT_EQ(result->size(), 1u) << name;
      const std::vector<double> &expected = aggressive ? c.saturated : *c.exact;
      const std::vector<double> &actual = (*result)[0].elements;
      ASSERT_EQ(actual.size(), expected.size()) << name;
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(actual[i], expected[i]))
            << name << " element " << i << ": expected " << expected[i] << ", got " << actual[i];
    }
  }
}

// Default-mode narrowing without boundary conversion computes what the wide
// function computes, on values at the ends of the 32-bit range.
TEST_F(TosaNarrowTypesTest, DefaultModeKeepsValues) {
  struct Case {
    const char *name;
    bool floatPass;
    const char *text;
    std::vector<TensorValue> arguments;
  };
  const Case cases[] = {
      {"i64 data movement",
       false,
       R"(
func.func @f(%a: tensor<2x3xi64>) -> tensor<3x3xi64> {
  %c = "tosa.const"() {values = dense<[[2147483647, -2147483648, 0]]> : tensor<1x3xi64>} : () -> tensor<1x3xi64>
  %0 = "tosa.concat"(%a, %c) {axis = 0 : i32} : (tensor<2x3xi64>, tensor<1x3xi64>) -> tensor<3x3xi64>
  %1 = "tosa.reverse"(%0) {axis = 1 : i32} : (tensor<3x3xi64>) -> tensor<3x3xi64>
  %2 = tosa.transpose %1 {perms = array<i32: 1, 0>} : (tensor<3x3xi64>) -> tensor<3x3xi64>
  func.return %2 : tensor<3x3xi64>
})",
       {{{2, 3}, {1, -1, 2147483647, -2147483648.0, 5, 0}}}},
      {"f64 data movement",
       true,
       R"(
func.func @f(%a: tensor<2x2xf64>) -> tensor<3x2xf64> {
  %c = "tosa.const"() {values = dense<[[1.5, -0.0]]> : tensor<1x2xf64>} : () -> tensor<1x2xf64>
  %0 = "tosa.concat"(%a, %c) {axis = 0 : i32} : (tensor<2x2xf64>, tensor<1x2xf64>) -> tensor<3x2xf64>
  %1 = "tosa.reverse"(%0) {axis = 0 : i32} : (tensor<3x2xf64>) -> tensor<3x2xf64>
  func.return %1 : tensor<3x2xf64>
})",
       {{{2, 2}, {0.5, -2.25, 1024, 3.0}}}},
  };
  for (const Case &c : cases) {
    OwningOpRef<ModuleOp> before = parse(c.text), after = parse(c.text);
    ASSERT_TRUE(before && after) << c.name;
    PassManager pm(&context);
    if (c.floatPass)
      pm.addNestedPass<func::FuncOp>(createTosaNarrowF64ToF32Pass());
    else
      pm.addNestedPass<func::FuncOp>(createTosaNarrowI64ToI32Pass());
    ASSERT_TRUE(succeeded(pm.run(after->getOperation()))) << c.name << diagnostics.str();
    // The body was narrowed, with casts at the wide boundaries.
    std::string text;
    ruda::raw_string_ostream os(text);
    after->getOperation()->print(os);
    os.flush();
    EXPECT_NE(text.find(c.floatPass ? "tensor<1x2xf32>) -> tensor<3x2xf32>"
                                    : "tensor<1x3xi32>) -> tensor<3x3xi32>"),
              std::string::npos)
        << text;
    std::string error;
    auto expected = evaluate(firstFunction(*before), c.arguments, error);
    ASSERT_TRUE(succeeded(expected)) << c.name << ": before: " << error;
    auto actual = evaluate(firstFunction(*after), c.arguments, error);
    ASSERT_TRUE(succeeded(actual)) << c.name << ": after: " << error;
    ASSERT_EQ(expected->size(), actual->size()) << c.name;
    for (size_t r = 0; r < expected->size(); ++r)
      EXPECT_EQ((*expected)[r], (*actual)[r]) << c.name << ": expected " << toString((*expected)[r])
                                              << ", got " << toString((*actual)[r]);
  }
}

}  // namespace
