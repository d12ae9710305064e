// Dialect conversion: rewriting every illegal operation of a region tree
// into legal ones, with values changing type on the way.
//
// - TypeConverter: maps types (and type attributes) through callbacks, and
//   builds the operations that bridge a value of one type to another
//   (materialisations).
// - ConversionTarget: says which operations are legal.
// - ConversionPattern / OpConversionPattern: patterns that see their
//   operation's operands already remapped to the converted values.
// - ConversionPatternRewriter: the rewriter those patterns get; every change
//   it makes is logged so that it can be undone.
// - applyFullConversion: legalises every operation or undoes everything.
//
// Implemented in platform/Transforms/.
#ifndef KOVA_TRANSFORMS_DIALECTCONVERSION_H
#define KOVA_TRANSFORMS_DIALECTCONVERSION_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Visitors.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "ruda/DenseMap.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace kova {

class ConversionPatternRewriter;

namespace detail {
struct ConversionRewriterImpl;

/// The first parameter type of a callable, with references and qualifiers
/// removed.
template <typename FnT, typename = void>
struct FirstParam : FirstParam<decltype(&std::remove_cvref_t<FnT>::operator())> {};
template <typename R, typename C, typename A, typename... Rest>
struct FirstParam<R (C::*)(A, Rest...) const> {
  using type = std::remove_cvref_t<A>;
};
template <typename R, typename C, typename A, typename... Rest>
struct FirstParam<R (C::*)(A, Rest...)> {
  using type = std::remove_cvref_t<A>;
};
template <typename R, typename A, typename... Rest>
struct FirstParam<R (*)(A, Rest...)> {
  using type = std::remove_cvref_t<A>;
};
template <typename R, typename A, typename... Rest>
struct FirstParam<R (&)(A, Rest...)> : FirstParam<R (*)(A, Rest...)> {};
template <typename R, typename A, typename... Rest>
struct FirstParam<R(A, Rest...)> : FirstParam<R (*)(A, Rest...)> {};

template <typename FnT>
struct SecondParam : SecondParam<decltype(&std::remove_cvref_t<FnT>::operator())> {};
template <typename R, typename C, typename A, typename B, typename... Rest>
struct SecondParam<R (C::*)(A, B, Rest...) const> {
  using type = std::remove_cvref_t<B>;
};
template <typename R, typename C, typename A, typename B, typename... Rest>
struct SecondParam<R (C::*)(A, B, Rest...)> {
  using type = std::remove_cvref_t<B>;
};
template <typename R, typename A, typename B, typename... Rest>
struct SecondParam<R (*)(A, B, Rest...)> {
  using type = std::remove_cvref_t<B>;
};
template <typename R, typename A, typename B, typename... Rest>
struct SecondParam<R (&)(A, B, Rest...)> : SecondParam<R (*)(A, B, Rest...)> {};
template <typename R, typename A, typename B, typename... Rest>
struct SecondParam<R(A, B, Rest...)> : SecondParam<R (*)(A, B, Rest...)> {};
}  // namespace detail

//===----------------------------------------------------------------------===//
// TypeConverter
//===----------------------------------------------------------------------===//

class KOVA_EXPORT TypeConverter {
public:
  /// How the arguments of a block (or the inputs of a signature) convert:
  /// each original input maps to one new type.
  class KOVA_EXPORT SignatureConversion {
  public:
    explicit SignatureConversion(unsigned numOrigInputs) : remapped(numOrigInputs) {}

    unsigned getNumOriginalInputs() const { return unsigned(remapped.size()); }
    /// The new types, in order.
    ArrayRef<Type> getConvertedTypes() const { return convertedTypes; }
    /// Maps original input `origInputNo` to one new input of `type`.
    void addInputs(unsigned origInputNo, Type type);
    /// The new input of an original one, if it has been mapped.
    std::optional<unsigned> getInputMapping(unsigned origInputNo) const {
      return origInputNo < remapped.size() ? remapped[origInputNo] : std::nullopt;
    }
    /// Whether every original input is mapped.
    bool isComplete() const;

