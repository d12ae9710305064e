// The compile-time-constant operands of the validation pass: shifts,
// multipliers, zero points, lookup tables, pad constants and a few other
// operands must be constants unless the target enables extension 11
// (dynamic). One checker per operation class tests the operands that the
// class's row of TosaOps.def lists as constants; a checker succeeds at once
// for an operation of any other class.
#include "TosaValidation.h"

#include "kova/IR/Matchers.h"

using namespace kova;
using namespace kova::tosa;
using ruda::ArrayRef;
using ruda::failure;
using ruda::LogicalResult;
using ruda::success;

namespace {

/// A constant: defined by a constant-like operation that folds to a value
/// (a block argument is not).
bool isConstantOperand(Value value) {
  return value.getDefiningOp() && matchPattern(value, m_Constant());
}

/// Reports the first listed operand that is not a constant. A position at
/// or past the operand count names an operand the operation does not have,
/// so there is nothing to test there.
LogicalResult checkConstantOperands(Operation *op, ArrayRef<unsigned> positions) {
  for (unsigned position : positions) {
    if (position >= op->getNumOperands() || isConstantOperand(op->getOperand(position)))
      continue;
    return op->emitOpError()
           << "expected compile time resolvable constant, but got variable value for operand #"
           << position;
  }
  return success();
}

/// Tests the operands that the row of OpT lists as constants, in row
/// order. Without a variadic group, group i is operand i; otherwise the
/// position of a group comes from the operation's operand count. A group
/// the operation lacks has no position to test.
template <typename OpT>
LogicalResult checkRowConstantOperands(Operation *op) {
  constexpr const OpSchema &schema = OpT::getSchema();
  if constexpr (schema.operandCounts.variadic < 0) {
    return checkConstantOperands(
        op, ArrayRef<unsigned>(schema.constantOperands.data(), schema.constantOperands.size()));
  } else {
    ruda::SmallVector<unsigned, 4> positions;
    for (unsigned group : schema.constantOperands) {
      auto [start, length] = tosa::detail::groupRangeOf<schema, true>(group, op->getNumOperands());
      if (length != 0)
        positions.push_back(start);
    }
    return checkConstantOperands(op, positions);
  }
}

bool allowsDynamicOperands(const TargetEnv &env) {
  return env.allows(Extension::dynamic);
}

LogicalResult checkConstantOperandMul(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<MulOp>(op))
    return success();
  return checkRowConstantOperands<MulOp>(op);
}

LogicalResult checkConstantOperandTable(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<TableOp>(op))
    return success();
  return checkRowConstantOperands<TableOp>(op);
}

LogicalResult checkConstantOperandPad(Operation *op, const TargetEnv &env) {
  if (!ruda::isa<PadOp>(op) || allowsDynamicOperands(env))
    return success();
  // Without a pad constant the padding value is zero, known at compile time.
  if (!ruda::cast<PadOp>(op).getPadConst())
    return success();
  return checkRowConstantOperands<PadOp>(op);
}

LogicalResult checkConstantOperandRescale(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<RescaleOp>(op))
    return success();
  return checkRowConstantOperands<RescaleOp>(op);
}

template <typename ConvOp>
LogicalResult checkConstantOperandConvOps(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<ConvOp>(op))
    return success();
  return checkRowConstantOperands<ConvOp>(op);
}

LogicalResult checkConstantOperandMatMul(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<MatMulOp>(op))
    return success();
  return checkRowConstantOperands<MatMulOp>(op);
}

LogicalResult checkConstantOperandRowGather(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<RowGatherOp>(op))
    return success();
  return checkRowConstantOperands<RowGatherOp>(op);
}

LogicalResult checkConstantOperandRowGatherBlockScaled(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<RowGatherBlockScaledOp>(op))
    return success();
  // The row count follows the values (with their scales) and the indices.
  return checkRowConstantOperands<RowGatherBlockScaledOp>(op);
}

LogicalResult checkConstantOperandAvgPool2d(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<AvgPool2dOp>(op))
    return success();
  return checkRowConstantOperands<AvgPool2dOp>(op);
}

LogicalResult checkConstantOperandAvgPool2dAdaptive(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<AvgPool2dAdaptiveOp>(op))
    return success();
  return checkRowConstantOperands<AvgPool2dAdaptiveOp>(op);
}

LogicalResult checkConstantOperandNegate(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<NegateOp>(op))
    return success();
  return checkRowConstantOperands<NegateOp>(op);
}

LogicalResult checkConstantOperandSilceShape(Operation *op, const TargetEnv &env) {
  if (allowsDynamicOperands(env) || !ruda::isa<SliceShapeOp>(op))
    return success();
  return checkRowConstantOperands<SliceShapeOp>(op);
}

/// The rows that list constant operands; each has its checker below.
constexpr unsigned numRowsWithConstantOperands = 0
#define TOSA_OP(Class, ...) +(Class::getSchema().constantOperands.empty() ? 0u : 1u)
#include "kova/Dialect/Tosa/TosaOps.def"
    ;
static_assert(numRowsWithConstantOperands == 15,
              "a row that lists constant operands needs its checker in the list below");

}  // namespace

void kova::tosa::appendConstantOperandCheckers(
    ruda::SmallVectorImpl<ConstantOperandChecker> &checkers,
    ruda::SmallVectorImpl<TypeID> &classes) {
  auto add = [&](TypeID opClass, LogicalResult (*checker)(Operation *, const TargetEnv &)) {
    checkers.push_back(checker);
    classes.push_back(opClass);
  };
  add(TypeID::get<MulOp>(), checkConstantOperandMul);
  add(TypeID::get<TableOp>(), checkConstantOperandTable);
  add(TypeID::get<PadOp>(), checkConstantOperandPad);
  add(TypeID::get<RescaleOp>(), checkConstantOperandRescale);
  add(TypeID::get<Conv2DOp>(), checkConstantOperandConvOps<Conv2DOp>);
  add(TypeID::get<Conv3DOp>(), checkConstantOperandConvOps<Conv3DOp>);
  add(TypeID::get<DepthwiseConv2DOp>(), checkConstantOperandConvOps<DepthwiseConv2DOp>);
  add(TypeID::get<TransposeConv2DOp>(), checkConstantOperandConvOps<TransposeConv2DOp>);
  add(TypeID::get<MatMulOp>(), checkConstantOperandMatMul);
  add(TypeID::get<RowGatherOp>(), checkConstantOperandRowGather);
  add(TypeID::get<RowGatherBlockScaledOp>(), checkConstantOperandRowGatherBlockScaled);
  add(TypeID::get<AvgPool2dOp>(), checkConstantOperandAvgPool2d);
  add(TypeID::get<AvgPool2dAdaptiveOp>(), checkConstantOperandAvgPool2dAdaptive);
  add(TypeID::get<NegateOp>(), checkConstantOperandNegate);
  add(TypeID::get<SliceShapeOp>(), checkConstantOperandSilceShape);
}
