// The canonicalization patterns of the TOSA operation classes, applied as
// the layer-wise constant folding gathers them: every case is a function
// before and after; the patterns must turn the one into the other (compared
// as printed after parsing both), converge, leave valid IR, and, where the
// evaluator runs the function, compute the same values on sample inputs.
#include "ReferenceEvaluator.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

/// The fourteen classes' patterns, in the order the layer-wise constant
/// folding adds them.
void addCanonicalizations(RewritePatternSet &patterns, KovaContext *context) {
  // The calls add to one shared set. Six of them add nothing, as RootsAndEmptySets checks below,
  // so the rewrites tested here come from the other eight classes.
  AvgPool2dAdaptiveOp::getCanonicalizationPatterns(patterns, context);
  AvgPool2dOp::getCanonicalizationPatterns(patterns, context);
  CastOp::getCanonicalizationPatterns(patterns, context);
  CastToBlockScaledOp::getCanonicalizationPatterns(patterns, context);
  ClampOp::getCanonicalizationPatterns(patterns, context);
  ConcatOp::getCanonicalizationPatterns(patterns, context);
  Conv2DOp::getCanonicalizationPatterns(patterns, context);
  DepthwiseConv2DOp::getCanonicalizationPatterns(patterns, context);
  MaxPool2dAdaptiveOp::getCanonicalizationPatterns(patterns, context);
  MaxPool2dOp::getCanonicalizationPatterns(patterns, context);
  RowGatherOp::getCanonicalizationPatterns(patterns, context);
  SelectOp::getCanonicalizationPatterns(patterns, context);
  SliceOp::getCanonicalizationPatterns(patterns, context);
  TransposeOp::getCanonicalizationPatterns(patterns, context);
}

// One row of a parameterized test. When before and after hold the same function, the row checks
// that the patterns leave it alone, which matters as much as the rewrites do.
struct CanonicalizeCase {
  // This becomes the last part of the test's name, so it must be unique within its table and use
  // only letters, digits and underscores.
  const char *name;
  const char *before;
  // This text is parsed and printed again before it is compared, so value names and spacing need
  // not match what the rewrite leaves. The order of operations and their attributes do matter.
  const char *after;
  /// Whether the reference evaluator runs the function (before and after).
  bool numeric = true;
};

// GoogleTest uses this operator to show the parameter of a test. Without it, a failure would show
// the raw bytes of the struct instead of the row's name.
std::ostream &operator<<(std::ostream &os, const CanonicalizeCase &c) {
  return os << c.name;
}

// GoogleTest makes a new instance for each row, so no row sees types, operations or diagnostics
// left in the context by another.
class CanonicalizeTest : public ::testing::TestWithParam<CanonicalizeCase> {
protected:
  // Both dialects are loaded before any text is parsed: the functions come from one and the
  // operations inside them from the other.
  CanonicalizeTest() { context.loadDialect<func::FuncDialect, TosaDialect>(); }

  // Parses a text and verifies the result. Failures are recorded with EXPECT because the ASSERT
  // macros can only be used in functions that return void. A text that does not parse therefore
  // gives back a null module, and the caller has to test for that before using it.
  OwningOpRef<ModuleOp> parse(const char *text) {
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context);
    EXPECT_TRUE(module) << "does not parse:\n" << text;
    // There is nothing to verify after a failed parse, and dereferencing the null module would
    // crash before the message above could be reported.
    if (module) {
      EXPECT_TRUE(succeeded(verify(module->getOperation()))) << "does not verify:\n" << text;
    }
    return module;
  }

  static std::string print(ModuleOp module) {
    std::string text;
    ruda::raw_string_ostream os(text);
    module->print(os);
    // The stream writes into text, so it is flushed before text is returned; otherwise the end of
    // the module could be missing from a comparison.
    os.flush();
    return text;
  }

  // Returns the function the walk visits last, which is the only one in each of these texts. A
  // module without a function would give a null handle.
  static func::FuncOp function(ModuleOp module) {
    func::FuncOp f;
    module->walk([&](func::FuncOp op) { f = op; });
    return f;
  }

  KovaContext context;
  // Declared after context because it is built from that member's address. Members are destroyed
  // in reverse order, so the handler also goes away while the context still exists.
  CapturingDiagnosticHandler diagnostics{&context};
};

