// The error-if conditions of the validation pass (strict mode only): the
// attributes, constant operands and static shapes of an operation that TOSA
// makes an error of the operation, as far as they can be decided before the
// graph runs. Ten checks, one per operation class, run in a fixed order; each
// succeeds at once for an operation of another class, reads only the
// operation it is given and reports at most one error.
//
// An operation that lacks an operand, a region or a list entry that a check
// reads is not read beyond what it has: a missing operand is a null value
// (never a constant), and a check whose list or region is short passes.
#include "TosaValidation.h"
#include "WideInteger.h"

#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/Matchers.h"
#include "kova/IR/TypeUtilities.h"
#include "kova/IR/Visitors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using ruda::ArrayRef;
using ruda::failure;
using ruda::LogicalResult;
using ruda::StringRef;
using ruda::success;

namespace {

/// The values of a constant shape operand, or false when `value` is missing
/// or not defined by a constant shape operation.
bool readConstShape(Value value, ruda::SmallVector<int64_t, 6> &values) {
  return getConstShapeValues(value ? value.getDefiningOp() : nullptr, values);
}

/// The constant that defines `value`, as an AttrT; null when there is none.
template <typename AttrT>
AttrT matchConstant(Value value) {
  AttrT attr;
  if (!value || !matchPattern(value, m_Constant(&attr)))
    return AttrT();
  return attr;
}

/// The element type of `value`'s type, null for a missing value.
Type elementTypeOf(Value value) {
  return value ? getElementTypeOrSelf(value.getType()) : Type();
}

//===----------------------------------------------------------------------===//
// resize
//===----------------------------------------------------------------------===//

/// Dimension `index` of `shape`; dynamic when the shape has no such
/// dimension.
int64_t dimensionOrDynamic(ArrayRef<int64_t> shape, size_t index) {
  return index < shape.size() ? shape[index] : dynamicSize;
}

/// The output size along one axis against the one the scale, offset and
/// border give for the input size. All of it is formed in 128 bits: the
/// input size may be close to 2^63 and the scale values are any 64-bit
/// values, so no product, sum or quotient overflows.
LogicalResult checkResizeAxis(Operation *op, StringRef dimension, StringRef axis, int64_t inputSize,
                              int64_t outputSize, int64_t numerator, int64_t denominator,
                              int64_t offset, int64_t border, ArrayRef<int64_t> scale) {
  if (ShapedType::isDynamic(inputSize))
    return success();
  // A zero denominator cannot be divided by.
  if (denominator == 0)
    return op->emitOpError() << "expect all scale values to be positive, got scale_y_n=" << scale[0]
                             << ", scale_y_d=" << scale[1] << ", scale_x_n=" << scale[2]
                             << ", scale_x_d=" << scale[3];
  Int128 num = (Int128(inputSize) - 1) * numerator - offset + border;
  if (num % denominator != 0)
    return op->emitOpError() << "expected (input_" << dimension << " - 1) * scale_" << axis
                             << "_n - offset_" << axis << " + border_" << axis << " "
                             << "to be wholly divisible by scale_" << axis << "_d, got (("
                             << inputSize << " - 1) * " << numerator << " - " << offset << " + "
                             << border << ") / " << denominator;
  Int128 calculated = num / denominator + 1;
  if (ShapedType::isStatic(outputSize) && calculated != outputSize)
    return op->emitOpError() << "calculated output " << dimension << " did not match expected: "
                             << "calculated=" << toDecimal(calculated)
                             << ", expected=" << outputSize;
  return success();
}

LogicalResult checkErrorIfResize(Operation *op) {
  auto resize = ruda::dyn_cast<ResizeOp>(op);
  if (!resize)
    return success();
  Value input = resize.getInput();
  Value output = resize.getOutput();
  auto inputType = input ? ruda::dyn_cast<RankedTensorType>(input.getType()) : RankedTensorType();
  auto outputType =
      output ? ruda::dyn_cast<RankedTensorType>(output.getType()) : RankedTensorType();
  if (!inputType || !outputType)
    return op->emitOpError("expect ranked input/output tensor");

  // NHWC: height is dimension 1, width dimension 2.
  ArrayRef<int64_t> inputShape = inputType.getShape();
  ArrayRef<int64_t> outputShape = outputType.getShape();
  const int64_t IH = dimensionOrDynamic(inputShape, 1);
  const int64_t IW = dimensionOrDynamic(inputShape, 2);
  const int64_t OH = dimensionOrDynamic(outputShape, 1);
  const int64_t OW = dimensionOrDynamic(outputShape, 2);

  // Only fully static shapes; a missing height or width counts as dynamic.
  if (inputShape.size() >= 3 && outputShape.size() >= 3 &&
      !ShapedType::isDynamicShape(inputShape) && !ShapedType::isDynamicShape(outputShape)) {
    const int64_t maxSize = 16384;
    if (OH >= maxSize || OW >= maxSize || IH >= maxSize || IW >= maxSize)
      return op->emitOpError() << "expect input/output height/width dims to be < 16384, "
                               << "got [OH, OW, IH, IW] = " << OH << ", " << OW << ", " << IH
                               << ", " << IW;
  }

  // A scale that is not a constant shape cannot be judged: the check fails
  // without a message of its own.
  ruda::SmallVector<int64_t, 6> scale;
  if (!readConstShape(resize.getScale(), scale))
    return failure();
  if (scale.size() < 4)
    return success();
  const int64_t scaleYN = scale[0];
  const int64_t scaleYD = scale[1];
  const int64_t scaleXN = scale[2];
  const int64_t scaleXD = scale[3];

  if (scaleYN > (1 << 11) || scaleXN > (1 << 11))
    return op->emitOpError() << "expect all scale numerator values to be <= (1 << 11), got "
                             << "scale_y_n=" << scaleYN << ", scale_x_n=" << scaleXN;
  if (scaleYD >= 16 * Int128(scaleYN) || scaleXD >= 16 * Int128(scaleXN))
    return op->emitOpError() << "expect a downscale ratio larger than 1/16, got y=" << scaleYN
                             << "/" << scaleYD << ", x=" << scaleXN << "/" << scaleXD;

  ruda::SmallVector<int64_t, 6> offset;
  ruda::SmallVector<int64_t, 6> border;
  if (!readConstShape(resize.getOffset(), offset) || !readConstShape(resize.getBorder(), border))
    return failure();
  if (offset.size() < 2 || border.size() < 2)
    return success();
  const int64_t offsetY = offset[0];
  const int64_t offsetX = offset[1];
  const int64_t borderY = border[0];
  const int64_t borderX = border[1];

  if (offsetY < -Int128(scaleYN) || offsetY >= 16 * Int128(scaleYN))
    return op->emitOpError() << "expect offsetY / scaleYNumerator to be in range [-1, 16), got "
                             << offsetY << "/" << scaleYN;
  if (offsetX < -Int128(scaleXN) || offsetX >= 16 * Int128(scaleXN))
    return op->emitOpError() << "expect offsetX / scaleXNumerator to be in range [-1, 16), got "
                             << offsetX << "/" << scaleXN;
  if (borderY < -16 * Int128(scaleYN) || borderY >= scaleYN)
    return op->emitOpError() << "expect borderY / scaleYNumerator to be in range [-16, 1), got "
                             << borderY << "/" << scaleYN;
  if (borderX < -16 * Int128(scaleXN) || borderX >= scaleXN)
    return op->emitOpError() << "expect borderX / scaleXNumerator to be in range [-16, 1), got "
                             << borderX << "/" << scaleXN;

  if (failed(checkResizeAxis(op, "height", "y", IH, OH, scaleYN, scaleYD, offsetY, borderY, scale)))
    return failure();
  return checkResizeAxis(op, "width", "x", IW, OW, scaleXN, scaleXD, offsetX, borderX, scale);
}

//===----------------------------------------------------------------------===//
// mul, table, rescale, pad
//===----------------------------------------------------------------------===//

/// The first value of a constant shift, when it has one that can be read: a
/// constant with at least one integer element held in the attribute itself
/// (a resource's bytes are not read here), taken at its full 64-bit width.
std::optional<int64_t> readFirstShiftValue(Value shift) {
  Operation *definingOp = shift ? shift.getDefiningOp() : nullptr;
  Attribute attr;
  // A tosa.const folds to its values: take them without the generic fold,
  // which every multiplication would otherwise pay for.
  if (ruda::isa_and_present<ConstOp>(definingOp))
    attr = definingOp->getInherentAttrDictionary().get("values");
  else
    attr = matchConstant<ElementsAttr>(shift);
  auto dense = ruda::dyn_cast_if_present<DenseElementsAttr>(attr);
  if (!dense || dense.getNumElements() <= 0 || !dense.getElementType().isInteger())
    return std::nullopt;
  return dense.getSplatValue<ruda::APInt>().getSExtValue();
}

LogicalResult checkErrorIfMul(Operation *op) {
  auto mul = ruda::dyn_cast<MulOp>(op);
  if (!mul)
    return success();
  std::optional<int64_t> shiftValue = readFirstShiftValue(mul.getShift());
  if (!shiftValue)
    return success();
  // The whole 64-bit value: a shift of 2^32 is not a shift of 0.
  const int64_t shift = *shiftValue;

  Type inputElement = elementTypeOf(mul.getInput1());
  if (inputElement && inputElement.isInteger(32)) {
    if (shift < 0 || shift > 63)
      return op->emitOpError() << "requires 0 <= shift && shift <= 63, but got: " << shift;
    return success();
  }
  if (shift != 0)
    return op->emitOpError()
           << "requires shift = 0 for all input data types that are not int32_t, but got: "
           << shift;
  return success();
}

/// The decimal text of the product of `factors`, all positive, however
/// large it is: little-endian limbs of nine decimal digits.
std::string productToDecimal(ArrayRef<int64_t> factors) {
  const uint32_t limbBase = 1000000000;
  std::vector<uint32_t> limbs = {1};
  for (int64_t factor : factors) {
    UInt128 carry = 0;
    for (uint32_t &limb : limbs) {
      carry += UInt128(limb) * uint64_t(factor);
      limb = uint32_t(carry % limbBase);
      carry /= limbBase;
    }
    while (carry != 0) {
      limbs.push_back(uint32_t(carry % limbBase));
      carry /= limbBase;
    }
  }
  std::string text = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    std::string digits = std::to_string(limbs[i]);
    text.append(9 - digits.size(), '0');
    text += digits;
  }
  return text;
}

