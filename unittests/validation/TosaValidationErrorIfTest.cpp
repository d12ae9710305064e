// The error-if checks of the validation pass from C++, for what IR tests cannot show: runs that
// fail without any diagnostic, the exact message with its trailing line feed, and IR that the
// verifier would reject (operations without the operands, results or regions a check reads,
// constants whose value and type disagree), which the checks must judge without reading past
// what the operation has.
#include "ValidationTestSupport.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

using Errors = std::vector<std::string>;

class TosaValidationErrorIfTest : public ValidationTest {
protected:
  struct Outcome {
    bool succeeded;
    Errors errors;
  };
  Outcome validate(const std::string &text, TosaValidationOptions options) {
    OwningOpRef<ModuleOp> module = parse(text);
    if (!module)
      return {false, {"<parse failure>"}};
    bool ok = run(createTosaValidation(options), *module);
    return {ok, takeErrors()};
  }
};

constexpr TosaValidationOptions kStrict{true, false};
constexpr TosaValidationOptions kNotStrict{false, false};

// A shape that no constant shape operation defines: the result of an operation of another
// dialect (a function argument of the shape type is refused before any operation is checked).
constexpr const char *kComputedShapes = R"(
func.func @f(%x: tensor<1x4x4x1xf32>) {
  %s = tosa.const_shape {values = dense<[1, 1, 1, 1]> : tensor<4xindex>} : () -> !tosa.shape<4>
  %z = tosa.const_shape {values = dense<0> : tensor<2xindex>} : () -> !tosa.shape<2>
  %s4 = "test.shape"() : () -> !tosa.shape<4>
  %s2 = "test.shape"() : () -> !tosa.shape<2>
  %r = tosa.resize %x, SCALE, OFFSET, BORDER {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x4x4x1xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x4x4x1xf32>
  func.return
}
)";

std::string withOperands(std::string text, const char *scale, const char *offset,
                         const char *border) {
  auto replace = [&](const std::string &from, const char *to) {
    text.replace(text.find(from), from.size(), to);
  };
  replace("SCALE", scale);
  replace("OFFSET", offset);
  replace("BORDER", border);
  return text;
}

TEST_F(TosaValidationErrorIfTest, ResizeOperandsThatAreNotConstantShapesFailSilently) {
  struct Case {
    const char *label;
    const char *scale, *offset, *border;
  };
  const Case cases[] = {
      {"scale", "%s4", "%z", "%z"},
      {"offset", "%s", "%s2", "%z"},
      {"border", "%s", "%z", "%s2"},
  };
  for (const Case &c : cases) {
    std::string text = withOperands(kComputedShapes, c.scale, c.offset, c.border);
    Outcome strict = validate(text, kStrict);
    EXPECT_FALSE(strict.succeeded) << c.label;
    EXPECT_EQ(strict.errors, Errors{}) << c.label;
    // The error-if checks are strict mode's only. (The level step, which also reads the scale,
    // is the same in both modes.)
    if (std::string(c.label) != "scale") {
      Outcome relaxed = validate(text, kNotStrict);
      EXPECT_TRUE(relaxed.succeeded) << c.label;
      EXPECT_EQ(relaxed.errors, Errors{}) << c.label;
    }
  }
  // All constant: the run passes.
  Outcome constant = validate(withOperands(kComputedShapes, "%s", "%z", "%z"), kStrict);
  EXPECT_TRUE(constant.succeeded);
  EXPECT_EQ(constant.errors, Errors{});
}

TEST_F(TosaValidationErrorIfTest, IsolationMessageEndsInALineFeed) {
  Outcome outcome = validate(R"(
module attributes {tosa.target_env = #tosa.target_env<specification_version = "1.0", level = "8k", profiles = ["pro_int"], extensions = ["controlflow"]>} {
  func.func @f(%c: tensor<i1>, %a: tensor<i32>) {
    %r = "tosa.cond_if"(%c) ({
      "tosa.yield"(%a) : (tensor<i32>) -> ()
    }, {
      "tosa.yield"(%a) : (tensor<i32>) -> ()
    }) : (tensor<i1>) -> tensor<i32>
    func.return
  }
}
)",
                             kStrict);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.errors,
            Errors{"'tosa.cond_if' op is not conformant to the TOSA specification. It requires "
                   "the 'then' region is isolated from above.\n"});
}

