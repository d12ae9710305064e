// The shape-inference pass from C++: its identity, options, options record
// and clones, and control flow that the verifier will refuse (regions
// without an entry block, entry blocks of the wrong size, a loop with one
// region), which the pass must leave unrefined without crashing.
#include "RewritingTestSupport.h"
#include "ValidationTestSupport.h"

#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/Verifier.h"

#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Checks the plain record by itself; the next test checks the defaults that the pass options
// print, and the two must agree.
TEST(TosaInferShapesPassOptionsRecord, DefaultsAreTheOptionsDefaults) {
  TosaInferShapesPassOptions options;
  EXPECT_FALSE(options.foldShapeExpressions);
  EXPECT_FALSE(options.convertFunctionBoundaries);
}

TEST(TosaInferShapesPass, IdentityAndDeclaredOptions) {
  std::unique_ptr<Pass> pass = createTosaInferShapesPass();
  EXPECT_EQ(pass->getName(), "TosaInferShapesPass");
  EXPECT_EQ(pass->getArgument(), "tosa-infer-shapes");
  EXPECT_EQ(pass->getDescription(), "Propagate shapes across TOSA operations");
  // The pass is tied to func.func, which is why the runs below nest it under the module's pass
  // manager.
  EXPECT_EQ(pass->getOpName(), std::optional<StringRef>("func.func"));
  // The registry starts empty, so the names found afterwards are exactly those the pass asks for.
  DialectRegistry registry;
  pass->getDependentDialects(registry);
  EXPECT_EQ(registry.getDialectNames(), (std::vector<StringRef>{"func", "tensor", "tosa"}));

  struct Expected {
    const char *name;
    const char *description;
  };
  // These texts are compared character for character, spacing included, so a change to the wording
  // of an option must be made here as well.
  const Expected expected[] = {
      {"fold-shape-expressions", "Fold TOSA shape operations when they have known input values"},
      {"convert-function-boundaries",
       "If enabled, the pass will convert function I/O types as well. Otherwise casts willbe "
       "inserted at the I/O boundaries."},
  };
  ArrayRef<kova::detail::PassOptions::OptionBase *> options = pass->getPassOptions().getOptions();
  // Stops the test on a different number of options, since the loop indexes `expected` with the
  // same `i`.
  ASSERT_EQ(options.size(), std::size(expected));
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i]->getArgStr(), expected[i].name);
    EXPECT_EQ(options[i]->getTypeDescription(), "bool") << expected[i].name;
    std::string defaultText;
    ruda::raw_string_ostream os(defaultText);
    // The default is compared as printed text, so this also checks that a bool prints as "false"
    // and not as 0.
    options[i]->printDefault(os);
    os.flush();
    EXPECT_EQ(defaultText, "false") << expected[i].name;
    EXPECT_EQ(options[i]->getDescription(), expected[i].description) << expected[i].name;
  }
}

TEST(TosaInferShapesPass, ConstructorsHasValueFlagsAndClones) {
  TosaInferShapesPassOptions fold;
  fold.foldShapeExpressions = true;
  TosaInferShapesPassOptions boundaries;
  boundaries.convertFunctionBoundaries = true;
  // The last value of each entry tells whether the option counts as set. Without arguments both
  // options stay unset; with a record both are set, even where the assigned value equals the
  // default. "no arguments" and "default record" therefore print the same values and differ only
  // in the flags.
  const OptionStateCase cases[] = {
      {"no arguments",
       createTosaInferShapesPass(),
       {{"fold-shape-expressions", "false", false},
        {"convert-function-boundaries", "false", false}}},
      // Every field is assigned, defaults included.
      {"default record",
       createTosaInferShapesPass(TosaInferShapesPassOptions{}),
       {{"fold-shape-expressions", "false", true}, {"convert-function-boundaries", "false", true}}},
      {"fold record",
       createTosaInferShapesPass(fold),
       {{"fold-shape-expressions", "true", true}, {"convert-function-boundaries", "false", true}}},
      {"impl form",
       impl::createTosaInferShapesPass(boundaries),
       {{"fold-shape-expressions", "false", true}, {"convert-function-boundaries", "true", true}}},
  };
  expectOptionStates(cases);
  EXPECT_EQ(createTosaInferShapesPass()->getName(), "TosaInferShapesPass");
}

// Runs the pass on control flow that the verifier would refuse and describes the outcome by the
// types of the entry-block arguments, where refinement shows.
class TosaInferShapesRunTest : public ValidationTest {
protected:
  // The tensor dialect, one of those the pass names as dependent, is loaded before a test parses
  // or runs anything.
  TosaInferShapesRunTest() { context.loadDialect<tensor::TensorDialect>(); }

  /// The entry-block argument types of every region of the control flow in
  /// `module`, outer operations first: "(t, ...)" per region, "none" for a
  /// region without blocks.
  static std::string regionArguments(ModuleOp module) {
    std::string text;
    // Pre-order puts an outer operation's regions before those nested inside it, which keeps the
    // text in a fixed order.
    module->walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (!ruda::isa<IfOp, WhileOp>(op))
        return;
      for (Region &region : op->getRegions()) {
        if (!text.empty())
          text += " ";
        // Has to come before `region.front()`, since a region without blocks has no front block.
        // "none" also keeps this case apart from "()", an entry block that takes no arguments.
        if (region.empty()) {
          text += "none";
          continue;
        }
        text += "(";
        for (BlockArgument arg : region.front().getArguments()) {
          // Argument 0 gets no separator, so two arguments print as "(t, t)".
          if (arg.getArgNumber())
            text += ", ";
          text += printType(arg.getType());
        }
        text += ")";
      }
    });
    return text;
  }

  /// Runs the pass on every function of `module`, without the verifier.
  bool runOnFunctions(std::unique_ptr<Pass> pass, ModuleOp module) {
    PassManager pm(&context);
    // With verification on, the malformed regions would make the run fail whatever the pass did,
    // and the test could not tell a refusal by the verifier from a failure of the pass.
    pm.enableVerifier(false);
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    return succeeded(pm.run(module));
  }
};