LogicalResult checkErrorIfTable(Operation *op) {
  auto table = ruda::dyn_cast<TableOp>(op);
  if (!table)
    return success();
  Value tableValue = table.getTable();
  auto tableType = tableValue ? ruda::dyn_cast<ShapedType>(tableValue.getType()) : ShapedType();
  if (!tableType || !tableType.hasStaticShape())
    return success();
  Type inputElement = elementTypeOf(table.getInput1());
  const int64_t expected = inputElement && inputElement.isInteger(8) ? 256 : 513;

  // The element count, checked: a zero dimension makes it 0 whatever the
  // others are, and a count beyond 64 bits is never the expected one.
  ArrayRef<int64_t> shape = tableType.getShape();
  int64_t count = 1;
  bool overflow = false;
  for (int64_t dim : shape) {
    if (dim == 0) {
      count = 0;
      overflow = false;
      break;
    }
    if (!overflow && __builtin_mul_overflow(count, dim, &count))
      overflow = true;
  }
  if (overflow)
    return op->emitOpError() << "requires table size of " << expected << ", got "
                             << productToDecimal(shape);
  if (count != expected)
    return op->emitOpError() << "requires table size of " << expected << ", got " << count;
  return success();
}

LogicalResult checkErrorIfRescale(Operation *op) {
  auto rescale = ruda::dyn_cast<RescaleOp>(op);
  if (!rescale)
    return success();
  Value input = rescale.getInput();
  Value output = rescale.getOutput();
  auto inputType = input ? ruda::dyn_cast<ShapedType>(input.getType()) : ShapedType();
  auto outputType = output ? ruda::dyn_cast<ShapedType>(output.getType()) : ShapedType();
  if (!inputType || !outputType || !inputType.getElementType().isInteger() ||
      !outputType.getElementType().isInteger())
    return success();
  const unsigned inWidth = inputType.getElementType().getIntOrFloatBitWidth();
  const unsigned outWidth = outputType.getElementType().getIntOrFloatBitWidth();
  // The unsigned flags are the attributes, whatever the types' signedness.
  const bool scale32 = rescale.getScale32();
  const bool inputUnsigned = rescale.getInputUnsigned();
  const bool outputUnsigned = rescale.getOutputUnsigned();
  const bool doubleRound = rescale.getRoundingMode() == RoundingMode::DOUBLE_ROUND;

  struct Rule {
    bool violated;
    const char *text;
  };
  const Rule rules[] = {
      {inWidth == 48 && scale32, "scale32 is not allowed with 48-bit input."},
      {doubleRound && !scale32, "DOUBLE_ROUND is only allowed with scale32=true."},
      {inputUnsigned && outputUnsigned, "input and output cannot be both unsigned."},
      {outWidth == 32 && inputUnsigned, "i32 output type is not allowed with unsigned input."},
      {inWidth == 32 && outputUnsigned, "i32 input type is not allowed with unsigned output."},
      {inWidth == 48 && outputUnsigned, "i48 input type is not allowed with unsigned output."},
      {inWidth == 48 && inputUnsigned, "i48 input type cannot be unsigned."},
      {inWidth == 32 && inputUnsigned, "i32 input type cannot be unsigned."},
      {outWidth == 32 && outputUnsigned, "i32 output type cannot be unsigned."},
  };
  for (const Rule &rule : rules)
    if (rule.violated)
      return op->emitOpError(rule.text);
  return success();
}

