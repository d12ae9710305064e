// Typed operation classes: OpState, Op<ConcreteOp, Traits...>, operation
// traits (OpTrait::...) and operation interfaces (OpInterface).
//
// HOW TO DEFINE AN OPERATION
//
//   class AddOp : public Op<AddOp, OpTrait::NOperands<2>::Impl, OpTrait::OneResult,
//                           OpTrait::ZeroRegions, Pure, TosaOp::Trait> {
//   public:
//     using Op::Op;
//     static constexpr StringRef getOperationName() { return "tosa.add"; }
//     // Inherent attribute names (the operation's properties); optional.
//     static ArrayRef<StringRef> getAttributeNames() {
//       static constexpr StringRef names[] = {"axis"};   // any order
//       return names;
//     }
//     // Builders used by AddOp::create(builder, loc, args...) and
//     // builder.create<AddOp>(loc, args...): any overload set of
//     static void build(OpBuilder &builder, OperationState &state, Type result,
//                       Value lhs, Value rhs);
//     // Optional hooks, found by name when present:
//     LogicalResult verify();                      // after the traits' checks
//     LogicalResult verifyRegions();               // after nested ops verified
//     LogicalResult verifySymbolUses();            // after verify(): checks that
//                                                  // read the symbols it names
//     OpFoldResult fold(FoldAdaptor adaptor);      // single-result fold, or
//     LogicalResult fold(FoldAdaptor adaptor, SmallVectorImpl<OpFoldResult> &results);
//     static void getCanonicalizationPatterns(RewritePatternSet &, KovaContext *);
//     static ParseResult parse(OpAsmParser &parser, OperationState &result); // custom
//     void print(OpAsmPrinter &printer);                                     // form
//   };
//   KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::AddOp)     // header, global namespace
//   KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::AddOp)      // one .cpp
//
// and in the dialect's initialize(): `addOperations<AddOp, ...>();`. The
// registration (RegisteredOperationName::insert<AddOp>) records the name,
// TypeID, trait TypeIDs, interface models, inherent attribute names and the
// hooks. `isa/cast/dyn_cast<AddOp>(op)` compare TypeIDs. A fold hook that
// returns the operation's own result means "folded in place".
//
// Traits are `template <typename ConcreteOp> class T : public
// OpTrait::TraitBase<ConcreteOp, T>`; a trait may add methods to the op class
// and `static LogicalResult verifyTrait(Operation *)` /
// `verifyRegionTrait(Operation *)`. A trait is queryable with
// `op->hasTrait<T>()` when its identity is declared
// (KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(T) + KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(T));
// the parametric count traits (NOperands<N>::Impl, ...) are not queryable.
//
// Interfaces: see InterfaceSupport.h; an operation interface derives from
// `OpInterface<Iface, IfaceTraits>`, an op implements it by listing
// `Iface::Trait`, and `dyn_cast<Iface>(op)` finds the model in the op's
// registered interface map.
#ifndef KOVA_IR_OPDEFINITION_H
#define KOVA_IR_OPDEFINITION_H

#include "kova/IR/Operation.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace kova {

class ImplicitLocOpBuilder;
class OpAsmParser;
class OpAsmPrinter;
class OpBuilder;
class RewritePatternSet;

namespace detail {
/// Inserts the operation built from `state` at the builder's insertion point
/// (and notifies its listener). Defined in Builders.cpp.
KOVA_EXPORT Operation *createOperation(OpBuilder &builder, const OperationState &state);
KOVA_EXPORT OpBuilder &asOpBuilder(ImplicitLocOpBuilder &builder);
KOVA_EXPORT Location getImplicitLoc(ImplicitLocOpBuilder &builder);
}  // namespace detail

/// The operands of a fold as constant attributes (null when not constant),
/// with the operation's attributes.
class GenericFoldAdaptor {
public:
  GenericFoldAdaptor(ArrayRef<Attribute> operands, Operation *op) : operands(operands), op(op) {}
  ArrayRef<Attribute> getOperands() const { return operands; }
  Attribute getOperand(unsigned i) const { return i < operands.size() ? operands[i] : Attribute(); }
  DictionaryAttr getAttributes() const { return op->getAttrDictionary(); }
  Attribute getAttr(StringRef name) const { return op->getAttr(name); }

private:
  ArrayRef<Attribute> operands;
  Operation *op;
};