  private:
    ruda::SmallVector<std::optional<unsigned>, 4> remapped;
    ruda::SmallVector<Type, 4> convertedTypes;
  };

  /// The outcome of a type-attribute conversion callback: a converted
  /// attribute, "not applicable" (the next callback is tried) or abort (the
  /// conversion of the attribute fails).
  class AttributeConversionResult {
  public:
    static AttributeConversionResult result(Attribute attr) {
      return AttributeConversionResult(attr, Kind::Result);
    }
    static AttributeConversionResult na() { return AttributeConversionResult({}, Kind::NA); }
    static AttributeConversionResult abort() { return AttributeConversionResult({}, Kind::Abort); }
    bool hasResult() const { return kind == Kind::Result; }
    bool isNa() const { return kind == Kind::NA; }
    bool isAbort() const { return kind == Kind::Abort; }
    Attribute getResult() const { return attr; }

  private:
    enum class Kind { Result, NA, Abort };
    AttributeConversionResult(Attribute attr, Kind kind) : attr(attr), kind(kind) {}
    Attribute attr;
    Kind kind;
  };

  using ConversionCallbackFn = std::function<std::optional<Type>(Type)>;
  using TypeAttributeConversionCallbackFn =
      std::function<AttributeConversionResult(Type, Attribute)>;
  /// Builds one value of the requested type from `inputs`; null on failure.
  using SourceMaterializationCallbackFn =
      std::function<Value(OpBuilder &, Type, ValueRange, Location)>;
  /// Builds values of the requested types from `inputs` (the last argument
  /// is the type the value had before the conversion); empty on failure.
  using TargetMaterializationCallbackFn = std::function<ruda::SmallVector<Value, 1>(
      OpBuilder &, TypeRange, ValueRange, Location, Type)>;

  TypeConverter();
  TypeConverter(const TypeConverter &);
  TypeConverter &operator=(const TypeConverter &);
  virtual ~TypeConverter();

  /// Registers a conversion callback. Its parameter is `Type` or a type
  /// class (a type of another class is declined); it returns
  /// `std::optional<Type>` (no value: declined, the next callback is
  /// tried; a null type: the type fails to convert) or `Type` (null: fails).
  /// Callbacks are tried from the last registered to the first, and may
  /// call convertType themselves.
  template <typename FnT>
  void registerConversion(FnT &&callback) {
    using T = typename detail::FirstParam<FnT>::type;
    registerConversionImpl(
        [callback = std::forward<FnT>(callback)](Type type) mutable -> std::optional<Type> {
          if constexpr (std::is_same_v<T, Type>) {
            return std::optional<Type>(callback(type));
          } else {
            auto derived = ruda::dyn_cast<T>(type);
            if (!derived)
              return std::nullopt;
            return std::optional<Type>(callback(derived));
          }
        });
  }
  template <typename FnT>
  void addConversion(FnT &&callback) {
    registerConversion(std::forward<FnT>(callback));
  }

  /// Registers a type-attribute conversion callback taking (type class,
  /// attribute class) and returning an AttributeConversionResult; a pair of
  /// other classes is not applicable. Tried from the last registered.
  template <typename FnT>
  void registerTypeAttributeConversion(FnT &&callback) {
    using T = typename detail::FirstParam<FnT>::type;
    using A = typename detail::SecondParam<FnT>::type;
    registerTypeAttributeConversionImpl(
        [callback = std::forward<FnT>(callback)](
            Type type, Attribute attr) mutable -> AttributeConversionResult {
          T derivedType;
          A derivedAttr;
          if constexpr (std::is_same_v<T, Type>)
            derivedType = type;
          else
            derivedType = ruda::dyn_cast_if_present<T>(type);
          if constexpr (std::is_same_v<A, Attribute>)
            derivedAttr = attr;
          else
            derivedAttr = ruda::dyn_cast_if_present<A>(attr);
          if (!derivedType || !derivedAttr)
            return AttributeConversionResult::na();
          return callback(derivedType, derivedAttr);
        });
  }
  template <typename FnT>
  void addTypeAttributeConversion(FnT &&callback) {
    registerTypeAttributeConversion(std::forward<FnT>(callback));
  }