LogicalResult checkErrorIfPad(Operation *op) {
  auto pad = ruda::dyn_cast<PadOp>(op);
  if (!pad)
    return success();
  auto padding = matchConstant<DenseIntElementsAttr>(pad.getPadding());
  if (!padding)
    return success();
  for (const ruda::APInt &value : padding)
    if (value.getSExtValue() < 0)
      return op->emitOpError() << "padding value must all be non-negative, got "
                               << value.getSExtValue();
  return success();
}

//===----------------------------------------------------------------------===//
// reshape, slice
//===----------------------------------------------------------------------===//

/// Fails when `values` holds the inferable dimension -1, naming the operand.
LogicalResult checkNoInferableDimension(Operation *op, ArrayRef<int64_t> values,
                                        StringRef operandName) {
  if (!ruda::is_contained(values, int64_t(-1)))
    return success();
  return op->emitOpError() << operandName << " input contains inferable dimension (" << -1
                           << ") which does not conform to the TOSA specification";
}

LogicalResult checkErrorIfReshape(Operation *op) {
  auto reshape = ruda::dyn_cast<ReshapeOp>(op);
  if (!reshape)
    return success();
  ruda::SmallVector<int64_t, 6> shape;
  if (!readConstShape(reshape.getShape(), shape))
    return success();
  return checkNoInferableDimension(op, shape, "shape");
}

