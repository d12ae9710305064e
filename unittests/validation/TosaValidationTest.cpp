// The validation pass from C++: its identity and options, the options
// record and the has-value flags it sets, clones, repeated runs, a context
// without the TOSA dialect, and IR that the verifier would reject (a
// variable use without a name, a declaration without usable sizes, a pad
// without its pad constant), which the pass must judge without crashing.
#include "ValidationTestSupport.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

using Errors = std::vector<std::string>;

TEST(TosaValidationOptionsRecord, DefaultsAreTheOptionsDefaults) {
  TosaValidationOptions options;
  EXPECT_FALSE(options.strictOpSpecAlignment);
  EXPECT_FALSE(options.allowInvalidOpDatatypeCombinations);
  // Fields in declaration order.
  TosaValidationOptions strictOnly{true, false};
  EXPECT_TRUE(strictOnly.strictOpSpecAlignment);
  EXPECT_FALSE(strictOnly.allowInvalidOpDatatypeCombinations);
}

TEST(TosaValidationPass, IdentityAndDeclaredOptions) {
  std::unique_ptr<Pass> pass = createTosaValidation();
  EXPECT_EQ(pass->getName(), "TosaValidation");
  EXPECT_EQ(pass->getArgument(), "tosa-validate");
  EXPECT_EQ(pass->getDescription(), "Validates TOSA dialect");
  EXPECT_EQ(pass->getOpName(), std::optional<StringRef>("builtin.module"));
  DialectRegistry registry;
  pass->getDependentDialects(registry);
  EXPECT_TRUE(registry.empty());

  ArrayRef<kova::detail::PassOptions::OptionBase *> options = pass->getPassOptions().getOptions();
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0]->getArgStr(), "strict-op-spec-alignment");
  EXPECT_EQ(options[0]->getDescription(),
            "Verify if the properties of certain operations align the spec requirement");
  EXPECT_EQ(options[1]->getArgStr(), "allow-invalid-op-datatype-combinations");
  EXPECT_EQ(options[1]->getDescription(),
            "Disable checks for operations that are determined to be invalid due to their "
            "operand/result datatypes not aligning with the 'Supported Data Types' sections of "
            "the specifciation");
  EXPECT_EQ(options[0]->getTypeDescription(), "bool");
  EXPECT_EQ(options[1]->getTypeDescription(), "bool");
}

TEST(TosaValidationPass, ConstructorsAndHasValueFlags) {
  const OptionStateCase cases[] = {
      {"no arguments",
       createTosaValidation(),
       {{"strict-op-spec-alignment", "false", false},
        {"allow-invalid-op-datatype-combinations", "false", false}}},
      // Assigned even when equal to the defaults.
      {"default record",
       createTosaValidation(TosaValidationOptions{}),
       {{"strict-op-spec-alignment", "false", true},
        {"allow-invalid-op-datatype-combinations", "false", true}}},
      {"record {true, false}",
       createTosaValidation(TosaValidationOptions{true, false}),
       {{"strict-op-spec-alignment", "true", true},
        {"allow-invalid-op-datatype-combinations", "false", true}}},
      {"record {false, true}",
       createTosaValidation(TosaValidationOptions{false, true}),
       {{"strict-op-spec-alignment", "false", true},
        {"allow-invalid-op-datatype-combinations", "true", true}}},
  };
  expectOptionStates(cases);
}

class TosaValidationRunTest : public ValidationTest {};

// Two violations of different steps, a variable declared and used, and a
// strict-only error (a profile the target does not enable).
constexpr const char *kViolations = R"(
module attributes {tosa.target_env = #tosa.target_env<specification_version = "1.0", level = "8k", profiles = ["pro_fp"], extensions = ["variable"]>} {
  tosa.variable {sym_name = "v", type = f32, var_shape = dense<[2]> : tensor<1xindex>} : () -> ()
  func.func @f(%a: tensor<2xf64>, %b: tensor<2xi32>, %c: tensor<2xf32>) {
    %0 = tosa.abs %a : (tensor<2xf64>) -> tensor<2xf64>
    %1 = tosa.bitwise_and %b, %b : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>
    tosa.variable_write %c {name = "v"} : (tensor<2xf32>) -> ()
    %2 = tosa.variable_read {name = "v"} : () -> tensor<3xf32>
    func.return
  }
}
)";

TEST_F(TosaValidationRunTest, RunsAndClonesGiveTheSameDiagnostics) {
  OwningOpRef<ModuleOp> module = parse(kViolations);
  ASSERT_TRUE(module);
  const Errors expected = {
      "'tosa.abs' op is not profile-aligned: element type f64 is not legal",
      "'tosa.bitwise_and' op illegal: requires any of [pro_int] profiles/extensions to be "
      "specified in the target environment",
      "'tosa.variable_read' op result type does not equal variable type",
  };

  std::unique_ptr<Pass> pass = createTosaValidation(TosaValidationOptions{true, false});
  // The pass manager owns what it runs: keep a clone made before any run,
  // and one made from a pass that has run.
  std::unique_ptr<Pass> cloneBeforeRun = pass->clone();
  PassManager pm(&context);
  pm.addPass(std::move(pass));
  EXPECT_TRUE(failed(pm.run(*module)));
  EXPECT_EQ(takeErrors(), expected);
  // The same pass object again: the table of variables starts afresh, so
  // the declaration is not reported as a second one.
  EXPECT_TRUE(failed(pm.run(*module)));
  EXPECT_EQ(takeErrors(), expected);

  std::unique_ptr<Pass> cloneAfterRun = pm.getPasses().front()->clone();
  EXPECT_FALSE(run(std::move(cloneAfterRun), *module));
  EXPECT_EQ(takeErrors(), expected);
  EXPECT_FALSE(run(std::move(cloneBeforeRun), *module));
  EXPECT_EQ(takeErrors(), expected);
}

