// The level checks of the validation pass: a TOSA level bounds tensor ranks,
// tensor sizes in bytes, shape lengths, kernels, strides, pads, dilations,
// FFT sizes, resize scale ratios, tensor-list lengths and the nesting depth
// of control flow, by the eight limits that the target environment carries.
// Level "none" is known by its limits alone and checks nothing. Otherwise
// each operation class gets its rank, size and shape-length checks from one
// table, and then the check of its own arguments; the first violation is the
// operation's one level diagnostic.
//
// Every value is held against its limit at full width: 64-bit values as they
// are, kernel extents and resize ratios in 128-bit arithmetic, and printed
// exactly. Byte sizes are formed with checked arithmetic. Positions that a
// check reads (dimensions, list values, operands) are only read when present.
#include "TosaValidation.h"

#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/TypeUtilities.h"
#include "ruda/FormatVariadic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace kova;
using namespace kova::tosa;
using ruda::ArrayRef;
using ruda::failure;
using ruda::LogicalResult;
using ruda::StringRef;
using ruda::success;

namespace {

/// The values of a list that a check reads by position; the positions past
/// its end are absent and not checked.
int64_t valueAt(ArrayRef<int64_t> values, size_t index, bool &present) {
  present = index < values.size();
  return present ? values[index] : 0;
}

/// The values of a constant shape operand; false when the operand is
/// missing or not defined by a tosa.const_shape.
bool readConstShape(Value value, ruda::SmallVectorImpl<int64_t> &values) {
  return value && getConstShapeValues(value.getDefiningOp(), values);
}

/// Dimension `index` of a value's type; dynamicSize when the value is
/// missing, its type is not a ranked shaped type, or the dimension is absent.
int64_t dimensionOf(Value value, unsigned index) {
  if (!value)
    return dynamicSize;
  auto shaped = ruda::dyn_cast<ShapedType>(value.getType());
  return shaped ? shaped.getDimSize(index) : dynamicSize;
}

/// The type of a value, null for a missing one.
Type typeOf(Value value) {
  return value ? value.getType() : Type();
}

}  // namespace

//===----------------------------------------------------------------------===//
// Primitives
//===----------------------------------------------------------------------===//

LogicalResult TosaValidation::levelCheck(Operation *op, int64_t value, int32_t limit,
                                         StringRef description, StringRef limitName) {
  return levelCheckExact(op, value, limit, description, limitName);
}

LogicalResult TosaValidation::levelCheckExact(Operation *op, Int128 value, int32_t limit,
                                              StringRef description, StringRef limitName) {
  if (value <= limit)
    return success();
  return op->emitOpError() << "failed level check: " << description << " <= " << limitName << " ("
                           << limit << "), got " << toDecimal(value);
}

LogicalResult TosaValidation::levelCheckRank(Operation *op, Type type, StringRef description,
                                             int32_t highestRank) {
  auto shaped = ruda::dyn_cast_or_null<ShapedType>(type);
  if (!shaped)
    return success();
  if (!shaped.hasRank())
    return op->emitOpError() << "failed level check: unranked tensor";
  if (shaped.getRank() <= int64_t(highestRank))
    return success();
  // The message names MAX_RANK also for a lower bound derived from it.
  return op->emitOpError() << "failed level check: " << description << " rank(shape) <= MAX_RANK";
}

TosaValidation::SizeVerdict TosaValidation::judgeSize(Type type) const {
  auto shaped = ruda::dyn_cast_or_null<ShapedType>(type);
  if (!shaped)
    return SizeVerdict::fits;
  if (!shaped.hasRank())
    return SizeVerdict::unranked;
  ArrayRef<int64_t> shape = shaped.getShape();
  if (ShapedType::isDynamicShape(shape)) {
    // From version 1.1 dynamic dimensions are allowed, and a tensor with one
    // has no size to bound.
    TosaSpecificationVersion version = targetEnvironment.getSpecVersion();
    bool dynamicAllowed = version.getMajor() == 1 && version.getMinor() >= 1;
    return dynamicAllowed ? SizeVerdict::fits : SizeVerdict::dynamic;
  }
  // A zero dimension empties the tensor whatever the other dimensions; a
  // negative one (no parsed type has it) gives no size to bound.
  if (std::find(shape.begin(), shape.end(), 0) != shape.end())
    return SizeVerdict::fits;
  if (std::any_of(shape.begin(), shape.end(), [](int64_t d) { return d < 0; }))
    return SizeVerdict::fits;

  // 1-, 4- and 6-bit elements take a byte each.
  int64_t elementBytes = std::max<int64_t>(getBitWidth(getElementTypeOrSelf(type)) / 8, 1);
  int64_t bytes = elementBytes;
  for (int64_t dim : shape)
    if (__builtin_mul_overflow(bytes, dim, &bytes))
      return SizeVerdict::tooLarge;
  // (1 << MAX_LOG2_SIZE) - 1, formed unsigned so that 63 gives the largest
  // signed value.
  int32_t log2Size = std::clamp(targetEnvironment.getLevel().MAX_LOG2_SIZE, 0, 63);
  int64_t bound = static_cast<int64_t>((uint64_t(1) << log2Size) - 1);
  return bytes <= bound ? SizeVerdict::fits : SizeVerdict::tooLarge;
}