/// The common base of typed operation classes: a handle to an Operation.
class KOVA_EXPORT OpState {
public:
  explicit operator bool() const { return state != nullptr; }
  operator Operation *() const { return state; }
  Operation *operator->() const { return state; }
  Operation *getOperation() const { return state; }

  KovaContext *getContext() const { return state->getContext(); }
  Location getLoc() const { return state->getLoc(); }
  bool use_empty() const { return state->use_empty(); }
  void erase() { state->erase(); }

  /// Diagnostics at the operation; emitOpError prefixes `'<name>' op `.
  InFlightDiagnostic emitOpError(StringRef message = {}) { return state->emitOpError(message); }
  InFlightDiagnostic emitError(StringRef message = {}) { return state->emitError(message); }
  InFlightDiagnostic emitWarning(StringRef message = {}) { return state->emitWarning(message); }
  InFlightDiagnostic emitRemark(StringRef message = {}) { return state->emitRemark(message); }

  void print(ruda::raw_ostream &os, const OpPrintingFlags &flags = {}) { state->print(os, flags); }
  void dump() { state->dump(); }

  template <WalkOrder Order = WalkOrder::PostOrder, typename Iterator = ForwardIterator,
            typename FnT>
  auto walk(FnT &&callback) {
    return state->walk<Order, Iterator>(std::forward<FnT>(callback));
  }

  /// Defaults that op classes may redefine.
  static void getCanonicalizationPatterns(RewritePatternSet &results, KovaContext *context) {}
  static ArrayRef<StringRef> getAttributeNames() { return {}; }
  using FoldAdaptor = GenericFoldAdaptor;

  friend bool operator==(const OpState &lhs, const OpState &rhs) { return lhs.state == rhs.state; }
  friend bool operator!=(const OpState &lhs, const OpState &rhs) { return lhs.state != rhs.state; }

protected:
  explicit OpState(Operation *state) : state(state) {}

private:
  Operation *state;
};

/// An adaptor over remapped operands: the operands as a rewrite gives them
/// (the dialect conversion its converted values), with the original
/// operation's attributes. Operation classes may
/// define `template <typename RangeT> class GenericAdaptor` (constructible
/// from `(RangeT, OpClass)`, typically deriving from this class) to add
/// named operand accessors; OpConversionPattern uses it when present.
template <typename RangeT>
class GenericOpAdaptor {
public:
  GenericOpAdaptor(RangeT operands, Operation *op) : operands(operands), op(op) {}
  template <typename OpT>
  requires std::is_base_of_v<OpState, OpT> GenericOpAdaptor(RangeT operands, OpT op)
      : operands(operands), op(op.getOperation()) {}

  RangeT getOperands() const { return operands; }
  size_t getNumOperands() const { return operands.size(); }
  auto getOperand(unsigned index) const {
    using ElementT = std::remove_cvref_t<decltype(operands[0])>;
    return index < operands.size() ? operands[index] : ElementT();
  }
  DictionaryAttr getAttributes() const { return op->getAttrDictionary(); }
  Attribute getAttr(StringRef name) const { return op->getAttr(name); }
  Location getLoc() const { return op->getLoc(); }

protected:
  RangeT operands;
  Operation *op;
};

//===----------------------------------------------------------------------===//
// Traits
//===----------------------------------------------------------------------===//

