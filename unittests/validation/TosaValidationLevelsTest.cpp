// The level checks of the validation pass from C++: which operation classes
// get the rank, size and shape-length checks (on IR the verifier would
// reject), limits that no named level has (through the test entry that
// replaces the module's target environment), and values at the edges of
// 64-bit arithmetic.
#include "ValidationTestSupport.h"

#include "TosaValidationTesting.h"

#include <map>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

using Errors = std::vector<std::string>;

/// The limits of level 8k with some of them replaced.
TosaLevel eightKWith(void (*change)(TosaLevel &)) {
  // The change is applied to a local copy, so the shared constant and the other table rows keep
  // their values. The parameter is a plain function pointer, which a lambda converts to only if it
  // captures nothing.
  TosaLevel level = TOSA_LEVEL_EIGHTK;
  change(level);
  return level;
}

// Both profiles are enabled and the extension list is empty. Cases built on this target therefore
// differ in their limits and version alone.
TargetEnv targetWith(const TosaLevel &level,
                     TosaSpecificationVersion version = TosaSpecificationVersion(1, 0)) {
  return TargetEnv(version, level, {Profile::pro_int, Profile::pro_fp}, {});
}

// A null pass is the sign of a refused target. The rows sit on both sides of each boundary:
// MAX_LOG2_SIZE is accepted from 0 to 63, since a shift by 64 is not defined for a 64-bit value,
// and MAX_RANK from 1 upwards, since the argmax result is held against MAX_RANK - 1. For the
// remaining limits -1 is refused, and the MAX_KERNEL row shows that 0 is a usable limit.
TEST(TosaValidationForTarget, RefusesLimitsTheChecksCannotUse) {
  struct Case {
    const char *label;
    TosaLevel level;
    bool accepted;
  };
  const Case cases[] = {
      {"8k", TOSA_LEVEL_EIGHTK, true},
      {"none", TOSA_LEVEL_NONE, true},
      {"MAX_LOG2_SIZE 0", eightKWith([](TosaLevel &l) { l.MAX_LOG2_SIZE = 0; }), true},
      {"MAX_LOG2_SIZE 63", eightKWith([](TosaLevel &l) { l.MAX_LOG2_SIZE = 63; }), true},
      {"MAX_LOG2_SIZE 64", eightKWith([](TosaLevel &l) { l.MAX_LOG2_SIZE = 64; }), false},
      {"MAX_LOG2_SIZE -1", eightKWith([](TosaLevel &l) { l.MAX_LOG2_SIZE = -1; }), false},
      {"MAX_RANK 1", eightKWith([](TosaLevel &l) { l.MAX_RANK = 1; }), true},
      {"MAX_RANK 0", eightKWith([](TosaLevel &l) { l.MAX_RANK = 0; }), false},
      {"MAX_RANK -2147483648",
       eightKWith([](TosaLevel &l) { l.MAX_RANK = std::numeric_limits<int32_t>::min(); }), false},
      {"MAX_KERNEL 0", eightKWith([](TosaLevel &l) { l.MAX_KERNEL = 0; }), true},
      {"MAX_KERNEL -1", eightKWith([](TosaLevel &l) { l.MAX_KERNEL = -1; }), false},
      {"MAX_STRIDE -1", eightKWith([](TosaLevel &l) { l.MAX_STRIDE = -1; }), false},
      {"MAX_SCALE -1", eightKWith([](TosaLevel &l) { l.MAX_SCALE = -1; }), false},
      {"MAX_NESTING -1", eightKWith([](TosaLevel &l) { l.MAX_NESTING = -1; }), false},
      {"MAX_TENSOR_LIST_SIZE -1", eightKWith([](TosaLevel &l) { l.MAX_TENSOR_LIST_SIZE = -1; }),
       false},
      {"MAX_SHAPE_LEN -1", eightKWith([](TosaLevel &l) { l.MAX_SHAPE_LEN = -1; }), false},
  };
  for (const Case &c : cases) {
    // A fresh pass is created for each row and only its existence is examined; nothing is run, so
    // these limits are judged at creation and not when a module is checked.
    std::unique_ptr<Pass> pass =
        tosa::detail::createTosaValidationForTarget(TosaValidationOptions{}, targetWith(c.level));
    EXPECT_EQ(pass != nullptr, c.accepted) << c.label;
  }
}

// The factory with an explicit target must still hand the options through as the ordinary one
// does. Both states expect the has-value flag to be true, also for the option whose value is
// false, and the clone has to show the same states as the pass it came from.
TEST(TosaValidationForTarget, KeepsTheOptionsAndClones) {
  std::unique_ptr<Pass> pass = tosa::detail::createTosaValidationForTarget(
      TosaValidationOptions{true, false}, targetWith(TOSA_LEVEL_EIGHTK));
  // Later lines dereference the pass, and this factory can return null, so the test has to stop
  // here in that case.
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->getArgument(), "tosa-validate");
  const std::vector<OptionState> expected = {
      {"strict-op-spec-alignment", "true", true},
      {"allow-invalid-op-datatype-combinations", "false", true}};
  EXPECT_EQ(optionStates(*pass), expected);
  EXPECT_EQ(optionStates(*pass->clone()), expected);
}

class TosaLevelTest : public ValidationTest {
protected:
  /// Runs the pass (non-strict) on `text` against `level`, or against the
  /// module's own environment when `level` is absent; the errors in order.
  Errors validate(const std::string &text, std::optional<TosaLevel> level,
                  bool allowInvalidCombinations = false,
                  TosaSpecificationVersion version = TosaSpecificationVersion(1, 0),
                  bool *succeededRun = nullptr) {
    // Failures of the setup are returned as texts in angle brackets. A case that expects no errors
    // would otherwise pass when its IR does not parse or its limits are refused. In both
    // situations `succeededRun` is left untouched.
    OwningOpRef<ModuleOp> module = parse(text);
    if (!module)
      return {"<does not parse>"};
    TosaValidationOptions options{false, allowInvalidCombinations};
    // `version` takes effect only when a level is given; without one the ordinary pass is created
    // and reads the target from the module. The IR passed in by the callers without a level
    // carries no environment, and the 8k limits then apply.
    std::unique_ptr<Pass> pass =
        level ? tosa::detail::createTosaValidationForTarget(options, targetWith(*level, version))
              : createTosaValidation(options);
    if (!pass)
      return {"<target refused>"};
    // The result is kept apart from the errors because a run can fail without any diagnostic. A
    // caller that cares about this passes `succeededRun`, as ResizeScaleFromABlockArgument does.
    bool ok = run(std::move(pass), *module);
    if (succeededRun)
      *succeededRun = ok;
    return takeErrors();
  }
};