LogicalResult TosaValidation::levelCheckSize(Operation *op, Type type, StringRef description) {
  switch (judgeSize(type)) {
    case SizeVerdict::fits:
      return success();
    case SizeVerdict::unranked:
      return op->emitOpError() << "failed level check: unranked tensor";
    case SizeVerdict::dynamic:
      return op->emitOpError() << "failed level check: " << description
                               << " shape dimension cannot be dynamic when"
                               << " targeting TOSA specification version 1.0"
                               << " or below";
    case SizeVerdict::tooLarge:
      break;
  }
  return op->emitOpError() << "failed level check: " << description
                           << " tensor size (in bytes) <= (1 << MAX_LOG2_SIZE - 1)";
}

LogicalResult TosaValidation::levelCheckShapeLength(Operation *op, Type type) {
  auto shape = ruda::dyn_cast_or_null<shapeType>(type);
  if (!shape || int64_t(shape.getRank()) <= targetEnvironment.getLevel().MAX_SHAPE_LEN)
    return success();
  return op->emitOpError() << "failed shape type level check: " << type << " exceeds MAX_SHAPE_LEN";
}

LogicalResult TosaValidation::levelCheckListSize(Operation *op, int64_t length, StringRef name) {
  std::string description = ruda::formatv("length(tensor_list_shape({0}))", name).str();
  return levelCheck(op, length, targetEnvironment.getLevel().MAX_TENSOR_LIST_SIZE, description,
                    "MAX_TENSOR_LIST_SIZE");
}

//===----------------------------------------------------------------------===//
// Checks by operation class
//===----------------------------------------------------------------------===//

namespace {
/// Calls `check` with the type and the word "operand" of every operand, then
/// with the type and the word "result" of every result, until one fails.
template <typename Check>
LogicalResult checkEveryValue(Operation *op, Check check) {
  for (Value operand : op->getOperands())
    if (failed(check(typeOf(operand), "operand")))
      return failure();
  for (Value result : op->getResults())
    if (failed(check(typeOf(result), "result")))
      return failure();
  return success();
}
}  // namespace

template <typename Op>
LogicalResult TosaValidation::levelCheckRanks(Op op) {
  Operation *operation = op.getOperation();
  const int32_t maxRank = targetEnvironment.getLevel().MAX_RANK;
  return checkEveryValue(operation, [&](Type type, StringRef description) {
    return levelCheckRank(operation, type, description, maxRank);
  });
}

template <typename Op>
LogicalResult TosaValidation::levelCheckSizes(Op op) {
  Operation *operation = op.getOperation();
  return checkEveryValue(operation, [&](Type type, StringRef description) {
    return levelCheckSize(operation, type, description);
  });
}

template <typename Op>
LogicalResult TosaValidation::levelCheckShapeLengths(Op op) {
  Operation *operation = op.getOperation();
  return checkEveryValue(
      operation, [&](Type type, StringRef) { return levelCheckShapeLength(operation, type); });
}

// The output of argmax has one dimension less than its input.
template <>
LogicalResult TosaValidation::levelCheckRanks<ArgMaxOp>(ArgMaxOp op) {
  Operation *operation = op.getOperation();
  const int32_t maxRank = targetEnvironment.getLevel().MAX_RANK;
  if (failed(levelCheckRank(operation, typeOf(operation->getOperand(0)), "operand", maxRank)))
    return failure();
  return levelCheckRank(operation, typeOf(operation->getResult(0)), "result", maxRank - 1);
}