  /// Registers a source materialisation: `(OpBuilder &, Type, ValueRange,
  /// Location) -> Value`, building a value of an original type from
  /// converted values. Tried from the last registered; null declines.
  template <typename FnT>
  void addSourceMaterialization(FnT &&callback) {
    sourceMaterializations.emplace_back(std::forward<FnT>(callback));
  }
  /// Registers a target materialisation: `(OpBuilder &, TypeRange,
  /// ValueRange, Location, Type original) -> SmallVector<Value>` or
  /// `(OpBuilder &, Type, ValueRange, Location) -> Value`, building values of
  /// converted types. Tried from the last registered; empty declines.
  template <typename FnT>
  void addTargetMaterialization(FnT &&callback) {
    if constexpr (std::is_invocable_v<FnT &, OpBuilder &, TypeRange, ValueRange, Location, Type>) {
      targetMaterializations.emplace_back(
          [callback = std::forward<FnT>(callback)](OpBuilder &builder, TypeRange types,
                                                   ValueRange inputs, Location loc,
                                                   Type original) mutable {
            auto values = callback(builder, types, inputs, loc, original);
            return ruda::SmallVector<Value, 1>(values.begin(), values.end());
          });
    } else {
      targetMaterializations.emplace_back(
          [callback = std::forward<FnT>(callback)](OpBuilder &builder, TypeRange types,
                                                   ValueRange inputs, Location loc,
                                                   Type) mutable -> ruda::SmallVector<Value, 1> {
            if (types.size() != 1)
              return {};
            Value value = callback(builder, types.front(), inputs, loc);
            if (!value)
              return {};
            return {value};
          });
    }
  }

  /// The converted type of `type`; null when it fails to convert or no
  /// callback applies.
  Type convertType(Type type) const;
  template <typename TargetType>
  TargetType convertType(Type type) const {
    return ruda::dyn_cast_if_present<TargetType>(convertType(type));
  }
  LogicalResult convertType(Type type, ruda::SmallVectorImpl<Type> &results) const;
  /// Converts every type; fails (leaving `results` partly filled) when one
  /// fails.
  LogicalResult convertTypes(TypeRange types, ruda::SmallVectorImpl<Type> &results) const;

  /// Whether `type` converts to itself.
  bool isLegal(Type type) const;
  bool isLegal(TypeRange types) const;
  /// Whether the operand and result types of `op` are legal.
  bool isLegal(Operation *op) const;
  /// Whether the argument types of the region's own blocks are legal (an
  /// empty region is).
  bool isLegal(Region *region) const;
  bool isLegal(Region &region) const { return isLegal(&region); }
  /// Whether the inputs and results of `type` are legal.
  bool isSignatureLegal(FunctionType type) const;

  /// Converts input `inputNo` of type `type` into `result`.
  LogicalResult convertSignatureArg(unsigned inputNo, Type type, SignatureConversion &result) const;
  /// Converts `types` as inputs `origInputOffset`, ... into `result`.
  LogicalResult convertSignatureArgs(TypeRange types, SignatureConversion &result,
                                     unsigned origInputOffset = 0) const;

  /// The converted attribute for (`type`, `attr`); nothing when a callback
  /// aborts or none applies.
  std::optional<Attribute> convertTypeAttribute(Type type, Attribute attr) const;