// Runs one row. The order matters because the patterns change the module in place: the sample
// inputs and the original results have to be taken first, then the patterns run, and only then are
// the text and the new results compared.
TEST_P(CanonicalizeTest, Rewrites) {
  const CanonicalizeCase &c = GetParam();
  OwningOpRef<ModuleOp> module = parse(c.before);
  OwningOpRef<ModuleOp> expected = parse(c.after);
  // Both modules are dereferenced below, so the test ends here if either text failed to parse.
  ASSERT_TRUE(module && expected);

  std::vector<TensorValue> inputs, before;
  std::string error;
  if (c.numeric) {
    auto sampled = sampleArguments(function(*module), 7);
    ASSERT_TRUE(succeeded(sampled));
    // The same inputs feed both evaluations. Sampling again from the rewritten function would
    // compare results of possibly different data.
    inputs = *sampled;
    auto results = evaluate(function(*module), inputs, error);
    ASSERT_TRUE(succeeded(results)) << error;
    // Kept outside the block because the comparison happens after the rewrite, when the original
    // function no longer exists.
    before = *results;
  }

  RewritePatternSet patterns(&context);
  addCanonicalizations(patterns, &context);
  // Freezing takes the set over by move, so patterns must not be used after this line.
  FrozenRewritePatternSet frozen(std::move(patterns));
  bool changed = false;
  // The patterns run on the function's body until nothing more applies; failure means that no such
  // point was reached. The driver also reports through changed whether it altered anything, which
  // is checked further down.
  EXPECT_TRUE(succeeded(
      applyPatternsGreedily(function(*module).getBody(), frozen, GreedyRewriteConfig(), &changed)))
      << "did not converge";
  // Verified separately from the text comparison, so invalid IR is reported as such even when the
  // printed form also differs.
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
  EXPECT_EQ(print(*module), print(*expected));
  // The original text is parsed again because module now holds the rewritten function. The flag
  // must be true exactly when the row's two texts differ once printed: for slice_part they are
  // equal, so a driver that reports a change there fails, even if its output looks right.
  EXPECT_EQ(changed, print(*expected) != print(*parse(c.before)));

  if (c.numeric) {
    auto after = evaluate(function(*module), inputs, error);
    ASSERT_TRUE(succeeded(after)) << error;
    // This guards the loop below, which indexes both result lists with the same counter.
    ASSERT_EQ(after->size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ((*after)[i], before[i]) << toString((*after)[i]) << " vs " << toString(before[i]);
  }
}

// In composed_to_identity the inner permutation is (2, 0, 1) and the outer (1, 2, 0). Reading
// inner[1], inner[2], inner[0] gives (0, 1, 2), so both transposes vanish. In
// composed_inner_shared, (1, 0) applied twice is also the identity, but the first transpose is
// returned and has to stay. In identity_other_type the permutation changes nothing, yet using %a
// in place of the result would return tensor<2x3xf32> where the function promises tensor<?x3xf32>.
// That row is not evaluated.
const CanonicalizeCase transposeCases[] = {
    {"identity", R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x3xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 0, 1>} : (tensor<2x3xf32>) -> tensor<2x3xf32>
  func.return %0 : tensor<2x3xf32>
})",
     R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x3xf32> {
  func.return %a : tensor<2x3xf32>
})"},
    // Output dimension i of the pair is the input's inner[outer[i]]:
    // inner (1, 2, 0) after outer (0, 2, 1) gives (1, 0, 2).
    {"composed", R"(
func.func @f(%a: tensor<2x3x4xf32>) -> tensor<3x2x4xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 1, 2, 0>} : (tensor<2x3x4xf32>) -> tensor<3x4x2xf32>
  %1 = tosa.transpose %0 {perms = array<i32: 0, 2, 1>} : (tensor<3x4x2xf32>) -> tensor<3x2x4xf32>
  func.return %1 : tensor<3x2x4xf32>
})",
     R"(
func.func @f(%a: tensor<2x3x4xf32>) -> tensor<3x2x4xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 1, 0, 2>} : (tensor<2x3x4xf32>) -> tensor<3x2x4xf32>
  func.return %0 : tensor<3x2x4xf32>
})"},
    {"composed_to_identity", R"(
func.func @f(%a: tensor<2x3x4xi8>) -> tensor<2x3x4xi8> {
  %0 = tosa.transpose %a {perms = array<i32: 2, 0, 1>} : (tensor<2x3x4xi8>) -> tensor<4x2x3xi8>
  %1 = tosa.transpose %0 {perms = array<i32: 1, 2, 0>} : (tensor<4x2x3xi8>) -> tensor<2x3x4xi8>
  func.return %1 : tensor<2x3x4xi8>
})",
     R"(