TEST_F(TosaInferShapesRunTest, ControlFlowTheVerifierRefuses) {
  // The yield for a loop's condition region: it passes on a constant i1 instead of the block
  // argument.
  const std::string condition =
      "%c = tosa.const {values = dense<true> : tensor<i1>} : () -> "
      "tensor<i1>\n  \"tosa.yield\"(%c) : (tensor<i1>) -> ()";
  const std::string pass = "\"tosa.yield\"(%x) : (tensor<*xf32>) -> ()";
  // The argument starts as tensor<*xf32> while the operand %a is tensor<2xf32>. A refined region
  // therefore prints (tensor<2xf32>), and one left alone keeps (tensor<*xf32>).
  const std::string block = "^bb0(%x: tensor<*xf32>):\n  " + pass;
  // One argument more than the loop has operands, so the second has no operand to take a type
  // from.
  const std::string twoArgs = "^bb0(%x: tensor<*xf32>, %y: tensor<*xf32>):\n  " + pass;
  const std::string condBlock = "^bb0(%x: tensor<*xf32>):\n  " + condition;
  struct Case {
    const char *label;
    std::string body;
    const char *expected;
  };
  // The two operations react differently to a bad region. cond_if refines its regions in order: an
  // empty then-region leaves the else-region untouched, while an empty else-region is met only
  // after the then-region has become (tensor<2xf32>). while_loop is all or nothing: a flaw in
  // either region leaves both as they were, even the one that is well formed. The "both regions
  // fine" cases show that the same blocks are refined when nothing is wrong.
  const Case cases[] = {
      // A cond_if region without an entry block ends the refinement there.
      {"cond_if, then-region empty",
       "%r = \"tosa.cond_if\"(%b, %a) ({}, {" + block +
           "}) : (tensor<i1>, tensor<2xf32>) -> "
           "tensor<*xf32>",
       "none (tensor<*xf32>)"},
      {"cond_if, else-region empty",
       "%r = \"tosa.cond_if\"(%b, %a) ({" + block +
           "}, {}) : (tensor<i1>, tensor<2xf32>) -> "
           "tensor<*xf32>",
       "(tensor<2xf32>) none"},
      {"cond_if, both regions fine",
       "%r = \"tosa.cond_if\"(%b, %a) ({" + block + "}, {" + block +
           "}) : (tensor<i1>, tensor<2xf32>) -> tensor<*xf32>",
       "(tensor<2xf32>) (tensor<2xf32>)"},
      // A loop that lacks a region or an entry block, or whose entry blocks
      // take another number of arguments, is not refined.
      {"while_loop, condition empty",
       "%r = \"tosa.while_loop\"(%a) ({}, {" + block + "}) : (tensor<2xf32>) -> tensor<*xf32>",
       "none (tensor<*xf32>)"},
      {"while_loop, body empty",
       "%r = \"tosa.while_loop\"(%a) ({" + condBlock +
           "}, {}) : (tensor<2xf32>) -> "
           "tensor<*xf32>",
       "(tensor<*xf32>) none"},
      {"while_loop, one region",
       "%r = \"tosa.while_loop\"(%a) ({" + block + "}) : (tensor<2xf32>) -> tensor<*xf32>",
       "(tensor<*xf32>)"},
      {"while_loop, body with an argument too many",
       "%r = \"tosa.while_loop\"(%a) ({" + condBlock + "}, {" + twoArgs +
           "}) : (tensor<2xf32>) -> tensor<*xf32>",
       "(tensor<*xf32>) (tensor<*xf32>, tensor<*xf32>)"},
      {"while_loop, condition without arguments",
       "%r = \"tosa.while_loop\"(%a) ({\n  " + condition + "}, {" + block +
           "}) : (tensor<2xf32>) -> tensor<*xf32>",
       "() (tensor<*xf32>)"},
      {"while_loop, both regions fine",
       "%r = \"tosa.while_loop\"(%a) ({" + condBlock + "}, {" + block +
           "}) : (tensor<2xf32>) -> tensor<*xf32>",
       "(tensor<2xf32>) (tensor<2xf32>)"},
  };
  for (const Case &c : cases) {
    // The function returns nothing and %r has no users, so the outcome depends on the control flow
    // alone and no result type has to be kept at the function's boundary.
    std::string text =
        "func.func @f(%b: tensor<i1>, %a: tensor<2xf32>) {\n  " + c.body + "\n  func.return\n}\n";
    OwningOpRef<ModuleOp> module = parse(text);
    ASSERT_TRUE(module) << c.label;
    // Leaving an operation unrefined is not an error: the run has to succeed for the malformed
    // cases too.
    EXPECT_TRUE(runOnFunctions(createTosaInferShapesPass(), *module)) << c.label << "\n" << text;
    EXPECT_EQ(regionArguments(*module), c.expected) << c.label << "\n" << text;
    // The pass must skip the malformed regions without a message. Taking the errors here also
    // keeps one case's messages out of the next.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{}) << c.label;
  }
}

}  // namespace