  /// Runs the source materialisations: a value of `resultType` built from
  /// `inputs` at the builder's insertion point, or null.
  Value materializeSourceConversion(OpBuilder &builder, Location loc, Type resultType,
                                    ValueRange inputs) const;
  /// Runs the target materialisations: values of `resultTypes` built from
  /// `inputs`, or empty. `originalType` is the type the value had before the
  /// conversion (null when unknown).
  ruda::SmallVector<Value, 1> materializeTargetConversion(OpBuilder &builder, Location loc,
                                                          TypeRange resultTypes, ValueRange inputs,
                                                          Type originalType = {}) const;
  Value materializeTargetConversion(OpBuilder &builder, Location loc, Type resultType,
                                    ValueRange inputs, Type originalType = {}) const;

private:
  void registerConversionImpl(ConversionCallbackFn &&callback);
  void registerTypeAttributeConversionImpl(TypeAttributeConversionCallbackFn &&callback);

  std::vector<ConversionCallbackFn> conversions;
  /// The answers given so far (null for types that fail), so that each
  /// type runs the callbacks once; guarded for converters shared between
  /// threads.
  mutable ruda::DenseMap<Type, Type> cachedConversions;
  mutable std::shared_mutex cacheMutex;
  /// Types found to convert to themselves, read without the lock:
  /// legality checks ask about the same few types over and over. A type
  /// has two slots (a pair picked by its address), so that two types often
  /// asked about together rarely take each other's place.
  static constexpr size_t numKnownLegalSlots = 64;
  mutable std::array<std::atomic<const void *>, numKnownLegalSlots> knownLegal{};
  size_t knownLegalPair(Type type) const {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type.getAsOpaquePointer()));
    return size_t((bits * 0x9e3779b97f4a7c15ull) >> 59) * 2;
  }
  bool isKnownLegal(Type type) const {
    size_t pair = knownLegalPair(type);
    const void *key = type.getAsOpaquePointer();
    return knownLegal[pair].load(std::memory_order_relaxed) == key ||
           knownLegal[pair + 1].load(std::memory_order_relaxed) == key;
  }
  void rememberLegal(Type type) const;
  void clearCache();
  std::vector<TypeAttributeConversionCallbackFn> attributeConversions;
  std::vector<SourceMaterializationCallbackFn> sourceMaterializations;
  std::vector<TargetMaterializationCallbackFn> targetMaterializations;
};

//===----------------------------------------------------------------------===//
// ConversionTarget
//===----------------------------------------------------------------------===//

/// Which operations are legal. Each operation name, and each dialect, may
/// have an action; a dynamic action asks a legality callback. An
/// operation's own rule wins over its dialect's rule, which wins over the
/// callback for unknown operations; with none of them, the operation is
/// illegal.
class KOVA_EXPORT ConversionTarget {
public:
  enum class LegalizationAction { Legal = 0, Dynamic = 1, Illegal = 2 };
  using DynamicLegalityCallbackFn = std::function<bool(Operation *)>;

private:
  struct Rule {
    std::optional<LegalizationAction> action;
    DynamicLegalityCallbackFn callback;
  };

public:
  /// The rules that decide for the operations of one name, found once so
  /// that a driver asking about many operations looks them up once per
  /// name. Valid until the target changes.
  class NameRules {
    friend class ConversionTarget;
    const Rule *opRule = nullptr;
    const Rule *dialectRule = nullptr;
  };

  explicit ConversionTarget(KovaContext &context) : context(context) {}
  virtual ~ConversionTarget();

  KovaContext &getContext() const { return context; }