// Only the condition: the inputs and results are the branches' business.
template <>
LogicalResult TosaValidation::levelCheckRanks<IfOp>(IfOp op) {
  Operation *operation = op.getOperation();
  auto [start, length] = op.getODSOperandIndexAndLength(0);
  if (length == 0)
    return success();
  return levelCheckRank(operation, typeOf(operation->getOperand(start)), "operand",
                        targetEnvironment.getLevel().MAX_RANK);
}

// A declaration is checked by the tensor it declares; a declaration from
// which no tensor type can be built is left to the variable step.
template <>
LogicalResult TosaValidation::levelCheckRanks<VariableOp>(VariableOp op) {
  RankedTensorType declared = getVariableType(op);
  if (!declared)
    return success();
  return levelCheckRank(op.getOperation(), declared, "variable type",
                        targetEnvironment.getLevel().MAX_RANK);
}

template <>
LogicalResult TosaValidation::levelCheckSizes<VariableOp>(VariableOp op) {
  RankedTensorType declared = getVariableType(op);
  if (!declared)
    return success();
  return levelCheckSize(op.getOperation(), declared, "variable type");
}

bool TosaValidation::levelTypesKnownToFit(Operation *op) {
  auto fits = [&](Value value) {
    if (!value)
      return false;
    Type type = value.getType();
    return levelFitTypes.contains(type);
  };
  for (Value operand : op->getOperands())
    if (!fits(operand))
      return false;
  for (Value result : op->getResults())
    if (!fits(result))
      return false;
  return true;
}

void TosaValidation::rememberLevelTypes(Operation *op) {
  const int32_t maxRank = targetEnvironment.getLevel().MAX_RANK;
  auto remember = [&](Value value) {
    if (!value)
      return;
    Type type = value.getType();
    auto shaped = ruda::dyn_cast<ShapedType>(type);
    if (shaped && (!shaped.hasRank() || shaped.getRank() > int64_t(maxRank)))
      return;
    if (judgeSize(type) != SizeVerdict::fits)
      return;
    levelFitTypes.insert(type);
  };
  for (Value operand : op->getOperands())
    remember(operand);
  for (Value result : op->getResults())
    remember(result);
}

template <typename Op, bool ranks, bool sizes, bool shapeLengths>
LogicalResult TosaValidation::levelCheckClass(Operation *op) {
  // The common walks look at every operand and result by type alone, so a
  // type that passed them once passes them again.
  constexpr bool common = !std::is_same_v<Op, ArgMaxOp> && !std::is_same_v<Op, IfOp> &&
                          !std::is_same_v<Op, VariableOp> && sizes;
  if constexpr (common)
    if (levelTypesKnownToFit(op))
      return success();
  Op typed(op);
  if constexpr (ranks)
    if (failed(levelCheckRanks<Op>(typed)))
      return failure();
  if constexpr (sizes)
    if (failed(levelCheckSizes<Op>(typed)))
      return failure();
  if constexpr (shapeLengths)
    if (failed(levelCheckShapeLengths<Op>(typed)))
      return failure();
  if constexpr (common)
    rememberLevelTypes(op);
  return success();
}

//===----------------------------------------------------------------------===//
// Operation-specific checks
//===----------------------------------------------------------------------===//

template <typename Op>
LogicalResult TosaValidation::levelCheckPool(Operation *op) {
  Op pool(op);
  const TosaLevel &level = targetEnvironment.getLevel();
  for (int64_t kernel : pool.getKernel())
    if (failed(levelCheck(op, kernel, level.MAX_KERNEL, "kernel", "MAX_KERNEL")))
      return failure();
  for (int64_t stride : pool.getStride())
    if (failed(levelCheck(op, stride, level.MAX_STRIDE, "stride", "MAX_STRIDE")))
      return failure();
  for (int64_t pad : pool.getPad())
    if (failed(levelCheck(op, pad, level.MAX_KERNEL, "pad", "MAX_KERNEL")))
      return failure();
  return success();
}