//===----------------------------------------------------------------------===//
// Which classes get which check
//===----------------------------------------------------------------------===//

struct TosaClass {
  // The class name is the key into expectedClassChecks, while the operation name is used to write
  // the IR and to find the diagnostics again.
  const char *className;
  const char *opName;
};

// The table is produced from the list of operations itself: the macro turns every entry into one
// row, with the class name as a string and the mnemonic joined to "tosa.". An entry for AddOp with
// mnemonic add gives {"AddOp", "tosa.add"}. A newly listed operation thus enters the test by
// itself and fails it until expectedClassChecks has a row for it.
constexpr TosaClass kTosaClasses[] = {
#define TOSA_OP(Class, mnemonic, ...) {#Class, "tosa." #mnemonic},
#include "kova/Dialect/Tosa/TosaOps.def"
#undef TOSA_OP
};

/// The checks of each class: the rank check of its operands, the size check
/// of its operands, the shape-length check of its operands.
struct ClassChecks {
  // The fields are read through a pointer to member held by each probe, so their names matter to
  // the probes, while their order matters to the brace lists in expectedClassChecks.
  bool rank;
  bool size;
  bool shapeLength;
};

/// Rows 1 to 64 of the class table get the rank and size checks, rows 65 to
/// 84 the size check, rows 85 to 98 the shape-length check. A variable
/// declaration checks its declared type, never an operand; argmax and
/// cond_if check operand 0 for rank, which is the only operand built here.
const std::map<std::string, ClassChecks> &expectedClassChecks() {
  // The lambda is called on the spot and its result initializes a static local, so the table is
  // built once, at the first call, and the returned reference stays valid for later calls.
  static const std::map<std::string, ClassChecks> table = [] {
    std::map<std::string, ClassChecks> t;
    for (const char *name : {"ArgMaxOp",
                             "ClampOp",
                             "ErfOp",
                             "SigmoidOp",
                             "TanhOp",
                             "AddOp",
                             "ArithmeticRightShiftOp",
                             "BitwiseAndOp",
                             "BitwiseOrOp",
                             "BitwiseXorOp",
                             "IntDivOp",
                             "LogicalAndOp",
                             "LogicalLeftShiftOp",
                             "LogicalRightShiftOp",
                             "LogicalOrOp",
                             "LogicalXorOp",
                             "MaximumOp",
                             "MinimumOp",
                             "MulOp",
                             "PowOp",
                             "SubOp",
                             "TableOp",
                             "AbsOp",
                             "BitwiseNotOp",
                             "CeilOp",
                             "ClzOp",
                             "CosOp",
                             "ExpOp",
                             "FloorOp",
                             "LogOp",
                             "LogicalNotOp",
                             "NegateOp",
                             "ReciprocalOp",
                             "RsqrtOp",
                             "SinOp",
                             "SelectOp",
                             "EqualOp",
                             "GreaterOp",
                             "GreaterEqualOp",
                             "ReduceAllOp",
                             "ReduceAnyOp",
                             "ReduceMaxOp",
                             "ReduceMinOp",
                             "ReduceProductOp",
                             "ReduceSumOp",
                             "ConcatOp",
                             "PadOp",
                             "ReshapeOp",
                             "ReshapeBlockScaledOp",
                             "ReverseOp",
                             "SliceOp",
                             "TileOp",
                             "TransposeOp",
                             "CastOp",
                             "CastFromBlockScaledOp",
                             "CastToBlockScaledOp",
                             "RescaleOp",
                             "ConstOp",
                             "IdentityOp",
                             "IfOp",
                             "VariableWriteOp",
                             "VariableReadOp",
                             "DimOp"})
      t[name] = {true, true, false};
    // The row is all false although the operation belongs to the first group: its check looks at
    // the declared type, and the bare operation in the probe declares none.
    t["VariableOp"] = {false, false, false};
    for (const char *name : {"AvgPool2dOp",       "AvgPool2dAdaptiveOp",
                             "Conv2DOp",          "Conv2DBlockScaledOp",
                             "Conv3DOp",          "DepthwiseConv2DOp",
                             "TransposeConv2DOp", "FFT2dOp",
                             "MatMulOp",          "MatmulTBlockScaledOp",
                             "MaxPool2dOp",       "MaxPool2dAdaptiveOp",
                             "RFFT2dOp",          "GatherOp",
                             "RowGatherOp",       "ScatterOp",
                             "ResizeOp",          "CustomOp",
                             "WhileOp",           "ConstShapeOp"})
      t[name] = {false, true, false};
    for (const char *name :
         {"AddShapeOp", "AssertEqualShapeOp", "ConcatShapeOp", "DivCeilShapeOp", "DivFloorShapeOp",
          "Exp2ShapeOp", "Log2CeilShapeOp", "Log2FloorShapeOp", "MaxShapeOp", "MinShapeOp",
          "ModShapeOp", "MulShapeOp", "SliceShapeOp", "SubShapeOp"})
      t[name] = {false, false, true};
    // Operations that get none of the three checks still have a row. Leaving them out would break
    // the comparison of table sizes and the lookup by class; with the row, the test shows that
    // they report nothing.
    t["RowGatherBlockScaledOp"] = {false, false, false};
    t["YieldOp"] = {false, false, false};
    return t;
  }();
  return table;
}

/// The level diagnostics of a run by operation name; other errors (the
/// variable step on these bare operations) are left out.
std::map<std::string, Errors> levelErrorsByOperation(const Errors &errors) {
  // Takes a message such as "'tosa.add' op failed level check: ..." apart. The search for the
  // closing quote starts at 1 to skip the opening one; the text between the quotes becomes the
  // key.
  std::map<std::string, Errors> byOperation;
  for (const std::string &error : errors) {
    size_t quote = error.find('\'', 1);
    // Messages that do not begin with a quoted operation name are skipped. Without this the substr
    // calls below would work with a position that was not found.
    if (error.empty() || error[0] != '\'' || quote == std::string::npos)
      continue;
    std::string rest = error.substr(quote + 1);
    // rfind with position 0 can match at the very start only, so this is a test for a prefix. Both
    // prefixes are needed, because the shape-length check words its message differently from the
    // rank and size checks.
    if (rest.rfind(" op failed level check: ", 0) != 0 &&
        rest.rfind(" op failed shape type level check: ", 0) != 0)
      continue;
    // substr(4) drops the leading " op ", four characters, so the stored text begins with "failed"
    // as the diagnostics in the probes do. Several errors of one operation are all kept, in order.
    byOperation[error.substr(1, quote - 1)].push_back(rest.substr(4));
  }
  return byOperation;
}

