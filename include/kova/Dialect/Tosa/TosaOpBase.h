// TosaOpBase: the base of every TOSA operation class. It reads the class's
// schema (TosaSchema.h, from its row of TosaOps.def) to give what all
// operations share: operand and result groups, attribute access by kind,
// structural verification, the table-driven builders, the declared profile
// and extension groups, and the TOSA interfaces. TosaOps.h derives one class
// per row from it and adds the named accessors.
//
// Builders. Besides the generic form
//   XOp::create(builder, loc, TypeRange results, ValueRange operands,
//               ArrayRef<NamedAttribute> attributes)
// every operation has the table form
//   XOp::create(builder, loc, results..., operands..., attributes...)
// with one argument per result group (a Type, or a TypeRange for a variadic
// group), per operand group (a Value, or a ValueRange) and per attribute in
// row order; the trailing optional attributes may be left out. An attribute
// argument is either the attribute (a null one is not stored) or its plain
// value: a Type, a list of integers, an integer, a bool, an enumerator or a
// string, as its kind takes. Hand-written families add their own builders
// (Hooks::build, see TosaOpHooks.h).
#ifndef KOVA_DIALECT_TOSA_TOSAOPBASE_H
#define KOVA_DIALECT_TOSA_TOSAOPBASE_H

#include "kova/Dialect/Tosa/TosaAttributes.h"
#include "kova/Dialect/Tosa/TosaInterfaces.h"
#include "kova/Dialect/Tosa/TosaSchema.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/ImplicitLocOpBuilder.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"

#include <array>
#include <concepts>
#include <type_traits>
#include <utility>

namespace kova::tosa {

// The trait names the rows of TosaOps.def use.
using ::kova::OpTrait::ConstantLike;
using ::kova::OpTrait::IsTerminator;
using ::kova::OpTrait::SameOperandsAndResultRank;
using ::kova::OpTrait::tosa::TosaElementwiseOperator;
using ::kova::OpTrait::tosa::TosaShapeOperator;

/// Reads and writes a variable: `tosa.variable` allocates it,
/// `tosa.variable_read` reads it and `tosa.variable_write` writes it.
template <typename ConcreteOp>
class VariableEffects : public MemoryEffectOpInterface::Trait<ConcreteOp> {
public:
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
    constexpr StringRef name = ConcreteOp::getOperationName();
    if constexpr (name == "tosa.variable")
      effects.emplace_back(MemoryEffects::EffectKind::Allocate);
    else if constexpr (name == "tosa.variable_read")
      effects.emplace_back(MemoryEffects::EffectKind::Read);
    else
      effects.emplace_back(MemoryEffects::EffectKind::Write);
  }
};

/// Reports no effects without being Pure: tosa.yield, so that control flow
/// whose bodies hold only pure operations is itself effect-free.
template <typename ConcreteOp>
class NoMemoryEffect : public MemoryEffectOpInterface::Trait<ConcreteOp> {
public:
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &) {}
};

/// Declares nothing about effects, so the operation's effects are unknown
/// (tosa.custom may do anything).
template <typename ConcreteOp>
class UnknownEffects : public OpTrait::TraitBase<ConcreteOp, UnknownEffects> {};

