// Transpose reduction and input shapes from C++: the input-shape pass's only
// constructor and its registry entry, the description parser as a table, and what IR
// text cannot show (a failed pass's IR).
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

#include "kova/Pass/PassRegistry.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

TEST(TosaGraphPasses, InputShapeArgsOption) {
  // The braces pass an empty list of descriptions, which is enough to look at the declared option.
  std::unique_ptr<Pass> pass = createTosaInputShapePass({});
  ArrayRef<kova::detail::PassOptions::OptionBase *> options = pass->getPassOptions().getOptions();
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0]->getArgStr(), "args");
  EXPECT_EQ(options[0]->getDescription(),
            "Comma-separated list of shape descriptions. Each description contains the argument "
            "name, a colon, and a shape with dimensions separated by x");

  // The constructor assigns the list, which marks the option set; the
  // registry's pass leaves it unset.
  registerTosaTransformsPasses();
  // The lookup finds the pass only after the registration above. The pointer is checked before
  // `info->create()` uses it in the table.
  const PassInfo *info = PassRegistry::global().lookup("tosa-experimental-input-shape");
  ASSERT_TRUE(info);
  // Each entry pairs an option name with its printed value and whether it counts as set. The empty
  // list and the registry's pass both print an empty value, so only the flag tells them apart.
  // Several descriptions print joined by commas.
  OptionStateCase cases[] = {
      {"two descriptions",
       createTosaInputShapePass({"arg0:2x3", "arg1:4"}),
       {{"args", "arg0:2x3,arg1:4", true}}},
      {"empty list", createTosaInputShapePass({}), {{"args", "", true}}},
      {"registry", info->create(), {{"args", "", false}}},
  };
  expectOptionStates(cases);
}

// Runs passes nested on functions and keeps the module, so a test can look at the IR whether or
// not the run succeeded.
class TosaGraphPassRunTest : public ValidationTest {
protected:
  /// Runs the function pass `pass` on every function of `module`; true when
  /// the run succeeded.
  bool runOnFunctions(std::unique_ptr<Pass> pass, ModuleOp module) {
    PassManager pm(&context);
    pm.addNestedPass<func::FuncOp>(std::move(pass));
    return succeeded(pm.run(module));
  }

  /// Runs `pass` on `text` with the verifier; the printed module after it.
  std::string runAndPrint(StringRef text, std::unique_ptr<Pass> pass, bool &succeededRun) {
    // When parsing fails, the result is an empty string and `succeededRun` keeps the caller's
    // value, so the caller should give it a value that its own check would reject.
    OwningOpRef<ModuleOp> module = parse(text);
    if (!module)
      return "";
    // A failed run does not return early; the module is printed either way, which is how the IR
    // left by a failed pass becomes visible.
    succeededRun = runOnFunctions(std::move(pass), *module);
    std::string printed;
    ruda::raw_string_ostream os(printed);
    module->getOperation()->print(os);
    os.flush();
    return printed;
  }
};

