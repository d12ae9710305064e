// The "xt" dialect of the pass, rewrite and conversion tests: a constant
// the dialect materialises folded values with, a folding addition, an
// operation folded in place a set number of times, operations with side
// effects (never dead), and pure operations of any shape for patterns and
// conversions to rewrite. Lives in the tests only.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_XTDIALECT_H
#define KOVA_UNITTESTS_TESTSUPPORT_XTDIALECT_H

#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"

namespace kova::testing::xt {

using namespace kova;

/// `xt.constant`: the constant of its `value` attribute.
class ConstantOp : public Op<ConstantOp, OpTrait::ZeroOperands, OpTrait::OneResult,
                             OpTrait::ZeroRegions, OpTrait::ConstantLike, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.constant"; }
  static ArrayRef<StringRef> getAttributeNames();
  static void build(OpBuilder &builder, OperationState &state, TypedAttr value);
  OpFoldResult fold(FoldAdaptor adaptor);
};

/// `xt.add`: folds two integer constants to their sum and `x + 0` to x.
class AddOp : public Op<AddOp, OpTrait::NOperands<2>::Impl, OpTrait::OneResult,
                        OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.add"; }
  static void build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs);
  OpFoldResult fold(FoldAdaptor adaptor);
};

/// `xt.countdown {n = N}`: folds in place, lowering `n` by one, while n > 0.
class CountdownOp : public Op<CountdownOp, OpTrait::VariadicOperands, OpTrait::OneResult,
                              OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.countdown"; }
  OpFoldResult fold(FoldAdaptor adaptor);
};

/// `xt.effect`: any operands and results; writes unknown state.
class EffectOp : public Op<EffectOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                           OpTrait::ZeroRegions, MemoryEffectOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.effect"; }
  static void build(OpBuilder &builder, OperationState &state, TypeRange results,
                    ValueRange operands);
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects);
};

/// `xt.pure`: any operands and results, no effects.
class PureOp : public Op<PureOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                         OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.pure"; }
  static void build(OpBuilder &builder, OperationState &state, TypeRange results,
                    ValueRange operands);
};

/// `xt.wrap`: any operands and results and one region whose blocks need no
/// terminator; writes unknown state.
class WrapOp
    : public Op<WrapOp, OpTrait::VariadicOperands, OpTrait::VariadicResults, OpTrait::OneRegion,
                OpTrait::NoTerminator, MemoryEffectOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "xt.wrap"; }
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects);
};

class XtDialect : public Dialect {
public:
  explicit XtDialect(KovaContext *context);
  ~XtDialect() override;
  static constexpr StringRef getDialectNamespace() { return "xt"; }
  /// An `xt.constant` of a typed `value` of type `type`.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;
};

/// A context with the builtin, func, arith and xt dialects loaded, and
/// unregistered operations allowed.
std::unique_ptr<KovaContext> makeContext();

/// Parses `text` (failing the test on a parse error).
OwningOpRef<ModuleOp> parse(KovaContext &context, StringRef text);

/// The printed form of `op`.
std::string print(Operation *op);

}  // namespace kova::testing::xt

KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::XtDialect)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::ConstantOp)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::AddOp)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::CountdownOp)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::EffectOp)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::PureOp)
KOVA_DEFINE_INLINE_TYPE_ID(kova::testing::xt::WrapOp)

#endif  // KOVA_UNITTESTS_TESTSUPPORT_XTDIALECT_H
