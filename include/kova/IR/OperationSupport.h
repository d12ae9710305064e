// The pieces operations are made of: OperationName (an operation's name and,
// when registered, everything its definition contributes: dialect,
// TypeID, traits, interfaces, inherent attribute names and hooks),
// OperationState (what is needed to create an operation), OpFoldResult,
// MutableOperandRange and OpPrintingFlags.
#ifndef KOVA_IR_OPERATIONSUPPORT_H
#define KOVA_IR_OPERATIONSUPPORT_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/InterfaceSupport.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"
#include "kova/IR/ValueRange.h"
#include "ruda/SmallVector.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace kova {

class Block;
class Dialect;
class OpAsmParser;
class OpAsmPrinter;
class OpFoldResult;
class Operation;
class Region;
class RegisteredOperationName;
class RewritePatternSet;
struct OperationState;

//===----------------------------------------------------------------------===//
// OpFoldResult
//===----------------------------------------------------------------------===//

/// The result of folding: an attribute (a constant) or an existing value;
/// null when folding produced nothing.
class KOVA_EXPORT OpFoldResult {
public:
  OpFoldResult() = default;
  OpFoldResult(std::nullptr_t) {}
  OpFoldResult(Attribute attr) : ptr(attr.getAsOpaquePointer()), isValueKind(false) {}
  OpFoldResult(Value value) : ptr(value.getAsOpaquePointer()), isValueKind(true) {}
  template <typename T>
  requires(std::is_base_of_v<Attribute, T> && !std::is_same_v<T, Attribute>) OpFoldResult(T attr)
      : OpFoldResult(Attribute(attr)) {}
  template <typename T>
  requires(std::is_base_of_v<Value, T> && !std::is_same_v<T, Value>) OpFoldResult(T value)
      : OpFoldResult(Value(value)) {}

  bool isNull() const { return ptr == nullptr; }
  explicit operator bool() const { return ptr != nullptr; }
  bool operator==(const OpFoldResult &other) const {
    return ptr == other.ptr && isValueKind == other.isValueKind;
  }
  bool operator!=(const OpFoldResult &other) const { return !(*this == other); }

  template <typename T>
  bool is() const {
    if constexpr (std::is_same_v<T, Value>)
      return ptr && isValueKind;
    else
      return ptr && !isValueKind;
  }
  template <typename T>
  T get() const {
    if constexpr (std::is_same_v<T, Value>)
      return isValueKind ? Value::getFromOpaquePointer(ptr) : Value();
    else
      return !isValueKind ? Attribute::getFromOpaquePointer(ptr) : Attribute();
  }
  template <typename T>
  T dyn_cast() const {
    return is<T>() ? get<T>() : T();
  }
  const void *getOpaqueValue() const { return ptr; }

private:
  const void *ptr = nullptr;
  bool isValueKind = false;
};

//===----------------------------------------------------------------------===//
// OperationName
//===----------------------------------------------------------------------===//

class KOVA_EXPORT OperationName {
public:
  using VerifyFn = LogicalResult (*)(Operation *op);
  using FoldHookFn = LogicalResult (*)(Operation *op, ArrayRef<Attribute> operands,
                                       ruda::SmallVectorImpl<OpFoldResult> &results);
  using CanonicalizationPatternsFn = void (*)(RewritePatternSet &patterns, KovaContext *context);
  using ParseAssemblyFn = ParseResult (*)(OpAsmParser &parser, OperationState &result);
  using PrintAssemblyFn = void (*)(Operation *op, OpAsmPrinter &printer);

  /// Everything known about one operation name; one per name per context.
  struct Impl {
    StringRef name;
    StringRef dialectNamespace;  // the text of `name` before its first '.'
    StringAttr nameAttr;
    KovaContext *context = nullptr;
    Dialect *dialect = nullptr;
    TypeID typeID;
    bool registered = false;
    detail::InterfaceMap interfaceMap;
    std::vector<TypeID> traitIDs;           // sorted
    std::vector<StringRef> attributeNames;  // sorted, inherent attributes
    VerifyFn verifyInvariants = nullptr;
    VerifyFn verifyRegionInvariants = nullptr;
    VerifyFn verifySymbolUses = nullptr;
    FoldHookFn foldHook = nullptr;
    CanonicalizationPatternsFn getCanonicalizationPatterns = nullptr;
    ParseAssemblyFn parseAssembly = nullptr;
    PrintAssemblyFn printAssembly = nullptr;
  };

