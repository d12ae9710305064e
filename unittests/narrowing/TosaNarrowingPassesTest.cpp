// The signless-conversion and downgrade passes from C++: their identity and
// clones; the signless mapping of each kind of type through a signature; a
// constant that is illegal only through its result type (IR the verifier
// rejects); and the downgrade checked numerically against the reference
// evaluator, on the values where a rewrite through i8 would go wrong.
#include "NarrowingTestSupport.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

#include <cmath>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Checks the strings, anchor and clone behaviour that a pipeline relies on to find and schedule
// each pass. The expected strings are exact, so renaming a pass or its command-line argument must
// be matched here.
TEST(TosaNarrowingPasses, Identity) {
  struct Case {
    std::unique_ptr<Pass> pass;
    const char *name, *argument, *description;
  };
  Case cases[] = {
      {createTosaConvertIntegerTypeToSignless(), "TosaConvertIntegerTypeToSignless",
       "tosa-convert-integer-type-to-signless", "Convert integer types to signless"},
      {createTosaDowngrade1p1To1p0Pass(), "TosaDowngrade1p1To1p0Pass", "tosa-downgrade-1-1-to-1-0",
       "Downgrade TOSA 1.1 specification constructs to TOSA 1.0"},
  };
  // A Case owns its pass through a unique_ptr and cannot be copied, so the loop has to take it by
  // reference.
  for (Case &c : cases) {
    EXPECT_EQ(c.pass->getName(), c.name);
    EXPECT_EQ(c.pass->getArgument(), c.argument);
    EXPECT_EQ(c.pass->getDescription(), c.description);
    // Both passes are anchored on func.func, which is why runOnFunctions below adds them as nested
    // passes instead of running them on the module.
    EXPECT_EQ(c.pass->getOpName(), std::optional<StringRef>("func.func"));
    DialectRegistry registry;
    c.pass->getDependentDialects(registry);
    EXPECT_TRUE(registry.empty()) << c.name;
    EXPECT_TRUE(c.pass->getPassOptions().getOptions().empty()) << c.name;
    // The clone must report the same TypeID as its source. It is a temporary that lives until the
    // end of this statement, long enough for the comparison.
    EXPECT_EQ(c.pass->clone()->getTypeID(), c.pass->getTypeID()) << c.name;
  }
}

// Adds a pass runner to the validation fixture; the tests below use it with the fixture's context,
// parser and captured diagnostics.
class TosaNarrowingRunTest : public ValidationTest {
protected:
  /// Runs `pass` on every function of `module`, optionally without the
  /// verifier; true when the run succeeded.
  bool runOnFunctions(std::unique_ptr<Pass> pass, ModuleOp module, bool verify = true) {
    PassManager pm(&context);
    // Turning the verifier off lets a test feed in a module that is invalid on purpose; with the
    // default, a pass that leaves invalid IR makes the run fail.
    pm.enableVerifier(verify);
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    return succeeded(pm.run(module.getOperation()));
  }
};

TEST_F(TosaNarrowingRunTest, SignlessMappingOfEachKindOfType) {
  struct Case {
    const char *input;
    const char *expected;
  };
  // Only tensor element types lose their sign: tensor<2xsi32> becomes tensor<2xi32>, while a bare
  // ui8 or si16 stays as it is. Shape, unrankedness and encoding survive the change.
  const Case cases[] = {
      {"tensor<4x8xui8>", "tensor<4x8xi8>"},
      {"tensor<2xsi32>", "tensor<2xi32>"},
      {"tensor<*xui16>", "tensor<*xi16>"},
      {"tensor<?x2xsi64>", "tensor<?x2xi64>"},
      {"tensor<2xui8, \"enc\">", "tensor<2xi8, \"enc\">"},
      {"tensor<3xi32>", "tensor<3xi32>"},
      {"tensor<3xf32>", "tensor<3xf32>"},
      {"ui8", "ui8"},
      {"si16", "si16"},
      {"f16", "f16"},
      {"index", "index"},
  };
  for (const Case &c : cases) {
    // The function returns its own argument, so the same type appears in the signature, the entry
    // block and the return. Converting just one of them would leave a mismatch for the verifier,
    // which is on here.
    std::string text = std::string("func.func @f(%a: ") + c.input + ") -> " + c.input +
                       " {\n  func.return %a : " + c.input + "\n}\n";
    OwningOpRef<ModuleOp> module = parse(text);
    ASSERT_TRUE(module) << c.input;
    ASSERT_TRUE(runOnFunctions(createTosaConvertIntegerTypeToSignless(), *module))
        << c.input << diagnostics.str();
    std::string expected = std::string("(") + c.expected + ") -> " + c.expected;
    std::string type;
    ruda::raw_string_ostream os(type);
    firstFunction(*module).getFunctionType().print(os);
    os.flush();
    EXPECT_EQ(type, expected) << c.input;
  }
}

// A constant whose value is signless but whose result type is unsigned: the
// constant pattern leaves it to the generic pattern, which gives it the
// converted result type, so the pass succeeds with a constant of one type.
TEST_F(TosaNarrowingRunTest, ConstantIllegalOnlyThroughItsResultType) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f() -> tensor<2xi8> {
  %0 = tosa.const {values = dense<[1, -1]> : tensor<2xi8>} : () -> tensor<2xi8>
  func.return %0 : tensor<2xi8>
})");
  ASSERT_TRUE(module);
  Operation *constant = nullptr;
  module->getOperation()->walk([&](ConstOp op) { constant = op.getOperation(); });
  ASSERT_TRUE(constant);
  // The type is changed in place because the mismatch is wanted only after parsing. The return now
  // also disagrees with the signature, which still says tensor<2xi8>; the conversion brings both
  // back to i8.
  constant->getResult(0).setType(parseType("tensor<2xui8>", &context));
  ASSERT_TRUE(runOnFunctions(createTosaConvertIntegerTypeToSignless(), *module, false))
      << diagnostics.str();
  EXPECT_NE(printed(module->getOperation())
                .find("tosa.const {values = dense<[1, -1]> : tensor<2xi8>} : () -> tensor<2xi8>"),
            std::string::npos)
      << printed(module->getOperation());
}

