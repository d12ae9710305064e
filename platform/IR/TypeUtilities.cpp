// Small queries over types.
#include "kova/IR/TypeUtilities.h"

namespace kova {

// Only one level is peeled, and a null type fails the cast and comes back as null.
Type getElementTypeOrSelf(Type type) {
  if (auto shaped = ruda::dyn_cast_if_present<ShapedType>(type))
    return shaped.getElementType();
  return type;
}

Type getElementTypeOrSelf(Value value) {
  return value ? getElementTypeOrSelf(value.getType()) : Type();
}

// An attribute that carries no type gives a null type, as does a null attribute.
Type getElementTypeOrSelf(Attribute attr) {
  if (auto typed = ruda::dyn_cast_if_present<TypedAttr>(attr))
    return getElementTypeOrSelf(typed.getType());
  return Type();
}

LogicalResult verifyCompatibleShape(ArrayRef<int64_t> shape1, ArrayRef<int64_t> shape2) {
  if (shape1.size() != shape2.size())
    return failure();
  // A dynamic size matches anything: [2, dynamic] agrees with [2, 5], while [2, 3] and [2, 5] fail
  // at index 1.
  for (size_t i = 0; i < shape1.size(); ++i)
    if (shape1[i] != dynamicSize && shape2[i] != dynamicSize && shape1[i] != shape2[i])
      return failure();
  return success();
}

LogicalResult verifyCompatibleShape(Type type1, Type type2) {
  auto shaped1 = ruda::dyn_cast_if_present<ShapedType>(type1);
  auto shaped2 = ruda::dyn_cast_if_present<ShapedType>(type2);
  // Two types without a shape pass here without being compared with each other.
  if (!shaped1 && !shaped2)
    return success();
  if (!shaped1 || !shaped2)
    return failure();
  if (!shaped1.hasRank() || !shaped2.hasRank())
    return success();
  return verifyCompatibleShape(shaped1.getShape(), shaped2.getShape());
}

}  // namespace kova
