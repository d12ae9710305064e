// Shape inference of the control-flow operations, which of the operations
// infer at all, and the result types of those whose types follow wholly.
#include "ShapeInferenceTestUtils.h"

#include <algorithm>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Fixture for the control-flow tests. inferFirst parses a text into `module`, finds the wanted
// operation and infers its shapes, while condIf builds such a text for tosa.cond_if. The class
// derives from the suite that the table-driven tests take their parameters from, but its own tests
// are TEST_F and have no parameter, so nothing here may call GetParam.
class RegionShapesTest : public ShapeInferenceTest {
protected:
  /// Infers the shapes of the first `name` operation of `text`.
  std::string inferFirst(const std::string &text, StringRef name) {
    // The parsed module goes into the member, so it outlives this call. The next call replaces it
    // and destroys its operations, which is why a test can call inferFirst several times in a row
    // but must not keep an Operation pointer between calls.
    module = parseSourceString(text, &context);
    // Setup problems come back as text rather than as an assertion, so the caller's EXPECT_EQ
    // prints them in place of the shape it expected.
    if (!module)
      return "parse error";
    Operation *found = nullptr;
    // The callback returns nothing, so the walk carries on after a match. The test of `found`
    // keeps the first match and stops later operations of the same name from replacing it.
    module->getOperation()->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    if (!found)
      return "no operation";
    // The same operation is inferred with both values of the flag, because the two ways must give
    // the same answer.
    std::string split = infer(found, true);
    std::string whole = infer(found, false);
    // When the two answers agree, one of them is returned and compares directly with the expected
    // text. When they differ, both are returned around a bar, so the failure message shows which
    // way went astray.
    return split == whole ? split : split + " | " + whole;
  }

  /// A tosa.cond_if passing %a to branches that yield the given values.
  static std::string condIf(const std::string &args, const std::string &thenBody,
                            const std::string &elseBody, const std::string &resultTypes) {
    // `args` must declare %a as tensor<2x3xf32>, since that type is written out in the operation's
    // signature, and must not reuse %c, the condition. The branches take an unranked block
    // argument, but the bodies yield %a and %b of the function directly, so the yielded types are
    // exactly those in `args`. Each body must bring its own tosa.yield and end in a newline, as
    // the closing brace follows at once.
    return "func.func @f(%c: tensor<i1>, " + args + ") {\n" +
           "  %r = \"tosa.cond_if\"(%c, %a) ({\n  ^bb0(%x: tensor<*xf32>):\n" + thenBody +
           "  }, {\n  ^bb0(%y: tensor<*xf32>):\n" + elseBody + "  }) : (tensor<i1>, " +
           "tensor<2x3xf32>) -> " + resultTypes + "\n  func.return\n}\n";
  }

  // Owns the operations that inferFirst hands to infer.
  OwningOpRef<ModuleOp> module;
};

// Either branch may run, so a size is known only if both branches state it: the 3 of one branch
// does not fill in the unknown size of the other. The declared result type is unranked, so the
// shapes expected here have to come from the yields.
TEST_F(RegionShapesTest, CondIfKeepsWhatBothBranchesAgreeOn) {
  // [2, 3] from one branch and [2, ?] from the other: [2, ?].
  EXPECT_EQ(
      inferFirst(condIf("%a: tensor<2x3xf32>, %b: tensor<2x?xf32>",
                        "    \"tosa.yield\"(%a) : (tensor<2x3xf32>) -> ()\n",
                        "    \"tosa.yield\"(%b) : (tensor<2x?xf32>) -> ()\n", "tensor<*xf32>"),
                 "tosa.cond_if"),
      dims({2, Q}));
  // Both branches yield [2, 3].
  EXPECT_EQ(
      inferFirst(condIf("%a: tensor<2x3xf32>, %b: tensor<2x3xf32>",
                        "    \"tosa.yield\"(%a) : (tensor<2x3xf32>) -> ()\n",
                        "    \"tosa.yield\"(%b) : (tensor<2x3xf32>) -> ()\n", "tensor<*xf32>"),
                 "tosa.cond_if"),
      dims({2, 3}));
  // Different ranks: unranked.
  EXPECT_EQ(inferFirst(condIf("%a: tensor<2x3xf32>, %b: tensor<6xf32>",
                              "    \"tosa.yield\"(%a) : (tensor<2x3xf32>) -> ()\n",
                              "    \"tosa.yield\"(%b) : (tensor<6xf32>) -> ()\n", "tensor<*xf32>"),
                       "tosa.cond_if"),
            unranked);
}

// The first branch yields two values and the second one. The values cannot be paired, so inference
// fails as a whole, although the first values of both branches have the same shape.
TEST_F(RegionShapesTest, CondIfFailsOnYieldsOfDifferentLengths) {
  EXPECT_EQ(
      inferFirst(condIf("%a: tensor<2x3xf32>, %b: tensor<2x3xf32>",
                        "    \"tosa.yield\"(%a, %b) : (tensor<2x3xf32>, tensor<2x3xf32>) -> ()\n",
                        "    \"tosa.yield\"(%b) : (tensor<2x3xf32>) -> ()\n", "tensor<*xf32>"),
                 "tosa.cond_if"),
      fails);
}