// Operations the verifier would refuse: the checks read only what is there. (A pad, rescale or
// scatter without the operands its type collection reads fails the profile check first.) The
// combination check is off: the tables do not list what these operations are left with.
TEST_F(TosaValidationErrorIfTest, MissingOperandsResultsAndRegionsAreNotRead) {
  const char *environment =
      R"(module attributes {tosa.target_env = #tosa.target_env<specification_version = "1.0", level = "8k", profiles = ["pro_int", "pro_fp"], extensions = ["controlflow", "dynamic"]>} {)";
  struct Case {
    const char *label;
    const char *body;
    bool succeeds;
    Errors expected;
  };
  const Case cases[] = {
      {"resize without scale, offset and border",
       R"(%r = "tosa.resize"(%x) {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>)",
       false,
       {}},
      {"resize without offset and border",
       R"(%r = "tosa.resize"(%x, %s) {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x4x4x1xf32>, !tosa.shape<4>) -> tensor<1x4x4x1xf32>)",
       false,
       {}},
      {"mul without shift",
       R"(%r = "tosa.mul"(%i, %i) : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>)",
       true,
       {}},
      {"table without table",
       R"(%r = "tosa.table"(%b) : (tensor<2xi8>) -> tensor<2xi8>)",
       true,
       {}},
      {"reshape without shape",
       R"(%r = "tosa.reshape"(%f) : (tensor<2xf32>) -> tensor<2xf32>)",
       true,
       {}},
      {"slice without start and size",
       R"(%r = "tosa.slice"(%f) : (tensor<2xf32>) -> tensor<2xf32>)",
       true,
       {}},
      {"cond_if with one region",
       R"(%r = "tosa.cond_if"(%c) ({
            "tosa.yield"(%f) : (tensor<2xf32>) -> ()
          }) : (tensor<i1>) -> tensor<2xf32>)",
       true,
       {}},
      {"cond_if without regions",
       R"(%r = "tosa.cond_if"(%c) : (tensor<i1>) -> tensor<2xf32>)",
       true,
       {}},
      {"while_loop with one region",
       R"(%r = "tosa.while_loop"(%f) ({
            "tosa.yield"(%c) : (tensor<i1>) -> ()
          }) : (tensor<2xf32>) -> tensor<2xf32>)",
       true,
       {}},
  };
  for (const Case &c : cases) {
    std::string text = std::string(environment) + R"(
func.func @f(%x: tensor<1x4x4x1xf32>, %i: tensor<2xi32>, %b: tensor<2xi8>, %f: tensor<2xf32>, %v: tensor<1x4x1xf32>, %c: tensor<i1>) {
  %s = tosa.const_shape {values = dense<[1, 1, 1, 1]> : tensor<4xindex>} : () -> !tosa.shape<4>
  )" + c.body + R"(
  func.return
}
}
)";
    Outcome outcome = validate(text, TosaValidationOptions{true, true});
    EXPECT_EQ(outcome.succeeded, c.succeeds) << c.label;
    EXPECT_EQ(outcome.errors, c.expected) << c.label;
  }
}

TEST_F(TosaValidationErrorIfTest, ScatterIndicesMustBeRanked) {
  struct Case {
    const char *label;
    const char *indicesType;
    Errors expected;
  };
  // The constant's value is ranked; the type its result declares decides.
  const Case cases[] = {
      {"ranked", "tensor<1x3xi32>", {}},
      {"unranked", "tensor<*xi32>", {"'tosa.scatter' op expect ranked indices tensor"}},
      {"not shaped", "i32", {"'tosa.scatter' op expect ranked indices tensor"}},
  };
  for (const Case &c : cases) {
    std::string type = c.indicesType;
    std::string text = R"(
func.func @f(%v: tensor<1x4x1xf32>, %in: tensor<1x3x1xf32>) {
  %i = "tosa.const"() {values = dense<[[0, 1, 2]]> : tensor<1x3xi32>} : () -> )" +
                       type + R"(
  %r = "tosa.scatter"(%v, %i, %in) : (tensor<1x4x1xf32>, )" +
                       type +
                       R"(, tensor<1x3x1xf32>) -> tensor<1x4x1xf32>
  func.return
}
)";
    // The level step has its own view of an unranked tensor; only the error-if step is of
    // interest here, so the level is "none".
    text =
        R"(module attributes {tosa.target_env = #tosa.target_env<specification_version = "1.0", level = "none", profiles = ["pro_fp"], extensions = []>} {)" +
        text + "}\n";
    Outcome outcome = validate(text, kStrict);
    EXPECT_EQ(outcome.succeeded, c.expected.empty()) << c.label;
    EXPECT_EQ(outcome.errors, c.expected) << c.label;
  }
}

TEST_F(TosaValidationErrorIfTest, ChecksThatDoNotApply) {
  // A rescale of floats (a combination no table lists, so that check is off) and a shift that
  // folds to a scalar rather than to elements.
  Outcome outcome = validate(R"(
func.func @f(%a: tensor<2xf32>, %i: tensor<2xi32>) {
  %m = tosa.const {values = dense<1073741824> : tensor<1xi32>} : () -> tensor<1xi32>
  %s = tosa.const {values = dense<30> : tensor<1xi8>} : () -> tensor<1xi8>
  %z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %0 = tosa.rescale %a, %m, %s, %z, %z {input_unsigned = true, output_unsigned = true, per_channel = false, rounding_mode = #tosa.rounding_mode<SINGLE_ROUND>, scale32 = false} : (tensor<2xf32>, tensor<1xi32>, tensor<1xi8>, tensor<1xf32>, tensor<1xf32>) -> tensor<2xf32>
  %shift = arith.constant {value = 64 : i8} : () -> i8
  %1 = "tosa.mul"(%i, %i, %shift) : (tensor<2xi32>, tensor<2xi32>, i8) -> tensor<2xi32>
  func.return
}
)",
                             TosaValidationOptions{true, true});
  EXPECT_EQ(outcome.errors, Errors{});
}

}  // namespace