// The downgrade computes what the 1.1 graph computes.
TEST_F(TosaNarrowingRunTest, DowngradeKeepsValues) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  struct Case {
    const char *name;
    const char *text;
    std::vector<TensorValue> arguments;
  };
  // Each argument is a shape followed by its elements in row-major order. In the first case 0.3
  // and -0.2 are non-zero but truncate to 0 as integers. In the gather, batch 0 holds the rows
  // (1,0), (0,1), (1,1), and indices 2, 0, 1, 1 pick (1,1), (1,0), (0,1), (0,1). In the scatter,
  // indices 2 and 0 of batch 0 overwrite those rows with (0,1) and (0,0), and row 1 keeps (0,1).
  // No index repeats within a scatter batch, so the result does not depend on write order.
  const Case cases[] = {
      {"f32 to bool",
       R"(
func.func @f(%x: tensor<2x5xf32>) -> tensor<2x5xi1> {
  %0 = tosa.cast %x : (tensor<2x5xf32>) -> tensor<2x5xi1>
  func.return %0 : tensor<2x5xi1>
})",
       {{{2, 5}, {0.3, -0.2, 0.5, 1.0, -0.0, 0.0, nan, inf, -inf, -0.5}}}},
      {"bool to f32 and back",
       R"(
func.func @f(%b: tensor<4xi1>) -> (tensor<4xf32>, tensor<4xi1>) {
  %0 = tosa.cast %b : (tensor<4xi1>) -> tensor<4xf32>
  %1 = tosa.cast %0 : (tensor<4xf32>) -> tensor<4xi1>
  func.return %0, %1 : tensor<4xf32>, tensor<4xi1>
})",
       {{{4}, {1, 0, 0, 1}}}},
      {"gather of bool",
       R"(
func.func @f(%v: tensor<2x3x2xi1>, %i: tensor<2x4xi32>) -> tensor<2x4x2xi1> {
  %0 = tosa.gather %v, %i : (tensor<2x3x2xi1>, tensor<2x4xi32>) -> tensor<2x4x2xi1>
  func.return %0 : tensor<2x4x2xi1>
})",
       {{{2, 3, 2}, {1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1}}, {{2, 4}, {2, 0, 1, 1, 0, 2, 2, 1}}}},
      {"scatter of bool",
       R"(
func.func @f(%v: tensor<2x3x2xi1>, %i: tensor<2x2xi32>, %u: tensor<2x2x2xi1>) -> tensor<2x3x2xi1> {
  %0 = tosa.scatter %v, %i, %u : (tensor<2x3x2xi1>, tensor<2x2xi32>, tensor<2x2x2xi1>) -> tensor<2x3x2xi1>
  func.return %0 : tensor<2x3x2xi1>
})",
       {{{2, 3, 2}, {1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1}},
        {{2, 2}, {2, 0, 1, 2}},
        {{2, 2, 2}, {0, 1, 0, 0, 1, 1, 1, 0}}}},
  };
  for (const Case &c : cases) {
    // The text is parsed twice because the pass rewrites its module in place; the first copy stays
    // untouched as the reference.
    OwningOpRef<ModuleOp> before = parse(c.text), after = parse(c.text);
    ASSERT_TRUE(before && after) << c.name;
    ASSERT_TRUE(runOnFunctions(createTosaDowngrade1p1To1p0Pass(), *after)) << c.name;
    std::string text = printed(after->getOperation());
    // Every bool cast, gather and scatter was rewritten.
    EXPECT_EQ(text.find("(tensor<2x5xf32>) -> tensor<2x5xi1>"), std::string::npos) << text;
    EXPECT_EQ(text.find("(tensor<4xi1>) -> tensor<4xf32>"), std::string::npos) << text;
    EXPECT_EQ(text.find("(tensor<4xf32>) -> tensor<4xi1>"), std::string::npos) << text;
    // Only a gather applied directly to the first argument is ruled out. One that reads another
    // value, such as a converted copy of the argument, is accepted.
    EXPECT_EQ(text.find("tosa.gather %arg0"), std::string::npos) << text;
    EXPECT_EQ(text.find("tosa.scatter %arg0"), std::string::npos) << text;
    std::string error;
    auto expected = evaluate(firstFunction(*before), c.arguments, error);
    ASSERT_TRUE(succeeded(expected)) << c.name << ": before: " << error;
    auto actual = evaluate(firstFunction(*after), c.arguments, error);
    ASSERT_TRUE(succeeded(actual)) << c.name << ": after: " << error << "\n" << text;
    // The loop indexes both lists with one counter, so a difference in length has to stop the test
    // first.
    ASSERT_EQ(expected->size(), actual->size()) << c.name;
    // Comparing every result also covers the intermediate f32 tensor of the round-trip case, not
    // just the final bools. NaN appears only as an input, so plain equality is enough.
    for (size_t r = 0; r < expected->size(); ++r)
      EXPECT_EQ((*expected)[r], (*actual)[r])
          << c.name << " result " << r << ": expected " << toString((*expected)[r]) << ", got "
          << toString((*actual)[r]);
  }
}

}  // namespace