namespace OpTrait {

/// Base of operation traits; gives the trait access to the operation.
template <typename ConcreteType, template <typename> class TraitType>
class TraitBase {
protected:
  Operation *getOperation() { return static_cast<ConcreteType *>(this)->getOperation(); }
};

namespace impl {
// The count and placement checks of the structural traits (their texts
// follow the operation's `'<name>' op ` prefix).
KOVA_EXPORT LogicalResult verifyZeroOperands(Operation *op);
KOVA_EXPORT LogicalResult verifyOneOperand(Operation *op);
KOVA_EXPORT LogicalResult verifyNOperands(Operation *op, unsigned numOperands);
KOVA_EXPORT LogicalResult verifyAtLeastNOperands(Operation *op, unsigned numOperands);
KOVA_EXPORT LogicalResult verifyZeroResults(Operation *op);
KOVA_EXPORT LogicalResult verifyOneResult(Operation *op);
KOVA_EXPORT LogicalResult verifyNResults(Operation *op, unsigned numResults);
KOVA_EXPORT LogicalResult verifyAtLeastNResults(Operation *op, unsigned numResults);
KOVA_EXPORT LogicalResult verifyZeroRegions(Operation *op);
KOVA_EXPORT LogicalResult verifyOneRegion(Operation *op);
KOVA_EXPORT LogicalResult verifyNRegions(Operation *op, unsigned numRegions);
KOVA_EXPORT LogicalResult verifyAtLeastNRegions(Operation *op, unsigned numRegions);
KOVA_EXPORT LogicalResult verifyZeroSuccessors(Operation *op);
KOVA_EXPORT LogicalResult verifyOneSuccessor(Operation *op);
KOVA_EXPORT LogicalResult verifyNSuccessors(Operation *op, unsigned numSuccessors);
KOVA_EXPORT LogicalResult verifyIsTerminator(Operation *op);
KOVA_EXPORT LogicalResult verifySingleBlock(Operation *op);
/// Emits `'<name>' op requires the same rank for all operands and results`
/// when ranked operands and results differ in rank; not run by the
/// verifier (passes call it). Implemented in Verifier.cpp.
KOVA_EXPORT LogicalResult verifySameOperandsAndResultRank(Operation *op);
}  // namespace impl

#define KOVA_SIMPLE_TRAIT(NAME)    \
  template <typename ConcreteType> \
  class NAME : public TraitBase<ConcreteType, NAME> {};

// Operand counts.
template <typename ConcreteType>
class ZeroOperands : public TraitBase<ConcreteType, ZeroOperands> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroOperands(op); }
};
template <typename ConcreteType>
class OneOperand : public TraitBase<ConcreteType, OneOperand> {
public:
  Value getOperand() { return this->getOperation()->getOperand(0); }
  void setOperand(Value value) { this->getOperation()->setOperand(0, value); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneOperand(op); }
};
template <unsigned N>
class NOperands {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, NOperands<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNOperands(op, N); }
  };
};
template <unsigned N>
class AtLeastNOperands {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, AtLeastNOperands<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyAtLeastNOperands(op, N); }
  };
};
KOVA_SIMPLE_TRAIT(VariadicOperands)

// Result counts.
template <typename ConcreteType>
class ZeroResults : public TraitBase<ConcreteType, ZeroResults> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroResults(op); }
};
template <typename ConcreteType>
class OneResult : public TraitBase<ConcreteType, OneResult> {
public:
  OpResult getResult() { return this->getOperation()->getResult(0); }
  Type getType() { return getResult() ? getResult().getType() : Type(); }
  operator Value() { return getResult(); }
  void replaceAllUsesWith(Value newValue) { getResult().replaceAllUsesWith(newValue); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneResult(op); }
};
/// A single result of type class ResultType.
template <typename ResultType>
class OneTypedResult {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, OneTypedResult<ResultType>::Impl> {
  public:
    TypedValue<ResultType> getResult() {
      return TypedValue<ResultType>(this->getOperation()->getResult(0));
    }
    ResultType getType() {
      Value r = this->getOperation()->getResult(0);
      return r ? ruda::dyn_cast<ResultType>(r.getType()) : ResultType();
    }
    operator TypedValue<ResultType>() { return getResult(); }
  };
};
template <unsigned N>
class NResults {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, NResults<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNResults(op, N); }
  };
};
template <unsigned N>
class AtLeastNResults {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, AtLeastNResults<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyAtLeastNResults(op, N); }
  };
};
KOVA_SIMPLE_TRAIT(VariadicResults)

// Region counts.
template <typename ConcreteType>
class ZeroRegions : public TraitBase<ConcreteType, ZeroRegions> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroRegions(op); }
};
template <typename ConcreteType>
class OneRegion : public TraitBase<ConcreteType, OneRegion> {
public:
  Region &getRegion() { return this->getOperation()->getRegion(0); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneRegion(op); }
};
template <unsigned N>
class NRegions {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, NRegions<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNRegions(op, N); }
  };
};
template <unsigned N>
class AtLeastNRegions {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, AtLeastNRegions<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyAtLeastNRegions(op, N); }
  };
};
KOVA_SIMPLE_TRAIT(VariadicRegions)

