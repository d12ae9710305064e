// Small queries over types used across passes.
#ifndef KOVA_IR_TYPEUTILITIES_H
#define KOVA_IR_TYPEUTILITIES_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Value.h"

namespace kova {

/// The element type of a shaped type, or the type itself.
KOVA_EXPORT Type getElementTypeOrSelf(Type type);
KOVA_EXPORT Type getElementTypeOrSelf(Value value);
/// Of a typed attribute's type; null for untyped attributes.
KOVA_EXPORT Type getElementTypeOrSelf(Attribute attr);

/// Success when both shapes have the same rank and each pair of sizes is
/// equal or has a dynamic side.
KOVA_EXPORT LogicalResult verifyCompatibleShape(ArrayRef<int64_t> shape1, ArrayRef<int64_t> shape2);
/// Success when both types are unranked or not shaped, or one is
/// unranked, or their shapes are compatible.
KOVA_EXPORT LogicalResult verifyCompatibleShape(Type type1, Type type2);

}  // namespace kova

#endif  // KOVA_IR_TYPEUTILITIES_H
