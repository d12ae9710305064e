// The arith dialect: for now only `arith.constant`, an operation holding a
// compile-time value (an integer, a float, dense elements, ...) as its
// `value` attribute, whose type is the result's type. It is constant-like
// and folds to its value; the dialect materialises folded values as
// constants.
#ifndef KOVA_DIALECT_ARITH_ARITHOPS_H
#define KOVA_DIALECT_ARITH_ARITHOPS_H

#include "kova/IR/Builders.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"

namespace kova::arith {

class KOVA_EXPORT ArithDialect : public Dialect {
public:
  explicit ArithDialect(KovaContext *context);
  ~ArithDialect() override;
  static constexpr StringRef getDialectNamespace() { return "arith"; }

  /// An `arith.constant` of `value` when it is a typed attribute of type
  /// `type`; null otherwise.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;
};

class KOVA_EXPORT ConstantOp : public Op<ConstantOp, OpTrait::ZeroOperands, OpTrait::OneResult,
                                         OpTrait::ZeroRegions, OpTrait::ConstantLike, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "arith.constant"; }
  static ArrayRef<StringRef> getAttributeNames();

  /// A constant of `value`, typed like it.
  static void build(OpBuilder &builder, OperationState &state, TypedAttr value);
  /// A constant of result type `type` (which should be the value's type).
  static void build(OpBuilder &builder, OperationState &state, Type type, TypedAttr value);

  /// Whether a constant of `value` with result type `type` would verify.
  static bool isBuildableWith(Attribute value, Type type);

  /// The value; null when `value` is missing or not a typed attribute.
  TypedAttr getValueAttr();
  TypedAttr getValue() { return getValueAttr(); }

  LogicalResult verify();
  OpFoldResult fold(FoldAdaptor adaptor);
};

}  // namespace kova::arith

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::arith::ArithDialect)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::arith::ConstantOp)

#endif  // KOVA_DIALECT_ARITH_ARITHOPS_H
