// The builtin attributes: scalars (IntegerAttr, FloatAttr, BoolAttr), strings,
// unit, types, arrays, dictionaries, dense arrays, symbol references, and
// (in DenseElementsAttr.h, included below) the tensor constants
// DenseElementsAttr and DenseResourceElementsAttr behind ElementsAttr.
#ifndef KOVA_IR_BUILTINATTRIBUTES_H
#define KOVA_IR_BUILTINATTRIBUTES_H

#include "kova/IR/Attributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Location.h"
#include "ruda/APFloat.h"
#include "ruda/APInt.h"
#include "ruda/APSInt.h"
#include "ruda/SmallVector.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <tuple>

namespace kova {

class NamedAttribute;
class FlatSymbolRefAttr;

//===----------------------------------------------------------------------===//
// Storage classes
//===----------------------------------------------------------------------===//

namespace detail {
struct StringAttrStorage : public AttributeStorage {
  using KeyTy = StringRef;
  explicit StringAttrStorage(StringRef value) : value(value) {}
  bool operator==(const KeyTy &key) const { return value == key; }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_code(ruda::hashing::detail::hashBytes(key.data(), key.size()));
  }
  static StringAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<StringAttrStorage>()) StringAttrStorage(a.copyInto(key));
  }
  StringRef value;
  /// The operation name spelled by this string, once one was made (an
  /// OperationName::Impl); lets name lookups skip the context's locks.
  mutable std::atomic<void *> operationName{nullptr};
  /// The file locations naming this string as their file, by line (see
  /// FileLineColLoc::get).
  mutable std::atomic<void *> fileLocations{nullptr};
};

struct IntegerAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, ruda::APInt>;
  IntegerAttrStorage(Type type, const ruda::APInt &value) : type(type), value(value) {}
  bool operator==(const KeyTy &key) const {
    return type == key.first && value.getBitWidth() == key.second.getBitWidth() &&
           value == key.second;
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(key.first, key.second.getBitWidth(), key.second.getZExtValue());
  }
  static IntegerAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<IntegerAttrStorage>()) IntegerAttrStorage(key.first, key.second);
  }
  Type type;
  ruda::APInt value;
};

/// A float attribute stores the bit pattern of its value in the format of
/// its type.
struct FloatAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, uint64_t>;
  FloatAttrStorage(Type type, uint64_t bits) : type(type), bits(bits) {}
  bool operator==(const KeyTy &key) const { return type == key.first && bits == key.second; }
  static FloatAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<FloatAttrStorage>()) FloatAttrStorage(key.first, key.second);
  }
  Type type;
  uint64_t bits;
};

struct TypeAttrStorage : public AttributeStorage {
  using KeyTy = Type;
  explicit TypeAttrStorage(Type value) : value(value) {}
  bool operator==(const KeyTy &key) const { return value == key; }
  static TypeAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<TypeAttrStorage>()) TypeAttrStorage(key);
  }
  Type value;
};

struct ArrayAttrStorage : public AttributeStorage {
  using KeyTy = ArrayRef<Attribute>;
  explicit ArrayAttrStorage(ArrayRef<Attribute> value) : value(value) {}
  bool operator==(const KeyTy &key) const {
    return value.size() == key.size() &&
           (key.empty() ||
            std::memcmp(value.data(), key.data(), key.size() * sizeof(Attribute)) == 0);
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_code(
        ruda::hashing::detail::hashBytes(key.data(), key.size() * sizeof(Attribute)));
  }
  static ArrayAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<ArrayAttrStorage>()) ArrayAttrStorage(a.copyInto(key));
  }
  ArrayRef<Attribute> value;
};

struct DenseArrayAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<Type, int64_t, ArrayRef<char>>;
  DenseArrayAttrStorage(Type elementType, int64_t size, ArrayRef<char> rawData)
      : elementType(elementType), size(size), rawData(rawData) {}
  bool operator==(const KeyTy &key) const {
    const ArrayRef<char> &raw = std::get<2>(key);
    return elementType == std::get<0>(key) && size == std::get<1>(key) &&
           rawData.size() == raw.size() &&
           (raw.empty() || std::memcmp(rawData.data(), raw.data(), raw.size()) == 0);
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    const ArrayRef<char> &raw = std::get<2>(key);
    return ruda::hash_combine(std::get<0>(key), std::get<1>(key),
                              ruda::hashing::detail::hashBytes(raw.data(), raw.size()));
  }
  static DenseArrayAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key);
  Type elementType;
  int64_t size;
  ArrayRef<char> rawData;
};