template <typename Op>
requires IsSupportedAdaptivePoolOp<Op> LogicalResult
TosaValidation::levelCheckAdaptivePool(Operation *op) {
  Op pool(op);
  const TosaLevel &level = targetEnvironment.getLevel();
  // A list that is not a constant shape is not known here: it is skipped.
  ruda::SmallVector<int64_t, 6> values;
  if (readConstShape(pool.getKernel(), values))
    for (int64_t kernel : values)
      if (failed(levelCheck(op, kernel, level.MAX_KERNEL, "kernel", "MAX_KERNEL")))
        return failure();
  if (readConstShape(pool.getStride(), values))
    for (int64_t stride : values)
      if (failed(levelCheck(op, stride, level.MAX_STRIDE, "stride", "MAX_STRIDE")))
        return failure();
  if (readConstShape(pool.getPad(), values))
    for (int64_t pad : values)
      if (failed(levelCheck(op, pad, level.MAX_KERNEL, "pad", "MAX_KERNEL")))
        return failure();
  return success();
}

namespace {
/// One kernel extent of a convolution: a weight dimension times a dilation.
struct KernelExtent {
  unsigned weightDim;
  unsigned dilation;
  const char *description;
};

template <typename Op>
ArrayRef<KernelExtent> kernelExtentsOf() {
  if constexpr (std::is_same_v<Op, Conv2DOp>) {
    static constexpr KernelExtent extents[] = {{1, 0, "dilation_y * KH"},
                                               {2, 1, "dilation_x * KW"}};
    return extents;
  } else if constexpr (std::is_same_v<Op, Conv3DOp>) {
    static constexpr KernelExtent extents[] = {
        {1, 0, "dilation_d * KD"}, {2, 1, "dilation_y * KH"}, {3, 2, "dilation_x * KW"}};
    return extents;
  } else {
    static_assert(std::is_same_v<Op, DepthwiseConv2DOp>);
    static constexpr KernelExtent extents[] = {{0, 0, "dilation_y * KH"},
                                               {1, 1, "dilation_x * KW"}};
    return extents;
  }
}
}  // namespace

template <typename Op>
LogicalResult TosaValidation::levelCheckConv(Operation *op) {
  Op conv(op);
  const TosaLevel &level = targetEnvironment.getLevel();
  ArrayRef<int64_t> dilations = conv.getDilation();
  for (int64_t dilation : dilations)
    if (failed(levelCheck(op, dilation, level.MAX_KERNEL, "dilation", "MAX_KERNEL")))
      return failure();
  for (int64_t pad : conv.getPad())
    if (failed(levelCheck(op, pad, level.MAX_KERNEL, "pad", "MAX_KERNEL")))
      return failure();
  for (int64_t stride : conv.getStride())
    if (failed(levelCheck(op, stride, level.MAX_STRIDE, "stride", "MAX_STRIDE")))
      return failure();

  Value weight = conv.getWeight();
  if (!weight || !ruda::isa<ShapedType>(weight.getType()))
    return success();
  for (const KernelExtent &extent : kernelExtentsOf<Op>()) {
    bool present = false;
    int64_t dilation = valueAt(dilations, extent.dilation, present);
    int64_t size = dimensionOf(weight, extent.weightDim);
    // An absent dilation, or a dimension that is dynamic or absent, gives
    // no extent to bound.
    if (!present || ShapedType::isDynamic(size))
      continue;
    if (failed(levelCheckExact(op, Int128(size) * dilation, level.MAX_KERNEL, extent.description,
                               "MAX_KERNEL")))
      return failure();
  }
  return success();
}

template <typename Op>
LogicalResult TosaValidation::levelCheckFFT(Operation *op) {
  const int32_t maxKernel = targetEnvironment.getLevel().MAX_KERNEL;
  for (Value operand : op->getOperands()) {
    auto shaped = ruda::dyn_cast_or_null<ShapedType>(typeOf(operand));
    if (!shaped)
      continue;
    ArrayRef<int64_t> shape = shaped.getShape();
    if (shape.size() > 1 && failed(levelCheck(op, shape[1], maxKernel, "H", "MAX_KERNEL")))
      return failure();
    if (shape.size() > 2 && failed(levelCheck(op, shape[2], maxKernel, "W", "MAX_KERNEL")))
      return failure();
  }
  return success();
}

