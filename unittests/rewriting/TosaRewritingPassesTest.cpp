// The function passes of graph rewriting from C++: their identity, options,
// options records and clones; and runs of rank alignment, layer-wise
// constant folding and transpose reduction checked numerically against the
// reference evaluator, which computes each graph before and after the pass
// on the same inputs.
#include "ReferenceEvaluator.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// The first two tests build passes without running them and compare names, dependent dialects and
// options. The others go through checkKeepsValues, which parses one text twice, runs a pass on one
// copy, evaluates both on sampled arguments and stores the printed result in `after`. Equal values
// alone do not show that a pass did anything, so the tests also search `after` for text that must
// be gone or must remain. Every run replaces `after`, so a search has to follow the run it is
// about.
TEST(TosaRewritingPasses, Identity) {
  struct Case {
    std::unique_ptr<Pass> pass;
    const char *name, *argument, *description;
    std::vector<StringRef> dialects;
  };
  Case cases[] = {
      {createTosaMakeBroadcastablePass(),
       "TosaMakeBroadcastablePass",
       "tosa-make-broadcastable",
       "TOSA rank Reshape to enable Broadcasting",
       {}},
      {createTosaLayerwiseConstantFoldPass(),
       "TosaLayerwiseConstantFoldPass",
       "tosa-layerwise-constant-fold",
       "Fold layerwise operations on constant tensors",
       {}},
      {createTosaReduceTransposes(),
       "TosaReduceTransposes",
       "tosa-reduce-transposes",
       "Reduce transposes through other operators",
       {}},
      {createTosaArithConstantToTosaConstPass(),
       "TosaArithConstantToTosaConstPass",
       "tosa-arith-const-to-tosa-const",
       "Convert tensor arith.constant operations into tosa.const",
       {"arith", "tosa"}},
      {createTosaInputShapePass({}),
       "TosaInputShape",
       "tosa-experimental-input-shape",
       "Override dynamic function arguments to specified static shapes.",
       {"tensor"}},
      {createTosaOptionalDecompositionsPass(),
       "TosaOptionalDecompositionsPass",
       "tosa-optional-decompositions",
       "Applies Tosa operations optional decompositions",
       {}},
  };
  // Taken by reference, since a Case holds a unique_ptr and cannot be copied.
  for (Case &c : cases) {
    EXPECT_EQ(c.pass->getName(), c.name);
    EXPECT_EQ(c.pass->getArgument(), c.argument);
    EXPECT_EQ(c.pass->getDescription(), c.description);
    // As these passes are anchored on func.func, a manager running on a module has to nest them,
    // as checkKeepsValues does.
    EXPECT_EQ(c.pass->getOpName(), std::optional<StringRef>("func.func"));
    DialectRegistry registry;
    c.pass->getDependentDialects(registry);
    // The registry starts empty, so it holds just what the pass adds. The lists are compared in
    // order, which matters for arith before tosa.
    EXPECT_EQ(registry.getDialectNames(), c.dialects) << c.name;
    EXPECT_EQ(c.pass->clone()->getTypeID(), c.pass->getTypeID()) << c.name;
  }
  // The layer-wise folding pass is absent from this list because it has an option, which the next
  // test checks.
  EXPECT_TRUE(createTosaMakeBroadcastablePass()->getPassOptions().getOptions().empty());
  EXPECT_TRUE(createTosaOptionalDecompositionsPass()->getPassOptions().getOptions().empty());
  EXPECT_TRUE(createTosaReduceTransposes()->getPassOptions().getOptions().empty());
  EXPECT_TRUE(createTosaArithConstantToTosaConstPass()->getPassOptions().getOptions().empty());
}

TEST(TosaRewritingPasses, LayerwiseOptionAndRecord) {
  std::unique_ptr<Pass> pass = createTosaLayerwiseConstantFoldPass();
  ArrayRef<kova::detail::PassOptions::OptionBase *> options = pass->getPassOptions().getOptions();
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0]->getArgStr(), "aggressive-reduce-constant");
  EXPECT_EQ(options[0]->getDescription(),
            "Always perform the reduce constant optimizationMay add more tosa.const but would "
            "reduce runtime calculations");
  EXPECT_EQ(options[0]->getTypeDescription(), "bool");

  EXPECT_FALSE(TosaLayerwiseConstantFoldPassOptions{}.aggressiveReduceConstant);
  // The last field tells apart two ways of arriving at false: the factory without arguments leaves
  // it false, while a record makes it true even when the record holds the default value.
  const OptionStateCase cases[] = {
      {"no arguments",
       createTosaLayerwiseConstantFoldPass(),
       {{"aggressive-reduce-constant", "false", false}}},
      {"default record",
       createTosaLayerwiseConstantFoldPass(TosaLayerwiseConstantFoldPassOptions{}),
       {{"aggressive-reduce-constant", "false", true}}},
      {"record {true}",
       createTosaLayerwiseConstantFoldPass(TosaLayerwiseConstantFoldPassOptions{true}),
       {{"aggressive-reduce-constant", "true", true}}},
  };
  expectOptionStates(cases);
}