namespace detail {

//===----------------------------------------------------------------------===//
// Attribute kinds
//===----------------------------------------------------------------------===//

/// The attribute class and plain value of each kind.
template <AttrKind K>
struct AttrKindInfo;

template <>
struct AttrKindInfo<AttrKind::Type> {
  using AttrType = TypeAttr;
  using ValueType = Type;
  static Type value(TypeAttr a) { return a ? a.getValue() : Type(); }
};
template <>
struct AttrKindInfo<AttrKind::I64Array> {
  using AttrType = DenseI64ArrayAttr;
  using ValueType = ArrayRef<int64_t>;
  static ArrayRef<int64_t> value(DenseI64ArrayAttr a) {
    return a ? a.asArrayRef() : ArrayRef<int64_t>();
  }
};
template <>
struct AttrKindInfo<AttrKind::I32Array> {
  using AttrType = DenseI32ArrayAttr;
  using ValueType = ArrayRef<int32_t>;
  static ArrayRef<int32_t> value(DenseI32ArrayAttr a) {
    return a ? a.asArrayRef() : ArrayRef<int32_t>();
  }
};
template <>
struct AttrKindInfo<AttrKind::I32> {
  using AttrType = IntegerAttr;
  using ValueType = uint32_t;
  static uint32_t value(IntegerAttr a) { return a ? static_cast<uint32_t>(a.getUInt()) : 0; }
};
template <>
struct AttrKindInfo<AttrKind::Bool> {
  using AttrType = BoolAttr;
  using ValueType = bool;
  static bool value(BoolAttr a) { return a && a.getValue(); }
};
template <>
struct AttrKindInfo<AttrKind::IntOrFloat> {
  using AttrType = Attribute;
  using ValueType = Attribute;
  static Attribute value(Attribute a) { return a; }
};
template <>
struct AttrKindInfo<AttrKind::Elements> {
  using AttrType = ElementsAttr;
  using ValueType = ElementsAttr;
  static ElementsAttr value(ElementsAttr a) { return a; }
};
template <>
struct AttrKindInfo<AttrKind::ShapeElements> {
  using AttrType = DenseIntElementsAttr;
  using ValueType = DenseIntElementsAttr;
  static DenseIntElementsAttr value(DenseIntElementsAttr a) { return a; }
};
template <>
struct AttrKindInfo<AttrKind::IntElements> {
  using AttrType = DenseIntElementsAttr;
  using ValueType = DenseIntElementsAttr;
  static DenseIntElementsAttr value(DenseIntElementsAttr a) { return a; }
};
template <>
struct AttrKindInfo<AttrKind::String> {
  using AttrType = StringAttr;
  using ValueType = StringRef;
  static StringRef value(StringAttr a) { return a ? a.getValue() : StringRef(); }
};
template <typename AttrT>
struct EnumKindInfo {
  using AttrType = AttrT;
  using ValueType = typename AttrT::ValueType;
  static ValueType value(AttrT a) { return a ? a.getValue() : ValueType(); }
};
template <>
struct AttrKindInfo<AttrKind::RoundingMode> : EnumKindInfo<RoundingModeAttr> {};
template <>
struct AttrKindInfo<AttrKind::NanMode> : EnumKindInfo<NanPropagationModeAttr> {};
template <>
struct AttrKindInfo<AttrKind::ResizeMode> : EnumKindInfo<ResizeModeAttr> {};
template <>
struct AttrKindInfo<AttrKind::BlockSize> : EnumKindInfo<BlockSizeAttr> {};

/// Whether the non-null `attr` is of `kind`.
KOVA_EXPORT bool attrMatchesKind(Attribute attr, AttrKind kind);
/// The inherent attribute `name` of `op` when present and of `kind`; null
/// otherwise.
KOVA_EXPORT Attribute getInherentAttrOfKind(Operation *op, StringRef name, AttrKind kind);
/// The inherent attributes of an operation in its schema's order (null for
/// absent ones), as the structural checks found them.
using FoundAttrs = std::array<Attribute, maxAttrs>;

/// The structural checks of a schema: group counts and minimum sizes,
/// region count, required attributes and the kinds of present ones. Fills
/// `found` for the family checks that follow.
KOVA_EXPORT LogicalResult verifySchema(Operation *op, const OpSchema &schema, FoundAttrs &found);

/// Attribute `index` of `found` as the class of kind K (null when absent).
/// Only for attributes the structural checks have passed.
template <AttrKind K>
typename AttrKindInfo<K>::AttrType checkedAttr(const FoundAttrs &found, unsigned index) {
  using AttrT = typename AttrKindInfo<K>::AttrType;
  return found[index] ? ruda::cast<AttrT>(found[index]) : AttrT();
}

//===----------------------------------------------------------------------===//
// Builder arguments
//===----------------------------------------------------------------------===//

template <typename A>
using Bare = std::remove_cvref_t<A>;

/// Whether an argument of type A can give an attribute of kind K: the
/// attribute class itself or, for most kinds, its plain value.
template <AttrKind K, typename A>
constexpr bool isAttrArg() {
  using AttrT = typename AttrKindInfo<K>::AttrType;
  using T = Bare<A>;
  if constexpr (std::is_same_v<T, AttrT> || std::is_base_of_v<AttrT, T>)
    return true;
  else if constexpr (K == AttrKind::Type)
    return std::is_convertible_v<A, Type>;
  else if constexpr (K == AttrKind::I64Array)
    return std::is_convertible_v<A, ArrayRef<int64_t>>;
  else if constexpr (K == AttrKind::ShapeElements || K == AttrKind::IntElements)
    return std::is_convertible_v<A, ArrayRef<int64_t>> || std::is_convertible_v<A, Attribute>;
  else if constexpr (K == AttrKind::I32Array)
    return std::is_convertible_v<A, ArrayRef<int32_t>>;
  else if constexpr (K == AttrKind::I32)
    return std::is_integral_v<T> && !std::is_same_v<T, bool>;
  else if constexpr (K == AttrKind::Bool)
    return std::is_same_v<T, bool>;
  else if constexpr (K == AttrKind::IntOrFloat || K == AttrKind::Elements)
    return std::is_convertible_v<A, Attribute>;
  else if constexpr (K == AttrKind::String)
    return std::is_convertible_v<A, StringRef>;
  else
    return std::is_same_v<T, typename AttrKindInfo<K>::ValueType>;
}

/// The attribute of kind K an argument stands for (null for a null
/// attribute argument).
template <AttrKind K, typename A>
Attribute makeAttr(OpBuilder &builder, A &&arg) {
  using AttrT = typename AttrKindInfo<K>::AttrType;
  using T = Bare<A>;
  if constexpr (std::is_same_v<T, AttrT> || std::is_base_of_v<AttrT, T>)
    return Attribute(arg);
  else if constexpr (K == AttrKind::Type)
    return TypeAttr::get(Type(arg));
  else if constexpr (K == AttrKind::I64Array)
    return builder.getDenseI64ArrayAttr(ArrayRef<int64_t>(arg));
  else if constexpr (K == AttrKind::ShapeElements || K == AttrKind::IntElements) {
    if constexpr (std::is_convertible_v<A, ArrayRef<int64_t>>)
      return builder.getIndexTensorAttr(ArrayRef<int64_t>(arg));
    else
      return Attribute(arg);
  } else if constexpr (K == AttrKind::I32Array)
    return builder.getDenseI32ArrayAttr(ArrayRef<int32_t>(arg));
  else if constexpr (K == AttrKind::I32)
    return builder.getI32IntegerAttr(static_cast<int32_t>(arg));
  else if constexpr (K == AttrKind::Bool)
    return builder.getBoolAttr(arg);
  else if constexpr (K == AttrKind::IntOrFloat || K == AttrKind::Elements)
    return Attribute(arg);
  else if constexpr (K == AttrKind::String)
    return builder.getStringAttr(StringRef(arg));
  else
    return AttrT::get(builder.getContext(), arg);
}

//===----------------------------------------------------------------------===//
// Adaptors
//===----------------------------------------------------------------------===//

/// The base of the operation classes' GenericAdaptor<RangeT>: operands given
/// apart from the operation (a ValueRange, the converted values of a dialect
/// conversion as an ArrayRef<ValueRange>, ...) split into the groups of the
/// operation's row by their count, as the operation's own are.
template <typename RangeT, typename ConcreteOp>
class TosaAdaptorBase : public GenericOpAdaptor<RangeT> {
public:
  TosaAdaptorBase(RangeT operands, ConcreteOp op)
      : GenericOpAdaptor<RangeT>(operands, op.getOperation()) {}
  TosaAdaptorBase(RangeT operands, Operation *op) : GenericOpAdaptor<RangeT>(operands, op) {}