struct SymbolRefAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Attribute, ArrayRef<Attribute>>;
  SymbolRefAttrStorage(Attribute root, ArrayRef<Attribute> nested) : root(root), nested(nested) {}
  bool operator==(const KeyTy &key) const {
    return root == key.first && nested.size() == key.second.size() &&
           std::equal(nested.begin(), nested.end(), key.second.begin());
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(key.first,
                              ruda::hash_combine_range(key.second.begin(), key.second.end()));
  }
  static SymbolRefAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<SymbolRefAttrStorage>())
        SymbolRefAttrStorage(key.first, a.copyInto(key.second));
  }
  Attribute root;              // a StringAttr
  ArrayRef<Attribute> nested;  // FlatSymbolRefAttrs
};
}  // namespace detail

//===----------------------------------------------------------------------===//
// TypedAttr
//===----------------------------------------------------------------------===//

namespace detail {
struct TypedAttrInterfaceTraits {
  struct Concept {
    Type (*getType)(Attribute attr);
  };
  template <typename ConcreteAttr>
  struct Model : Concept {
    Model()
        : Concept{[](Attribute attr) -> Type { return ConcreteAttr(attr.getImpl()).getType(); }} {}
  };
};
}  // namespace detail

/// The interface of attributes that have a type (integers, floats, dense
/// elements, ...).
class KOVA_EXPORT TypedAttr
    : public AttributeInterface<TypedAttr, detail::TypedAttrInterfaceTraits> {
public:
  using Base::Base;
  Type getType() const { return getImpl()->getType(*this); }
};

//===----------------------------------------------------------------------===//
// Scalars
//===----------------------------------------------------------------------===//

class KOVA_EXPORT StringAttr
    : public Attribute::AttrBase<StringAttr, Attribute, detail::StringAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.string";
  static StringAttr get(KovaContext *context, StringRef value);
  /// The empty string.
  static StringAttr get(KovaContext *context);

  StringRef getValue() const { return getImpl()->value; }
  StringRef strref() const { return getValue(); }
  std::string str() const { return getValue().str(); }
  const char *data() const { return getValue().data(); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  operator StringRef() const { return getValue(); }
  int compare(StringAttr other) const { return getValue().compare(other.getValue()); }
  /// Strings order by content, not by identity.
  bool operator<(StringAttr other) const { return getValue() < other.getValue(); }
  /// The dialect named by the text before the first '.', if loaded.
  Dialect *getReferencedDialect() const;
};

/// A string attribute compares to text by content.
inline bool operator==(StringAttr lhs, StringRef rhs) {
  return lhs && lhs.getValue() == rhs;
}
inline bool operator!=(StringAttr lhs, StringRef rhs) {
  return !(lhs == rhs);
}
inline bool operator==(StringAttr lhs, StringAttr rhs) {
  return Attribute(lhs) == Attribute(rhs);
}
inline bool operator!=(StringAttr lhs, StringAttr rhs) {
  return Attribute(lhs) != Attribute(rhs);
}

class KOVA_EXPORT IntegerAttr
    : public Attribute::AttrBase<IntegerAttr, Attribute, detail::IntegerAttrStorage,
                                 TypedAttr::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.integer";
  using ValueType = ruda::APInt;

  /// The value is truncated or extended to the width of `type` (64 bits for
  /// index), by sign-extension unless the type is unsigned.
  static IntegerAttr get(Type type, const ruda::APInt &value);
  static IntegerAttr get(Type type, int64_t value);
  static IntegerAttr get(KovaContext *context, const ruda::APSInt &value);

  Type getType() const { return getImpl()->type; }
  ruda::APInt getValue() const { return getImpl()->value; }
  /// The value sign-extended to 64 bits.
  int64_t getInt() const { return getImpl()->value.getSExtValue(); }
  int64_t getSInt() const { return getImpl()->value.getSExtValue(); }
  uint64_t getUInt() const { return getImpl()->value.getZExtValue(); }
  /// The value with its type's signedness.
  ruda::APSInt getAPSInt() const;
};

/// An integer attribute of type i1.
class KOVA_EXPORT BoolAttr : public IntegerAttr {
public:
  using IntegerAttr::IntegerAttr;
  using ValueType = bool;
  static BoolAttr get(KovaContext *context, bool value);
  static bool classof(Attribute attr);
  bool getValue() const { return getImpl()->value.getZExtValue() != 0; }
};

class KOVA_EXPORT FloatAttr
    : public Attribute::AttrBase<FloatAttr, Attribute, detail::FloatAttrStorage, TypedAttr::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.float";
  using ValueType = ruda::APFloat;

  /// `value` is converted to the format of `type` (a float type), rounding
  /// to nearest, ties to even, when its semantics differ.
  static FloatAttr get(Type type, const ruda::APFloat &value);
  static FloatAttr get(Type type, double value);

  Type getType() const { return getImpl()->type; }
  ruda::APFloat getValue() const;
  double getValueAsDouble() const;
  static double getValueAsDouble(const ruda::APFloat &value);
};