TEST_F(TosaGraphPassRunTest, InputShapeDescriptions) {
  // The function returns its first argument, so a new argument type must also reach the result
  // type. The i32 argument is there for requests that name something other than a tensor.
  const char *function = R"(
func.func @f(%a: tensor<?x3xf32>, %b: i32) -> tensor<?x3xf32> {
  func.return %a : tensor<?x3xf32>
})";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> errors;
    bool succeeds;
    const char *signature;
  };
  // Arguments are printed as %arg0 and %arg1 whatever the source called them, so the signatures
  // use those names.
  const char *unchanged = "@f(%arg0: tensor<?x3xf32>, %arg1: i32) -> tensor<?x3xf32>";
  // Three outcomes are kept apart. A bad prefix, index or missing colon gives an error, yet the
  // run succeeds and nothing is retyped, not even by a valid description before it, as "arg0:2x3"
  // followed by "arg1" shows. A malformed shape such as 2x0, x2 or 2X3 is ignored without a
  // message, though a trailing x is accepted. A well-formed request that does not fit the function
  // fails the run. For repeated indices the last one wins, and 9223372036854775808 is one more
  // than int64_t can hold.
  const Case cases[] = {
      {{"arg0:2x3"}, {}, true, "@f(%arg0: tensor<2x3xf32>, %arg1: i32) -> tensor<2x3xf32>"},
      {{"arg0:?x3"}, {}, true, unchanged},
      {{"arg0:2x3x"}, {}, true, "@f(%arg0: tensor<2x3xf32>, %arg1: i32) -> tensor<2x3xf32>"},
      {{"arg00:7x3"}, {}, true, "@f(%arg0: tensor<7x3xf32>, %arg1: i32) -> tensor<7x3xf32>"},
      {{"arg0:+2x3"}, {}, true, unchanged},
      {{"arg0:2x3", "arg0:4x3"},
       {},
       true,
       "@f(%arg0: tensor<4x3xf32>, %arg1: i32) -> tensor<4x3xf32>"},
      {{}, {}, true, unchanged},
      {{"input0:2"}, {"expected prefix 'arg' at the start of input0:2"}, true, unchanged},
      {{"ar"}, {"expected prefix 'arg' at the start of ar"}, true, unchanged},
      {{"arg"}, {"expected ':' after argument index in ''"}, true, unchanged},
      {{"arg0"}, {"expected ':' after argument index in '0'"}, true, unchanged},
      {{"argx:2"}, {"invalid argument index, got x"}, true, unchanged},
      {{"arg:2"}, {"invalid argument index, got "}, true, unchanged},
      {{"arg 0:2"}, {"invalid argument index, got  0"}, true, unchanged},
      {{"arg+0:2"}, {"invalid argument index, got +0"}, true, unchanged},
      {{"arg0:2x0"}, {}, true, unchanged},
      {{"arg0:2x-1"}, {}, true, unchanged},
      {{"arg0:x2"}, {}, true, unchanged},
      {{"arg0:2xx3"}, {}, true, unchanged},
      {{"arg0:2X3"}, {}, true, unchanged},
      {{"arg0:2:3"}, {}, true, unchanged},
      {{"arg0:9223372036854775808"}, {}, true, unchanged},
      {{"arg0:2x3", "arg1"}, {"expected ':' after argument index in '1'"}, true, unchanged},
      {{"arg2:1"}, {"provided arg index 2 is larger than number of inputs 2."}, false, unchanged},
      {{"arg1:1"}, {"expected tensor type, got i32"}, false, unchanged},
      {{"arg0:2"},
       {"arg0 has incompatible shape with requested input shape (2), got tensor<?x3xf32>"},
       false,
       unchanged},
      {{"arg0:2x4"},
       {"arg0 has incompatible shape with requested input shape (2, 4), got tensor<?x3xf32>"},
       false,
       unchanged},
      // Every request is checked before any argument is retyped.
      {{"arg0:2x3", "arg1:4"}, {"expected tensor type, got i32"}, false, unchanged},
  };
  for (const Case &c : cases) {
    std::string label = "args:";
    for (const std::string &arg : c.args)
      label += " '" + arg + "'";
    // Parsed again for each case, because a successful run changes the argument types.
    OwningOpRef<ModuleOp> module = parse(function);
    ASSERT_TRUE(module);
    EXPECT_EQ(runOnFunctions(createTosaInputShapePass(c.args), *module), c.succeeds) << label;
    // Taking the errors here also keeps them out of the next case's comparison.
    EXPECT_EQ(takeErrors(), c.errors) << label;
    std::string printed;
    ruda::raw_string_ostream os(printed);
    module->getOperation()->print(os);
    os.flush();
    // The signature is checked after failed runs as well, which shows that a refused request
    // leaves the function as it was.
    EXPECT_NE(printed.find(c.signature), std::string::npos) << label << "\n" << printed;
  }
}