  /// The first position and the length of operand group `index`; never
  /// beyond the given operands.
  std::pair<unsigned, unsigned> getODSOperandIndexAndLength(unsigned index) const {
    return groupRange(ConcreteOp::getSchema().operands, index, unsigned(this->operands.size()));
  }
  RangeT getODSOperands(unsigned index) const {
    auto [start, length] = getODSOperandIndexAndLength(index);
    return this->operands.slice(start, length);
  }

protected:
  using ValueT = std::remove_cvref_t<decltype(std::declval<RangeT>()[0])>;
  /// The one operand of group `index`; null when the group is not one
  /// operand here.
  ValueT getSingleOperand(unsigned index) const {
    auto [start, length] = getODSOperandIndexAndLength(index);
    return length == 1 ? ValueT(this->operands[start]) : ValueT();
  }
  ConcreteOp getOp() const { return ConcreteOp(this->op); }
};

/// Hooks families derive from this; it gives the `build` name that the
/// operation class imports from its hooks an overload nobody can call.
template <typename ConcreteOp, template <typename> class Family>
class HooksBase : public OpTrait::TraitBase<ConcreteOp, Family> {
public:
  struct NoBuilder {
    NoBuilder() = delete;
  };
  static void build(NoBuilder) = delete;
};

}  // namespace detail

