// Hooks of the data nodes: tosa.const and tosa.const_shape (their checks
// and folds) and the shape of a tosa.variable.
#include "kova/Dialect/Tosa/TosaOps.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

// The two types must be identical, not just compatible: a value of type tensor<2xi32> under a
// result of type tensor<?xi32> is rejected. The value is read by position, as attribute 0.
template <typename ConcreteOp>
LogicalResult ConstHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  Operation *op = this->getOperation();
  auto dense = ruda::dyn_cast<DenseElementsAttr>(attrs[0]);
  Type valueType =
      dense ? Type(dense.getType()) : Type(checkedAttr<AttrKind::Elements>(attrs, 0).getType());
  Type resultType = op->getResult(0).getType();
  if (valueType != resultType)
    return op->emitOpError() << "expected the value's type " << valueType
                             << " to be the result type " << resultType;
  return success();
}

// The result is the attribute the operation already holds, so the adaptor is not consulted.
template <typename ConcreteOp>
OpFoldResult ConstHooks<ConcreteOp>::fold(GenericFoldAdaptor) {
  return ConcreteOp(this->getOperation()).getValuesAttr();
}

// The result type carries the number of values as its rank, so three values need !tosa.shape<3>. A
// result that is not a shape type fails the same test.
template <typename ConcreteOp>
LogicalResult ConstShapeHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  Operation *op = this->getOperation();
  int64_t count = checkedAttr<AttrKind::ShapeElements>(attrs, 0).getNumElements();
  Type resultType = op->getResult(0).getType();
  auto shape = ruda::dyn_cast<shapeType>(resultType);
  if (!shape || int64_t(shape.getRank()) != count)
    return op->emitOpError() << "expected result type !tosa.shape<" << count << "> for " << count
                             << " values, got " << resultType;
  return success();
}

template <typename ConcreteOp>
OpFoldResult ConstShapeHooks<ConcreteOp>::fold(GenericFoldAdaptor) {
  return ConcreteOp(this->getOperation()).getValuesAttr();
}

// Unlike the constants above, the attribute is found by its name in the schema, not by position.
template <typename ConcreteOp>
LogicalResult VariableHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  Operation *op = this->getOperation();
  DenseIntElementsAttr shape = checkedAttr<AttrKind::IntElements>(
      attrs, findAttr(ConcreteOp::getSchema().attrs, "var_shape"));
  // Unsigned elements cannot be negative and must not reach the loop below, which sign-extends: an
  // 8-bit unsigned 200 would read as -56 and be rejected.
  if (shape.getElementType().isUnsignedInteger())
    return success();
  auto values = shape.tryGetValues<ruda::APInt>();
  // The values can be walked only once this has succeeded, so the failure is reported before the
  // loop dereferences them.
  if (failed(values))
    return op->emitOpError() << "var_shape must hold integer sizes";
  for (const ruda::APInt &v : *values)
    if (v.getSExtValue() < 0)
      return op->emitOpError() << "var_shape must hold non-negative sizes, got "
                               << v.getSExtValue();
  return success();
}

namespace kova::tosa::detail {
template class ConstHooks<ConstOp>;
template class ConstShapeHooks<ConstShapeOp>;
template class VariableHooks<VariableOp>;
}  // namespace kova::tosa::detail