LogicalResult TosaValidation::levelCheckTransposeConv2d(Operation *op) {
  TransposeConv2DOp conv(op);
  const TosaLevel &level = targetEnvironment.getLevel();
  Value weight = conv.getWeight();
  if (auto shaped = ruda::dyn_cast_or_null<ShapedType>(typeOf(weight))) {
    ArrayRef<int64_t> shape = shaped.getShape();
    if (shape.size() > 1 && failed(levelCheck(op, shape[1], level.MAX_KERNEL, "KH", "MAX_KERNEL")))
      return failure();
    if (shape.size() > 2 && failed(levelCheck(op, shape[2], level.MAX_KERNEL, "KW", "MAX_KERNEL")))
      return failure();
  }
  for (int64_t pad : conv.getOutPad())
    if (failed(levelCheck(op, pad, level.MAX_KERNEL, "pad", "MAX_KERNEL")))
      return failure();
  for (int64_t stride : conv.getStride())
    if (failed(levelCheck(op, stride, level.MAX_STRIDE, "stride", "MAX_STRIDE")))
      return failure();
  return success();
}

LogicalResult TosaValidation::levelCheckResize(Operation *op) {
  ResizeOp resize(op);
  ruda::SmallVector<int64_t, 6> scale;
  // A scale that is not known here fails the step without a diagnostic.
  if (!readConstShape(resize.getScale(), scale))
    return failure();
  const int32_t maxScale = targetEnvironment.getLevel().MAX_SCALE;
  struct Ratio {
    size_t numerator;
    const char *description;
  };
  for (Ratio ratio : {Ratio{0, "scale_y_n/scale_y_d"}, Ratio{2, "scale_x_n/scale_x_d"}}) {
    // An absent value, or a denominator of 0, gives no ratio to bound. In
    // 128 bits the most negative numerator over -1 has its quotient, 2^63.
    if (ratio.numerator + 1 >= scale.size() || scale[ratio.numerator + 1] == 0)
      continue;
    Int128 quotient = Int128(scale[ratio.numerator]) / scale[ratio.numerator + 1];
    if (failed(levelCheckExact(op, quotient, maxScale, ratio.description, "MAX_SCALE")))
      return failure();
  }
  return success();
}

LogicalResult TosaValidation::levelCheckConv2DBlockScaled(Operation *op) {
  Conv2DBlockScaledOp conv(op);
  const int32_t maxKernel = targetEnvironment.getLevel().MAX_KERNEL;
  ruda::SmallVector<int64_t, 6> values;
  if (readConstShape(conv.getPad(), values))
    for (int64_t pad : values)
      if (failed(levelCheck(op, pad, maxKernel, "pad", "MAX_KERNEL")))
        return failure();
  // The strides of this convolution are bounded by MAX_KERNEL.
  if (readConstShape(conv.getStride(), values))
    for (int64_t stride : values)
      if (failed(levelCheck(op, stride, maxKernel, "stride", "MAX_KERNEL")))
        return failure();
  if (!readConstShape(conv.getDilation(), values))
    return success();
  // A kernel dimension that the weight data leaves dynamic may be known
  // from the weight scale.
  auto kernelDim = [&](unsigned index) {
    int64_t size = dimensionOf(conv.getWeightData(), index);
    return ShapedType::isDynamic(size) ? dimensionOf(conv.getWeightScale(), index) : size;
  };
  struct Extent {
    unsigned index;
    const char *description;
  };
  for (Extent extent : {Extent{1, "dilation_y * KH"}, Extent{2, "dilation_x * KW"}}) {
    int64_t size = kernelDim(extent.index);
    bool present = false;
    int64_t dilation = valueAt(values, extent.index - 1, present);
    if (!present || ShapedType::isDynamic(size))
      continue;
    if (failed(levelCheckExact(op, Int128(size) * dilation, maxKernel, extent.description,
                               "MAX_KERNEL")))
      return failure();
  }
  return success();
}

LogicalResult TosaValidation::levelCheckListSize(Operation *op) {
  // The group, operand or result, and the name of each list of the class.
  auto operandList = [&](auto typed, unsigned group, StringRef name) {
    return levelCheckListSize(op, typed.getODSOperandIndexAndLength(group).second, name);
  };
  auto resultList = [&](auto typed, unsigned group, StringRef name) {
    return levelCheckListSize(op, typed.getODSResultIndexAndLength(group).second, name);
  };
  if (auto concat = ruda::dyn_cast<ConcatOp>(op))
    return operandList(concat, 0, "input1");
  if (auto custom = ruda::dyn_cast<CustomOp>(op))
    return failure(failed(operandList(custom, 0, "input_list")) ||
                   failed(resultList(custom, 0, "output_list")));
  if (auto ifOp = ruda::dyn_cast<IfOp>(op))
    return failure(failed(operandList(ifOp, 1, "inputs")) ||
                   failed(resultList(ifOp, 0, "outputs")));
  if (auto whileOp = ruda::dyn_cast<WhileOp>(op))
    return failure(failed(operandList(whileOp, 0, "inputs")) ||
                   failed(resultList(whileOp, 0, "outputs")));
  if (auto concatShape = ruda::dyn_cast<ConcatShapeOp>(op))
    return operandList(concatShape, 0, "input");
  return success();
}