TEST_F(TosaValidationRunTest, NothingToReportSucceeds) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f(%a: tensor<2xf32>) -> tensor<2xf32> {
  %0 = tosa.abs %a : (tensor<2xf32>) -> tensor<2xf32>
  func.return %0 : tensor<2xf32>
}
)");
  ASSERT_TRUE(module);
  for (bool strict : {false, true}) {
    EXPECT_TRUE(run(createTosaValidation(TosaValidationOptions{strict, false}), *module));
    EXPECT_EQ(takeErrors(), Errors{});
  }
}

TEST(TosaValidationContext, WithoutTheTosaDialectNothingIsChecked) {
  KovaContext context;
  context.loadDialect<func::FuncDialect>();
  context.allowUnregisteredDialects();
  CapturingDiagnosticHandler diagnostics(&context);
  // Would be an element-type error with the dialect loaded (the unregistered
  // name's prefix names the TOSA dialect).
  const char *text = R"(
func.func @f(%a: tensor<2xf64>) {
  %0 = "tosa.abs"(%a) : (tensor<2xf64>) -> tensor<2xf64>
  func.return
}
)";
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context);
  ASSERT_TRUE(module);
  PassManager pm(&context);
  pm.addPass(createTosaValidation(TosaValidationOptions{true, false}));
  EXPECT_TRUE(succeeded(pm.run(*module)));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(TosaValidationRunTest, UnregisteredTosaNamesAreChecked) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f(%a: tensor<2xf64>, %b: tensor<2xf32>) {
  %0 = "tosa.not_an_operation"(%a) : (tensor<2xf64>) -> tensor<2xf64>
  %1 = "tosa.not_an_operation"(%b) : (tensor<2xf32>) -> tensor<2xf32>
  func.return
}
)");
  ASSERT_TRUE(module);
  EXPECT_FALSE(run(createTosaValidation(), *module));
  EXPECT_EQ(takeErrors(), Errors{"'tosa.not_an_operation' op is not profile-aligned: element "
                                 "type f64 is not legal"});
}

// IR that the verifier rejects but a pass can still be given (the verifier
// is optional between passes).
TEST_F(TosaValidationRunTest, MalformedVariablesAreReportedNotRead) {
  struct Case {
    const char *label;
    const char *body;
    Errors expected;
  };
  const Case cases[] = {
      {"read without a name",
       R"(%0 = "tosa.variable_read"() : () -> tensor<2xf32>)",
       {"'tosa.variable_read' op name has not been declared"}},
      {"write whose name is not a string",
       R"("tosa.variable_write"(%a) {name = 3 : i32} : (tensor<2xf32>) -> ())",
       {"'tosa.variable_write' op name has not been declared"}},
      {"negative size: nothing declared",
       R"("tosa.variable"() {sym_name = "v", type = f32, var_shape = dense<[2, -1]> : tensor<2xindex>} : () -> ()
          tosa.variable_write %a {name = "v"} : (tensor<2xf32>) -> ())",
       {"'tosa.variable_write' op name has not been declared"}},
      {"sizes that are not integers: nothing declared",
       R"("tosa.variable"() {sym_name = "v", type = f32, var_shape = dense<[2.0]> : tensor<1xf32>} : () -> ()
          tosa.variable_write %a {name = "v"} : (tensor<2xf32>) -> ())",
       {"'tosa.variable_write' op name has not been declared"}},
      {"no element type: nothing declared",
       R"("tosa.variable"() {sym_name = "v", var_shape = dense<[2]> : tensor<1xindex>} : () -> ()
          tosa.variable_write %a {name = "v"} : (tensor<2xf32>) -> ())",
       {"'tosa.variable_write' op name has not been declared"}},
      {"unsigned sizes are sizes",
       R"("tosa.variable"() {sym_name = "v", type = f32, var_shape = dense<[2]> : tensor<1xui8>} : () -> ()
          tosa.variable_write %a {name = "v"} : (tensor<2xf32>) -> ())",
       {}},
  };
  for (const Case &c : cases) {
    std::string text =
        "func.func @f(%a: tensor<2xf32>) {\n" + std::string(c.body) + "\nfunc.return\n}\n";
    OwningOpRef<ModuleOp> module = parse(text);
    ASSERT_TRUE(module) << c.label;
    // Only the variable step is of interest: the combination check would
    // reject a declaration without an element type before it.
    run(createTosaValidation(TosaValidationOptions{false, true}), *module);
    EXPECT_EQ(takeErrors(), c.expected) << c.label;
  }
}

TEST_F(TosaValidationRunTest, ConstantPositionsPastTheOperandsAreAbsent) {
  // Without its third operand a pad has no pad constant to require; a mul
  // without its shift has nothing at position 2. The combination check
  // would reject what the tables cannot collect, so it is off here.
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f(%a: tensor<2xf32>) {
  %p = tosa.const_shape {values = dense<[0, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = "tosa.pad"(%a, %p) : (tensor<2xf32>, !tosa.shape<2>) -> tensor<3xf32>
  %1 = "tosa.mul"(%a, %a) : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xf32>
  func.return
}
)");
  ASSERT_TRUE(module);
  EXPECT_TRUE(run(createTosaValidation(TosaValidationOptions{false, true}), *module));
  EXPECT_EQ(takeErrors(), Errors{});
}

}  // namespace