  /// The name `name` in `context` (registered when a loaded dialect defines
  /// it).
  OperationName(StringRef name, KovaContext *context);
  explicit OperationName(Impl *impl) : impl(impl) {}

  StringRef getStringRef() const { return impl->name; }
  StringAttr getIdentifier() const { return impl->nameAttr; }
  /// The text before the first '.'.
  StringRef getDialectNamespace() const { return impl->dialectNamespace; }
  /// The dialect: the defining one when registered, else the loaded dialect
  /// named by the prefix, or null.
  Dialect *getDialect() const;
  KovaContext *getContext() const { return impl->context; }

  bool isRegistered() const { return impl->registered; }
  std::optional<RegisteredOperationName> getRegisteredInfo() const;
  /// The defining class's identity; null when unregistered.
  TypeID getTypeID() const { return impl->typeID; }

  bool hasTrait(TypeID traitID) const {
    return std::binary_search(impl->traitIDs.begin(), impl->traitIDs.end(), traitID);
  }
  template <template <typename T> class Trait>
  bool hasTrait() const {
    return hasTrait(TypeID::get<Trait>());
  }
  /// Whether the operation may have the trait: true for unregistered ones.
  template <template <typename T> class Trait>
  bool mightHaveTrait() const {
    return !isRegistered() || hasTrait<Trait>();
  }
  bool hasInterface(TypeID interfaceID) const { return impl->interfaceMap.contains(interfaceID); }
  template <typename T>
  bool hasInterface() const {
    return hasInterface(T::getInterfaceID());
  }
  template <typename T>
  typename T::Concept *getInterface() const {
    return impl->interfaceMap.lookup<T>();
  }
  const detail::InterfaceMap &getInterfaceMap() const { return impl->interfaceMap; }

  /// The inherent attribute names, sorted.
  ArrayRef<StringRef> getAttributeNames() const { return impl->attributeNames; }
  bool isInherentAttribute(StringRef name) const {
    return std::binary_search(impl->attributeNames.begin(), impl->attributeNames.end(), name);
  }

  // Hooks; each is a no-op success (or failure for fold) when absent.
  LogicalResult verifyInvariants(Operation *op) const {
    return impl->verifyInvariants ? impl->verifyInvariants(op) : success();
  }
  LogicalResult verifyRegionInvariants(Operation *op) const {
    return impl->verifyRegionInvariants ? impl->verifyRegionInvariants(op) : success();
  }
  /// The checks of the operation's references to symbols defined elsewhere
  /// (a call against its callee); they read other operations.
  LogicalResult verifySymbolUses(Operation *op) const {
    return impl->verifySymbolUses ? impl->verifySymbolUses(op) : success();
  }
  bool hasFoldHook() const { return impl->foldHook != nullptr; }
  LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                         ruda::SmallVectorImpl<OpFoldResult> &results) const {
    return impl->foldHook ? impl->foldHook(op, operands, results) : failure();
  }
  void getCanonicalizationPatterns(RewritePatternSet &patterns, KovaContext *context) const {
    if (impl->getCanonicalizationPatterns)
      impl->getCanonicalizationPatterns(patterns, context);
  }
  bool hasCustomAssemblyForm() const { return impl->printAssembly && impl->parseAssembly; }
  ParseAssemblyFn getParseAssemblyFn() const { return impl->parseAssembly; }
  PrintAssemblyFn getPrintAssemblyFn() const { return impl->printAssembly; }

  void print(ruda::raw_ostream &os) const;
  void dump() const;

  Impl *getImpl() const { return impl; }
  const void *getAsOpaquePointer() const { return impl; }
  static OperationName getFromOpaquePointer(const void *ptr) {
    return OperationName(static_cast<Impl *>(const_cast<void *>(ptr)));
  }

  bool operator==(const OperationName &other) const { return impl == other.impl; }
  bool operator!=(const OperationName &other) const { return impl != other.impl; }

protected:
  Impl *impl;
};

inline ruda::hash_code hash_value(OperationName name) {
  return ruda::hash_value(name.getAsOpaquePointer());
}
KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, OperationName name);