LogicalResult checkErrorIfSlice(Operation *op) {
  auto slice = ruda::dyn_cast<SliceOp>(op);
  if (!slice)
    return success();
  ruda::SmallVector<int64_t, 6> start;
  ruda::SmallVector<int64_t, 6> size;
  const bool startIsConstant = readConstShape(slice.getStart(), start);
  const bool sizeIsConstant = readConstShape(slice.getSize(), size);
  if (startIsConstant && failed(checkNoInferableDimension(op, start, "start")))
    return failure();
  if (sizeIsConstant && failed(checkNoInferableDimension(op, size, "size")))
    return failure();
  return success();
}

//===----------------------------------------------------------------------===//
// cond_if, while_loop
//===----------------------------------------------------------------------===//

/// Whether `value` is defined in `region` or in a region nested in it; a
/// value without a parent region (or a missing one) is defined outside.
bool isDefinedInside(Value value, Region &region) {
  if (!value)
    return false;
  Region *parent = value.getParentRegion();
  return parent && region.isAncestor(parent);
}

/// Whether every operand of every operation in `region`, at any depth, is
/// defined inside the region. Stops at the first operand that is not.
bool isRegionIsolatedFromAbove(Region &region) {
  for (Block &block : region) {
    for (Operation &op : block) {
      WalkResult result = kova::detail::walk<ForwardIterator>(
          &op,
          [&](Operation *nested) {
            for (Value operand : nested->getOperands())
              if (!isDefinedInside(operand, region))
                return WalkResult::interrupt();
            return WalkResult::advance();
          },
          WalkOrder::PostOrder);
      if (result.wasInterrupted())
        return false;
    }
  }
  return true;
}