// Successor counts.
template <typename ConcreteType>
class ZeroSuccessors : public TraitBase<ConcreteType, ZeroSuccessors> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroSuccessors(op); }
};
template <typename ConcreteType>
class OneSuccessor : public TraitBase<ConcreteType, OneSuccessor> {
public:
  Block *getSuccessor() { return this->getOperation()->getSuccessor(0); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneSuccessor(op); }
};
template <unsigned N>
class NSuccessors {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, NSuccessors<N>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNSuccessors(op, N); }
  };
};
KOVA_SIMPLE_TRAIT(VariadicSuccessors)

// Structure.
/// The operation ends its block.
template <typename ConcreteType>
class IsTerminator : public TraitBase<ConcreteType, IsTerminator> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyIsTerminator(op); }
};
/// The operation's regions' blocks need no terminator.
KOVA_SIMPLE_TRAIT(NoTerminator)
/// Each region has at most one block.
template <typename ConcreteType>
class SingleBlock : public TraitBase<ConcreteType, SingleBlock> {
public:
  Block *getBody(unsigned idx = 0) {
    Region &region = this->getOperation()->getRegion(idx);
    return region.empty() ? nullptr : &region.front();
  }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifySingleBlock(op); }
};
/// The operation's regions use no value defined outside them.
KOVA_SIMPLE_TRAIT(IsIsolatedFromAbove)
/// The operation's region holds a table of symbols.
KOVA_SIMPLE_TRAIT(SymbolTable)
/// The operation materialises a constant (its fold gives the value).
KOVA_SIMPLE_TRAIT(ConstantLike)
KOVA_SIMPLE_TRAIT(Commutative)
KOVA_SIMPLE_TRAIT(IsIdempotent)
KOVA_SIMPLE_TRAIT(IsInvolution)
// Type relations the operation class promises. They add no verifier check:
// passes that rely on one call its check (verifySameOperandsAndResultRank).
KOVA_SIMPLE_TRAIT(SameOperandsAndResultType)
KOVA_SIMPLE_TRAIT(SameOperandsAndResultRank)
KOVA_SIMPLE_TRAIT(SameOperandsAndResultShape)
KOVA_SIMPLE_TRAIT(SameOperandsAndResultElementType)
KOVA_SIMPLE_TRAIT(SameTypeOperands)
KOVA_SIMPLE_TRAIT(ResultsBroadcastableShape)

/// The operation must be directly inside one of ParentOps.
template <typename... ParentOps>
class HasParent {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, HasParent<ParentOps...>::Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) {
      Operation *parent = op->getParentOp();
      if (parent && (ruda::isa<ParentOps>(parent) || ...))
        return success();
      InFlightDiagnostic diag = op->emitOpError() << "expects parent op ";
      bool first = true;
      ((diag << (first ? "'" : ", '") << ParentOps::getOperationName() << "'", first = false), ...);
      return diag;
    }
  };
};

#undef KOVA_SIMPLE_TRAIT

}  // namespace OpTrait

/// The operation has no side effects.
template <typename ConcreteType>
class Pure : public OpTrait::TraitBase<ConcreteType, Pure> {};
/// The operation's effects are those of the operations in its regions.
template <typename ConcreteType>
class RecursiveMemoryEffects : public OpTrait::TraitBase<ConcreteType, RecursiveMemoryEffects> {};

//===----------------------------------------------------------------------===//
// Op
//===----------------------------------------------------------------------===//

namespace detail {
template <template <typename> class Trait>
constexpr bool hasDeclaredTraitID = requires {
  sizeof(TypeIDResolver<TraitTypeTag<Trait>>);
};
}  // namespace detail

template <typename ConcreteType, template <typename T> class... Traits>
class Op : public OpState, public Traits<ConcreteType>... {
public:
  using ConcreteOpType = ConcreteType;
  using OpState::getOperation;

  Op() : OpState(nullptr) {}
  Op(std::nullptr_t) : OpState(nullptr) {}
  explicit Op(Operation *state) : OpState(state) {}

