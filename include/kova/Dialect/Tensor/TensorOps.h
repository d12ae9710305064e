// The tensor dialect: for now only `tensor.cast`, which changes how much of
// a tensor's shape is known statically (`tensor<?x4xf32>` to
// `tensor<2x4xf32>`, ranked to unranked and back) without changing its
// element type or data. Encodings take no part in the check: a cast may
// add, drop or change one.
#ifndef KOVA_DIALECT_TENSOR_TENSOROPS_H
#define KOVA_DIALECT_TENSOR_TENSOROPS_H

#include "kova/IR/Builders.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"

namespace kova::tensor {

class KOVA_EXPORT TensorDialect : public Dialect {
public:
  explicit TensorDialect(KovaContext *context);
  ~TensorDialect() override;
  static constexpr StringRef getDialectNamespace() { return "tensor"; }
};

class KOVA_EXPORT CastOp
    : public Op<CastOp, OpTrait::OneOperand, OpTrait::OneResult, OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "tensor.cast"; }

  /// A cast of `source` to `resultType`.
  static void build(OpBuilder &builder, OperationState &state, Type resultType, Value source);

  Value getSource() { return getOperation()->getOperand(0); }
  Value getDest() { return getOperation()->getResult(0); }

  /// Whether a tensor of type `a` can be cast to `b`: both tensor types with
  /// the same element type and compatible shapes (equal ranks and sizes
  /// where both are known, or one of them unranked), whatever the encodings.
  static bool areCastCompatible(Type a, Type b);
  static bool areCastCompatible(TypeRange inputs, TypeRange outputs);

  LogicalResult verify();
};

}  // namespace kova::tensor

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tensor::TensorDialect)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tensor::CastOp)

#endif  // KOVA_DIALECT_TENSOR_TENSOROPS_H