/// A tosa.while_loop carrying %a whose body yields `yielded` (built from
/// the body argument %x).
std::string whileLoop(const std::string &argType, const std::string &body) {
  // The first region is the condition, which yields a constant true, and the second is the body.
  // Both name their argument %x, which is allowed because neither region sees the other's names.
  // `body` must end with a tosa.yield line and its newline, and it may define %c or %s since the
  // function itself only has %a and %r.
  return "func.func @f(%a: " + argType + ") {\n" +
         "  %r = \"tosa.while_loop\"(%a) ({\n  ^bb0(%x: " + argType + "):\n" +
         "    %t = \"tosa.const\"() {values = dense<true> : tensor<i1>} : () -> tensor<i1>\n" +
         "    \"tosa.yield\"(%t) : (tensor<i1>) -> ()\n  }, {\n  ^bb0(%x: " + argType + "):\n" +
         body + "  }) : (" + argType + ") -> tensor<*xf32>\n  func.return\n}\n";
}

// The result is either the entry value or something the body yielded, so a size survives only
// where the two agree. Joining [1, 8] to itself along axis 0 gives [2, 8]; 1 against 2 becomes
// unknown and 8 against 8 stays.
TEST_F(RegionShapesTest, WhileLoopKeepsWhatEntryAndBodyAgreeOn) {
  // The body yields its argument unchanged: the entry shape.
  EXPECT_EQ(
      inferFirst(whileLoop("tensor<1x8xf32>", "    \"tosa.yield\"(%x) : (tensor<1x8xf32>) -> ()\n"),
                 "tosa.while_loop"),
      dims({1, 8}));
  // The body yields [2, 8] for a value entering as [1, 8]: [?, 8].
  EXPECT_EQ(inferFirst(whileLoop("tensor<1x8xf32>",
                                 "    %c = \"tosa.concat\"(%x, %x) {axis = 0 : i32} : "
                                 "(tensor<1x8xf32>, tensor<1x8xf32>) -> tensor<2x8xf32>\n"
                                 "    \"tosa.yield\"(%c) : (tensor<2x8xf32>) -> ()\n"),
                       "tosa.while_loop"),
            dims({Q, 8}));
  // A yield of another rank: unranked.
  EXPECT_EQ(inferFirst(whileLoop("tensor<1x8xf32>",
                                 "    %s = \"tosa.const_shape\"() {values = dense<[8]> : "
                                 "tensor<1xindex>} : () -> !tosa.shape<1>\n"
                                 "    %c = \"tosa.reshape\"(%x, %s) : (tensor<1x8xf32>, "
                                 "!tosa.shape<1>) -> tensor<8xf32>\n"
                                 "    \"tosa.yield\"(%c) : (tensor<8xf32>) -> ()\n"),
                       "tosa.while_loop"),
            unranked);
}

// The loop carries one value but its body yields %x twice. Both have the entry shape, so the count
// alone makes this fail.
TEST_F(RegionShapesTest, WhileLoopFailsOnAYieldOfAnotherLength) {
  EXPECT_EQ(inferFirst(whileLoop("tensor<1x8xf32>",
                                 "    \"tosa.yield\"(%x, %x) : (tensor<1x8xf32>, "
                                 "tensor<1x8xf32>) -> ()\n"),
                       "tosa.while_loop"),
            fails);
}

// Every operation with tensor results infers; the shape operations (whose
// results are !tosa.shape values), tosa.custom (whose results are opaque),
// tosa.variable_read (which keeps its declared type) and the operations
// without results do not.
TEST(ShapeInferenceCoverageTest, OperationsThatInfer) {
  // The dialect has to be loaded before the names are looked up below, because the lookup finds an
  // operation's interfaces through the context.
  KovaContext context;
  context.loadDialect<TosaDialect>();
  std::vector<std::string> without;
// The macro is defined just before the list of operations is included, so the include expands
// inside this function into one check for each TOSA_OP entry. Only the class is used and the other
// macro arguments are ignored. drop_front(5) removes the five characters of "tosa.", so "tosa.dim"
// is stored as "dim".
#define TOSA_OP(Class, ...)                               \
  if (!OperationName(Class::getOperationName(), &context) \
           .hasInterface<InferShapedTypeOpInterface>())   \
    without.push_back(Class::getOperationName().drop_front(5).str());
#include "kova/Dialect/Tosa/TosaOps.def"
  // Sorting makes the comparison independent of the order of entries in the included list. The
  // expected names must therefore stay in sorted order too.
  std::sort(without.begin(), without.end());
  // The list is exact in both directions. A new operation without the interface has to be added
  // here, and an operation that gains the interface has to be removed. A name that is the start of
  // another comes first, as with "variable" and "variable_read".
  std::vector<std::string> expected = {"add_shape",
                                       "assert_equal_shape",
                                       "concat_shape",
                                       "const_shape",
                                       "custom",
                                       "dim",
                                       "div_ceil_shape",
                                       "div_floor_shape",
                                       "exp2_shape",
                                       "log2_ceil_shape",
                                       "log2_floor_shape",
                                       "max_shape",
                                       "min_shape",
                                       "mod_shape",
                                       "mul_shape",
                                       "slice_shape",
                                       "sub_shape",
                                       "variable",
                                       "variable_read",
                                       "variable_write",
                                       "yield"};
  EXPECT_EQ(without, expected);
}

}  // namespace