  /// Whether `op` is an operation of this class.
  static bool classof(Operation *op) {
    if (!op)
      return false;
    auto info = op->getRegisteredInfo();
    return info && info->getTypeID() == TypeID::get<ConcreteType>();
  }
  static bool classof(const OpState *op) { return classof(op->getOperation()); }
  static ConcreteType getFromOpaquePointer(const void *pointer) {
    return ConcreteType(reinterpret_cast<Operation *>(const_cast<void *>(pointer)));
  }

  /// Whether this class lists `Trait`.
  template <template <typename T> class Trait>
  static constexpr bool hasTrait() {
    return (std::is_same_v<Trait<ConcreteType>, Traits<ConcreteType>> || ... || false);
  }

  /// Builds the operation at the builder's insertion point through
  /// ConcreteType::build(builder, state, args...). Null when the operation
  /// is not registered in the builder's context.
  template <typename BuilderT, typename... Args>
  requires std::is_base_of_v<OpBuilder, BuilderT>
  static ConcreteType create(BuilderT &builder, Location location, Args &&...args) {
    OperationState state(location,
                         OperationName(ConcreteType::getOperationName(), location.getContext()));
    ConcreteType::build(static_cast<OpBuilder &>(builder), state, std::forward<Args>(args)...);
    return ruda::dyn_cast_if_present<ConcreteType>(
        detail::createOperation(static_cast<OpBuilder &>(builder), state));
  }
  /// Same, at the implicit location of an ImplicitLocOpBuilder.
  template <typename... Args>
  static ConcreteType create(ImplicitLocOpBuilder &builder, Args &&...args) {
    return create(detail::asOpBuilder(builder), detail::getImplicitLoc(builder),
                  std::forward<Args>(args)...);
  }

  //===--------------------------------------------------------------------===//
  // Registration hooks (used by RegisteredOperationName::insert).
  //===--------------------------------------------------------------------===//

  static detail::InterfaceMap getInterfaceMap() {
    return detail::InterfaceMap::template get<Traits<ConcreteType>...>();
  }
  static std::vector<TypeID> getTraitIDs() {
    std::vector<TypeID> ids;
    (addTraitID<Traits>(ids), ...);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static OperationName::VerifyFn getVerifyInvariantsFn() { return &verifyInvariants; }
  static OperationName::VerifyFn getVerifyRegionInvariantsFn() { return &verifyRegionInvariants; }
  /// ConcreteType::verifySymbolUses(), when it has one: the checks that read
  /// the operations its symbol references name.
  static OperationName::VerifyFn getVerifySymbolUsesFn() {
    if constexpr (requires(ConcreteType c) { c.verifySymbolUses(); })
      return [](Operation *op) { return ConcreteType(op).verifySymbolUses(); };
    else
      return nullptr;
  }
  static OperationName::FoldHookFn getFoldHookFn() {
    if constexpr (hasSingleResultFold() || hasMultiResultFold())
      return &foldHook;
    else
      return nullptr;
  }
  static OperationName::CanonicalizationPatternsFn getCanonicalizationPatternsFn() {
    return &ConcreteType::getCanonicalizationPatterns;
  }
  static OperationName::ParseAssemblyFn getParseAssemblyFn() {
    if constexpr (requires(OpAsmParser & p, OperationState & s) { ConcreteType::parse(p, s); })
      return &ConcreteType::parse;
    else
      return nullptr;
  }
  static OperationName::PrintAssemblyFn getPrintAssemblyFn() {
    if constexpr (requires(ConcreteType c, OpAsmPrinter & p) { c.print(p); })
      return [](Operation *op, OpAsmPrinter &p) { ConcreteType(op).print(p); };
    else
      return nullptr;
  }

  /// The traits' checks (stopping at the first failure), then verify().
  static LogicalResult verifyInvariants(Operation *op) {
    if (!(succeeded(verifyTraitIfAny<Traits>(op)) && ...))
      return failure();
    if constexpr (requires(ConcreteType c) { c.verify(); })
      return ConcreteType(op).verify();
    else
      return success();
  }
  static LogicalResult verifyRegionInvariants(Operation *op) {
    if (!(succeeded(verifyRegionTraitIfAny<Traits>(op)) && ...))
      return failure();
    if constexpr (requires(ConcreteType c) { c.verifyRegions(); })
      return ConcreteType(op).verifyRegions();
    else
      return success();
  }

private:
  template <template <typename T> class Trait>
  static void addTraitID(std::vector<TypeID> &ids) {
    if constexpr (!detail::isInterfaceTrait<Trait<ConcreteType>> &&
                  detail::hasDeclaredTraitID<Trait>)
      ids.push_back(TypeID::get<Trait>());
  }
  template <template <typename T> class Trait>
  static LogicalResult verifyTraitIfAny(Operation *op) {
    if constexpr (requires { Trait<ConcreteType>::verifyTrait(op); })
      return Trait<ConcreteType>::verifyTrait(op);
    else
      return success();
  }
  template <template <typename T> class Trait>
  static LogicalResult verifyRegionTraitIfAny(Operation *op) {
    if constexpr (requires { Trait<ConcreteType>::verifyRegionTrait(op); })
      return Trait<ConcreteType>::verifyRegionTrait(op);
    else
      return success();
  }

  using Adaptor = typename OpState::FoldAdaptor;
  static constexpr bool hasSingleResultFold() {
    return requires(ConcreteType c, typename ConcreteType::FoldAdaptor a) {
      { c.fold(a) } -> std::convertible_to<OpFoldResult>;
    };
  }
  static constexpr bool hasMultiResultFold() {
    return requires(ConcreteType c, typename ConcreteType::FoldAdaptor a,
                    ruda::SmallVectorImpl<OpFoldResult> & results) {
      { c.fold(a, results) } -> std::convertible_to<LogicalResult>;
    };
  }
  static LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                                ruda::SmallVectorImpl<OpFoldResult> &results) {
    using FoldAdaptorT = typename ConcreteType::FoldAdaptor;
    if constexpr (hasSingleResultFold()) {
      OpFoldResult result = ConcreteType(op).fold(FoldAdaptorT(operands, op));
      if (!result)
        return failure();
      // Folding to the operation's own result means "folded in place".
      if (op->getNumResults() == 1 && result.template is<Value>() &&
          result.template get<Value>() == op->getResult(0))
        return success();
      results.push_back(result);
      return success();
    } else {
      return ConcreteType(op).fold(FoldAdaptorT(operands, op), results);
    }
  }
};

