// Folds of the shape operators. A shape operator folds when all of its
// inputs are constant and its result is well defined: arithmetic needs known
// (non-negative) sizes, no division by zero and no overflow; a slice must
// lie within its input. Anything else is left for validation to judge.
#include "kova/Dialect/Tosa/TosaOps.h"

#include <bit>
#include <optional>

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

using Values = ruda::SmallVector<int64_t, 6>;

/// The integers of a constant operand (a shape value or a small tensor).
bool readValues(Attribute attr, Values &out) {
  // A null attribute, which stands for an operand that is not constant, ends here like one of
  // another kind, and out is left untouched.
  auto dense = ruda::dyn_cast_if_present<DenseIntElementsAttr>(attr);
  if (!dense)
    return false;
  auto values = dense.tryGetValues<ruda::APInt>();
  if (failed(values))
    return false;
  out.clear();
  // The element type decides how narrow values widen: the 8-bit pattern for 200 must stay 200 when
  // unsigned, where sign extension would give -56.
  bool isUnsigned = dense.getElementType().isUnsignedInteger();
  for (const ruda::APInt &v : *values)
    out.push_back(isUnsigned ? int64_t(v.getZExtValue()) : v.getSExtValue());
  return true;
}

// A negative entry counts as an unknown size. An empty list passes, so operands with no values
// fold to an empty shape.
bool allKnown(ArrayRef<int64_t> values) {
  for (int64_t v : values)
    if (v < 0)
      return false;
  return true;
}

/// One element of a binary shape operator on known sizes; nothing when the
/// result is undefined.
template <typename ConcreteOp>
std::optional<int64_t> applyBinary(int64_t a, int64_t b) {
  int64_t r = 0;
  if constexpr (std::is_same_v<ConcreteOp, AddShapeOp>) {
    // The builtin reports overflow instead of performing a signed overflow, which is undefined in
    // C++.
    if (__builtin_add_overflow(a, b, &r))
      return std::nullopt;
  } else if constexpr (std::is_same_v<ConcreteOp, SubShapeOp>) {
    r = a - b;  // cannot overflow: both are non-negative
    // A negative difference, such as 2 - 5, is no size, so the operator stays unfolded.
    if (r < 0)
      return std::nullopt;
  } else if constexpr (std::is_same_v<ConcreteOp, MulShapeOp>) {
    if (__builtin_mul_overflow(a, b, &r))
      return std::nullopt;
  } else if constexpr (std::is_same_v<ConcreteOp, DivFloorShapeOp>) {
    if (b == 0)
      return std::nullopt;
    // Truncating division equals the floor here because both operands are non-negative: 7 / 2
    // gives 3.
    r = a / b;
  } else if constexpr (std::is_same_v<ConcreteOp, DivCeilShapeOp>) {
    if (b == 0)
      return std::nullopt;
    // Adding the remainder test after dividing avoids the overflow that a + b - 1 could cause. For
    // 7 and 2 this is 3 + 1 = 4; for 6 and 2 it is 3 + 0 = 3.
    r = a / b + (a % b != 0 ? 1 : 0);
  } else if constexpr (std::is_same_v<ConcreteOp, ModShapeOp>) {
    if (b == 0)
      return std::nullopt;
    r = a % b;
  } else if constexpr (std::is_same_v<ConcreteOp, MaxShapeOp>) {
    r = a > b ? a : b;
  } else {
    // An operator instantiated below without a branch of its own stops compiling here instead of
    // silently folding as a minimum.
    static_assert(std::is_same_v<ConcreteOp, MinShapeOp>);
    r = a < b ? a : b;
  }
  return r;
}

template <typename ConcreteOp>
std::optional<int64_t> applyUnary(int64_t a) {
  if constexpr (std::is_same_v<ConcreteOp, Exp2ShapeOp>) {
    // 2^62 is the largest power of two an int64_t holds. The caller has ruled out negative values
    // through allKnown, so the shift count is valid.
    if (a > 62)
      return std::nullopt;
    return int64_t(1) << a;
  } else {
    if (a < 1)
      return std::nullopt;
    // The position of the highest set bit is the floor of the logarithm. For 10, 60 leading zeros
    // give 63 - 60 = 3. Zero has no logarithm and was turned away above.
    int64_t floorLog = 63 - std::countl_zero(uint64_t(a));
    // Only a power of two has a & (a - 1) equal to zero. The ceiling of 10 is therefore 3 + 1 = 4,
    // while 8 gives 3 for both operators.
    if constexpr (std::is_same_v<ConcreteOp, Log2FloorShapeOp>)
      return floorLog;
    else
      return floorLog + ((a & (a - 1)) != 0 ? 1 : 0);
  }
}

