// A small dialect for the tests of operations, walks and the verifier: one
// operation per trait combination the tests need, with the dialect
// namespace "test". Lives in the tests only.
#ifndef KOVA_UNITTESTS_IR_OPSTESTDIALECT_H
#define KOVA_UNITTESTS_IR_OPSTESTDIALECT_H

#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"
#include "kova/IR/SymbolTable.h"

#include <string>
#include <vector>

namespace ops_test {

using namespace kova;

/// `test.pure`: any operands and results, no effects; `axis` is inherent.
class PureOp : public Op<PureOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                         OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.pure"; }
  static ArrayRef<StringRef> getAttributeNames() {
    static constexpr StringRef names[] = {"axis"};
    return names;
  }
  static void build(OpBuilder &builder, OperationState &state, TypeRange results,
                    ValueRange operands) {
    state.addTypes(results);
    state.addOperands(operands);
  }
};

/// `test.effect`: writes to unknown state.
class EffectOp : public Op<EffectOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                           OpTrait::ZeroRegions, MemoryEffectOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.effect"; }
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
    effects.push_back(MemoryEffects::EffectInstance(MemoryEffects::EffectKind::Write));
  }
};

/// `test.no_effect`: reports its effects through the interface: none.
class NoEffectOp : public Op<NoEffectOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                             OpTrait::ZeroRegions, MemoryEffectOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.no_effect"; }
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &) {}
};

/// `test.term`: a pure terminator with any operands.
class TermOp : public Op<TermOp, OpTrait::VariadicOperands, OpTrait::ZeroResults,
                         OpTrait::ZeroRegions, OpTrait::IsTerminator, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.term"; }
};

/// `test.region`: one region whose blocks need terminators; its effects are
/// those of its body.
class RegionOp : public Op<RegionOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                           OpTrait::OneRegion, RecursiveMemoryEffects> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.region"; }
};

/// `test.graph`: any number of regions without terminators.
class GraphOp : public Op<GraphOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                          OpTrait::VariadicRegions, OpTrait::NoTerminator> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.graph"; }
};

/// `test.isolated`: one region that may not use outer values.
class IsolatedOp
    : public Op<IsolatedOp, OpTrait::ZeroOperands, OpTrait::ZeroResults, OpTrait::OneRegion,
                OpTrait::NoTerminator, OpTrait::IsIsolatedFromAbove> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.isolated"; }
};

/// `test.symbol`: a pure symbol named by `sym_name`.
class SymbolOp : public Op<SymbolOp, OpTrait::ZeroOperands, OpTrait::ZeroResults,
                           OpTrait::ZeroRegions, Pure, SymbolOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.symbol"; }
  static ArrayRef<StringRef> getAttributeNames() {
    static constexpr StringRef names[] = {"sym_name"};
    return names;
  }
};

/// `test.table`: a symbol table of one block.
class TableOp : public Op<TableOp, OpTrait::ZeroOperands, OpTrait::ZeroResults, OpTrait::OneRegion,
                          OpTrait::NoTerminator, OpTrait::SymbolTable> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.table"; }
};

/// `test.constant`: the constant of its `value` attribute.
class ConstantOp : public Op<ConstantOp, OpTrait::ZeroOperands, OpTrait::OneResult,
                             OpTrait::ZeroRegions, OpTrait::ConstantLike, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.constant"; }
  static ArrayRef<StringRef> getAttributeNames() {
    static constexpr StringRef names[] = {"value"};
    return names;
  }
  static void build(OpBuilder &builder, OperationState &state, TypedAttr value) {
    state.addAttribute("value", value);
    state.addTypes(value.getType());
  }
  OpFoldResult fold(FoldAdaptor) { return getOperation()->getAttr("value"); }
};

