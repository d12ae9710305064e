// The hand-written parts of TOSA operations, one class template per family.
// A row of TosaOps.def names its family; the family becomes a trait of the
// operation class, so its members are the operation's members:
//
//   LogicalResult verifyHook(const FoundAttrs &);  checks beyond the schema's,
//                                 given its attributes (TosaOpBase::verify)
//   OpFoldResult fold(FoldAdaptor);
//   static void build(OpBuilder &, OperationState &, ...);  extra builders
//
// The members are defined in the family's source file
// (platform/Dialect/Tosa/TosaOps<Family>.cpp) and instantiated there for the
// classes of the family.
#ifndef KOVA_DIALECT_TOSA_TOSAOPHOOKS_H
#define KOVA_DIALECT_TOSA_TOSAOPHOOKS_H

#include "kova/Dialect/Tosa/TosaOpBase.h"
#include "ruda/APFloat.h"

namespace kova::tosa::detail {

template <typename ConcreteOp>
class NoHooks : public HooksBase<ConcreteOp, NoHooks> {};

/// conv2d, conv3d, depthwise_conv2d, transpose_conv2d: strides and
/// dilations of at least 1, and the zero-point queries.
template <typename ConcreteOp>
class KOVA_EXPORT ConvHooks : public HooksBase<ConcreteOp, ConvHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);

  /// The value of the input (weight) zero-point operand: failure unless it
  /// is defined by a tosa.const holding a splat or one-element integer value,
  /// or a float value that is a whole number.
  FailureOr<int64_t> getInputZeroPoint();
  FailureOr<int64_t> getWeightZeroPoint();
  /// Success when `zp` suits the element type of the zero-point operand: a
  /// non-zero value only for 8-bit integers. Emits nothing.
  LogicalResult verifyInputZeroPoint(int64_t zp);
  LogicalResult verifyWeightZeroPoint(int64_t zp);
};

/// avg_pool2d, max_pool2d: strides of at least 1.
template <typename ConcreteOp>
class KOVA_EXPORT PoolHooks : public HooksBase<ConcreteOp, PoolHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
};

/// transpose: `perms` a permutation of the input's rank, agreeing with the
/// static sizes of the result.
template <typename ConcreteOp>
class KOVA_EXPORT TransposeHooks : public HooksBase<ConcreteOp, TransposeHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
};

/// pad: the builder without a pad constant, which first creates a zero
/// one-element constant of the input's element type.
template <typename ConcreteOp>
class KOVA_EXPORT PadHooks : public HooksBase<ConcreteOp, PadHooks> {
public:
  using HooksBase<ConcreteOp, PadHooks>::build;
  static void build(OpBuilder &builder, OperationState &state, Type resultType, Value input,
                    Value padding);
};

/// const: the value has exactly the result type; folds to it.
template <typename ConcreteOp>
class KOVA_EXPORT ConstHooks : public HooksBase<ConcreteOp, ConstHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
  OpFoldResult fold(GenericFoldAdaptor adaptor);
};

/// const_shape: a rank-1 index tensor of N values giving !tosa.shape<N>;
/// folds to its values.
template <typename ConcreteOp>
class KOVA_EXPORT ConstShapeHooks : public HooksBase<ConcreteOp, ConstShapeHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
  OpFoldResult fold(GenericFoldAdaptor adaptor);
};

/// variable: `var_shape` holds non-negative sizes.
template <typename ConcreteOp>
class KOVA_EXPORT VariableHooks : public HooksBase<ConcreteOp, VariableHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
};

/// cond_if, while_loop: each region holds exactly one block, ending in
/// tosa.yield. Block arguments and yielded values are left to the passes.
template <typename ConcreteOp>
class KOVA_EXPORT ControlFlowHooks : public HooksBase<ConcreteOp, ControlFlowHooks> {
public:
  LogicalResult verifyHook(const FoundAttrs &attrs);
};

/// The fourteen shape operators: fold when every input is constant and the
/// result is well defined (no unknown -1 sizes, no division by zero, no
/// overflow, a slice within its input).
template <typename ConcreteOp>
class KOVA_EXPORT ShapeHooks : public HooksBase<ConcreteOp, ShapeHooks> {
public:
  OpFoldResult fold(GenericFoldAdaptor adaptor);
};

/// reciprocal: the reciprocal of one element, as constant folding computes it.
template <typename ConcreteOp>
class ReciprocalHooks : public HooksBase<ConcreteOp, ReciprocalHooks> {
public:
  /// 1 / operand in the operand's semantics, rounded to nearest, ties to even.
  static ruda::APFloat calcOneElement(const ruda::APFloat &operand) {
    ruda::APFloat one(operand.getSemantics(), uint64_t(1));
    (void)one.divide(operand, ruda::RoundingMode::NearestTiesToEven);
    return one;
  }
};

}  // namespace kova::tosa::detail

#endif  // KOVA_DIALECT_TOSA_TOSAOPHOOKS_H