/// The folded values of op, or nothing.
template <typename ConcreteOp>
std::optional<Values> foldValues(ConcreteOp op, GenericFoldAdaptor adaptor) {
  Values result;
  // Concatenation does no arithmetic, so it skips allKnown and copies negative entries unchanged,
  // in operand order.
  if constexpr (std::is_same_v<ConcreteOp, ConcatShapeOp>) {
    for (Attribute operand : adaptor.getOperands()) {
      Values part;
      if (!readValues(operand, part))
        return std::nullopt;
      result.append(part.begin(), part.end());
    }
    return result;
  } else if constexpr (std::is_same_v<ConcreteOp, SliceShapeOp>) {
    Values input, start, size;
    if (!readValues(adaptor.getOperand(0), input) || !readValues(adaptor.getOperand(1), start) ||
        !readValues(adaptor.getOperand(2), size) || start.size() != 1 || size.size() != 1)
      return std::nullopt;
    int64_t s = start[0], n = size[0];
    // Subtracting s, already known to be within the input, avoids the overflow s + n could cause.
    // With four inputs, start 1 and size 3 pass (3 <= 4 - 1) and select the last three; start 2
    // and size 3 fail. A size of 0 is refused.
    if (s < 0 || n <= 0 || s > int64_t(input.size()) || n > int64_t(input.size()) - s)
      return std::nullopt;
    result.append(input.begin() + s, input.begin() + s + n);
    return result;
  } else if constexpr (std::is_same_v<ConcreteOp, Exp2ShapeOp> ||
                       std::is_same_v<ConcreteOp, Log2CeilShapeOp> ||
                       std::is_same_v<ConcreteOp, Log2FloorShapeOp>) {
    Values input;
    if (!readValues(adaptor.getOperand(0), input) || !allKnown(input))
      return std::nullopt;
    for (int64_t v : input) {
      std::optional<int64_t> r = applyUnary<ConcreteOp>(v);
      if (!r)
        return std::nullopt;
      result.push_back(*r);
    }
    return result;
  } else {
    Values lhs, rhs;
    // Elements are paired by index without broadcasting, so operands of different lengths are not
    // folded.
    if (!readValues(adaptor.getOperand(0), lhs) || !readValues(adaptor.getOperand(1), rhs) ||
        lhs.size() != rhs.size() || !allKnown(lhs) || !allKnown(rhs))
      return std::nullopt;
    for (size_t i = 0; i < lhs.size(); ++i) {
      std::optional<int64_t> r = applyBinary<ConcreteOp>(lhs[i], rhs[i]);
      // One undefined element abandons the whole fold; a partial result is never returned.
      if (!r)
        return std::nullopt;
      result.push_back(*r);
    }
    return result;
  }
}

}  // namespace

template <typename ConcreteOp>
OpFoldResult ShapeHooks<ConcreteOp>::fold(GenericFoldAdaptor adaptor) {
  ConcreteOp op(this->getOperation());
  // The branch must be chosen at compile time: the discarded one is not instantiated, so the
  // assertion needs no getOutput().
  if constexpr (std::is_same_v<ConcreteOp, AssertEqualShapeOp>) {
    return {};  // no result to fold to
  } else {
    auto resultType = ruda::dyn_cast_if_present<shapeType>(op.getOutput().getType());
    std::optional<Values> values = foldValues(op, adaptor);
    // The number of values must match the rank in the result type, or the constant would not fit
    // the value it replaces.
    if (!resultType || !values || values->size() != resultType.getRank())
      return {};
    return Builder(op.getContext()).getIndexTensorAttr(*values);
  }
}

namespace kova::tosa::detail {
// The member templates are defined in this source file, so an operator using ShapeHooks from
// elsewhere needs its instantiation here to link.
template class ShapeHooks<AddShapeOp>;
template class ShapeHooks<AssertEqualShapeOp>;
template class ShapeHooks<ConcatShapeOp>;
template class ShapeHooks<DivCeilShapeOp>;
template class ShapeHooks<DivFloorShapeOp>;
template class ShapeHooks<Exp2ShapeOp>;
template class ShapeHooks<Log2CeilShapeOp>;
template class ShapeHooks<Log2FloorShapeOp>;
template class ShapeHooks<MaxShapeOp>;
template class ShapeHooks<MinShapeOp>;
template class ShapeHooks<ModShapeOp>;
template class ShapeHooks<MulShapeOp>;
template class ShapeHooks<SliceShapeOp>;
template class ShapeHooks<SubShapeOp>;
}  // namespace kova::tosa::detail