  void setOpAction(StringRef opName, LegalizationAction action);
  void setOpAction(OperationName opName, LegalizationAction action);
  template <typename OpT>
  void setOpAction(LegalizationAction action) {
    setOpAction(OpT::getOperationName(), action);
  }
  void addLegalOp(StringRef opName) { setOpAction(opName, LegalizationAction::Legal); }
  void addIllegalOp(StringRef opName) { setOpAction(opName, LegalizationAction::Illegal); }
  template <typename... OpTs>
  void addLegalOp() {
    (setOpAction(OpTs::getOperationName(), LegalizationAction::Legal), ...);
  }
  template <typename... OpTs>
  void addIllegalOp() {
    (setOpAction(OpTs::getOperationName(), LegalizationAction::Illegal), ...);
  }
  /// Makes `opName` dynamically legal, decided by `callback`.
  void addDynamicallyLegalOp(StringRef opName, const DynamicLegalityCallbackFn &callback);
  /// The same for OpT, the callback taking OpT (or Operation *).
  template <typename OpT, typename FnT>
  void addDynamicallyLegalOp(FnT &&callback) {
    if constexpr (std::is_invocable_v<FnT &, OpT>)
      addDynamicallyLegalOp(OpT::getOperationName(),
                            [callback = std::forward<FnT>(callback)](Operation *op) mutable {
                              return bool(callback(ruda::cast<OpT>(op)));
                            });
    else
      addDynamicallyLegalOp(OpT::getOperationName(), DynamicLegalityCallbackFn(callback));
  }

  /// Gives every operation of the named dialects `action`.
  void setDialectAction(ArrayRef<StringRef> dialectNames, LegalizationAction action);
  template <typename... DialectTs>
  void addLegalDialect() {
    setDialectAction({DialectTs::getDialectNamespace()...}, LegalizationAction::Legal);
  }
  template <typename... DialectTs>
  void addIllegalDialect() {
    setDialectAction({DialectTs::getDialectNamespace()...}, LegalizationAction::Illegal);
  }

  /// Sets the legality callback of each name: an operation name (it holds a
  /// '.') or a dialect namespace.
  void setLegalityCallback(ArrayRef<StringRef> names, const DynamicLegalityCallbackFn &callback);
  /// Sets the callback that decides operations no rule names.
  void setLegalityCallback(const DynamicLegalityCallbackFn &callback);

  /// The action of the operation's own rule, else its dialect's rule.
  std::optional<LegalizationAction> getOpAction(OperationName opName) const;
  /// Whether `op` is legal.
  bool isLegal(Operation *op) const { return isLegal(op, findRules(op->getName())); }
  bool isIllegal(Operation *op) const { return !isLegal(op); }
  /// The rules for operations named `name`.
  NameRules findRules(OperationName name) const;
  /// Whether `op` is legal, `rules` being those of its name.
  bool isLegal(Operation *op, const NameRules &rules) const;

private:
  KovaContext &context;
  ruda::DenseMap<OperationName, Rule> opRules;
  std::vector<std::pair<std::string, Rule>> dialectRules;
  DynamicLegalityCallbackFn unknownOpCallback;

  const Rule *findDialectRule(StringRef dialectNamespace) const;
  Rule &getOrAddDialectRule(StringRef dialectNamespace);
};

//===----------------------------------------------------------------------===//
// Conversion patterns
//===----------------------------------------------------------------------===//

namespace detail {
template <typename OpT, typename RangeT>
struct OpAdaptorSelector {
  using type = GenericOpAdaptor<RangeT>;
};
template <typename OpT, typename RangeT>
requires requires {
  typename OpT::template GenericAdaptor<RangeT>;
}
struct OpAdaptorSelector<OpT, RangeT> {
  using type = typename OpT::template GenericAdaptor<RangeT>;
};
}  // namespace detail

/// A pattern of the dialect conversion. The driver hands it the operands of
/// the matched operation remapped to their latest replacements (converted
/// to the types its type converter gives, when it has one).
class KOVA_EXPORT ConversionPattern : public RewritePattern {
public:
  ~ConversionPattern() override;