func.func @f(%a: tensor<2x3x4xi8>) -> tensor<2x3x4xi8> {
  func.return %a : tensor<2x3x4xi8>
})"},
    // The inner transpose has another user: it stays, the outer one reads
    // the original input.
    {"composed_inner_shared", R"(
func.func @f(%a: tensor<2x3xf32>) -> (tensor<3x2xf32>, tensor<2x3xf32>) {
  %0 = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  %1 = tosa.transpose %0 {perms = array<i32: 1, 0>} : (tensor<3x2xf32>) -> tensor<2x3xf32>
  func.return %0, %1 : tensor<3x2xf32>, tensor<2x3xf32>
})",
     R"(
func.func @f(%a: tensor<2x3xf32>) -> (tensor<3x2xf32>, tensor<2x3xf32>) {
  %0 = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  func.return %0, %a : tensor<3x2xf32>, tensor<2x3xf32>
})"},
    // Not folded: the input's type is not the result's.
    {"identity_other_type", R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<?x3xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 0, 1>} : (tensor<2x3xf32>) -> tensor<?x3xf32>
  func.return %0 : tensor<?x3xf32>
})",
     R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<?x3xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 0, 1>} : (tensor<2x3xf32>) -> tensor<?x3xf32>
  func.return %0 : tensor<?x3xf32>
})",
     false},
};
// The lambda names each test after its row, giving names such as
// Transpose/CanonicalizeTest.Rewrites/composed, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Transpose, CanonicalizeTest, ::testing::ValuesIn(transposeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A slice goes away only if it starts at zero and covers the input. In slice_whole the size [2, 3]
// equals the input shape; the two shape constants lose their only user and must disappear too. In
// slice_part the start [0, 1] with size [2, 2] keeps columns 1 and 2, so it stays. A concat of one
// input is that input, while concat_two joins %a with itself into 2 + 2 = 4 rows. A cast is
// dropped only when both types are equal: i8 to i32 changes the type and remains.
const CanonicalizeCase sliceConcatCastCases[] = {
    {"slice_whole", R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x3xf32> {
  %s = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 3]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<2x3xf32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x3xf32>
  func.return %0 : tensor<2x3xf32>
})",
     R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x3xf32> {
  func.return %a : tensor<2x3xf32>
})"},
    {"slice_part", R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x2xf32> {
  %s = tosa.const_shape {values = dense<[0, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<2x3xf32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x2xf32>
  func.return %0 : tensor<2x2xf32>
})",
     R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<2x2xf32> {
  %s = tosa.const_shape {values = dense<[0, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<2x3xf32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x2xf32>
  func.return %0 : tensor<2x2xf32>
})"},
    // A dynamic input may be larger than the size: not the whole input.
    {"slice_dynamic_input", R"(
func.func @f(%a: tensor<?x3xf32>) -> tensor<2x3xf32> {
  %s = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 3]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<?x3xf32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x3xf32>
  func.return %0 : tensor<2x3xf32>
})",
     R"(
func.func @f(%a: tensor<?x3xf32>) -> tensor<2x3xf32> {
  %s = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 3]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<?x3xf32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x3xf32>
  func.return %0 : tensor<2x3xf32>
})",
     false},
    {"concat_single", R"(
func.func @f(%a: tensor<2x3xi32>) -> tensor<2x3xi32> {
  %0 = tosa.concat %a {axis = 1 : i32} : (tensor<2x3xi32>) -> tensor<2x3xi32>
  func.return %0 : tensor<2x3xi32>
})",
     R"(
func.func @f(%a: tensor<2x3xi32>) -> tensor<2x3xi32> {
  func.return %a : tensor<2x3xi32>
})"},
    {"concat_two", R"(
func.func @f(%a: tensor<2x3xi32>) -> tensor<4x3xi32> {
  %0 = tosa.concat %a, %a {axis = 0 : i32} : (tensor<2x3xi32>, tensor<2x3xi32>) -> tensor<4x3xi32>
  func.return %0 : tensor<4x3xi32>
})",
     R"(