class KOVA_EXPORT UnitAttr : public Attribute::AttrBase<UnitAttr, Attribute, AttributeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.unit";
  static UnitAttr get(KovaContext *context);
};

class KOVA_EXPORT TypeAttr
    : public Attribute::AttrBase<TypeAttr, Attribute, detail::TypeAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.type";
  static TypeAttr get(Type type);
  Type getValue() const { return getImpl()->value; }
};

//===----------------------------------------------------------------------===//
// NamedAttribute, ArrayAttr, DictionaryAttr
//===----------------------------------------------------------------------===//

/// A (name, attribute) pair, as held in dictionaries.
class KOVA_EXPORT NamedAttribute {
public:
  NamedAttribute() = default;
  NamedAttribute(StringAttr name, Attribute value) : name(name), value(value) {}

  StringAttr getName() const { return name; }
  /// The dialect named by the name's prefix (text before '.'), if loaded.
  Dialect *getNameDialect() const { return name.getReferencedDialect(); }
  Attribute getValue() const { return value; }
  void setName(StringAttr newName) { name = newName; }
  void setValue(Attribute newValue) { value = newValue; }

  /// Orders by name text.
  bool operator<(const NamedAttribute &rhs) const { return name.getValue() < rhs.name.getValue(); }
  bool operator<(StringRef rhs) const { return name.getValue() < rhs; }
  bool operator==(const NamedAttribute &rhs) const {
    return Attribute(name) == Attribute(rhs.name) && value == rhs.value;
  }
  bool operator!=(const NamedAttribute &rhs) const { return !(*this == rhs); }

private:
  StringAttr name;
  Attribute value;
};

inline ruda::hash_code hash_value(const NamedAttribute &attr) {
  return ruda::hash_combine(attr.getName(), attr.getValue());
}

class KOVA_EXPORT ArrayAttr
    : public Attribute::AttrBase<ArrayAttr, Attribute, detail::ArrayAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.array";
  using ValueType = ArrayRef<Attribute>;
  static ArrayAttr get(KovaContext *context, ArrayRef<Attribute> value);

  ArrayRef<Attribute> getValue() const { return getImpl()->value; }
  Attribute operator[](unsigned idx) const { return getValue()[idx]; }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  using iterator = ArrayRef<Attribute>::iterator;
  iterator begin() const { return getValue().begin(); }
  iterator end() const { return getValue().end(); }

  /// The elements that are of class `AttrTy`, cast to it.
  template <typename AttrTy>
  ruda::SmallVector<AttrTy> getAsRange() const {
    ruda::SmallVector<AttrTy> result;
    for (Attribute a : getValue())
      if (auto typed = ruda::dyn_cast_if_present<AttrTy>(a))
        result.push_back(typed);
    return result;
  }
};

namespace detail {
struct DictionaryAttrStorage : public AttributeStorage {
  using KeyTy = ArrayRef<NamedAttribute>;
  explicit DictionaryAttrStorage(ArrayRef<NamedAttribute> value) : value(value) {}
  bool operator==(const KeyTy &key) const {
    return value.size() == key.size() &&
           (key.empty() || std::memcmp(static_cast<const void *>(value.data()), key.data(),
                                       key.size() * sizeof(NamedAttribute)) == 0);
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_code(
        ruda::hashing::detail::hashBytes(key.data(), key.size() * sizeof(NamedAttribute)));
  }
  static DictionaryAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key);
  ArrayRef<NamedAttribute> value;
};
}  // namespace detail

