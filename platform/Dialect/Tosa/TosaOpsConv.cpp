// Hooks of the convolutions and pools: stride and dilation checks, and the
// zero-point queries the convolution rewrites use.
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/TypeUtilities.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

/// Fails with "expects all <name> values to be >= 1, got [...]" when a value
/// is below 1.
LogicalResult verifyAtLeastOne(Operation *op, ArrayRef<int64_t> values, StringRef name) {
  for (int64_t v : values)
    if (v < 1)
      return op->emitOpError() << "expects all " << name << " values to be >= 1, got [" << values
                               << "]";
  return success();
}

/// The value held by a zero-point operand: a tosa.const whose value is a
/// splat or has one element, integer, or float with a whole value.
FailureOr<int64_t> getConstantZeroPoint(Value zp) {
  if (!zp)
    return failure();
  auto constOp = ruda::dyn_cast_if_present<ConstOp>(zp.getDefiningOp());
  if (!constOp)
    return failure();
  ElementsAttr values = constOp.getValues();
  if (!values || (!values.isSplat() && values.getNumElements() != 1))
    return failure();
  Type elementType = values.getElementType();
  if (ruda::isa<IntegerType>(elementType)) {
    auto ints = values.tryGetValues<ruda::APInt>();
    if (failed(ints) || ints->empty())
      return failure();
    ruda::APInt v = (*ints)[0];
    return elementType.isUnsignedInteger() ? int64_t(v.getZExtValue()) : v.getSExtValue();
  }
  if (ruda::isa<FloatType>(elementType)) {
    auto floats = values.tryGetValues<ruda::APFloat>();
    if (failed(floats) || floats->empty())
      return failure();
    ruda::APFloat v = (*floats)[0];
    if (!v.isFinite() || !v.isInteger())
      return failure();
    double d = v.convertToDouble();
    if (d < -9.2e18 || d > 9.2e18)
      return failure();
    return int64_t(d);
  }
  return failure();
}

/// A non-zero zero point only for 8-bit integer elements.
LogicalResult verifyZeroPointValue(Value zp, int64_t value) {
  if (value == 0)
    return success();
  if (!zp)
    return failure();
  return getElementTypeOrSelf(zp.getType()).isInteger(8) ? success() : failure();
}

}  // namespace

/// The values of the i64-array attribute `name` of ConcreteOp in `attrs`.
template <typename ConcreteOp>
ArrayRef<int64_t> arrayOf(const FoundAttrs &attrs, unsigned index) {
  return AttrKindInfo<AttrKind::I64Array>::value(checkedAttr<AttrKind::I64Array>(attrs, index));
}

template <typename ConcreteOp>
LogicalResult ConvHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  Operation *op = this->getOperation();
  if (failed(verifyAtLeastOne(
          op, arrayOf<ConcreteOp>(attrs, findAttr(ConcreteOp::getSchema().attrs, "stride")),
          "stride")))
    return failure();
  if constexpr (requires(ConcreteOp c) { c.getDilation(); })
    return verifyAtLeastOne(
        op, arrayOf<ConcreteOp>(attrs, findAttr(ConcreteOp::getSchema().attrs, "dilation")),
        "dilation");
  return success();
}

template <typename ConcreteOp>
FailureOr<int64_t> ConvHooks<ConcreteOp>::getInputZeroPoint() {
  return getConstantZeroPoint(ConcreteOp(this->getOperation()).getInputZp());
}

template <typename ConcreteOp>
FailureOr<int64_t> ConvHooks<ConcreteOp>::getWeightZeroPoint() {
  return getConstantZeroPoint(ConcreteOp(this->getOperation()).getWeightZp());
}

template <typename ConcreteOp>
LogicalResult ConvHooks<ConcreteOp>::verifyInputZeroPoint(int64_t zp) {
  return verifyZeroPointValue(ConcreteOp(this->getOperation()).getInputZp(), zp);
}

template <typename ConcreteOp>
LogicalResult ConvHooks<ConcreteOp>::verifyWeightZeroPoint(int64_t zp) {
  return verifyZeroPointValue(ConcreteOp(this->getOperation()).getWeightZp(), zp);
}

template <typename ConcreteOp>
LogicalResult PoolHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  return verifyAtLeastOne(
      this->getOperation(),
      arrayOf<ConcreteOp>(attrs, findAttr(ConcreteOp::getSchema().attrs, "stride")), "stride");
}

namespace kova::tosa::detail {
template class ConvHooks<Conv2DOp>;
template class ConvHooks<Conv3DOp>;
template class ConvHooks<DepthwiseConv2DOp>;
template class ConvHooks<TransposeConv2DOp>;
template class PoolHooks<AvgPool2dOp>;
template class PoolHooks<MaxPool2dOp>;
}  // namespace kova::tosa::detail