func.func @f(%a: tensor<2x3xi32>) -> tensor<4x3xi32> {
  %0 = tosa.concat %a, %a {axis = 0 : i32} : (tensor<2x3xi32>, tensor<2x3xi32>) -> tensor<4x3xi32>
  func.return %0 : tensor<4x3xi32>
})"},
    {"cast_same_type", R"(
func.func @f(%a: tensor<4xi8>) -> tensor<4xi8> {
  %0 = tosa.cast %a : (tensor<4xi8>) -> tensor<4xi8>
  func.return %0 : tensor<4xi8>
})",
     R"(
func.func @f(%a: tensor<4xi8>) -> tensor<4xi8> {
  func.return %a : tensor<4xi8>
})"},
    {"cast_widening", R"(
func.func @f(%a: tensor<4xi8>) -> tensor<4xi32> {
  %0 = tosa.cast %a : (tensor<4xi8>) -> tensor<4xi32>
  func.return %0 : tensor<4xi32>
})",
     R"(
func.func @f(%a: tensor<4xi8>) -> tensor<4xi32> {
  %0 = tosa.cast %a : (tensor<4xi8>) -> tensor<4xi32>
  func.return %0 : tensor<4xi32>
})"},
};
INSTANTIATE_TEST_SUITE_P(SliceConcatCast, CanonicalizeTest,
                         ::testing::ValuesIn(sliceConcatCastCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two clamps merge into the larger minimum and the smaller maximum. For clamp_float that is max(0,
// -1) = 0 and min(6, 4) = 4; for clamp_chain it is -3 and 2.5. In clamp_disjoint the same rule
// would give minimum 2 and maximum 1, an empty range, while the pair itself turns 0.5 into 2. In
// clamp_nan_modes_differ the ranges do overlap, so only the differing modes keep the pair apart. A
// select of equal branches yields the branch, but not when its 1x4 shape differs from the 2x4
// result.
const CanonicalizeCase clampSelectCases[] = {
    {"clamp_float", R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 6.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = -1.0 : f32, max_val = 4.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %1 : tensor<16xf32>
})",
     R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 4.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %0 : tensor<16xf32>
})"},
    {"clamp_integer_ignore", R"(
func.func @f(%a: tensor<16xi8>) -> tensor<16xi8> {
  %0 = tosa.clamp %a {min_val = -5 : i8, max_val = 5 : i8, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<16xi8>) -> tensor<16xi8>
  %1 = tosa.clamp %0 {min_val = -2 : i8, max_val = 10 : i8, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<16xi8>) -> tensor<16xi8>
  func.return %1 : tensor<16xi8>
})",
     R"(
func.func @f(%a: tensor<16xi8>) -> tensor<16xi8> {
  %0 = tosa.clamp %a {min_val = -2 : i8, max_val = 5 : i8, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<16xi8>) -> tensor<16xi8>
  func.return %0 : tensor<16xi8>
})"},
    // Three clamps become one.
    {"clamp_chain", R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = -7.0 : f32, max_val = 7.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = -3.0 : f32, max_val = 8.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  %2 = tosa.clamp %1 {min_val = -4.0 : f32, max_val = 2.5 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %2 : tensor<16xf32>
})",
     R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = -3.0 : f32, max_val = 2.5 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %0 : tensor<16xf32>
})"},
    // Disjoint ranges: the pair is a constant the clamp cannot express.
    {"clamp_disjoint", R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 1.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = 2.0 : f32, max_val = 3.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %1 : tensor<16xf32>
})",
     R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 1.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = 2.0 : f32, max_val = 3.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %1 : tensor<16xf32>
})"},
    {"clamp_nan_modes_differ", R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 6.0 : f32, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = 1.0 : f32, max_val = 3.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %1 : tensor<16xf32>
})",
     R"(
func.func @f(%a: tensor<16xf32>) -> tensor<16xf32> {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 6.0 : f32, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<16xf32>) -> tensor<16xf32>
  %1 = tosa.clamp %0 {min_val = 1.0 : f32, max_val = 3.0 : f32} : (tensor<16xf32>) -> tensor<16xf32>
  func.return %1 : tensor<16xf32>
})"},
    {"select_same_branches", R"(
func.func @f(%c: tensor<4xi1>, %a: tensor<4xf32>) -> tensor<4xf32> {
  %0 = tosa.select %c, %a, %a : (tensor<4xi1>, tensor<4xf32>, tensor<4xf32>) -> tensor<4xf32>
  func.return %0 : tensor<4xf32>
})",
     R"(
