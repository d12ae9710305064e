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
using namespace kova::tosa::testing;

namespace {

using Errors = std::vector<std::string>;

/// The limits of level 8k with some of them replaced.
TosaLevel eightKWith(void (*change)(TosaLevel &)) {
  TosaLevel level = TOSA_LEVEL_EIGHTK;
  change(level);
  return level;
}

TargetEnv targetWith(const TosaLevel &level,
                     TosaSpecificationVersion version = TosaSpecificationVersion(1, 0)) {
  return TargetEnv(version, level, {Profile::pro_int, Profile::pro_fp}, {});
}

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
    std::unique_ptr<Pass> pass =
        tosa::detail::createTosaValidationForTarget(TosaValidationOptions{}, targetWith(c.level));
    EXPECT_EQ(pass != nullptr, c.accepted) << c.label;
  }
}

TEST(TosaValidationForTarget, KeepsTheOptionsAndClones) {
  std::unique_ptr<Pass> pass = tosa::detail::createTosaValidationForTarget(
      TosaValidationOptions{true, false}, targetWith(TOSA_LEVEL_EIGHTK));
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
    OwningOpRef<ModuleOp> module = parse(text);
    if (!module)
      return {"<does not parse>"};
    TosaValidationOptions options{false, allowInvalidCombinations};
    std::unique_ptr<Pass> pass =
        level ? tosa::detail::createTosaValidationForTarget(options, targetWith(*level, version))
              : createTosaValidation(options);
    if (!pass)
      return {"<target refused>"};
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
  const char *className;
  const char *opName;
};

constexpr TosaClass kTosaClasses[] = {
#define TOSA_OP(Class, mnemonic, ...) {#Class, "tosa." #mnemonic},
#include "kova/Dialect/Tosa/TosaOps.def"
#undef TOSA_OP
};

/// The checks of each class: the rank check of its operands, the size check
/// of its operands, the shape-length check of its operands.
struct ClassChecks {
  bool rank;
  bool size;
  bool shapeLength;
};

/// Rows 1 to 64 of the class table get the rank and size checks, rows 65 to
/// 84 the size check, rows 85 to 98 the shape-length check. A variable
/// declaration checks its declared type, never an operand; argmax and
/// cond_if check operand 0 for rank, which is the only operand built here.
const std::map<std::string, ClassChecks> &expectedClassChecks() {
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
    t["RowGatherBlockScaledOp"] = {false, false, false};
    t["YieldOp"] = {false, false, false};
    return t;
  }();
  return table;
}

/// The level diagnostics of a run by operation name; other errors (the
/// variable step on these bare operations) are left out.
std::map<std::string, Errors> levelErrorsByOperation(const Errors &errors) {
  std::map<std::string, Errors> byOperation;
  for (const std::string &error : errors) {
    size_t quote = error.find('\'', 1);
    if (error.empty() || error[0] != '\'' || quote == std::string::npos)
      continue;
    std::string rest = error.substr(quote + 1);
    if (rest.rfind(" op failed level check: ", 0) != 0 &&
        rest.rfind(" op failed shape type level check: ", 0) != 0)
      continue;
    byOperation[error.substr(1, quote - 1)].push_back(rest.substr(4));
  }
  return byOperation;
}

TEST_F(TosaLevelTest, EveryClassGetsTheChecksOfItsRow) {
  ASSERT_EQ(std::size(kTosaClasses), expectedClassChecks().size());
  struct Probe {
    const char *label;
    const char *type;
    /// Defines %x: a function argument, or an operation for a shape (no
    /// function may take one).
    const char *definition;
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
  for (const Probe &probe : probes) {
    // One bare operation of every class, its only operand of the probe's type.
    std::string text = *probe.definition ? "func.func @f() {\n" + std::string(probe.definition)
                                         : "func.func @f(%x: " + std::string(probe.type) + ") {\n";
    for (const TosaClass &c : kTosaClasses)
      text += "  \"" + std::string(c.opName) + "\"(%x) : (" + probe.type + ") -> ()\n";
    text += "  func.return\n}\n";
    // The combination check would end the sequence before the level step.
    std::map<std::string, Errors> found =
        levelErrorsByOperation(validate(text, std::nullopt, /*allowInvalidCombinations=*/true));
    for (const TosaClass &c : kTosaClasses) {
      auto row = expectedClassChecks().find(c.className);
      ASSERT_NE(row, expectedClassChecks().end()) << c.className;
      Errors expected;
      if (row->second.*probe.check)
        expected.push_back(probe.diagnostic);
      EXPECT_EQ(found[c.opName], expected) << probe.label << ": " << c.className;
    }
  }
}

}  // namespace