LogicalResult TosaValidation::levelCheckMaxNesting(Operation *op) {
  // Every enclosing operation up to the function or module counts, that
  // one included.
  int64_t depth = 0;
  if (!ruda::isa<func::FuncOp, ModuleOp>(op)) {
    for (Operation *current = op;;) {
      Operation *parent = current->getParentOp();
      if (!parent)
        break;
      ++depth;
      if (ruda::isa<func::FuncOp, ModuleOp>(parent))
        break;
      current = parent;
    }
  }
  const int32_t maxNesting = targetEnvironment.getLevel().MAX_NESTING;
  if (depth < maxNesting)
    return success();
  return op->emitOpError() << "failed level check: tosa_nesting_depth < MAX_NESTING"
                           << " (" << maxNesting << "), got " << depth;
}

LogicalResult TosaValidation::levelCheckListSizeAndNesting(Operation *op) {
  if (failed(levelCheckListSize(op)))
    return failure();
  return levelCheckMaxNesting(op);
}

//===----------------------------------------------------------------------===//
// The level step
//===----------------------------------------------------------------------===//

namespace {

using LevelCheckFn = LogicalResult (TosaValidation::*)(Operation *);

/// What the level step runs for one operation class.
struct LevelClassRow {
  /// The rank, size and shape-length checks of the class.
  LevelCheckFn classStage;
  /// The check of the class's own arguments; null when it has none.
  LevelCheckFn specific;
  /// Whether the checks read only the operation's name, attributes and
  /// value types, so that its kind decides the verdict.
  bool followsKind;
};

}  // namespace