// Functions are compared one by one and result by result, so a text may hold several functions
// with several results each.
class TosaRewritingRunTest : public ValidationTest {
protected:
  /// Runs `pass` on `text`'s functions and compares what each function
  /// returns before and after, on sampled inputs; the printed module after
  /// the pass is kept in `after`.
  void checkKeepsValues(StringRef text, std::unique_ptr<Pass> pass) {
    OwningOpRef<ModuleOp> before = parse(text), rewritten = parse(text);
    ASSERT_TRUE(before && rewritten);
    PassManager pm(&context);
    // The pass is moved into the manager and is gone afterwards; a second run needs a newly
    // created pass, as in LayerwiseFoldKeepsValues.
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    ASSERT_TRUE(succeeded(pm.run(rewritten->getOperation()))) << diagnostics.str();
    std::string printed;
    ruda::raw_string_ostream os(printed);
    rewritten->getOperation()->print(os);
    // The stream may still hold text back, so it is flushed before the string is read.
    os.flush();
    // Stored before the values are compared, so the text is there for the caller even if a
    // comparison fails. When parsing or the pass fails, the ASSERT leaves this function only, and
    // `after` keeps its earlier content.
    after = printed;

    std::vector<func::FuncOp> originals, results;
    before->getOperation()->walk([&](func::FuncOp f) { originals.push_back(f); });
    rewritten->getOperation()->walk([&](func::FuncOp f) { results.push_back(f); });
    // Functions are paired by their position in the walk, so a pass must neither add, drop nor
    // reorder them.
    ASSERT_EQ(originals.size(), results.size());
    for (size_t i = 0; i < originals.size(); ++i) {
      for (unsigned seed = 1; seed <= 3; ++seed) {
        auto args = kova::testing::sampleArguments(originals[i], seed);
        ASSERT_TRUE(succeeded(args));
        std::string error;
        auto expected = kova::testing::evaluate(originals[i], *args, error);
        ASSERT_TRUE(succeeded(expected)) << "before: " << error;
        auto actual = kova::testing::evaluate(results[i], *args, error);
        ASSERT_TRUE(succeeded(actual)) << "after: " << error;
        // Equal sizes are required first, as the loop indexes both lists with the bound of one.
        ASSERT_EQ(expected->size(), actual->size());
        for (size_t r = 0; r < expected->size(); ++r)
          EXPECT_EQ((*expected)[r], (*actual)[r])
              << "function " << i << " result " << r << ": expected "
              << kova::testing::toString((*expected)[r]) << ", got "
              << kova::testing::toString((*actual)[r]);
      }
    }
  }

  std::string after;
};

// The ranks differ in several ways: 1 against 2 in the add, 2 against 0 in the sub, 3 against 2 in
// the maximum, and in the select the condition and the last value are of rank 1 beside a rank 2
// value.
TEST_F(TosaRewritingRunTest, RankAlignmentKeepsValues) {
  checkKeepsValues(R"(
func.func @f(%a: tensor<3xf32>, %b: tensor<2x3xf32>, %c: tensor<f32>, %p: tensor<3xi1>, %d: tensor<4x1x3xf32>) -> (tensor<2x3xf32>, tensor<4x2x3xf32>, tensor<2x3xf32>) {
  %0 = tosa.add %a, %b : (tensor<3xf32>, tensor<2x3xf32>) -> tensor<2x3xf32>
  %1 = tosa.sub %0, %c : (tensor<2x3xf32>, tensor<f32>) -> tensor<2x3xf32>
  %2 = tosa.maximum %d, %1 {nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<4x1x3xf32>, tensor<2x3xf32>) -> tensor<4x2x3xf32>
  %3 = tosa.select %p, %1, %a : (tensor<3xi1>, tensor<2x3xf32>, tensor<3xf32>) -> tensor<2x3xf32>
  func.return %1, %2, %3 : tensor<2x3xf32>, tensor<4x2x3xf32>, tensor<2x3xf32>
})",
                   createTosaMakeBroadcastablePass());
  // This text is the operand list of the original add, the one place where a rank 1 operand stands
  // directly before the 2x3 one. It disappears once %a is raised to rank 2.
  EXPECT_EQ(after.find("tensor<3xf32>, tensor<2x3xf32>) -> tensor<2x3xf32>"), std::string::npos)
      << after;
}