func.func @f(%c: tensor<4xi1>, %a: tensor<4xf32>) -> tensor<4xf32> {
  func.return %a : tensor<4xf32>
})"},
    {"select_different_branches", R"(
func.func @f(%c: tensor<4xi1>, %a: tensor<4xf32>, %b: tensor<4xf32>) -> tensor<4xf32> {
  %0 = tosa.select %c, %a, %b : (tensor<4xi1>, tensor<4xf32>, tensor<4xf32>) -> tensor<4xf32>
  func.return %0 : tensor<4xf32>
})",
     R"(
func.func @f(%c: tensor<4xi1>, %a: tensor<4xf32>, %b: tensor<4xf32>) -> tensor<4xf32> {
  %0 = tosa.select %c, %a, %b : (tensor<4xi1>, tensor<4xf32>, tensor<4xf32>) -> tensor<4xf32>
  func.return %0 : tensor<4xf32>
})"},
    // The condition broadcasts the branches to a larger shape.
    {"select_broadcasting_condition", R"(
func.func @f(%c: tensor<2x4xi1>, %a: tensor<1x4xf32>) -> tensor<2x4xf32> {
  %0 = tosa.select %c, %a, %a : (tensor<2x4xi1>, tensor<1x4xf32>, tensor<1x4xf32>) -> tensor<2x4xf32>
  func.return %0 : tensor<2x4xf32>
})",
     R"(