// The operation classes that the level step checks. Columns: the class, then
// whether it gets the rank check, the size check and the shape-length check
// (on every operand, then every result, unless the class has rules of its
// own: argmax, cond_if, variable), then its operation-specific check.
// Classes not listed (yield, row_gather_block_scaled) get no level check.
#define TOSA_LEVEL_CLASSES(ROW)                                                                  \
  ROW(ArgMaxOp, true, true, false, nullptr)                                                      \
  ROW(ClampOp, true, true, false, nullptr)                                                       \
  ROW(ErfOp, true, true, false, nullptr)                                                         \
  ROW(SigmoidOp, true, true, false, nullptr)                                                     \
  ROW(TanhOp, true, true, false, nullptr)                                                        \
  ROW(AddOp, true, true, false, nullptr)                                                         \
  ROW(ArithmeticRightShiftOp, true, true, false, nullptr)                                        \
  ROW(BitwiseAndOp, true, true, false, nullptr)                                                  \
  ROW(BitwiseOrOp, true, true, false, nullptr)                                                   \
  ROW(BitwiseXorOp, true, true, false, nullptr)                                                  \
  ROW(IntDivOp, true, true, false, nullptr)                                                      \
  ROW(LogicalAndOp, true, true, false, nullptr)                                                  \
  ROW(LogicalLeftShiftOp, true, true, false, nullptr)                                            \
  ROW(LogicalRightShiftOp, true, true, false, nullptr)                                           \
  ROW(LogicalOrOp, true, true, false, nullptr)                                                   \
  ROW(LogicalXorOp, true, true, false, nullptr)                                                  \
  ROW(MaximumOp, true, true, false, nullptr)                                                     \
  ROW(MinimumOp, true, true, false, nullptr)                                                     \
  ROW(MulOp, true, true, false, nullptr)                                                         \
  ROW(PowOp, true, true, false, nullptr)                                                         \
  ROW(SubOp, true, true, false, nullptr)                                                         \
  ROW(TableOp, true, true, false, nullptr)                                                       \
  ROW(AbsOp, true, true, false, nullptr)                                                         \
  ROW(BitwiseNotOp, true, true, false, nullptr)                                                  \
  ROW(CeilOp, true, true, false, nullptr)                                                        \
  ROW(ClzOp, true, true, false, nullptr)                                                         \
  ROW(CosOp, true, true, false, nullptr)                                                         \
  ROW(ExpOp, true, true, false, nullptr)                                                         \
  ROW(FloorOp, true, true, false, nullptr)                                                       \
  ROW(LogOp, true, true, false, nullptr)                                                         \
  ROW(LogicalNotOp, true, true, false, nullptr)                                                  \
  ROW(NegateOp, true, true, false, nullptr)                                                      \
  ROW(ReciprocalOp, true, true, false, nullptr)                                                  \
  ROW(RsqrtOp, true, true, false, nullptr)                                                       \
  ROW(SinOp, true, true, false, nullptr)                                                         \
  ROW(SelectOp, true, true, false, nullptr)                                                      \
  ROW(EqualOp, true, true, false, nullptr)                                                       \
  ROW(GreaterOp, true, true, false, nullptr)                                                     \
  ROW(GreaterEqualOp, true, true, false, nullptr)                                                \
  ROW(ReduceAllOp, true, true, false, nullptr)                                                   \
  ROW(ReduceAnyOp, true, true, false, nullptr)                                                   \
  ROW(ReduceMaxOp, true, true, false, nullptr)                                                   \
  ROW(ReduceMinOp, true, true, false, nullptr)                                                   \
  ROW(ReduceProductOp, true, true, false, nullptr)                                               \
  ROW(ReduceSumOp, true, true, false, nullptr)                                                   \
  ROW(ConcatOp, true, true, false, &TosaValidation::levelCheckListSize)                          \
  ROW(PadOp, true, true, false, nullptr)                                                         \
  ROW(ReshapeOp, true, true, false, nullptr)                                                     \
  ROW(ReshapeBlockScaledOp, true, true, false, nullptr)                                          \
  ROW(ReverseOp, true, true, false, nullptr)                                                     \
  ROW(SliceOp, true, true, false, nullptr)                                                       \
  ROW(TileOp, true, true, false, nullptr)                                                        \
  ROW(TransposeOp, true, true, false, nullptr)                                                   \
  ROW(CastOp, true, true, false, nullptr)                                                        \
  ROW(CastFromBlockScaledOp, true, true, false, nullptr)                                         \
  ROW(CastToBlockScaledOp, true, true, false, nullptr)                                           \
  ROW(RescaleOp, true, true, false, nullptr)                                                     \
  ROW(ConstOp, true, true, false, nullptr)                                                       \
  ROW(IdentityOp, true, true, false, nullptr)                                                    \
  ROW(IfOp, true, true, false, &TosaValidation::levelCheckListSizeAndNesting)                    \
  ROW(VariableOp, true, true, false, nullptr)                                                    \
  ROW(VariableWriteOp, true, true, false, nullptr)                                               \
  ROW(VariableReadOp, true, true, false, nullptr)                                                \
  ROW(DimOp, true, true, false, nullptr)                                                         \
  ROW(AvgPool2dOp, false, true, false, &TosaValidation::levelCheckPool<AvgPool2dOp>)             \
  ROW(AvgPool2dAdaptiveOp, false, true, false,                                                   \
      &TosaValidation::levelCheckAdaptivePool<AvgPool2dAdaptiveOp>)                              \
  ROW(Conv2DOp, false, true, false, &TosaValidation::levelCheckConv<Conv2DOp>)                   \
  ROW(Conv2DBlockScaledOp, false, true, false, &TosaValidation::levelCheckConv2DBlockScaled)     \
  ROW(Conv3DOp, false, true, false, &TosaValidation::levelCheckConv<Conv3DOp>)                   \
  ROW(DepthwiseConv2DOp, false, true, false, &TosaValidation::levelCheckConv<DepthwiseConv2DOp>) \
  ROW(TransposeConv2DOp, false, true, false, &TosaValidation::levelCheckTransposeConv2d)         \
  ROW(FFT2dOp, false, true, false, &TosaValidation::levelCheckFFT<FFT2dOp>)                      \
  ROW(MatMulOp, false, true, false, nullptr)                                                     \
  ROW(MatmulTBlockScaledOp, false, true, false, nullptr)                                         \
  ROW(MaxPool2dOp, false, true, false, &TosaValidation::levelCheckPool<MaxPool2dOp>)             \
  ROW(MaxPool2dAdaptiveOp, false, true, false,                                                   \
      &TosaValidation::levelCheckAdaptivePool<MaxPool2dAdaptiveOp>)                              \
  ROW(RFFT2dOp, false, true, false, &TosaValidation::levelCheckFFT<RFFT2dOp>)                    \
  ROW(GatherOp, false, true, false, nullptr)                                                     \
  ROW(RowGatherOp, false, true, false, nullptr)                                                  \
  ROW(ScatterOp, false, true, false, nullptr)                                                    \
  ROW(ResizeOp, false, true, false, &TosaValidation::levelCheckResize)                           \
  ROW(CustomOp, false, true, false, &TosaValidation::levelCheckListSize)                         \
  ROW(WhileOp, false, true, false, &TosaValidation::levelCheckListSizeAndNesting)                \
  ROW(ConstShapeOp, false, true, false, nullptr)                                                 \
  ROW(AddShapeOp, false, false, true, nullptr)                                                   \
  ROW(AssertEqualShapeOp, false, false, true, nullptr)                                           \
  ROW(ConcatShapeOp, false, false, true, &TosaValidation::levelCheckListSize)                    \
  ROW(DivCeilShapeOp, false, false, true, nullptr)                                               \
  ROW(DivFloorShapeOp, false, false, true, nullptr)                                              \
  ROW(Exp2ShapeOp, false, false, true, nullptr)                                                  \
  ROW(Log2CeilShapeOp, false, false, true, nullptr)                                              \
  ROW(Log2FloorShapeOp, false, false, true, nullptr)                                             \
  ROW(MaxShapeOp, false, false, true, nullptr)                                                   \
  ROW(MinShapeOp, false, false, true, nullptr)                                                   \
  ROW(ModShapeOp, false, false, true, nullptr)                                                   \
  ROW(MulShapeOp, false, false, true, nullptr)                                                   \
  ROW(SliceShapeOp, false, false, true, nullptr)                                                 \
  ROW(SubShapeOp, false, false, true, nullptr)