TEST_F(TosaLevelTest, EveryClassGetsTheChecksOfItsRow) {
  // Equal sizes together with the lookup of every class below make the two tables cover the same
  // classes: the lookup finds a class without a row, the size a row without a class.
  ASSERT_EQ(std::size(kTosaClasses), expectedClassChecks().size());
  struct Probe {
    const char *label;
    const char *type;
    /// Defines %x: a function argument, or an operation for a shape (no
    /// function may take one).
    const char *definition;
    // Selects the column of the expected table that belongs to the probe, so one loop serves all
    // three checks.
    bool ClassChecks::*check;
    const char *diagnostic;
  };
  // Level 8k: MAX_RANK 6, MAX_LOG2_SIZE 31, MAX_SHAPE_LEN 16.
  const Probe probes[] = {
      {"over-rank operand", "tensor<1x1x1x1x1x1x1xf32>", "", &ClassChecks::rank,
       "failed level check: operand rank(shape) <= MAX_RANK"},
      {"oversized operand", "tensor<2147483648xi8>", "", &ClassChecks::size,
       "failed level check: operand tensor size (in bytes) <= (1 << MAX_LOG2_SIZE - 1)"},
      {"over-long shape operand", "!tosa.shape<17>",
       "  %x = tosa.const_shape {values = dense<1> : tensor<17xindex>} : () -> !tosa.shape<17>\n",
       &ClassChecks::shapeLength,
       "failed shape type level check: !tosa.shape<17> exceeds MAX_SHAPE_LEN"},
  };
  // Each probe exceeds one limit and stays within the others. Seven dimensions of 1 are over rank
  // 6 but take a few bytes; 2147483648 elements of i8 are one byte over the bound of 2147483647
  // but have rank 1; a shape of length 17 is over 16. An operation that reports anything else than
  // its row says has thus run a wrong check.
  for (const Probe &probe : probes) {
    // One bare operation of every class, its only operand of the probe's type.
    std::string text = *probe.definition ? "func.func @f() {\n" + std::string(probe.definition)
                                         : "func.func @f(%x: " + std::string(probe.type) + ") {\n";
    // The operations are written in the generic quoted form with one operand and no results. This
    // lets one loop produce all of them, although many could not be written in their own syntax
    // with such operands.
    for (const TosaClass &c : kTosaClasses)
      text += "  \"" + std::string(c.opName) + "\"(%x) : (" + probe.type + ") -> ()\n";
    text += "  func.return\n}\n";
    // The combination check would end the sequence before the level step.
    std::map<std::string, Errors> found =
        levelErrorsByOperation(validate(text, std::nullopt, /*allowInvalidCombinations=*/true));
    for (const TosaClass &c : kTosaClasses) {
      // The row is searched with find and not with an index operator, so a class without a row is
      // named in the failure instead of being treated as one without checks.
      auto row = expectedClassChecks().find(c.className);
      ASSERT_NE(row, expectedClassChecks().end()) << c.className;
      Errors expected;
      if (row->second.*probe.check)
        expected.push_back(probe.diagnostic);
      // Indexing with an operation that reported nothing yields an empty list, which is what a
      // class without this check expects. The comparison is exact, so a check that fires twice
      // fails too.
      EXPECT_EQ(found[c.opName], expected) << probe.label << ": " << c.className;
    }
  }
}

}  // namespace

//===----------------------------------------------------------------------===//
// Explicit limits
//===----------------------------------------------------------------------===//

struct LimitCase {
  // Becomes part of the test name through limitCaseName. GoogleTest accepts letters, digits and
  // underscores there and requires the names within one suite to be unique.
  const char *label;
  // Passed to the pass as an explicit target, so a case can use limits that no level attribute
  // could name.
  TosaLevel level;
  /// The body of func.func @f, whose arguments are given in `arguments`.
  const char *arguments;
  // Placed in the function before func.return, so it holds complete operations; it refers to the
  // arguments by the names given in `arguments`.
  const char *body;
  // Compared as a whole with the errors of the run: number, order and wording all count. An empty
  // list states that nothing is reported.
  Errors expected;
  /// Version 1.1 (draft) instead of 1.0.
  bool version11 = false;
  /// The combination check off, for operations the tables cannot collect.
  bool allowInvalid = false;
};

// Joins the validate helper of the base fixture with a table row as the test parameter. The tables
// below all feed the one test body, so a new case needs a new row and no new code.
class TosaLevelLimitTest : public TosaLevelTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TosaLevelLimitTest, Diagnoses) {
  const LimitCase &c = GetParam();
  // The function is placed at top level without a module environment; the target comes from the
  // row. An empty `arguments` gives "func.func @f()", which the cases that define all their values
  // in the body use.
  std::string text =
      std::string("func.func @f(") + c.arguments + ") {\n" + c.body + "\n  func.return\n}\n";
  // The third argument marks 1.1 as a draft. The version reaches the pass through the explicit
  // target, not through the text of the module.
  TosaSpecificationVersion version =
      c.version11 ? TosaSpecificationVersion(1, 1, true) : TosaSpecificationVersion(1, 0);
  // The outcome of the run is not examined here, so a failure without a diagnostic looks like a
  // pass. Cases that depend on it need a test of their own that asks for `succeededRun`.
  EXPECT_EQ(validate(text, c.level, c.allowInvalid, version), c.expected);
}

// With this generator a failing row is reported by name, for example as
// Sizes/TosaLevelLimitTest.Diagnoses/Log2Size20, and can be selected with a filter; by default
// GoogleTest would use the index of the row, which shifts when rows are added.
std::string limitCaseName(const ::testing::TestParamInfo<LimitCase> &info) {
  return info.param.label;
}

// The level is taken by value, so the caller's constant is not changed. Unlike eightKWith this
// works from any starting level and names the limit as data, which keeps a table row on one line.
TosaLevel with(TosaLevel level, int32_t TosaLevel::*limit, int32_t value) {
  level.*limit = value;
  return level;
}