TEST_F(TosaRewritingRunTest, LayerwiseFoldKeepsValues) {
  // A small network: weights transposed and inverted at compile time, a
  // bias reduced from a table, all feeding operations on the input.
  const char *network = R"(
func.func @f(%x: tensor<2x3xf32>, %i: tensor<1x3xi32>) -> (tensor<2x3xf32>, tensor<1x3xi32>, tensor<2x3xf32>) {
  %w = tosa.const {values = dense<[[2.0, 4.0], [0.5, -8.0], [3.0, 10.0]]> : tensor<3x2xf32>} : () -> tensor<3x2xf32>
  %wt = tosa.transpose %w {perms = array<i32: 1, 0>} : (tensor<3x2xf32>) -> tensor<2x3xf32>
  %inv = tosa.reciprocal %wt : (tensor<2x3xf32>) -> tensor<2x3xf32>
  %0 = tosa.add %x, %inv : (tensor<2x3xf32>, tensor<2x3xf32>) -> tensor<2x3xf32>
  %t = tosa.const {values = dense<[[1, 2, 3], [40, 50, 60], [-7, 8, -9], [1, 1, 1]]> : tensor<4x3xi32>} : () -> tensor<4x3xi32>
  %b = tosa.reduce_sum %t {axis = 0 : i32} : (tensor<4x3xi32>) -> tensor<1x3xi32>
  %m = tosa.reduce_max %t {axis = 0 : i32} : (tensor<4x3xi32>) -> tensor<1x3xi32>
  %1 = tosa.add %i, %b : (tensor<1x3xi32>, tensor<1x3xi32>) -> tensor<1x3xi32>
  %2 = tosa.sub %1, %m : (tensor<1x3xi32>, tensor<1x3xi32>) -> tensor<1x3xi32>
  %s = tosa.const {values = dense<0.25> : tensor<2x3xf32>} : () -> tensor<2x3xf32>
  %r = tosa.reciprocal %s : (tensor<2x3xf32>) -> tensor<2x3xf32>
  %3 = tosa.maximum %x, %r : (tensor<2x3xf32>, tensor<2x3xf32>) -> tensor<2x3xf32>
  %4 = tosa.minimum %3, %s : (tensor<2x3xf32>, tensor<2x3xf32>) -> tensor<2x3xf32>
  func.return %0, %2, %4 : tensor<2x3xf32>, tensor<1x3xi32>, tensor<2x3xf32>
})";
  // With the flag on, the table folds to the column sums 35, 61, 55 and the maxima 40, 50, 60, so
  // the second result is %i plus -5, 11, -5. The splat 0.25 becomes a splat of 4.
  checkKeepsValues(network,
                   createTosaLayerwiseConstantFoldPass(TosaLayerwiseConstantFoldPassOptions{true}));
  // The last entry is a prefix and covers both the sum and the maximum.
  for (const char *gone : {"tosa.transpose", "tosa.reciprocal", "tosa.reduce_"})
    EXPECT_EQ(after.find(gone), std::string::npos) << gone << " left in\n" << after;
  // Without the flag the two reductions of one table stay.
  checkKeepsValues(network, createTosaLayerwiseConstantFoldPass());
  // `after` now belongs to the second run.
  EXPECT_NE(after.find("tosa.reduce_sum"), std::string::npos) << after;
  // The reciprocals are gone here too, so folding them does not depend on the flag.
  EXPECT_EQ(after.find("tosa.reciprocal"), std::string::npos) << after;
}