func.func @f(%c: tensor<2x4xi1>, %a: tensor<1x4xf32>) -> tensor<2x4xf32> {
  %0 = tosa.select %c, %a, %a : (tensor<2x4xi1>, tensor<1x4xf32>, tensor<1x4xf32>) -> tensor<2x4xf32>
  func.return %0 : tensor<2x4xf32>
})"},
};
INSTANTIATE_TEST_SUITE_P(ClampSelect, CanonicalizeTest, ::testing::ValuesIn(clampSelectCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With a 1x1 kernel, stride 1 and no padding, each output reads exactly one input, so the pool can
// go. The average pool needs both zero points to be 0 as well: with 0 for the input and 3 for the
// output, a value of 5 would become 8. Equal types alone prove nothing. In avg_pool_padded the
// size stays (3 + 1 + 1 - 3) / 1 + 1 = 3, yet each output averages several inputs. In max_pool_2x2
// the size shrinks to (4 - 2) / 2 + 1 = 2.
const CanonicalizeCase poolCases[] = {
    {"max_pool_1x1", R"(
func.func @f(%a: tensor<1x3x3x2xf32>) -> tensor<1x3x3x2xf32> {
  %0 = tosa.max_pool2d %a {kernel = array<i64: 1, 1>, stride = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>} : (tensor<1x3x3x2xf32>) -> tensor<1x3x3x2xf32>
  func.return %0 : tensor<1x3x3x2xf32>
})",
     R"(
func.func @f(%a: tensor<1x3x3x2xf32>) -> tensor<1x3x3x2xf32> {
  func.return %a : tensor<1x3x3x2xf32>
})"},
    {"max_pool_2x2", R"(
func.func @f(%a: tensor<1x4x4x2xf32>) -> tensor<1x2x2x2xf32> {
  %0 = tosa.max_pool2d %a {kernel = array<i64: 2, 2>, stride = array<i64: 2, 2>, pad = array<i64: 0, 0, 0, 0>} : (tensor<1x4x4x2xf32>) -> tensor<1x2x2x2xf32>
  func.return %0 : tensor<1x2x2x2xf32>
})",
     R"(
func.func @f(%a: tensor<1x4x4x2xf32>) -> tensor<1x2x2x2xf32> {
  %0 = tosa.max_pool2d %a {kernel = array<i64: 2, 2>, stride = array<i64: 2, 2>, pad = array<i64: 0, 0, 0, 0>} : (tensor<1x4x4x2xf32>) -> tensor<1x2x2x2xf32>
  func.return %0 : tensor<1x2x2x2xf32>
})"},
    {"avg_pool_1x1_int8", R"(
func.func @f(%a: tensor<1x3x3x2xi8>) -> tensor<1x3x3x2xi8> {
  %z = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.avg_pool2d %a, %z, %z {kernel = array<i64: 1, 1>, stride = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, acc_type = i32} : (tensor<1x3x3x2xi8>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x3x3x2xi8>
  func.return %0 : tensor<1x3x3x2xi8>
})",
     R"(
func.func @f(%a: tensor<1x3x3x2xi8>) -> tensor<1x3x3x2xi8> {
  func.return %a : tensor<1x3x3x2xi8>
})"},
    // A non-zero zero point moves the values.
    {"avg_pool_1x1_zero_point", R"(
func.func @f(%a: tensor<1x3x3x2xi8>) -> tensor<1x3x3x2xi8> {
  %z = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %o = tosa.const {values = dense<3> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.avg_pool2d %a, %z, %o {kernel = array<i64: 1, 1>, stride = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, acc_type = i32} : (tensor<1x3x3x2xi8>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x3x3x2xi8>
  func.return %0 : tensor<1x3x3x2xi8>
})",
     R"(
func.func @f(%a: tensor<1x3x3x2xi8>) -> tensor<1x3x3x2xi8> {
  %z = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %o = tosa.const {values = dense<3> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.avg_pool2d %a, %z, %o {kernel = array<i64: 1, 1>, stride = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, acc_type = i32} : (tensor<1x3x3x2xi8>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x3x3x2xi8>
  func.return %0 : tensor<1x3x3x2xi8>
})"},
    {"avg_pool_padded", R"(
func.func @f(%a: tensor<1x3x3x2xf32>) -> tensor<1x3x3x2xf32> {
  %z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %0 = tosa.avg_pool2d %a, %z, %z {kernel = array<i64: 3, 3>, stride = array<i64: 1, 1>, pad = array<i64: 1, 1, 1, 1>, acc_type = f32} : (tensor<1x3x3x2xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x3x3x2xf32>
  func.return %0 : tensor<1x3x3x2xf32>
})",
     R"(
func.func @f(%a: tensor<1x3x3x2xf32>) -> tensor<1x3x3x2xf32> {
  %z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %0 = tosa.avg_pool2d %a, %z, %z {kernel = array<i64: 3, 3>, stride = array<i64: 1, 1>, pad = array<i64: 1, 1, 1, 1>, acc_type = f32} : (tensor<1x3x3x2xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x3x3x2xf32>
  func.return %0 : tensor<1x3x3x2xf32>
})"},
};
INSTANTIATE_TEST_SUITE_P(Pool, CanonicalizeTest, ::testing::ValuesIn(poolCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The classes register their patterns under their own root; six register
// none for now.
TEST(CanonicalizationSetsTest, RootsAndEmptySets) {
  // No text is parsed and no function is built here, so the TOSA dialect is enough.
  KovaContext context;
  context.loadDialect<TosaDialect>();
  // Takes the registration function of one class and runs it on a new, empty set. The list it
  // returns therefore holds that class's patterns alone, in the order they were added.
  auto rootsOf = [&](void (*add)(RewritePatternSet &, KovaContext *)) {
    RewritePatternSet patterns(&context);
    add(patterns, &context);
    std::vector<std::string> roots;
    // A pattern without a fixed root has no operation name to print. It is listed as "any", which
    // differs from every name expected below, so such a pattern makes the comparison fail.
    for (const auto &pattern : patterns.getNativePatterns())
      roots.push_back(pattern->getRootKind() ? pattern->getRootKind()->getStringRef().str()
                                             : std::string("any"));
    return roots;
  };
  using V = std::vector<std::string>;
  // The list has one entry for each pattern and not for each root, so the two transpose patterns
  // show up as the same name twice. Adding or removing a pattern in any of these classes means
  // updating its expected list.
  EXPECT_EQ(rootsOf(&TransposeOp::getCanonicalizationPatterns),
            (V{"tosa.transpose", "tosa.transpose"}));
  EXPECT_EQ(rootsOf(&SliceOp::getCanonicalizationPatterns), (V{"tosa.slice"}));
  EXPECT_EQ(rootsOf(&ConcatOp::getCanonicalizationPatterns), (V{"tosa.concat"}));
  EXPECT_EQ(rootsOf(&CastOp::getCanonicalizationPatterns), (V{"tosa.cast"}));
  EXPECT_EQ(rootsOf(&ClampOp::getCanonicalizationPatterns), (V{"tosa.clamp"}));
  EXPECT_EQ(rootsOf(&SelectOp::getCanonicalizationPatterns), (V{"tosa.select"}));
  EXPECT_EQ(rootsOf(&MaxPool2dOp::getCanonicalizationPatterns), (V{"tosa.max_pool2d"}));
  EXPECT_EQ(rootsOf(&AvgPool2dOp::getCanonicalizationPatterns), (V{"tosa.avg_pool2d"}));
  // The braced list works with auto only because all six functions have the same signature. A
  // class that gains a pattern has to leave this list and get an expectation of its own above.
  for (auto add :
       {&AvgPool2dAdaptiveOp::getCanonicalizationPatterns,
        &MaxPool2dAdaptiveOp::getCanonicalizationPatterns, &Conv2DOp::getCanonicalizationPatterns,
        &DepthwiseConv2DOp::getCanonicalizationPatterns,
        &CastToBlockScaledOp::getCanonicalizationPatterns,
        &RowGatherOp::getCanonicalizationPatterns})
    EXPECT_EQ(rootsOf(add), V{});
}

/// Hears the reasons patterns give for declining.
struct FailureListener : RewriterBase::Listener {
  explicit FailureListener(KovaContext *context) : context(context) {}
  // A pattern does not hand over its reason as text but as a callback that writes into a
  // diagnostic. The location is left unnamed because the tests compare only the words.
  void notifyMatchFailure(Location, ruda::function_ref<void(Diagnostic &)> reason) override {
    // This diagnostic is local and only collects the text. It is never emitted, so the context's
    // handler does not see it.
    Diagnostic diagnostic(UnknownLoc::get(context), DiagnosticSeverity::Remark);
    reason(diagnostic);
    // The text is copied out here because the diagnostic ends with this call.
    reasons.push_back(diagnostic.str());
  }
  // Not owned: the context has to outlive the listener.
  KovaContext *context;
  // Reasons are kept in the order they arrive, and repeated ones are not removed.
  std::vector<std::string> reasons;
};

// Checks the explanations rather than the rewrites: one small function is built so that three
// patterns decline, each for a different reason, and the listener collects what they say.
TEST(CanonicalizationReasonsTest, DecliningPatternsSayWhy) {
  KovaContext context;
  context.loadDialect<func::FuncDialect, TosaDialect>();
  CapturingDiagnosticHandler diagnostics(&context);
  // Both %1 and %2 are returned, and %0 feeds %1, so no operation is dead and each one stays in
  // place for the patterns to try. A value without users could be erased before its pattern gave a
  // reason.
  OwningOpRef<ModuleOp> module = parseSourceString(R"(
func.func @f(%a: tensor<4xf32>, %c: tensor<4xi1>) -> (tensor<4xf32>, tensor<4xf32>) {
  %0 = tosa.clamp %a {min_val = 0.0 : f32, max_val = 1.0 : f32} : (tensor<4xf32>) -> tensor<4xf32>
  %1 = tosa.clamp %0 {min_val = 2.0 : f32, max_val = 3.0 : f32} : (tensor<4xf32>) -> tensor<4xf32>
  %2 = tosa.select %c, %a, %1 : (tensor<4xi1>, tensor<4xf32>, tensor<4xf32>) -> tensor<4xf32>
  func.return %1, %2 : tensor<4xf32>, tensor<4xf32>
})",
                                                   &context);
  ASSERT_TRUE(module);
  RewritePatternSet patterns(&context);
  addCanonicalizations(patterns, &context);
  FailureListener listener(&context);
  func::FuncOp f;
  module->walk([&](func::FuncOp op) { f = op; });
  // The driver gets only the address of the listener, which is why the listener is a local that
  // lives past this call. Success is expected although the patterns decline: having nothing to
  // rewrite counts as converged.
  EXPECT_TRUE(
      succeeded(applyPatternsGreedily(f.getBody(), FrozenRewritePatternSet(std::move(patterns)),
                                      GreedyRewriteConfig().setListener(&listener))));
  // Looks for the whole message, at any position. Other reasons, repeats and their order do not
  // matter, but a change in the wording of one of the three messages breaks the test.
  auto has = [&](const std::string &reason) {
    return std::find(listener.reasons.begin(), listener.reasons.end(), reason) !=
           listener.reasons.end();
  };
  // This comes from %0, whose input is the function argument %a and not the result of another
  // clamp.
  EXPECT_TRUE(has("the input is not a clamp"));
  // This comes from %1: its range of 2 to 3 follows the 0 to 1 of %0, so the merged minimum 2
  // would exceed the merged maximum 1.
  EXPECT_TRUE(has("the ranges do not overlap"));
  // This comes from the select, which chooses between %a and %1.
  EXPECT_TRUE(has("the branches are different values"));
}

}  // namespace