/// A dictionary of attributes, sorted by name, names unique.
class KOVA_EXPORT DictionaryAttr
    : public Attribute::AttrBase<DictionaryAttr, Attribute, detail::DictionaryAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.dictionary";
  using ValueType = ArrayRef<NamedAttribute>;

  /// Sorts `value` by name; of entries with the same name the last is kept.
  static DictionaryAttr get(KovaContext *context, ArrayRef<NamedAttribute> value = {});
  /// `value` must already be sorted with unique names.
  static DictionaryAttr getWithSorted(KovaContext *context, ArrayRef<NamedAttribute> value);

  ArrayRef<NamedAttribute> getValue() const { return getImpl()->value; }
  /// The attribute named `name`, or null.
  Attribute get(StringRef name) const;
  Attribute get(StringAttr name) const { return get(name.getValue()); }
  std::optional<NamedAttribute> getNamed(StringRef name) const;
  bool contains(StringRef name) const { return bool(get(name)); }
  template <typename AttrTy>
  AttrTy getAs(StringRef name) const {
    return ruda::dyn_cast_if_present<AttrTy>(get(name));
  }

  using iterator = ArrayRef<NamedAttribute>::iterator;
  iterator begin() const { return getValue().begin(); }
  iterator end() const { return getValue().end(); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }

  /// Sorts `array` into `storage` by name (stable).
  static void sort(ArrayRef<NamedAttribute> array, ruda::SmallVectorImpl<NamedAttribute> &storage);
  static void sortInPlace(ruda::SmallVectorImpl<NamedAttribute> &array);
  /// The first entry whose name occurs twice, if any (sorting `array` first
  /// unless `isSorted`).
  static std::optional<NamedAttribute> findDuplicate(ruda::SmallVectorImpl<NamedAttribute> &array,
                                                     bool isSorted);
  /// Binary search in a sorted list.
  static std::optional<NamedAttribute> findInSorted(ArrayRef<NamedAttribute> array, StringRef name);
};

/// A mutable list of named attributes that is turned into a DictionaryAttr;
/// keeps track of whether it is sorted.
class KOVA_EXPORT NamedAttrList {
public:
  using iterator = ruda::SmallVectorImpl<NamedAttribute>::iterator;
  using const_iterator = ruda::SmallVectorImpl<NamedAttribute>::const_iterator;

  NamedAttrList() = default;
  NamedAttrList(ArrayRef<NamedAttribute> attributes) { assign(attributes); }
  NamedAttrList(DictionaryAttr attributes);
  NamedAttrList(std::initializer_list<NamedAttribute> attributes) {
    assign(ArrayRef<NamedAttribute>(attributes));
  }

  void assign(ArrayRef<NamedAttribute> range);
  void append(StringRef name, Attribute attr);
  void append(StringAttr name, Attribute attr) { push_back(NamedAttribute(name, attr)); }
  void append(ArrayRef<NamedAttribute> range) {
    for (const NamedAttribute &a : range)
      push_back(a);
  }
  void push_back(NamedAttribute newAttribute);
  template <typename... Args>
  void emplace_back(Args &&...args) {
    push_back(NamedAttribute(std::forward<Args>(args)...));
  }

  /// The attribute named `name`, or null.
  Attribute get(StringRef name) const;
  Attribute get(StringAttr name) const { return get(name.getValue()); }
  std::optional<NamedAttribute> getNamed(StringRef name) const;
  /// Adds or replaces; returns the previous value (or null).
  Attribute set(StringRef name, Attribute value);
  Attribute set(StringAttr name, Attribute value);
  /// Removes the entry; returns its value (or null).
  Attribute erase(StringRef name);
  Attribute erase(StringAttr name) { return erase(name.getValue()); }
  void clear() {
    attrs.clear();
    dictionarySorted = {};
  }

  /// The list as a uniqued dictionary (sorting it in place).
  DictionaryAttr getDictionary(KovaContext *context) const;
  /// The first duplicate name, if any (sorts the list).
  std::optional<NamedAttribute> findDuplicate() const;
  void sortInPlace() const;
  bool isSorted() const { return sorted; }

  ArrayRef<NamedAttribute> getAttrs() const { return attrs; }
  operator ArrayRef<NamedAttribute>() const { return attrs; }
  iterator begin() { return attrs.begin(); }
  iterator end() { return attrs.end(); }
  const_iterator begin() const { return attrs.begin(); }
  const_iterator end() const { return attrs.end(); }
  size_t size() const { return attrs.size(); }
  bool empty() const { return attrs.empty(); }
  bool operator==(const NamedAttrList &other) const;

private:
  mutable ruda::SmallVector<NamedAttribute, 4> attrs;
  mutable bool sorted = true;
  mutable DictionaryAttr dictionarySorted;
};

//===----------------------------------------------------------------------===//
// DenseArrayAttr
//===----------------------------------------------------------------------===//

/// An array of i1, i8, i16, i32, i64, f32 or f64 values stored contiguously
/// (i1 one byte per element).
class KOVA_EXPORT DenseArrayAttr
    : public Attribute::AttrBase<DenseArrayAttr, Attribute, detail::DenseArrayAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.dense_array";
  /// `rawData` holds `size` elements of `elementType` in host order.
  static DenseArrayAttr get(KovaContext *context, Type elementType, int64_t size,
                            ArrayRef<char> rawData);
  Type getElementType() const { return getImpl()->elementType; }
  int64_t size() const { return getImpl()->size; }
  bool empty() const { return size() == 0; }
  ArrayRef<char> getRawData() const { return getImpl()->rawData; }
};