//===----------------------------------------------------------------------===//
// TosaOpBase
//===----------------------------------------------------------------------===//

template <typename ConcreteOp, template <typename> class Hooks, template <typename> class... Traits>
class TosaOpBase : public Op<ConcreteOp, Traits..., Hooks, TosaOp::Trait,
                             QueryProfileInterface::Trait, QueryExtensionInterface::Trait> {
  using OpBaseT = Op<ConcreteOp, Traits..., Hooks, TosaOp::Trait, QueryProfileInterface::Trait,
                     QueryExtensionInterface::Trait>;

public:
  using OpBaseT::getOperation;
  using OpBaseT::OpBaseT;

  static constexpr bool hasSingleResult() {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    return s.results.size() == 1 && !s.results[0].variadic;
  }

  //===--------------------------------------------------------------------===//
  // Groups
  //===--------------------------------------------------------------------===//

  /// The first position and the length of operand group `index` (the
  /// operands in reference order, one group per argument). Never beyond the
  /// operation's operands, even when their count does not fit the groups.
  std::pair<unsigned, unsigned> getODSOperandIndexAndLength(unsigned index) {
    return detail::groupRange(ConcreteOp::getSchema().operands, index,
                              getOperation()->getNumOperands());
  }
  std::pair<unsigned, unsigned> getODSResultIndexAndLength(unsigned index) {
    return detail::groupRange(ConcreteOp::getSchema().results, index,
                              getOperation()->getNumResults());
  }
  OperandRange getODSOperands(unsigned index) {
    auto [start, length] = getODSOperandIndexAndLength(index);
    return getOperation()->getOperands().slice(start, length);
  }
  ResultRange getODSResults(unsigned index) {
    auto [start, length] = getODSResultIndexAndLength(index);
    // An empty range has no first result to offset from.
    if (length == 0)
      return ResultRange(nullptr, 0);
    return getOperation()->getResults().slice(start, length);
  }

  OperandRange getOperands() { return getOperation()->getOperands(); }
  ResultRange getResults() { return getOperation()->getResults(); }
  /// Result `index`, null when out of range.
  OpResult getResult(unsigned index) { return getOperation()->getResult(index); }

  // Single-result operations read like their result.
  OpResult getResult() requires(hasSingleResult()) { return getOperation()->getResult(0); }
  Type getType() requires(hasSingleResult()) {
    OpResult r = getOperation()->getResult(0);
    return r ? r.getType() : Type();
  }
  operator Value() requires(hasSingleResult()) { return getOperation()->getResult(0); }

  //===--------------------------------------------------------------------===//
  // Attributes
  //===--------------------------------------------------------------------===//

  static ArrayRef<StringRef> getAttributeNames() {
    static constexpr auto names = [] {
      constexpr const OpSchema &s = ConcreteOp::getSchema();
      std::array<StringRef, s.attrs.size()> result{};
      for (size_t i = 0; i < s.attrs.size(); ++i)
        result[i] = s.attrs[i].name;
      return result;
    }();
    return names;
  }

  /// The inherent attribute `name` as the class of kind K; null when absent
  /// or of another kind.
  template <AttrKind K>
  typename detail::AttrKindInfo<K>::AttrType getAttrOfKind(StringRef name) {
    using AttrT = typename detail::AttrKindInfo<K>::AttrType;
    Attribute attr = detail::getInherentAttrOfKind(getOperation(), name, K);
    return attr ? ruda::cast<AttrT>(attr) : AttrT();
  }

  //===--------------------------------------------------------------------===//
  // Profiles and extensions
  //===--------------------------------------------------------------------===//

  static ruda::SmallVector<ArrayRef<Profile>> getDeclaredProfiles() {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    ruda::SmallVector<ArrayRef<Profile>> groups;
    if (s.declaresProfiles)
      groups.push_back(ArrayRef<Profile>(s.profiles.data(), s.profiles.size()));
    return groups;
  }
  static ruda::SmallVector<ArrayRef<Extension>> getDeclaredExtensions() {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    ruda::SmallVector<ArrayRef<Extension>> groups;
    if (s.declaresExtensions)
      groups.push_back(ArrayRef<Extension>(s.extensions.data(), s.extensions.size()));
    return groups;
  }
  ruda::SmallVector<ArrayRef<Profile>> getProfiles() { return getDeclaredProfiles(); }
  ruda::SmallVector<ArrayRef<Extension>> getExtensions() { return getDeclaredExtensions(); }

  //===--------------------------------------------------------------------===//
  // Verification
  //===--------------------------------------------------------------------===//

  /// The schema's structural checks, then the family's own (Hooks::verifyHook,
  /// given the attributes the first found).
  LogicalResult verify() {
    detail::FoundAttrs found{};
    if (failed(detail::verifySchema(getOperation(), ConcreteOp::getSchema(), found)))
      return failure();
    if constexpr (requires(ConcreteOp op) { op.verifyHook(found); })
      return static_cast<ConcreteOp *>(this)->verifyHook(found);
    else
      return success();
  }

  //===--------------------------------------------------------------------===//
  // Builders
  //===--------------------------------------------------------------------===//

  /// Whether the table form accepts arguments of types Args.
  template <typename... Args>
  static consteval bool acceptsBuildArgs() {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    constexpr size_t fixed = s.results.size() + s.operands.size();
    constexpr size_t count = sizeof...(Args);
    if constexpr (count < fixed + numRequiredAttrs() || count > fixed + s.attrs.size()) {
      return false;
    } else {
      return []<size_t... I>(std::index_sequence<I...>) {
        return (acceptsBuildArg<I, Args>() && ... && true);
      }
      (std::index_sequence_for<Args...>{});
    }
  }

  /// The table form (see the file comment).
  template <typename... Args>
  requires(acceptsBuildArgs<Args...>()) static void build(OpBuilder &builder, OperationState &state,
                                                          Args &&...args) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      (addBuildArg<I>(builder, state, std::forward<Args>(args)), ...);
    }
    (std::index_sequence_for<Args...>{});
    addRegions(state);
  }

  /// The generic form.
  static void build(OpBuilder &builder, OperationState &state, TypeRange resultTypes,
                    ValueRange operands, ArrayRef<NamedAttribute> attributes) {
    state.addTypes(resultTypes);
    state.addOperands(operands);
    state.addAttributes(attributes);
    addRegions(state);
  }

  using Hooks<ConcreteOp>::build;