/// An OperationName known to be registered.
class KOVA_EXPORT RegisteredOperationName : public OperationName {
public:
  static std::optional<RegisteredOperationName> lookup(StringRef name, KovaContext *ctx);
  static std::optional<RegisteredOperationName> lookup(TypeID typeID, KovaContext *ctx);

  /// Registers the operation class T with `dialect` (see OpDefinition.h for
  /// what T provides).
  template <typename T>
  static void insert(Dialect &dialect) {
    auto impl = std::make_unique<Impl>();
    impl->name = T::getOperationName();
    impl->typeID = TypeID::get<T>();
    impl->registered = true;
    impl->interfaceMap = T::getInterfaceMap();
    impl->traitIDs = T::getTraitIDs();
    for (StringRef attrName : T::getAttributeNames())
      impl->attributeNames.push_back(attrName);
    impl->verifyInvariants = T::getVerifyInvariantsFn();
    impl->verifyRegionInvariants = T::getVerifyRegionInvariantsFn();
    impl->verifySymbolUses = T::getVerifySymbolUsesFn();
    impl->foldHook = T::getFoldHookFn();
    impl->getCanonicalizationPatterns = T::getCanonicalizationPatternsFn();
    impl->parseAssembly = T::getParseAssemblyFn();
    impl->printAssembly = T::getPrintAssemblyFn();
    insert(dialect, std::move(impl));
  }
  /// Registers a filled-in description (name, typeID and hooks set).
  static void insert(Dialect &dialect, std::unique_ptr<Impl> impl);

  Dialect &getDialect() const { return *impl->dialect; }

private:
  friend class OperationName;
  explicit RegisteredOperationName(Impl *impl) : OperationName(impl) {}
};

inline std::optional<RegisteredOperationName> OperationName::getRegisteredInfo() const {
  if (!impl->registered)
    return std::nullopt;
  return RegisteredOperationName(impl);
}

//===----------------------------------------------------------------------===//
// OperationState
//===----------------------------------------------------------------------===//

/// What an operation is created from: location, name, operands, result
/// types, attributes, successors and regions (owned until creation).
struct KOVA_EXPORT OperationState {
  Location location;
  OperationName name;
  ruda::SmallVector<Value, 4> operands;
  ruda::SmallVector<Type, 4> types;
  NamedAttrList attributes;
  ruda::SmallVector<Block *, 1> successors;
  ruda::SmallVector<std::unique_ptr<Region>, 1> regions;

  OperationState(Location location, StringRef name);
  OperationState(Location location, OperationName name);
  OperationState(Location location, OperationName name, ValueRange operands, TypeRange types,
                 ArrayRef<NamedAttribute> attributes = {}, ArrayRef<Block *> successors = {},
                 ruda::MutableArrayRef<std::unique_ptr<Region>> regions = {});
  OperationState(Location location, StringRef name, ValueRange operands, TypeRange types,
                 ArrayRef<NamedAttribute> attributes = {}, ArrayRef<Block *> successors = {},
                 ruda::MutableArrayRef<std::unique_ptr<Region>> regions = {});
  OperationState(OperationState &&) = default;
  OperationState &operator=(OperationState &&) = default;
  ~OperationState();

  KovaContext *getContext() const { return location.getContext(); }

  void addOperands(ValueRange newOperands);
  void addTypes(TypeRange newTypes);
  void addAttribute(StringRef attrName, Attribute attr);
  void addAttribute(StringAttr attrName, Attribute attr);
  void addAttributes(ArrayRef<NamedAttribute> newAttributes) { attributes.append(newAttributes); }
  void addSuccessors(Block *successor) { successors.push_back(successor); }
  void addSuccessors(ArrayRef<Block *> newSuccessors);
  /// Adds an empty region and gives it.
  Region *addRegion();
  /// Takes ownership of `region`.
  void addRegion(std::unique_ptr<Region> &&region);
  void addRegions(ruda::MutableArrayRef<std::unique_ptr<Region>> newRegions);
};

//===----------------------------------------------------------------------===//
// MutableOperandRange
//===----------------------------------------------------------------------===//