/// `test.add`: the sum of two i32 values; folds constants, and `x + 0` to x.
class AddOp : public Op<AddOp, OpTrait::NOperands<2>::Impl, OpTrait::OneResult,
                        OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.add"; }
  static void build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs) {
    state.addOperands({lhs, rhs});
    state.addTypes(lhs.getType());
  }
  OpFoldResult fold(FoldAdaptor adaptor) {
    auto lhs = ruda::dyn_cast_if_present<IntegerAttr>(adaptor.getOperand(0));
    auto rhs = ruda::dyn_cast_if_present<IntegerAttr>(adaptor.getOperand(1));
    if (rhs && rhs.getInt() == 0)
      return getOperation()->getOperand(0);
    if (lhs && rhs)
      return IntegerAttr::get(lhs.getType(), lhs.getInt() + rhs.getInt());
    return {};
  }
};

/// `test.checked`: its verify hook fails when it has an attribute `bad`,
/// its region hook when it has `bad_region`; both record their calls with
/// the operation's `tag`.
class CheckedOp : public Op<CheckedOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                            OpTrait::VariadicRegions, OpTrait::NoTerminator> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "test.checked"; }
  static std::vector<std::string> &calls() {
    static std::vector<std::string> log;
    return log;
  }
  LogicalResult verify() {
    calls().push_back("verify " + tag());
    if (getOperation()->hasAttr("bad"))
      return emitOpError("is bad");
    return success();
  }
  LogicalResult verifyRegions() {
    calls().push_back("regions " + tag());
    if (getOperation()->hasAttr("bad_region"))
      return emitOpError("has a bad region");
    return success();
  }

private:
  std::string tag() {
    auto attr = getOperation()->getAttrOfType<StringAttr>("tag");
    return attr ? attr.str() : std::string();
  }
};

class TestDialect : public Dialect {
public:
  explicit TestDialect(KovaContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<TestDialect>()) {
    addOperations<PureOp, EffectOp, NoEffectOp, TermOp, RegionOp, GraphOp, IsolatedOp, SymbolOp,
                  TableOp, ConstantOp, AddOp, CheckedOp>();
  }
  static constexpr StringRef getDialectNamespace() { return "test"; }

  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override {
    auto typed = ruda::dyn_cast_if_present<TypedAttr>(value);
    if (!typed || typed.getType() != type)
      return nullptr;
    return ConstantOp::create(builder, loc, typed).getOperation();
  }
};

}  // namespace ops_test

KOVA_DEFINE_INLINE_TYPE_ID(ops_test::PureOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::EffectOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::NoEffectOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::TermOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::RegionOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::GraphOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::IsolatedOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::SymbolOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::TableOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::ConstantOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::AddOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::CheckedOp)
KOVA_DEFINE_INLINE_TYPE_ID(ops_test::TestDialect)

namespace ops_test {

/// A context with the test dialect loaded and unregistered operations
/// allowed, an i32 type, a builder, and helpers creating operations in a
/// block.
class OpsTestFixture {
public:
  OpsTestFixture() : builder(&ctx) {
    ctx.getOrLoadDialect<TestDialect>();
    ctx.allowUnregisteredDialects();
    i32 = builder.getI32Type();
  }

  Location loc() { return builder.getUnknownLoc(); }
  Location loc(unsigned line) { return builder.getFileLineColLoc("test.kir", line, 1); }

  /// A detached operation named `name` (registered or not).
  Operation *make(StringRef name, ValueRange operands = {}, TypeRange results = {},
                  unsigned numRegions = 0, BlockRange successors = {},
                  std::optional<Location> location = std::nullopt) {
    return Operation::create(location ? *location : loc(), OperationName(name, &ctx), results,
                             operands, DictionaryAttr(), successors, numRegions);
  }
  /// Same, appended to `block`.
  Operation *add(Block *block, StringRef name, ValueRange operands = {}, TypeRange results = {},
                 unsigned numRegions = 0, BlockRange successors = {},
                 std::optional<Location> location = std::nullopt) {
    Operation *op = make(name, operands, results, numRegions, successors, location);
    block->push_back(op);
    return op;
  }

  KovaContext ctx;
  OpBuilder builder;
  Type i32;
};

}  // namespace ops_test

#endif  // KOVA_UNITTESTS_IR_OPSTESTDIALECT_H