private:
  static constexpr size_t numRequiredAttrs() {
    size_t n = 0;
    for (const AttrDesc &a : ConcreteOp::getSchema().attrs)
      if (a.presence == AttrPresence::Required)
        ++n;
    return n;
  }

  template <size_t I, typename A>
  static consteval bool acceptsBuildArg() {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    constexpr size_t numResults = s.results.size();
    constexpr size_t numOperands = s.operands.size();
    if constexpr (I < numResults) {
      if constexpr (s.results[I].variadic)
        return std::is_convertible_v<A, TypeRange>;
      else
        return std::is_convertible_v<A, Type>;
    } else if constexpr (I < numResults + numOperands) {
      if constexpr (s.operands[I - numResults].variadic)
        return std::is_convertible_v<A, ValueRange>;
      else
        return std::is_convertible_v<A, Value>;
    } else {
      return detail::isAttrArg<s.attrs[I - numResults - numOperands].kind, A>();
    }
  }

  template <size_t I, typename A>
  static void addBuildArg(OpBuilder &builder, OperationState &state, A &&arg) {
    constexpr const OpSchema &s = ConcreteOp::getSchema();
    constexpr size_t numResults = s.results.size();
    constexpr size_t numOperands = s.operands.size();
    if constexpr (I < numResults) {
      if constexpr (s.results[I].variadic)
        state.addTypes(TypeRange(arg));
      else
        state.types.push_back(Type(arg));
    } else if constexpr (I < numResults + numOperands) {
      if constexpr (s.operands[I - numResults].variadic)
        state.addOperands(ValueRange(arg));
      else
        state.operands.push_back(Value(arg));
    } else {
      constexpr const AttrDesc &desc = s.attrs[I - numResults - numOperands];
      if (Attribute attr = detail::makeAttr<desc.kind>(builder, std::forward<A>(arg)))
        state.addAttribute(desc.name, attr);
    }
  }

  static void addRegions(OperationState &state) {
    for (size_t i = 0; i < ConcreteOp::getSchema().regions.size(); ++i)
      state.addRegion();
  }
};

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TOSAOPBASE_H