/// A contiguous run of an operation's operands that can be changed.
class KOVA_EXPORT MutableOperandRange {
public:
  MutableOperandRange(Operation *owner, unsigned start, unsigned length);
  /// All operands of `owner`.
  MutableOperandRange(Operation *owner);

  Operation *getOwner() const { return owner; }
  unsigned size() const { return length; }
  bool empty() const { return length == 0; }
  unsigned getStartIndex() const { return start; }

  /// Replaces the run by `values` (growing or shrinking the operand list).
  void assign(ValueRange values);
  void assign(Value value) { assign(ValueRange(value)); }
  void append(ValueRange values);
  void erase(unsigned subStart, unsigned subLen = 1);
  void clear() { erase(0, length); }

  OperandRange getAsOperandRange() const;
  operator OperandRange() const { return getAsOperandRange(); }
  OpOperand &operator[](unsigned index) const;
  OpOperand *begin() const;
  OpOperand *end() const;

private:
  Operation *owner;
  unsigned start;
  unsigned length;
};

//===----------------------------------------------------------------------===//
// OpPrintingFlags
//===----------------------------------------------------------------------===//

/// Options of the printer.
class KOVA_EXPORT OpPrintingFlags {
public:
  OpPrintingFlags() = default;

  /// Print every operation in the generic form.
  OpPrintingFlags &printGenericOpForm(bool enable = true) {
    genericForm = enable;
    return *this;
  }
  /// Print locations (`loc(...)`) after operations.
  OpPrintingFlags &enableDebugInfo(bool enable = true, bool prettyForm = false) {
    debugInfo = enable;
    (void)prettyForm;
    return *this;
  }
  /// Elements attributes with more than `largeElementLimit` elements print
  /// as hex data (a negative limit leaves the printer's default).
  OpPrintingFlags &setLargeElementsLimit(int64_t limit) {
    largeElementLimit = limit;
    return *this;
  }
  /// Skip the verification of the IR before printing it generic on failure.
  OpPrintingFlags &assumeVerified(bool enable = true) {
    verified = enable;
    return *this;
  }

  bool shouldPrintGenericOpForm() const { return genericForm; }
  bool shouldPrintDebugInfo() const { return debugInfo; }
  int64_t getLargeElementsLimit() const { return largeElementLimit; }
  bool shouldAssumeVerified() const { return verified; }

private:
  bool genericForm = false;
  bool debugInfo = false;
  bool verified = false;
  int64_t largeElementLimit = -1;
};

}  // namespace kova

namespace ruda {
template <>
struct DenseMapInfo<kova::OperationName> {
  static kova::OperationName getEmptyKey() {
    return kova::OperationName::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static kova::OperationName getTombstoneKey() {
    return kova::OperationName::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(kova::OperationName name) {
    return static_cast<unsigned>(ruda::hash_value(name.getAsOpaquePointer()));
  }
  static bool isEqual(kova::OperationName a, kova::OperationName b) { return a == b; }
};

/// isa/cast/dyn_cast of OpFoldResult to Attribute classes or Value.
template <typename To>
struct CastInfo<To, kova::OpFoldResult> {
  static bool isPossible(const kova::OpFoldResult &r) {
    if constexpr (std::is_same_v<To, kova::Value>)
      return r.is<kova::Value>();
    else if constexpr (std::is_same_v<To, kova::Attribute>)
      return r.is<kova::Attribute>();
    else if constexpr (std::is_base_of_v<kova::Attribute, To>)
      return r.is<kova::Attribute>() && ruda::isa<To>(r.get<kova::Attribute>());
    else
      return r.is<kova::Value>() && ruda::isa<To>(r.get<kova::Value>());
  }
  static To doCast(const kova::OpFoldResult &r) {
    if constexpr (std::is_same_v<To, kova::Value> || std::is_same_v<To, kova::Attribute>)
      return r.get<To>();
    else if constexpr (std::is_base_of_v<kova::Attribute, To>)
      return ruda::cast<To>(r.get<kova::Attribute>());
    else
      return ruda::cast<To>(r.get<kova::Value>());
  }
  static To castFailed() { return To(); }
  static To doCastIfPossible(const kova::OpFoldResult &r) {
    return isPossible(r) ? doCast(r) : castFailed();
  }
};
}  // namespace ruda

#endif  // KOVA_IR_OPERATIONSUPPORT_H