  /// Remaps the operands and calls the value-range form; fails when the
  /// rewriter is not a conversion rewriter or an operand cannot be
  /// remapped.
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const final;
  /// The rewrite, with one value per original operand.
  virtual LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                        ConversionPatternRewriter &rewriter) const;
  /// The rewrite, with a range of values per original operand. The default
  /// refuses anything but one value per operand and otherwise calls the
  /// form above.
  virtual LogicalResult matchAndRewrite(Operation *op, ArrayRef<ValueRange> operands,
                                        ConversionPatternRewriter &rewriter) const;

  /// The pattern's type converter, or null.
  const TypeConverter *getTypeConverter() const { return typeConverter; }
  template <typename ConverterTy>
  const ConverterTy *getTypeConverter() const {
    return static_cast<const ConverterTy *>(typeConverter);
  }

protected:
  ConversionPattern(StringRef rootName, PatternBenefit benefit, KovaContext *context,
                    ArrayRef<StringRef> generatedNames = {})
      : RewritePattern(rootName, benefit, context, generatedNames) {}
  ConversionPattern(const TypeConverter &converter, StringRef rootName, PatternBenefit benefit,
                    KovaContext *context, ArrayRef<StringRef> generatedNames = {})
      : RewritePattern(rootName, benefit, context, generatedNames), typeConverter(&converter) {}
  ConversionPattern(MatchAnyOpTypeTag tag, PatternBenefit benefit, KovaContext *context,
                    ArrayRef<StringRef> generatedNames = {})
      : RewritePattern(tag, benefit, context, generatedNames) {}
  ConversionPattern(const TypeConverter &converter, MatchAnyOpTypeTag tag, PatternBenefit benefit,
                    KovaContext *context, ArrayRef<StringRef> generatedNames = {})
      : RewritePattern(tag, benefit, context, generatedNames), typeConverter(&converter) {}

  const TypeConverter *typeConverter = nullptr;
};

/// A conversion pattern rooted at the operation class SourceOp, which sees
/// its operands through an adaptor.
template <typename SourceOp>
class OpConversionPattern : public ConversionPattern {
public:
  using OpAdaptor = typename detail::OpAdaptorSelector<SourceOp, ValueRange>::type;
  using OneToNOpAdaptor = typename detail::OpAdaptorSelector<SourceOp, ArrayRef<ValueRange>>::type;

  OpConversionPattern(KovaContext *context, PatternBenefit benefit = 1)
      : ConversionPattern(SourceOp::getOperationName(), benefit, context) {}
  OpConversionPattern(const TypeConverter &converter, KovaContext *context,
                      PatternBenefit benefit = 1)
      : ConversionPattern(converter, SourceOp::getOperationName(), benefit, context) {}

  // The operation-level forms stay visible beside the SourceOp ones.
  using ConversionPattern::matchAndRewrite;

  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const final {
    auto sourceOp = ruda::cast<SourceOp>(op);
    return matchAndRewrite(sourceOp, OpAdaptor(ValueRange(operands), sourceOp), rewriter);
  }
  LogicalResult matchAndRewrite(Operation *op, ArrayRef<ValueRange> operands,
                                ConversionPatternRewriter &rewriter) const final {
    auto sourceOp = ruda::cast<SourceOp>(op);
    return matchAndRewrite(sourceOp, OneToNOpAdaptor(operands, sourceOp), rewriter);
  }
  /// The rewrite of a SourceOp with its remapped operands.
  virtual LogicalResult matchAndRewrite(SourceOp op, OpAdaptor adaptor,
                                        ConversionPatternRewriter &rewriter) const {
    return failure();
  }
  /// The same over value ranges: refuses anything but one value per
  /// operand, and otherwise calls the form above.
  virtual LogicalResult matchAndRewrite(SourceOp op, OneToNOpAdaptor adaptor,
                                        ConversionPatternRewriter &rewriter) const {
    ruda::SmallVector<Value, 4> oneToOne;
    for (ValueRange range : adaptor.getOperands()) {
      if (range.size() != 1)
        return failure();
      oneToOne.push_back(range.front());
    }
    return matchAndRewrite(op, OpAdaptor(ValueRange(oneToOne), op), rewriter);
  }
};

//===----------------------------------------------------------------------===//
// ConversionPatternRewriter
//===----------------------------------------------------------------------===//