// For cases in which two limits have to differ, either to show which of them a check uses or to
// show which of two failing checks comes first.
TosaLevel with(TosaLevel level, int32_t TosaLevel::*limit, int32_t value,
               int32_t TosaLevel::*limit2, int32_t value2) {
  level.*limit = value;
  level.*limit2 = value2;
  return level;
}

constexpr TosaLevel k8k = TOSA_LEVEL_EIGHTK;
// The text names tosa.identity, so it fits the size cases alone, all of which use that operation.
// It carries no measured value; which operand failed can only be told from the number of errors.
const char *const kSizeError =
    "'tosa.identity' op failed level check: operand tensor size (in bytes) <= (1 << "
    "MAX_LOG2_SIZE - 1)";

// The bound in bytes is 2 to the power MAX_LOG2_SIZE, minus 1. For 20 it is 1048575: 1048575 x i8
// fits and 1048576 does not, while 524287 x i16 takes 1048574 bytes and fits and 524288 x i16
// takes 1048576 and fails. For 4 it is 15: 16 x i1 counts as 16 bytes and fails, 2 x i48 as 12 and
// passes, 3 x i48 as 18 and fails. With 1.1, 2x100 bytes still fail, but ?x100 is skipped.
const LimitCase kSizeCases[] = {
    {"Log2Size20",
     with(k8k, &TosaLevel::MAX_LOG2_SIZE, 20),
     "%a: tensor<1048575xi8>, %b: tensor<1048576xi8>, %c: tensor<524287xi16>, %d: "
     "tensor<524288xi16>",
     R"(%0 = tosa.identity %a : (tensor<1048575xi8>) -> tensor<1048575xi8>
        %1 = tosa.identity %b : (tensor<1048576xi8>) -> tensor<1048576xi8>
        %2 = tosa.identity %c : (tensor<524287xi16>) -> tensor<524287xi16>
        %3 = tosa.identity %d : (tensor<524288xi16>) -> tensor<524288xi16>)",
     {kSizeError, kSizeError}},
    // The bound is 0: only an empty tensor fits.
    {"Log2Size0",
     with(k8k, &TosaLevel::MAX_LOG2_SIZE, 0),
     "%a: tensor<0xi8>, %b: tensor<1xi8>",
     R"(%0 = tosa.identity %a : (tensor<0xi8>) -> tensor<0xi8>
        %1 = tosa.identity %b : (tensor<1xi8>) -> tensor<1xi8>)",
     {kSizeError}},
    // The bound is the largest signed 64-bit value; what lies beyond it, in elements or in
    // bytes, fails; a zero dimension after dimensions whose product overflows makes size 0.
    {"Log2Size63",
     with(k8k, &TosaLevel::MAX_LOG2_SIZE, 63),
     "%a: tensor<9223372036854775807xi8>, %b: tensor<4611686018427387904xi16>, %c: "
     "tensor<4294967296x4294967296xi8>, %d: tensor<4294967296x4294967296x0xi8>, %e: "
     "tensor<4611686018427387904xi32>",
     R"(%0 = tosa.identity %a : (tensor<9223372036854775807xi8>) -> tensor<9223372036854775807xi8>
        %1 = tosa.identity %b : (tensor<4611686018427387904xi16>) -> tensor<4611686018427387904xi16>
        %2 = tosa.identity %c : (tensor<4294967296x4294967296xi8>) -> tensor<4294967296x4294967296xi8>
        %3 = tosa.identity %d : (tensor<4294967296x4294967296x0xi8>) -> tensor<4294967296x4294967296x0xi8>
        %4 = tosa.identity %e : (tensor<4611686018427387904xi32>) -> tensor<4611686018427387904xi32>)",
     {kSizeError, kSizeError, kSizeError}},
    // Elements narrower than a byte take a byte each; 48-bit ones six.
    {"NarrowAndWideElements",
     with(k8k, &TosaLevel::MAX_LOG2_SIZE, 4),
     "%a: tensor<15xi1>, %b: tensor<16xi1>, %c: tensor<2xi48>, %d: tensor<3xi48>",
     R"(%0 = tosa.identity %a : (tensor<15xi1>) -> tensor<15xi1>
        %1 = tosa.identity %b : (tensor<16xi1>) -> tensor<16xi1>
        %2 = "tosa.identity"(%c) : (tensor<2xi48>) -> tensor<2xi48>
        %3 = "tosa.identity"(%d) : (tensor<3xi48>) -> tensor<3xi48>)",
     {kSizeError, kSizeError},
     false,
     true},
    // From version 1.1 a dynamic dimension skips the byte size.
    {"DynamicIn11",
     with(k8k, &TosaLevel::MAX_LOG2_SIZE, 4),
     "%a: tensor<?x100xi8>, %b: tensor<2x100xi8>",
     R"(%0 = tosa.identity %a : (tensor<?x100xi8>) -> tensor<?x100xi8>
        %1 = tosa.identity %b : (tensor<2x100xi8>) -> tensor<2x100xi8>)",
     {kSizeError},
     true},
};
// In Log2Size63 the three errors belong to %b, %c and %e. %b needs 2^63 bytes, one more than the
// bound. %c has 2^64 elements, and %e has 2^62 elements of four bytes, again 2^64. Both would wrap
// to 0 in plain 64-bit arithmetic and seem to fit, so the multiplication has to notice the
// overflow. %d has a zero dimension and passes.
INSTANTIATE_TEST_SUITE_P(Sizes, TosaLevelLimitTest, ::testing::ValuesIn(kSizeCases), limitCaseName);

