// Hooks of the data nodes: tosa.const and tosa.const_shape (their checks
// and folds) and the shape of a tosa.variable.
#include "kova/Dialect/Tosa/TosaOps.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

template <typename ConcreteOp>
LogicalResult ConstHooks<ConcreteOp>::verifyHook() {
  // The types must be identical, because fold hands out the attribute as the value of the result.
  ConcreteOp op(this->getOperation());
  Type valueType = op.getValues().getType();
  Type resultType = op.getOutput().getType();
  if (valueType != resultType)
    return op.emitOpError() << "expected the value's type " << valueType
                            << " to be the result type " << resultType;
  return success();
}

template <typename ConcreteOp>
OpFoldResult ConstHooks<ConcreteOp>::fold(GenericFoldAdaptor) {
  return ConcreteOp(this->getOperation()).getValuesAttr();
}

template <typename ConcreteOp>
LogicalResult ConstShapeHooks<ConcreteOp>::verifyHook() {
  ConcreteOp op(this->getOperation());
  // The rank in the result type has to equal the number of values: 2, 3 and 4 need !tosa.shape<3>.
  // A result of another type fails the cast and gets the same error.
  int64_t count = op.getValues().getNumElements();
  auto shape = ruda::dyn_cast<shapeType>(op.getOutput().getType());
  if (!shape || int64_t(shape.getRank()) != count)
    return op.emitOpError() << "expected result type !tosa.shape<" << count << "> for "
                            << count << " values, got " << op.getOutput().getType();
  return success();
}

template <typename ConcreteOp>
OpFoldResult ConstShapeHooks<ConcreteOp>::fold(GenericFoldAdaptor) {
  return ConcreteOp(this->getOperation()).getValuesAttr();
}

template <typename ConcreteOp>
LogicalResult VariableHooks<ConcreteOp>::verifyHook() {
  ConcreteOp op(this->getOperation());
  auto values = op.getVarShape().template tryGetValues<ruda::APInt>();
  if (failed(values))
    return op.emitOpError() << "var_shape must hold integer sizes";
  // Unsigned element types skip the sign test, since a large size would look negative: 200 in
  // eight bits sign-extends to -56. Zero is accepted.
  for (const ruda::APInt &v : *values)
    if (op.getVarShape().getElementType().isUnsignedInteger() ? false : v.getSExtValue() < 0)
      return op.emitOpError() << "var_shape must hold non-negative sizes, got "
                              << v.getSExtValue();
  return success();
}

namespace kova::tosa::detail {
// The member bodies above are visible only in this source file, so these instantiations emit the
// code that other files link against. Another operation using one of these hooks needs its own
// line here.
template class ConstHooks<ConstOp>;
template class ConstShapeHooks<ConstShapeOp>;
template class VariableHooks<VariableOp>;
} // namespace kova::tosa::detail