LogicalResult checkIsolatedRegion(Operation *op, Region &region, StringRef regionName) {
  if (isRegionIsolatedFromAbove(region))
    return success();
  return op->emitOpError() << "is not conformant to the TOSA specification. It requires the '"
                           << regionName << "' region is isolated from above.\n";
}

/// The two regions of a control-flow operation, in order; an operation with
/// fewer regions has nothing to judge.
LogicalResult checkIsolatedRegions(Operation *op, StringRef firstName, StringRef secondName) {
  if (op->getNumRegions() < 2)
    return success();
  if (failed(checkIsolatedRegion(op, op->getRegion(0), firstName)))
    return failure();
  return checkIsolatedRegion(op, op->getRegion(1), secondName);
}

LogicalResult checkErrorIfCondIf(Operation *op) {
  if (!ruda::isa<IfOp>(op))
    return success();
  return checkIsolatedRegions(op, "then", "else");
}

LogicalResult checkErrorIfWhileLoop(Operation *op) {
  if (!ruda::isa<WhileOp>(op))
    return success();
  return checkIsolatedRegions(op, "cond", "body");
}

//===----------------------------------------------------------------------===//
// scatter
//===----------------------------------------------------------------------===//

LogicalResult checkErrorIfScatter(Operation *op) {
  auto scatter = ruda::dyn_cast<ScatterOp>(op);
  if (!scatter)
    return success();
  Value indices = scatter.getIndices();
  auto indicesAttr = matchConstant<DenseIntElementsAttr>(indices);
  if (!indicesAttr)
    return success();
  auto indicesType = ruda::dyn_cast<ShapedType>(indices.getType());
  if (!indicesType || !indicesType.hasRank())
    return op->emitOpError("expect ranked indices tensor");
  if (!hasUniqueConstantScatterIndices(indicesType, indicesAttr))
    return op->emitOpError("indices values contain duplicates");
  return success();
}

}  // namespace

LogicalResult TosaValidation::applyErrorIfCheck(Operation *op) {
  // Each check answers for one class only, so at most one of them works on
  // any operation: the operation's class picks it (one look at the class, not
  // ten), in the checks' own order.
  const TypeID opClass = op->getName().getTypeID();
  if (opClass == TypeID::get<ResizeOp>())
    return checkErrorIfResize(op);
  if (opClass == TypeID::get<MulOp>())
    return checkErrorIfMul(op);
  if (opClass == TypeID::get<TableOp>())
    return checkErrorIfTable(op);
  if (opClass == TypeID::get<RescaleOp>())
    return checkErrorIfRescale(op);
  if (opClass == TypeID::get<PadOp>())
    return checkErrorIfPad(op);
  if (opClass == TypeID::get<ReshapeOp>())
    return checkErrorIfReshape(op);
  if (opClass == TypeID::get<SliceOp>())
    return checkErrorIfSlice(op);
  if (opClass == TypeID::get<IfOp>())
    return checkErrorIfCondIf(op);
  if (opClass == TypeID::get<WhileOp>())
    return checkErrorIfWhileLoop(op);
  if (opClass == TypeID::get<ScatterOp>())
    return checkErrorIfScatter(op);
  return success();
}