// In @f the transposes at entry and exit can cancel only if everything between them is turned as
// well: the constant %k from 3x2 to 2x3 and the reshaped %r from 3x1 to 1x3. In @g the
// permutations (2, 0, 1) and (1, 2, 0) undo each other: 2x3x4 becomes 4x2x3 and then 2x3x4 again.
TEST_F(TosaRewritingRunTest, ReduceTransposesKeepsValues) {
  // Chains through elementwise operations, a multiplication with a shift,
  // a unit reshape, constants of two widths, cancelling pairs and a shared
  // producer, under permutations of rank 2 and 3.
  checkKeepsValues(R"(
func.func @f(%a: tensor<2x3xi32>, %b: tensor<2x3xi32>, %v: tensor<3xi32>) -> (tensor<2x3xi32>, tensor<2x3xi32>) {
  %shift = tosa.const {values = dense<1> : tensor<1xi8>} : () -> tensor<1xi8>
  %k = tosa.const {values = dense<[[1, -2], [3, 4], [-5, 6]]> : tensor<3x2xi32>} : () -> tensor<3x2xi32>
  %s = tosa.const_shape {values = dense<[3, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %r = tosa.reshape %v, %s : (tensor<3xi32>, !tosa.shape<2>) -> tensor<3x1xi32>
  %0 = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xi32>) -> tensor<3x2xi32>
  %1 = tosa.transpose %b {perms = array<i32: 1, 0>} : (tensor<2x3xi32>) -> tensor<3x2xi32>
  %2 = tosa.mul %0, %k, %shift : (tensor<3x2xi32>, tensor<3x2xi32>, tensor<1xi8>) -> tensor<3x2xi32>
  %3 = tosa.add %2, %r : (tensor<3x2xi32>, tensor<3x1xi32>) -> tensor<3x2xi32>
  %4 = tosa.sub %3, %1 : (tensor<3x2xi32>, tensor<3x2xi32>) -> tensor<3x2xi32>
  %5 = tosa.maximum %4, %1 : (tensor<3x2xi32>, tensor<3x2xi32>) -> tensor<3x2xi32>
  %6 = tosa.transpose %4 {perms = array<i32: 1, 0>} : (tensor<3x2xi32>) -> tensor<2x3xi32>
  %7 = tosa.transpose %5 {perms = array<i32: 1, 0>} : (tensor<3x2xi32>) -> tensor<2x3xi32>
  func.return %6, %7 : tensor<2x3xi32>, tensor<2x3xi32>
}
func.func @g(%a: tensor<2x3x4xf32>, %p: tensor<4x2x3xi1>) -> tensor<2x3x4xf32> {
  %c = tosa.const {values = dense<[[[0.5, 1.0, 1.5, 2.0], [2.5, 3.0, 3.5, 4.0], [4.5, 5.0, 5.5, 6.0]], [[-0.5, -1.0, -1.5, -2.0], [-2.5, -3.0, -3.5, -4.0], [-4.5, -5.0, -5.5, -6.0]]]> : tensor<2x3x4xf32>} : () -> tensor<2x3x4xf32>
  %0 = tosa.transpose %a {perms = array<i32: 2, 0, 1>} : (tensor<2x3x4xf32>) -> tensor<4x2x3xf32>
  %1 = tosa.transpose %c {perms = array<i32: 2, 0, 1>} : (tensor<2x3x4xf32>) -> tensor<4x2x3xf32>
  %q = tosa.transpose %p {perms = array<i32: 1, 2, 0>} : (tensor<4x2x3xi1>) -> tensor<2x3x4xi1>
  %p2 = tosa.transpose %q {perms = array<i32: 2, 0, 1>} : (tensor<2x3x4xi1>) -> tensor<4x2x3xi1>
  %2 = tosa.select %p2, %0, %1 : (tensor<4x2x3xi1>, tensor<4x2x3xf32>, tensor<4x2x3xf32>) -> tensor<4x2x3xf32>
  %3 = tosa.minimum %2, %1 : (tensor<4x2x3xf32>, tensor<4x2x3xf32>) -> tensor<4x2x3xf32>
  %4 = tosa.transpose %3 {perms = array<i32: 1, 2, 0>} : (tensor<4x2x3xf32>) -> tensor<2x3x4xf32>
  func.return %4 : tensor<2x3x4xf32>
})",
                   createTosaReduceTransposes());
  // Every transpose of @f carries this attribute and those of @g are of rank 3, so the search
  // speaks for @f alone.
  EXPECT_EQ(after.find("perms = array<i32: 1, 0>"), std::string::npos) << after;
  // The product depends on the argument %a and reaches both results, so it cannot be folded away;
  // only its operand layout may change.
  EXPECT_NE(after.find("tosa.mul"), std::string::npos) << after;
}

}  // namespace