// ArgMaxWithRank1 also shows the order of the checks. %0 passes with operand rank 1 and result
// rank 0. %1 has result rank 1 and fails on the result. %2 has operand rank 2 and result rank 1,
// both too high, but reports the operand only. In ArgMaxOutputAtMaxRank the operand has rank 6,
// which is allowed, while the result of rank 6 is over 5.
const LimitCase kRankCases[] = {
    // argmax's output is held against MAX_RANK - 1, here 0; the message still names MAX_RANK.
    {"ArgMaxWithRank1",
     with(k8k, &TosaLevel::MAX_RANK, 1),
     "%a: tensor<4xf32>, %b: tensor<1x4xf32>",
     R"(%0 = tosa.argmax %a {axis = 0 : i32} : (tensor<4xf32>) -> tensor<i32>
        %1 = "tosa.argmax"(%a) {axis = 0 : i32} : (tensor<4xf32>) -> tensor<1xi32>
        %2 = tosa.argmax %b {axis = 1 : i32} : (tensor<1x4xf32>) -> tensor<1xi32>)",
     {"'tosa.argmax' op failed level check: result rank(shape) <= MAX_RANK",
      "'tosa.argmax' op failed level check: operand rank(shape) <= MAX_RANK"}},
    {"ArgMaxOutputAtMaxRank",
     k8k,
     "%a: tensor<1x1x1x1x1x4xf32>",
     R"(%0 = "tosa.argmax"(%a) {axis = 5 : i32} : (tensor<1x1x1x1x1x4xf32>) -> tensor<1x1x1x1x1x1xi32>)",
     {"'tosa.argmax' op failed level check: result rank(shape) <= MAX_RANK"}},
    // cond_if: a condition above MAX_RANK is reported as an operand.
    {"CondIfCondition",
     with(k8k, &TosaLevel::MAX_RANK, 1),
     "%c: tensor<1x1xi1>, %a: tensor<1x1x1xf32>",
     R"(%0 = "tosa.cond_if"(%c, %a) ({
          ^bb0(%x: tensor<1x1x1xf32>):
            "tosa.yield"(%x) : (tensor<1x1x1xf32>) -> ()
          }, {
          ^bb0(%x: tensor<1x1x1xf32>):
            "tosa.yield"(%x) : (tensor<1x1x1xf32>) -> ()
          }) : (tensor<1x1xi1>, tensor<1x1x1xf32>) -> tensor<1x1x1xf32>)",
     {"'tosa.cond_if' op failed level check: operand rank(shape) <= MAX_RANK"}},
    // A declaration from which no tensor type can be built gets no rank or size check.
    {"UnbuildableVariableType",
     k8k,
     "",
     R"("tosa.variable"() {sym_name = "v", type = f32, var_shape = dense<[1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0]> : tensor<7xf32>} : () -> ()
        "tosa.variable"() {sym_name = "w", var_shape = dense<[1, 1, 1, 1, 1, 1, 1]> : tensor<7xindex>} : () -> ())",
     {},
     false,
     true},
    {"ShapeLength2",
     with(k8k, &TosaLevel::MAX_SHAPE_LEN, 2),
     "",
     R"(%a = tosa.const_shape {values = dense<[1, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %b = tosa.const_shape {values = dense<[1, 2, 3]> : tensor<3xindex>} : () -> !tosa.shape<3>
        %0 = tosa.add_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> !tosa.shape<2>
        %1 = tosa.add_shape %b, %b : (!tosa.shape<3>, !tosa.shape<3>) -> !tosa.shape<3>)",
     {"'tosa.add_shape' op failed shape type level check: !tosa.shape<3> exceeds MAX_SHAPE_LEN"}},
    // Level "none" is known by all eight limits: one other limit, and every check runs.
    {"NoneButOneLimit",
     with(TOSA_LEVEL_NONE, &TosaLevel::MAX_NESTING, 255),
     "%a: tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>",
     R"(%0 = tosa.abs %a : (tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>) -> tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>)",
     {"'tosa.abs' op failed level check: operand rank(shape) <= MAX_RANK"}},
    {"None",
     TOSA_LEVEL_NONE,
     "%a: tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>",
     R"(%0 = tosa.abs %a : (tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>) -> tensor<1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1x1xf32>)",
     {}},
};
// In CondIfCondition the second operand and the result have rank 3 against a limit of 1, yet one
// error is expected, for the condition. The last two rows use the same tensor of excessive rank:
// the unchanged level none lets it pass, but a change to MAX_NESTING, which has nothing to do with
// ranks, makes the level an ordinary one whose MAX_RANK is applied.
INSTANTIATE_TEST_SUITE_P(Ranks, TosaLevelLimitTest, ::testing::ValuesIn(kRankCases), limitCaseName);