// The descriptions are parsed anew for each function, so one bad description is reported once for
// each of the three. The declaration @h has no body and still counts.
TEST_F(TosaGraphPassRunTest, InputShapeReportsOncePerFunction) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f(%a: tensor<?xf32>) -> tensor<?xf32> {
  func.return %a : tensor<?xf32>
}
func.func @g(%a: tensor<?xf32>) -> tensor<?xf32> {
  func.return %a : tensor<?xf32>
}
func.func private @h(tensor<?xf32>))");
  ASSERT_TRUE(module);
  // The run succeeds although errors were emitted: a description that cannot be parsed does not
  // fail the pass.
  EXPECT_TRUE(runOnFunctions(createTosaInputShapePass({"argx:1"}), *module));
  EXPECT_EQ(takeErrors(), std::vector<std::string>(3, "invalid argument index, got x"));
}

// Each function holds one chain that must stay and one pair of transposes that cancel. In @f the
// constant has no elements (2x0); in @g a rank 0 constant enters the chain through the add.
TEST_F(TosaGraphPassRunTest, ReduceTransposesFailsOnEmptyConstantAndGoesOn) {
  // A constant without elements, or of rank 0, in a chain marks the pass
  // failed; its transpose stays and the other transposes are still handled.
  bool ok = true;
  // `ok` starts as true, so the later check for false holds only if the pass really ran and
  // failed. A parse error would leave it true.
  std::string after = runAndPrint(R"(
func.func @f(%a: tensor<2x3xf32>) -> (tensor<0x2xf32>, tensor<2x3xf32>) {
  %c = tosa.const {values = dense<> : tensor<2x0xf32>} : () -> tensor<2x0xf32>
  %r = tosa.transpose %c {perms = array<i32: 1, 0>} : (tensor<2x0xf32>) -> tensor<0x2xf32>
  %0 = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  %1 = tosa.transpose %0 {perms = array<i32: 1, 0>} : (tensor<3x2xf32>) -> tensor<2x3xf32>
  func.return %r, %1 : tensor<0x2xf32>, tensor<2x3xf32>
}
func.func @g(%b: tensor<2x3xf32>) -> (tensor<2x3xf32>, tensor<2x3xf32>) {
  %c = tosa.const {values = dense<1.0> : tensor<f32>} : () -> tensor<f32>
  %0 = tosa.transpose %b {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  %1 = tosa.add %0, %c : (tensor<3x2xf32>, tensor<f32>) -> tensor<3x2xf32>
  %2 = tosa.transpose %1 {perms = array<i32: 1, 0>} : (tensor<3x2xf32>) -> tensor<2x3xf32>
  %3 = tosa.transpose %b {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  %4 = tosa.transpose %3 {perms = array<i32: 1, 0>} : (tensor<3x2xf32>) -> tensor<2x3xf32>
  func.return %2, %4 : tensor<2x3xf32>, tensor<2x3xf32>
})",
                                  createTosaReduceTransposes(), ok);
  EXPECT_FALSE(ok);
  // The surviving transposes are recognised by their operands. That the cancelling pairs are gone
  // shows in the returns, which use %arg0 directly. The numbers are the printer's own: in @f the
  // constant prints as %0, so the transpose kept from %r prints as %1.
  for (const char *expected : {
           "%1 = tosa.transpose %0 {perms = array<i32: 1, 0>} : (tensor<2x0xf32>)",
           "func.return %1, %arg0 : tensor<0x2xf32>, tensor<2x3xf32>",
           "%3 = tosa.transpose %2 {perms = array<i32: 1, 0>} : (tensor<3x2xf32>)",
           "func.return %3, %arg0 : tensor<2x3xf32>, tensor<2x3xf32>",
       })
    EXPECT_NE(after.find(expected), std::string::npos) << expected << "\n" << after;
  // The failure comes without any diagnostic, so a caller learns of it only from the result of the
  // run.
  EXPECT_TRUE(takeErrors().empty());
}

}  // namespace