namespace detail {
/// The typed views DenseI32ArrayAttr etc. of DenseArrayAttr.
template <typename T>
class KOVA_EXPORT DenseArrayAttrImpl : public DenseArrayAttr {
public:
  using DenseArrayAttr::DenseArrayAttr;
  using ValueType = ArrayRef<T>;

  static DenseArrayAttrImpl get(KovaContext *context, ArrayRef<T> content);
  static bool classof(Attribute attr);

  ArrayRef<T> asArrayRef() const {
    ArrayRef<char> raw = getRawData();
    return ArrayRef<T>(reinterpret_cast<const T *>(raw.data()), size_t(size()));
  }
  operator ArrayRef<T>() const { return asArrayRef(); }
  T operator[](size_t index) const { return asArrayRef()[index]; }
  using iterator = typename ArrayRef<T>::iterator;
  iterator begin() const { return asArrayRef().begin(); }
  iterator end() const { return asArrayRef().end(); }
};

extern template class DenseArrayAttrImpl<bool>;
extern template class DenseArrayAttrImpl<int8_t>;
extern template class DenseArrayAttrImpl<int16_t>;
extern template class DenseArrayAttrImpl<int32_t>;
extern template class DenseArrayAttrImpl<int64_t>;
extern template class DenseArrayAttrImpl<float>;
extern template class DenseArrayAttrImpl<double>;
}  // namespace detail

using DenseBoolArrayAttr = detail::DenseArrayAttrImpl<bool>;
using DenseI8ArrayAttr = detail::DenseArrayAttrImpl<int8_t>;
using DenseI16ArrayAttr = detail::DenseArrayAttrImpl<int16_t>;
using DenseI32ArrayAttr = detail::DenseArrayAttrImpl<int32_t>;
using DenseI64ArrayAttr = detail::DenseArrayAttrImpl<int64_t>;
using DenseF32ArrayAttr = detail::DenseArrayAttrImpl<float>;
using DenseF64ArrayAttr = detail::DenseArrayAttrImpl<double>;

//===----------------------------------------------------------------------===//
// Symbol references
//===----------------------------------------------------------------------===//

/// A reference to a symbol: a root name and optional nested references
/// (`@outer::@inner`).
class KOVA_EXPORT SymbolRefAttr
    : public Attribute::AttrBase<SymbolRefAttr, Attribute, detail::SymbolRefAttrStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.symbol_ref";
  static SymbolRefAttr get(StringAttr rootReference, ArrayRef<FlatSymbolRefAttr> nestedReferences);
  static SymbolRefAttr get(KovaContext *context, StringRef rootReference,
                           ArrayRef<FlatSymbolRefAttr> nestedReferences);
  /// A flat reference to `value`.
  static FlatSymbolRefAttr get(KovaContext *context, StringRef value);
  static FlatSymbolRefAttr get(StringAttr value);

  StringAttr getRootReference() const;
  /// The last nested reference, or the root when there is none.
  StringAttr getLeafReference() const;
  ArrayRef<FlatSymbolRefAttr> getNestedReferences() const;
};

/// A symbol reference without nested references.
class KOVA_EXPORT FlatSymbolRefAttr : public SymbolRefAttr {
public:
  using SymbolRefAttr::SymbolRefAttr;
  static FlatSymbolRefAttr get(KovaContext *context, StringRef value);
  static FlatSymbolRefAttr get(StringAttr value);
  static bool classof(Attribute attr);
  StringAttr getAttr() const { return getRootReference(); }
  StringRef getValue() const { return getAttr().getValue(); }
};

inline ArrayRef<FlatSymbolRefAttr> SymbolRefAttr::getNestedReferences() const {
  ArrayRef<Attribute> nested = getImpl()->nested;
  return ArrayRef<FlatSymbolRefAttr>(static_cast<const FlatSymbolRefAttr *>(nested.data()),
                                     nested.size());
}

}  // namespace kova

namespace ruda {
/// String attributes as map keys (symbol names): hashed and compared like
/// any attribute, by identity, which uniquing makes the same as by text.
template <>
struct DenseMapInfo<kova::StringAttr> : DenseMapInfo<kova::Attribute> {};
}  // namespace ruda

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::TypedAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::StringAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::IntegerAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FloatAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::UnitAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::TypeAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::ArrayAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::DictionaryAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::DenseArrayAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::SymbolRefAttr)

#include "kova/IR/DenseElementsAttr.h"

#endif  // KOVA_IR_BUILTINATTRIBUTES_H