// ResizeRatio fixes the division as an integer one. 7/2 gives 3, which is over the limit of 2 and
// is printed as 3; 5/2 gives 2 and passes, although the exact ratio is 2.5; -7/2 is negative and
// passes. In Conv2dExtent both extents are 2 * 5 = 10 against 8, and the single error names the
// height.
const LimitCase kArgumentCases[] = {
    // A limit of 2147483647 is printed whole; negative values pass any limit of 0 or more.
    {"LargestKernelLimit",
     with(k8k, &TosaLevel::MAX_KERNEL, 2147483647),
     "%x: tensor<1x4x4x1xf32>",
     R"(%0 = tosa.max_pool2d %x {kernel = array<i64: 2147483647, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %1 = tosa.max_pool2d %x {kernel = array<i64: 2, 2>, pad = array<i64: 0, 2147483648, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>)",
     {"'tosa.max_pool2d' op failed level check: pad <= MAX_KERNEL (2147483647), got "
      "2147483648"}},
    {"NegativeValuesAgainstZero",
     with(k8k, &TosaLevel::MAX_KERNEL, 0),
     "%x: tensor<1x4x4x1xf32>",
     R"(%0 = tosa.max_pool2d %x {kernel = array<i64: 0, -3>, pad = array<i64: -1, 0, 0, -9223372036854775808>, stride = array<i64: 1, 1>} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %1 = tosa.max_pool2d %x {kernel = array<i64: 0, 0>, pad = array<i64: 0, 0, 0, 1>, stride = array<i64: 1, 1>} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>)",
     {"'tosa.max_pool2d' op failed level check: pad <= MAX_KERNEL (0), got 1"}},
    // The height extent fails first; the width extent is then not looked at.
    {"Conv2dExtent",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%x: tensor<1x16x16x1xf32>, %w: tensor<1x5x5x1xf32>, %b: tensor<1xf32>",
     R"(%z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
        %0 = tosa.conv2d %x, %w, %b, %z, %z {acc_type = f32, dilation = array<i64: 2, 2>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<1x5x5x1xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>)",
     {"'tosa.conv2d' op failed level check: dilation_y * KH <= MAX_KERNEL (8), got 10"}},
    {"ResizeRatio",
     with(k8k, &TosaLevel::MAX_SCALE, 2),
     "%x: tensor<1x2x2x1xf32>",
     R"(%o = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %s7 = tosa.const_shape {values = dense<[7, 2, 1, 1]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %s5 = tosa.const_shape {values = dense<[5, 2, 5, 2]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %sn = tosa.const_shape {values = dense<[-7, 2, 1, 1]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %0 = tosa.resize %x, %s7, %o, %o {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>
        %1 = tosa.resize %x, %s5, %o, %o {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>
        %2 = tosa.resize %x, %sn, %o, %o {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>)",
     {"'tosa.resize' op failed level check: scale_y_n/scale_y_d <= MAX_SCALE (2), got 3"}},
    // The block-scaled convolution holds its strides against MAX_KERNEL, not MAX_STRIDE.
    {"BlockScaledStride",
     with(k8k, &TosaLevel::MAX_KERNEL, 8, &TosaLevel::MAX_STRIDE, 16),
     "%in: tensor<1x8x8x64xf8E4M3FN>, %ins: tensor<1x8x8x2xf8E8M0FNU>, %w: "
     "tensor<16x3x3x64xf8E4M3FN>, %ws: tensor<16x3x3x2xf8E8M0FNU>, %b: tensor<16xf32>",
     R"(%p = tosa.const_shape {values = dense<[0, 0, 0, 0]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %s = tosa.const_shape {values = dense<[1, 9]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %d = tosa.const_shape {values = dense<[1, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %0 = tosa.conv2d_block_scaled %in, %ins, %w, %ws, %b, %p, %s, %d {block_size = #tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x8x8x64xf8E4M3FN>, tensor<1x8x8x2xf8E8M0FNU>, tensor<16x3x3x64xf8E4M3FN>, tensor<16x3x3x2xf8E8M0FNU>, tensor<16xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x8x8x16xf32>)",
     {"'tosa.conv2d_block_scaled' op failed level check: stride <= MAX_KERNEL (8), got 9"},
     true},
    // A kernel height dynamic in the weight data and in the weight scale forms no extent.
    {"BlockScaledBothDynamic",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%in: tensor<1x8x8x64xf8E4M3FN>, %ins: tensor<1x8x8x2xf8E8M0FNU>, %w: "
     "tensor<16x?x5x64xf8E4M3FN>, %ws: tensor<16x?x5x2xf8E8M0FNU>, %b: tensor<16xf32>",
     R"(%p = tosa.const_shape {values = dense<[0, 0, 0, 0]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %s = tosa.const_shape {values = dense<[1, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %d = tosa.const_shape {values = dense<[8, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %0 = tosa.conv2d_block_scaled %in, %ins, %w, %ws, %b, %p, %s, %d {block_size = #tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x8x8x64xf8E4M3FN>, tensor<1x8x8x2xf8E8M0FNU>, tensor<16x?x5x64xf8E4M3FN>, tensor<16x?x5x2xf8E8M0FNU>, tensor<16xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x8x8x16xf32>)",
     {"'tosa.conv2d_block_scaled' op failed level check: dilation_x * KW <= MAX_KERNEL (8), "
      "got 10"},
     true},
};
// BlockScaledStride sets the two limits apart so that the choice shows: a stride of 9 is within
// MAX_STRIDE 16 but over MAX_KERNEL 8. In BlockScaledBothDynamic the height dilation is 8 and the
// height is unknown, so no product is formed; the check goes on to the width, where 2 * 5 = 10 is
// reported. LargestKernelLimit needs the pad value 2147483648 to be compared in 64 bits.
INSTANTIATE_TEST_SUITE_P(Arguments, TosaLevelLimitTest, ::testing::ValuesIn(kArgumentCases),
                         limitCaseName);

// Positions a check reads that the operation does not have are absent, and not checked: IR
// the verifier accepts (a one-value dilation, an FFT of rank-1 tensors, a two-value scale)
// and IR it would reject (missing operands, a weight of low rank).
const LimitCase kShortListCases[] = {
    {"Conv2dOneDilation",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%x: tensor<1x16x16x1xf32>, %w: tensor<1x5x9x1xf32>, %b: tensor<1xf32>",
     R"(%z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
        %0 = tosa.conv2d %x, %w, %b, %z, %z {acc_type = f32, dilation = array<i64: 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<1x5x9x1xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>
        %1 = tosa.conv2d %x, %w, %b, %z, %z {acc_type = f32, dilation = array<i64: 2>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<1x5x9x1xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>)",
     {"'tosa.conv2d' op failed level check: dilation_y * KH <= MAX_KERNEL (8), got 10"}},
    {"ConvLowRankWeights",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%x: tensor<1x16x16x1xf32>, %w1: tensor<9xf32>, %w2: tensor<9x9xf32>, %b: tensor<1xf32>",
     R"(%z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
        %0 = "tosa.conv2d"(%x, %w1, %b, %z, %z) {acc_type = f32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<9xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>
        %1 = "tosa.conv3d"(%x, %w2, %b, %z, %z) {acc_type = f32, dilation = array<i64: 1, 1, 1>, pad = array<i64: 0, 0, 0, 0, 0, 0>, stride = array<i64: 1, 1, 1>} : (tensor<1x16x16x1xf32>, tensor<9x9xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>
        %2 = "tosa.depthwise_conv2d"(%x, %w1, %b, %z, %z) {acc_type = f32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<9xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>
        %3 = "tosa.transpose_conv2d"(%x, %w2, %b, %z, %z) {acc_type = f32, out_pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x16x16x1xf32>, tensor<9x9xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x16x16x1xf32>)",
     {"'tosa.conv3d' op failed level check: dilation_d * KD <= MAX_KERNEL (8), got 9",
      "'tosa.depthwise_conv2d' op failed level check: dilation_y * KH <= MAX_KERNEL (8), got 9",
      "'tosa.transpose_conv2d' op failed level check: KH <= MAX_KERNEL (8), got 9"},
     false,
     true},
    {"FftLowRanks",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%v: tensor<9xf32>, %m: tensor<1x9xf32>",
     R"(%0:2 = tosa.fft2d %v, %v {inverse = false} : (tensor<9xf32>, tensor<9xf32>) -> (tensor<9xf32>, tensor<9xf32>)
        %1:2 = tosa.fft2d %m, %m {inverse = false} : (tensor<1x9xf32>, tensor<1x9xf32>) -> (tensor<1x9xf32>, tensor<1x9xf32>)
        %2:2 = tosa.rfft2d %v : (tensor<9xf32>) -> (tensor<9xf32>, tensor<9xf32>))",
     {"'tosa.fft2d' op failed level check: H <= MAX_KERNEL (8), got 9"}},
    {"ResizeShortScales",
     with(k8k, &TosaLevel::MAX_SCALE, 2),
     "%x: tensor<1x2x2x1xf32>",
     R"(%o = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %s1 = tosa.const_shape {values = dense<[100]> : tensor<1xindex>} : () -> !tosa.shape<1>
        %s3 = tosa.const_shape {values = dense<[1, 1, 100]> : tensor<3xindex>} : () -> !tosa.shape<3>
        %s3y = tosa.const_shape {values = dense<[9, 3, 100]> : tensor<3xindex>} : () -> !tosa.shape<3>
        %0 = "tosa.resize"(%x, %s1, %o, %o) {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<1>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>
        %1 = "tosa.resize"(%x, %s3, %o, %o) {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<3>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>
        %2 = "tosa.resize"(%x, %s3y, %o, %o) {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<3>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>)",
     {"'tosa.resize' op failed level check: scale_y_n/scale_y_d <= MAX_SCALE (2), got 3"}},
    // Missing operands are absent values: nothing is read from them.
    {"MissingOperands",
     with(k8k, &TosaLevel::MAX_KERNEL, 0, &TosaLevel::MAX_STRIDE, 0),
     "%x: tensor<1x4x4x1xf32>",
     R"(%0 = "tosa.max_pool2d_adaptive"(%x) : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %1 = "tosa.avg_pool2d_adaptive"(%x) {acc_type = f32} : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %2 = "tosa.conv2d_block_scaled"(%x) : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %3 = "tosa.conv2d"(%x) : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        %4 = "tosa.transpose_conv2d"(%x) : (tensor<1x4x4x1xf32>) -> tensor<1x4x4x1xf32>
        "tosa.argmax"() : () -> ()
        "tosa.cond_if"() : () -> ())",
     {},
     false,
     true},
    // A block-scaled weight whose data and scale are not shaped has no kernel dimensions.
    {"BlockScaledUnshapedWeight",
     with(k8k, &TosaLevel::MAX_KERNEL, 8),
     "%in: tensor<1x8x8x64xf8E4M3FN>, %ins: tensor<1x8x8x2xf8E8M0FNU>, %w: f8E4M3FN, %ws: "
     "f8E8M0FNU, %b: tensor<16xf32>",
     R"(%p = tosa.const_shape {values = dense<[0, 0, 0, 0]> : tensor<4xindex>} : () -> !tosa.shape<4>
        %s = tosa.const_shape {values = dense<[1, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %d = tosa.const_shape {values = dense<[8, 8]> : tensor<2xindex>} : () -> !tosa.shape<2>
        %d1 = tosa.const_shape {values = dense<[8]> : tensor<1xindex>} : () -> !tosa.shape<1>
        %0 = "tosa.conv2d_block_scaled"(%in, %ins, %w, %ws, %b, %p, %s, %d) {block_size = #tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x8x8x64xf8E4M3FN>, tensor<1x8x8x2xf8E8M0FNU>, f8E4M3FN, f8E8M0FNU, tensor<16xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x8x8x16xf32>
        %1 = "tosa.conv2d_block_scaled"(%in, %ins, %in, %ins, %b, %p, %s, %d1) {block_size = #tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x8x8x64xf8E4M3FN>, tensor<1x8x8x2xf8E8M0FNU>, tensor<1x8x8x64xf8E4M3FN>, tensor<1x8x8x2xf8E8M0FNU>, tensor<16xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<1>) -> tensor<1x8x8x16xf32>)",
     {"'tosa.conv2d_block_scaled' op failed level check: dilation_y * KH <= MAX_KERNEL (8), "
      "got 64"},
     true,
     true},
};
// ConvLowRankWeights depends on where each operation keeps its kernel height or depth. A weight of
// shape 9 has no dimension 1, so conv2d checks nothing, while depthwise_conv2d reads dimension 0
// and finds 9. With shape 9x9, conv3d and transpose_conv2d read dimension 1 and find 9. In
// ResizeShortScales the list [100] has no denominator and [1, 1, 100] has no second one, so
// neither 100 counts; [9, 3, 100] gives 9/3 = 3 for y. In BlockScaledUnshapedWeight the second
// operation uses the input as its weight: 8 * 8 = 64.
INSTANTIATE_TEST_SUITE_P(ShortLists, TosaLevelLimitTest, ::testing::ValuesIn(kShortListCases),
                         limitCaseName);

// The limit is given explicitly as 256, and the two operations stand on both sides of it: 256
// tensors are allowed, 300 are not. The message has to show the real count, 300, so the check may
// not stop counting at the limit.
TEST_F(TosaLevelTest, ConcatOf300Tensors) {
  auto concatOf = [](int count) {
    std::string operands, types;
    for (int i = 0; i < count; ++i) {
      // The same function argument is repeated as every operand, so the count is that of the
      // operands and not of distinct values. The first operand and type go without a leading
      // comma.
      operands += i ? ", %a" : "%a";
      types += i ? ", tensor<1xf32>" : "tensor<1xf32>";
    }
    // The count is part of the result name, giving %c256 and %c300, because both operations stand
    // in one function, where a value name may be defined once. It is also the result dimension,
    // since tensors of length 1 are joined along axis 0.
    return "%c" + std::to_string(count) + " = tosa.concat " + operands + " {axis = 0 : i32} : (" +
           types + ") -> tensor<" + std::to_string(count) + "xf32>\n";
  };
  std::string text =
      "func.func @f(%a: tensor<1xf32>) {\n" + concatOf(256) + concatOf(300) + "func.return\n}\n";
  EXPECT_EQ(validate(text, with(k8k, &TosaLevel::MAX_TENSOR_LIST_SIZE, 256)),
            Errors{"'tosa.concat' op failed level check: length(tensor_list_shape(input1)) <= "
                   "MAX_TENSOR_LIST_SIZE (256), got 300"});
}

// A scale that is no constant shape fails the level step without a diagnostic.
TEST_F(TosaLevelTest, ResizeScaleFromABlockArgument) {
  // The scale is a block argument of a region in an operation of another dialect, so it has no
  // defining operation from which constant values could be read. The offset and border are
  // constant, which leaves the scale as the sole reason for a failure.
  const char *text = R"(
func.func @f(%x: tensor<1x2x2x1xf32>) {
  %o = tosa.const_shape {values = dense<[0, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
  "test.region"() ({
  ^bb0(%s: !tosa.shape<4>):
    %0 = tosa.resize %x, %s, %o, %o {mode = #tosa.resize_mode<NEAREST_NEIGHBOR>} : (tensor<1x2x2x1xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x2x2x1xf32>
  }) : () -> ()
  func.return
}
)";
  // Covers both ways of getting level 8k: an absent level, where the pass takes the target from
  // the module, and the explicit target. The two must behave alike.
  for (std::optional<TosaLevel> level : {std::optional<TosaLevel>(), std::optional(k8k)}) {
    // Starts as true, so the EXPECT_FALSE below holds only after a run that failed. The error list
    // is empty in either outcome and could not show the failure.
    bool succeededRun = true;
    EXPECT_EQ(validate(text, level, false, TosaSpecificationVersion(1, 0), &succeededRun),
              Errors{});
    EXPECT_FALSE(succeededRun);
  }
  // At level "none" the scale is not looked at.
  bool succeededRun = false;
  // The contrast to the loop above: the same IR passes once the level has no limits to apply.
  // `succeededRun` starts as false here, so success has to be reported by the run.
  EXPECT_EQ(validate(text, TOSA_LEVEL_NONE, false, TosaSpecificationVersion(1, 0), &succeededRun),
            Errors{});
  EXPECT_TRUE(succeededRun);
}

// The nesting depth counts every enclosing operation up to the function.
const LimitCase kNestingCases[] = {
    {"CondIfAtDepth1With1",
     with(k8k, &TosaLevel::MAX_NESTING, 1),
     "%c: tensor<i1>",
     R"("tosa.cond_if"(%c) ({
          "tosa.yield"() : () -> ()
        }, {
          "tosa.yield"() : () -> ()
        }) : (tensor<i1>) -> ())",
     {"'tosa.cond_if' op failed level check: tosa_nesting_depth < MAX_NESTING (1), got 1"}},
    {"CondIfAtDepth1With2",
     with(k8k, &TosaLevel::MAX_NESTING, 2),
     "%c: tensor<i1>",
     R"("tosa.cond_if"(%c) ({
          "tosa.yield"() : () -> ()
        }, {
          "tosa.yield"() : () -> ()
        }) : (tensor<i1>) -> ())",
     {}},
    // Inside a region of another cond_if the depth is 2.
    {"CondIfAtDepth2With2",
     with(k8k, &TosaLevel::MAX_NESTING, 2),
     "%c: tensor<i1>",
     R"("tosa.cond_if"(%c) ({
          "tosa.cond_if"(%c) ({
            "tosa.yield"() : () -> ()
          }, {
            "tosa.yield"() : () -> ()
          }) : (tensor<i1>) -> ()
          "tosa.yield"() : () -> ()
        }, {
          "tosa.yield"() : () -> ()
        }) : (tensor<i1>) -> ())",
     {"'tosa.cond_if' op failed level check: tosa_nesting_depth < MAX_NESTING (2), got 2"}},
    // Operations of one kind (here the same operands, results and attributes) may sit at
    // different depths: the first passing says nothing of the second.
    {"DepthIsNotAKind",
     with(k8k, &TosaLevel::MAX_NESTING, 2),
     "%c: tensor<i1>",
     R"("tosa.cond_if"(%c) ({
          "tosa.yield"() : () -> ()
        }, {
          "tosa.yield"() : () -> ()
        }) : (tensor<i1>) -> ()
        %0 = "tosa.cond_if"(%c) ({
          "tosa.cond_if"(%c) ({
            "tosa.yield"() : () -> ()
          }, {
            "tosa.yield"() : () -> ()
          }) : (tensor<i1>) -> ()
          "tosa.yield"(%c) : (tensor<i1>) -> ()
        }, {
          "tosa.yield"(%c) : (tensor<i1>) -> ()
        }) : (tensor<i1>) -> tensor<i1>)",
     {"'tosa.cond_if' op failed level check: tosa_nesting_depth < MAX_NESTING (2), got 2"}},
    // The lists come before the nesting depth.
    {"WhileListsBeforeNesting",
     with(k8k, &TosaLevel::MAX_NESTING, 1, &TosaLevel::MAX_TENSOR_LIST_SIZE, 1),
     "%c: tensor<i1>, %a: tensor<1xf32>",
     R"(%0:2 = "tosa.while_loop"(%a, %a) ({
        ^bb0(%x: tensor<1xf32>, %y: tensor<1xf32>):
          "tosa.yield"(%c) : (tensor<i1>) -> ()
        }, {
        ^bb0(%x: tensor<1xf32>, %y: tensor<1xf32>):
          "tosa.yield"(%x, %y) : (tensor<1xf32>, tensor<1xf32>) -> ()
        }) : (tensor<1xf32>, tensor<1xf32>) -> (tensor<1xf32>, tensor<1xf32>))",
     {"'tosa.while_loop' op failed level check: length(tensor_list_shape(inputs)) <= "
      "MAX_TENSOR_LIST_SIZE (1), got 2"}},
    {"WhileNesting",
     with(k8k, &TosaLevel::MAX_NESTING, 1),
     "%c: tensor<i1>, %a: tensor<1xf32>",
     R"(%0 = "tosa.while_loop"(%a) ({
        ^bb0(%x: tensor<1xf32>):
          "tosa.yield"(%c) : (tensor<i1>) -> ()
        }, {
        ^bb0(%x: tensor<1xf32>):
          "tosa.yield"(%x) : (tensor<1xf32>) -> ()
        }) : (tensor<1xf32>) -> tensor<1xf32>)",
     {"'tosa.while_loop' op failed level check: tosa_nesting_depth < MAX_NESTING (1), got 1"}},
};
// The check is depth < MAX_NESTING, and an operation directly in the function has depth 1, so a
// limit of 1 already refuses it. In CondIfAtDepth2With2 the outer cond_if passes with 1 < 2 and
// the inner one fails with 2 < 2. In DepthIsNotAKind the first cond_if has the same form as the
// inner one further down but passes at depth 1, so a result remembered by form would hide the
// error. WhileListsBeforeNesting breaks both limits, with two inputs against 1 and depth 1 against
// 1, and reports the list alone.
INSTANTIATE_TEST_SUITE_P(Nesting, TosaLevelLimitTest, ::testing::ValuesIn(kNestingCases),
                         limitCaseName);