/// The rewriter of a dialect conversion. Replacements take effect at the
/// end: until then the replaced operation stays, its results map to their
/// replacements, and patterns see the latest replacements through their
/// adaptors. Every change is logged, so a failing pattern, or a failing
/// conversion, is undone exactly.
class KOVA_EXPORT ConversionPatternRewriter final : public PatternRewriter {
public:
  ~ConversionPatternRewriter() override;

  using PatternRewriter::replaceOp;
  void replaceOp(Operation *op, ValueRange newValues) override;
  void replaceOp(Operation *op, Operation *newOp) override;
  void eraseOp(Operation *op) override;
  void eraseBlock(Block *block) override;
  void startOpModification(Operation *op) override;
  void finalizeOpModification(Operation *op) override;
  void cancelOpModification(Operation *op) override;
  void replaceUsesWithIf(Value from, Value to,
                         ruda::function_ref<bool(OpOperand &)> shouldReplace) override;
  /// Moves the blocks of `region` into `parent` (logged: undo moves them
  /// back). The destination may be a region not yet in an operation (an
  /// OperationState's); the pattern must then not let it be destroyed with
  /// the moved blocks in it, for example by declining before it creates the
  /// operation.
  void inlineRegionBefore(Region &region, Region &parent, Region::iterator before) override;
  using RewriterBase::inlineRegionBefore;
  void moveOpBefore(Operation *op, Operation *existingOp) override;
  void moveOpAfter(Operation *op, Operation *existingOp) override;

  /// Converts the argument types of the region's own blocks with
  /// `converter` (the entry block with `entryConversion` when given): each
  /// block whose types change is replaced by a new block with the converted
  /// arguments, the old arguments being remapped to the new ones (users
  /// left unconverted at the end get a source materialisation at the start
  /// of the block). Returns the entry block (null for an empty region), or
  /// failure, changing nothing, when a type does not convert.
  FailureOr<Block *> convertRegionTypes(
      Region *region, const TypeConverter &converter,
      TypeConverter::SignatureConversion *entryConversion = nullptr);
  /// Converts the arguments of `block` as `conversion` says; returns the
  /// block that now holds its operations. `converter` provides the source
  /// materialisations for users left unconverted.
  Block *applySignatureConversion(Block *block, TypeConverter::SignatureConversion &conversion,
                                  const TypeConverter *converter = nullptr);

  /// The latest replacement of `key` (itself when not replaced).
  Value getRemappedValue(Value key);
  /// The latest replacements of `keys`.
  LogicalResult getRemappedValues(ValueRange keys, ruda::SmallVectorImpl<Value> &results);

  detail::ConversionRewriterImpl &getImpl() { return *impl; }

private:
  friend struct detail::ConversionRewriterImpl;
  ConversionPatternRewriter(KovaContext *context, detail::ConversionRewriterImpl &impl);
  detail::ConversionRewriterImpl *impl;
};

//===----------------------------------------------------------------------===//
// Applying a conversion
//===----------------------------------------------------------------------===//

class KOVA_EXPORT ConversionConfig {
public:
  /// Told about the net changes of a successful conversion and about every
  /// match failure; when null, the context's rewrite listener is told.
  RewriterBase::Listener *listener = nullptr;
};

/// Legalises `op` and everything nested in it: each illegal operation (in
/// pre-order, as collected before any change) is rewritten by the first
/// pattern that succeeds and whose results can be legalised in turn.
/// When an operation stays illegal or a needed materialisation is missing,
/// the error "failed to legalize operation '<name>'" is emitted on it, the
/// IR is restored exactly, and the call fails.
KOVA_EXPORT LogicalResult applyFullConversion(Operation *op, const ConversionTarget &target,
                                              const FrozenRewritePatternSet &patterns,
                                              ConversionConfig config = ConversionConfig());

}  // namespace kova

#endif  // KOVA_TRANSFORMS_DIALECTCONVERSION_H