//===----------------------------------------------------------------------===//
// Operation interfaces
//===----------------------------------------------------------------------===//

/// Base of operation interfaces (see InterfaceSupport.h for the pattern).
template <typename ConcreteType, typename Traits>
class OpInterface : public detail::Interface<ConcreteType, Operation *, Traits, Op<ConcreteType>,
                                             OpTrait::TraitBase> {
public:
  using Base = OpInterface<ConcreteType, Traits>;
  using InterfaceBase =
      detail::Interface<ConcreteType, Operation *, Traits, Op<ConcreteType>, OpTrait::TraitBase>;
  using InterfaceBase::InterfaceBase;
  OpInterface() : InterfaceBase(static_cast<Operation *>(nullptr)) {}
  /// From a typed op implementing the interface.
  template <typename OpT>
  requires(std::is_base_of_v<OpState, OpT> && !std::is_base_of_v<OpInterface, OpT>)
      OpInterface(OpT op)
      : InterfaceBase(op.getOperation()) {}

  static const typename Traits::Concept *getInterfaceFor(Operation *op) {
    return op->getName().template getInterface<ConcreteType>();
  }
  static bool classof(Operation *op) { return op && getInterfaceFor(op) != nullptr; }
  static bool classof(const OpState *op) { return classof(op->getOperation()); }
};

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroOperands)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneOperand)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicOperands)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroResults)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneResult)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicResults)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroRegions)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneRegion)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicRegions)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroSuccessors)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneSuccessor)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicSuccessors)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsTerminator)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::NoTerminator)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SingleBlock)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsIsolatedFromAbove)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SymbolTable)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ConstantLike)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::Commutative)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsIdempotent)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsInvolution)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultType)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultRank)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultShape)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultElementType)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameTypeOperands)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ResultsBroadcastableShape)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::RecursiveMemoryEffects)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::Pure)

#endif  // KOVA_IR_OPDEFINITION_H