const void *TosaValidation::findLevelRow(Operation *op) {
  // The rows by the identity of their class, built once per process. The
  // checks that read defining operations (constant shapes) or enclosing
  // operations (nesting) do not follow from an operation's kind.
  using RowMap = ruda::DenseMap<const void *, LevelClassRow>;
  static const RowMap *const rows = [] {
    auto followsKind = [](LevelCheckFn specific) {
      return specific != &TosaValidation::levelCheckAdaptivePool<AvgPool2dAdaptiveOp> &&
             specific != &TosaValidation::levelCheckAdaptivePool<MaxPool2dAdaptiveOp> &&
             specific != &TosaValidation::levelCheckResize &&
             specific != &TosaValidation::levelCheckConv2DBlockScaled &&
             specific != &TosaValidation::levelCheckListSizeAndNesting;
    };
    auto *map = new RowMap;
#define TOSA_LEVEL_ROW(Class, ranks, sizes, shapeLengths, specific)                               \
  map->insert({TypeID::get<Class>().getAsOpaquePointer(),                                         \
               LevelClassRow{&TosaValidation::levelCheckClass<Class, ranks, sizes, shapeLengths>, \
                             specific, followsKind(specific)}});
    TOSA_LEVEL_CLASSES(TOSA_LEVEL_ROW)
#undef TOSA_LEVEL_ROW
    return map;
  }();

  const void *opClass = op->getName().getTypeID().getAsOpaquePointer();
  auto &memo = levelRowMemo[(reinterpret_cast<uintptr_t>(opClass) >> 3) % levelRowMemo.size()];
  if (memo.first != opClass) {
    auto found = rows->find(opClass);
    memo = {opClass, found == rows->end() ? nullptr : &found->second};
  }
  return memo.second;
}

bool TosaValidation::levelVerdictFollowsKind(Operation *op) {
  const auto *row = static_cast<const LevelClassRow *>(findLevelRow(op));
  return !row || row->followsKind;
}

LogicalResult TosaValidation::applyLevelCheck(Operation *op) {
  if (targetEnvironment.getLevel() == TOSA_LEVEL_NONE)
    return success();
  const auto *row = static_cast<const LevelClassRow *>(findLevelRow(op));
  if (!row)
    return success();
  if (failed((this->*row->classStage)(op)))
    return failure();
  if (row->specific && failed((this->*row->specific)(op)))
    return failure();
  return success();
}
