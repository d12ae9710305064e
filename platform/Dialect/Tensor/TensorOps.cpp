// The tensor dialect: tensor.cast and its compatibility rule.
#include "kova/Dialect/Tensor/TensorOps.h"

using namespace kova;
using namespace kova::tensor;

// Registers tensor.cast with its dialect and decides which casts are legal. A cast may change how
// much of a shape is known statically, but not the element type or an extent known on both sides.
// The verifier first rejects non-tensor types with messages of their own, then applies the same
// pairwise rule that the TypeRange overload offers for whole operand and result lists.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tensor::TensorDialect)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tensor::CastOp)

TensorDialect::TensorDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<TensorDialect>()) {
  addOperations<CastOp>();
}

TensorDialect::~TensorDialect() = default;

void CastOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value source) {
  state.addOperands(source);
  state.addTypes(resultType);
}

bool CastOp::areCastCompatible(Type a, Type b) {
  auto from = ruda::dyn_cast_if_present<TensorType>(a);
  auto to = ruda::dyn_cast_if_present<TensorType>(b);
  if (!from || !to || from.getElementType() != to.getElementType())
    return false;
  if (!from.hasRank() || !to.hasRank())
    return true;
  // Equal ranks let the loop below index both shapes with one bound.
  if (from.getRank() != to.getRank())
    return false;
  ArrayRef<int64_t> fromShape = from.getShape(), toShape = to.getShape();
  // A dynamic extent matches any extent, so 2x? and ?x3 are compatible while 2x3 and 2x4 are not.
  // The relation is not transitive: 2 matches ? and ? matches 3, but 2 does not match 3.
  for (size_t i = 0; i < fromShape.size(); ++i)
    if (!ShapedType::isDynamic(fromShape[i]) && !ShapedType::isDynamic(toShape[i]) &&
        fromShape[i] != toShape[i])
      return false;
  return true;
}

bool CastOp::areCastCompatible(TypeRange inputs, TypeRange outputs) {
  return inputs.size() == 1 && outputs.size() == 1 && areCastCompatible(inputs[0], outputs[0]);
}

LogicalResult CastOp::verify() {
  Type sourceType = getSource().getType();
  Type resultType = getDest().getType();
  if (!ruda::isa<TensorType>(sourceType))
    return emitOpError() << "operand #0 must be a tensor, but got " << sourceType;
  if (!ruda::isa<TensorType>(resultType))
    return emitOpError() << "result #0 must be a tensor, but got " << resultType;
  if (!areCastCompatible(sourceType, resultType))
    return emitOpError() << "operand type " << sourceType << " and result type " << resultType
                         << " are cast incompatible";
  return success();
}
