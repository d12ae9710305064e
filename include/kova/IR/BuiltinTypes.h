// The builtin types: integers (with signedness), index, none, the float
// formats (behind the FloatType interface), complex, vectors, ranked and
// unranked tensors (behind the ShapedType interface) and function types.
#ifndef KOVA_IR_BUILTINTYPES_H
#define KOVA_IR_BUILTINTYPES_H

#include "kova/IR/Types.h"
#include "kova/IR/ValueRange.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>

namespace ruda {
// Defines small handle classes over storage objects that are looked up by key, so that a type's
// parameters live in its storage and the handle only reads them. Creation goes from a static `get`
// through a key to the storage's `hashKey`, `operator==` and `construct`, which must agree on what
// makes two types equal. FloatType and ShapedType reach the concrete classes through tables of
// function pointers, filled by a Model per class, instead of virtual methods. Changing a type
// means cloning it: the `clone` methods build another type and leave the present one as it is.
struct fltSemantics;
}  // namespace ruda

namespace kova {

/// The size of a dimension that is not static: the most negative 64-bit value.
inline constexpr int64_t dynamicSize = std::numeric_limits<int64_t>::min();

//===----------------------------------------------------------------------===//
// Storage classes
//===----------------------------------------------------------------------===//

namespace detail {
// Signedness is part of the key, so i32 and a signed 32-bit integer are different types. It is
// held as a plain unsigned because the enum is declared later, inside IntegerType;
// IntegerType::getSignedness casts it back.
struct IntegerTypeStorage : public TypeStorage {
  using KeyTy = std::pair<unsigned, unsigned>;  // width, signedness
  IntegerTypeStorage(unsigned width, unsigned signedness) : width(width), signedness(signedness) {}
  bool operator==(const KeyTy &key) const { return width == key.first && signedness == key.second; }
  static IntegerTypeStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<IntegerTypeStorage>()) IntegerTypeStorage(key.first, key.second);
  }
  unsigned width;
  unsigned signedness;
};

/// Storage of a type with a shape, an element type and an optional
/// attribute (tensors: encoding; vectors: unused).
struct ShapedTypeStorage : public TypeStorage {
  using KeyTy = std::tuple<ArrayRef<int64_t>, Type, const void *>;
  // Keeps the shape as a view and copies nothing, so the array passed in must live as long as the
  // storage. `construct` sees to that.
  ShapedTypeStorage(ArrayRef<int64_t> shape, Type elementType, const void *extra)
      : shape(shape), elementType(elementType), extra(extra) {}
  // The size test has to come before std::equal, which is given no end for the second range. For
  // shape {2, 3} against key {2}, the sizes 2 and 1 differ and the comparison stops before reading
  // past the key.
  bool operator==(const KeyTy &key) const {
    return elementType == std::get<1>(key) && extra == std::get<2>(key) &&
           shape.size() == std::get<0>(key).size() &&
           std::equal(shape.begin(), shape.end(), std::get<0>(key).begin());
  }
  // Hashes exactly the three parts that operator== compares, so equal keys get equal hashes. The
  // dimensions are hashed as raw bytes, 16 of them for {2, 3}. A part added to the key must be
  // added in both places.
  static ruda::hash_code hashKey(const KeyTy &key) {
    const ArrayRef<int64_t> &s = std::get<0>(key);
    return ruda::hash_combine(
        ruda::hash_code(ruda::hashing::detail::hashBytes(s.data(), s.size() * sizeof(int64_t))),
        std::get<1>(key), std::get<2>(key));
  }
  // The key's shape points at the caller's array, which may be gone after the lookup, so the
  // dimensions are first copied into the allocator and the storage refers to that copy.
  static ShapedTypeStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<ShapedTypeStorage>())
        ShapedTypeStorage(a.copyInto(std::get<0>(key)), std::get<1>(key), std::get<2>(key));
  }
  ArrayRef<int64_t> shape;
  Type elementType;
  // An untyped pointer compared by address. RankedTensorType::getEncoding turns it back into an
  // Attribute, so for tensors it must be null or an attribute's opaque pointer.
  const void *extra;
};

// Serves both ComplexType and UnrankedTensorType. The key is the element type alone and does not
// tell which of the two it belongs to.
struct ElementTypeStorage : public TypeStorage {
  using KeyTy = Type;
  explicit ElementTypeStorage(Type elementType) : elementType(elementType) {}
  bool operator==(const KeyTy &key) const { return elementType == key; }
  static ElementTypeStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<ElementTypeStorage>()) ElementTypeStorage(key);
  }
  Type elementType;
};

// Holds inputs and results in one array, inputs first, split at `numInputs`. For (i32, f32) -> i1
// the array has three entries and numInputs is 2: the first two are the inputs, the rest the
// results.
struct FunctionTypeStorage : public TypeStorage {
  using KeyTy = std::pair<ArrayRef<Type>, ArrayRef<Type>>;
  FunctionTypeStorage(unsigned numInputs, ArrayRef<Type> inputsAndResults)
      : numInputs(numInputs), inputsAndResults(inputsAndResults) {}
  // Compares the two lists one by one, not the joined array: (i32, f32) -> () and (i32) -> f32
  // join to the same entries but are different types.
  bool operator==(const KeyTy &key) const {
    return getInputs() == key.first && getResults() == key.second;
  }
  // Each list is hashed on its own before the two hashes are combined, so the place of the split
  // counts in the hash as it does in operator==.
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(ruda::hash_combine_range(key.first.begin(), key.first.end()),
                              ruda::hash_combine_range(key.second.begin(), key.second.end()));
  }
  // The key has two separate arrays while the constructor takes one, so this step has to join
  // them, inputs first, in memory that outlives the key.
  static FunctionTypeStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key);
  ArrayRef<Type> getInputs() const { return inputsAndResults.take_front(numInputs); }
  ArrayRef<Type> getResults() const { return inputsAndResults.drop_front(numInputs); }
  // Must not exceed the size of `inputsAndResults`: both getters cut the array here, and
  // FunctionType::getNumResults subtracts it from the size in unsigned arithmetic.
  unsigned numInputs;
  ArrayRef<Type> inputsAndResults;
};
}  // namespace detail

//===----------------------------------------------------------------------===//
// Interfaces
//===----------------------------------------------------------------------===//

namespace detail {
struct FloatTypeInterfaceTraits {
  struct Concept {
    const ruda::fltSemantics &(*getFloatSemantics)(Type type);
  };
  template <typename ConcreteType>
  struct Model : Concept {
    // The lambda captures nothing, which is what lets it convert to the plain function pointer in
    // Concept.
    Model()
        : Concept{[](Type type) -> const ruda::fltSemantics & {
            // Rewraps the storage pointer as the concrete class, so the call reaches that class's
            // own method. Called on a FloatType instead, it would come back through this table
            // without end. The type passed in must really be a ConcreteType.
            return ConcreteType(type.getImpl()).getFloatSemantics();
          }} {}
  };
};

// A class with the ShapedType trait has to provide cloneWith, getElementType, hasRank and getShape
// itself, since Model calls them by name on the concrete class.
struct ShapedTypeInterfaceTraits {
  struct Concept {
    // Returns a plain Type because ShapedType is declared only further down; ShapedType::cloneWith
    // wraps the result again.
    Type (*cloneWith)(Type type, std::optional<ArrayRef<int64_t>> shape, Type elementType);
    Type (*getElementType)(Type type);
    bool (*hasRank)(Type type);
    ArrayRef<int64_t> (*getShape)(Type type);
  };
  template <typename ConcreteType>
  struct Model : Concept {
    // The lambdas fill Concept by position, so their order must follow the order of its members.
    Model()
        : Concept{[](Type t, std::optional<ArrayRef<int64_t>> shape, Type elementType) -> Type {
                    return ConcreteType(t.getImpl()).cloneWith(shape, elementType);
                  },
                  [](Type t) -> Type { return ConcreteType(t.getImpl()).getElementType(); },
                  [](Type t) { return ConcreteType(t.getImpl()).hasRank(); },
                  [](Type t) { return ConcreteType(t.getImpl()).getShape(); }} {}
  };
};
}  // namespace detail

/// The interface of every floating-point type.
class KOVA_EXPORT FloatType : public TypeInterface<FloatType, detail::FloatTypeInterfaceTraits> {
public:
  using Base::Base;
  // Here getImpl() gives the interface's function table, not the type's storage, so the type
  // itself is passed along as an argument.
  const ruda::fltSemantics &getFloatSemantics() const {
    return getImpl()->getFloatSemantics(*this);
  }
  /// The width in bits of the format (4 for f4E2M1FN, 32 for f32, ...).
  unsigned getWidth() const;
  /// The number of significand bits including the implicit one.
  unsigned getFPMantissaWidth() const;
};

/// The interface of tensors and vectors: a shape and an element type.
class KOVA_EXPORT ShapedType : public TypeInterface<ShapedType, detail::ShapedTypeInterfaceTraits> {
public:
  using Base::Base;

  /// The size of a dynamic dimension (alias of kova::dynamicSize).
  static constexpr int64_t kDynamic = dynamicSize;
  // Tests for the one sentinel value, not for negative sizes: isDynamic(-1) is false and
  // isStatic(-1) is true.
  static constexpr bool isDynamic(int64_t size) { return size == kDynamic; }
  static constexpr bool isStatic(int64_t size) { return size != kDynamic; }
  /// The number of elements of a static shape; -1 when a dimension is
  /// dynamic or negative, or when the product overflows 64 bits.
  static int64_t getNumElements(ArrayRef<int64_t> shape);
  static bool isDynamicShape(ArrayRef<int64_t> shape);

  Type getElementType() const { return getImpl()->getElementType(*this); }
  /// The bit width of the element type (integer or float), else 0.
  unsigned getElementTypeBitWidth() const { return getElementType().getIntOrFloatBitWidth(); }
  // The way to tell an unranked type from one of rank 0, as both have an empty shape and getRank()
  // gives 0 for both.
  bool hasRank() const { return getImpl()->hasRank(*this); }
  /// The rank; 0 for an unranked type.
  int64_t getRank() const { return hasRank() ? int64_t(getShape().size()) : 0; }
  /// The dimensions; empty for an unranked type.
  ArrayRef<int64_t> getShape() const { return getImpl()->getShape(*this); }
  /// The size of dimension `idx`; dynamicSize when out of range or unranked.
  int64_t getDimSize(unsigned idx) const {
    ArrayRef<int64_t> shape = getShape();
    // Needs no rank test: an unranked type has an empty shape, so no index passes the bound. For
    // shape {4, 8}, index 1 gives 8 and index 2 gives kDynamic.
    return idx < shape.size() ? shape[idx] : kDynamic;
  }
  // Also true for an index past the rank, so a true result does not prove that the dimension
  // exists.
  bool isDynamicDim(unsigned idx) const { return isDynamic(getDimSize(idx)); }
  int64_t getNumDynamicDims() const;
  // The rank is tested first because an unranked type's empty shape holds no dimension that could
  // mark it as dynamic.
  bool hasStaticShape() const { return hasRank() && !isDynamicShape(getShape()); }
  // False whenever this type has a dynamic dimension, even if `shape` lists the very same sizes.
  // Use getShape() to compare such shapes.
  bool hasStaticShape(ArrayRef<int64_t> shape) const {
    return hasStaticShape() && getShape() == shape;
  }
  /// The number of elements; -1 when not static or on overflow.
  int64_t getNumElements() const { return hasRank() ? getNumElements(getShape()) : -1; }

  /// The same kind of type with a new shape (the current one when absent;
  /// an unranked tensor given a shape becomes ranked) and element type; a
  /// ranked tensor keeps its encoding.
  ShapedType cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const {
    return ShapedType(getImpl()->cloneWith(*this, shape, elementType));
  }
  ShapedType clone(ArrayRef<int64_t> shape, Type elementType) const {
    return cloneWith(shape, elementType);
  }
  ShapedType clone(ArrayRef<int64_t> shape) const { return cloneWith(shape, getElementType()); }
  ShapedType clone(Type elementType) const {
    // An unranked type must pass nullopt here. Its getShape() is empty but would count as a given
    // shape, and the result would be a ranked tensor of rank 0 instead of an unranked one.
    return cloneWith(hasRank() ? std::optional<ArrayRef<int64_t>>(getShape()) : std::nullopt,
                     elementType);
  }
};

//===----------------------------------------------------------------------===//
// Integer, index, none
//===----------------------------------------------------------------------===//

class KOVA_EXPORT IntegerType
    : public Type::TypeBase<IntegerType, Type, detail::IntegerTypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.integer";

  // The values 0, 1 and 2 are what the storage keeps and compares as its second key part.
  enum SignednessSemantics : uint32_t { Signless, Signed, Unsigned };
  /// Widths from 1 up to kMaxWidth.
  static constexpr unsigned kMaxWidth = (1u << 24) - 1;

  // Leaving out the signedness asks for a signless integer, which is a different type from the
  // signed one of the same width.
  static IntegerType get(KovaContext *context, unsigned width,
                         SignednessSemantics signedness = Signless);
  // Takes a function that makes the diagnostic, not a finished one, so none has to be built for
  // valid parameters.
  static LogicalResult verifyInvariants(ruda::function_ref<InFlightDiagnostic()> emitError,
                                        unsigned width, SignednessSemantics signedness);

  unsigned getWidth() const { return getImpl()->width; }
  SignednessSemantics getSignedness() const {
    return static_cast<SignednessSemantics>(getImpl()->signedness);
  }
  // Signless is a case of its own: for i32 both isSigned() and isUnsigned() are false, so the
  // negation of one does not imply the other.
  bool isSignless() const { return getSignedness() == Signless; }
  bool isSigned() const { return getSignedness() == Signed; }
  bool isUnsigned() const { return getSignedness() == Unsigned; }
};

// Has no parameters and so uses the bare TypeStorage; `get` needs nothing but the context. It is
// not an IntegerType, and a cast to that class does not cover it.
class KOVA_EXPORT IndexType : public Type::TypeBase<IndexType, Type, TypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.index";
  static IndexType get(KovaContext *context);
  /// Index values are stored and computed with 64 bits.
  static constexpr unsigned kInternalStorageBitWidth = 64;
};

class KOVA_EXPORT NoneType : public Type::TypeBase<NoneType, Type, TypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.none";
  static NoneType get(KovaContext *context);
};

//===----------------------------------------------------------------------===//
// Float types
//===----------------------------------------------------------------------===//

#define KOVA_BUILTIN_FLOAT_TYPE(CLASS, NAME)                                                    \
  class KOVA_EXPORT CLASS : public Type::TypeBase<CLASS, Type, TypeStorage, FloatType::Trait> { \
  public:                                                                                       \
    using Base::Base;                                                                           \
    static constexpr StringRef name = NAME;                                                     \
    static CLASS get(KovaContext *context);                                                     \
    const ruda::fltSemantics &getFloatSemantics() const;                                        \
    unsigned getWidth() const;                                                                  \
  };
// The macro only declares `get`, `getFloatSemantics` and `getWidth`, so a format added here also
// needs those three definitions, as well as an entry in the type ID list at the end of the header.
KOVA_BUILTIN_FLOAT_TYPE(BFloat16Type, "builtin.bf16")
KOVA_BUILTIN_FLOAT_TYPE(Float16Type, "builtin.f16")
KOVA_BUILTIN_FLOAT_TYPE(Float32Type, "builtin.f32")
KOVA_BUILTIN_FLOAT_TYPE(Float64Type, "builtin.f64")
KOVA_BUILTIN_FLOAT_TYPE(Float8E4M3FNType, "builtin.f8E4M3FN")
KOVA_BUILTIN_FLOAT_TYPE(Float8E5M2Type, "builtin.f8E5M2")
KOVA_BUILTIN_FLOAT_TYPE(Float6E2M3FNType, "builtin.f6E2M3FN")
KOVA_BUILTIN_FLOAT_TYPE(Float6E3M2FNType, "builtin.f6E3M2FN")
KOVA_BUILTIN_FLOAT_TYPE(Float4E2M1FNType, "builtin.f4E2M1FN")
KOVA_BUILTIN_FLOAT_TYPE(Float8E8M0FNUType, "builtin.f8E8M0FNU")
#undef KOVA_BUILTIN_FLOAT_TYPE

//===----------------------------------------------------------------------===//
// Complex, vector, tensors
//===----------------------------------------------------------------------===//

class KOVA_EXPORT ComplexType
    : public Type::TypeBase<ComplexType, Type, detail::ElementTypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.complex";
  /// The complex type of an integer or float element type.
  static ComplexType get(Type elementType);
  // ComplexType has an element type but not the ShapedType trait, so it must be read through this
  // class and not through ShapedType.
  Type getElementType() const { return getImpl()->elementType; }
};

// Derives from Type and not from ShapedType; the trait makes it usable as one. The getters here
// read the storage directly, without the detour through the function table.
class KOVA_EXPORT VectorType
    : public Type::TypeBase<VectorType, Type, detail::ShapedTypeStorage, ShapedType::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.vector";
  static VectorType get(ArrayRef<int64_t> shape, Type elementType);
  // A view into the type's storage, not a copy.
  ArrayRef<int64_t> getShape() const { return getImpl()->shape; }
  Type getElementType() const { return getImpl()->elementType; }
  bool hasRank() const { return true; }
  int64_t getRank() const { return int64_t(getShape().size()); }
  VectorType cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const;
};

/// The base of ranked and unranked tensor types.
class KOVA_EXPORT TensorType : public ShapedType {
public:
  using ShapedType::ShapedType;
  // The concrete tensor classes do not inherit from TensorType in C++, so casts to it depend on
  // this test. ShapedType alone is too wide, since vectors have that interface too.
  static bool classof(Type type);
  /// A tensor with `shape` (ranked) or the current shape, and the encoding
  /// of a ranked tensor kept.
  TensorType cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const;
  // The two overloads declared here hide those of ShapedType, including the one that takes only an
  // element type. For that, call cloneWith with nullopt and the new element type.
  TensorType clone(ArrayRef<int64_t> shape, Type elementType) const {
    return cloneWith(shape, elementType);
  }
  TensorType clone(ArrayRef<int64_t> shape) const { return cloneWith(shape, getElementType()); }
  /// Whether `type` may be the element type of a tensor.
  static bool isValidElementType(Type type);
};

class KOVA_EXPORT RankedTensorType
    : public Type::TypeBase<RankedTensorType, Type, detail::ShapedTypeStorage, ShapedType::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.tensor";
  // The encoding is part of the type's identity: the same shape and element type with another
  // encoding give a different type.
  static RankedTensorType get(ArrayRef<int64_t> shape, Type elementType, Attribute encoding = {});
  ArrayRef<int64_t> getShape() const { return getImpl()->shape; }
  Type getElementType() const { return getImpl()->elementType; }
  /// The encoding attribute, or null.
  Attribute getEncoding() const { return Attribute::getFromOpaquePointer(getImpl()->extra); }
  bool hasRank() const { return true; }
  int64_t getRank() const { return int64_t(getShape().size()); }
  // Keeps to the same rule as ShapedType::getDimSize, so a caller gets the same answer through
  // either class.
  int64_t getDimSize(unsigned idx) const {
    return idx < getShape().size() ? getShape()[idx] : dynamicSize;
  }
  int64_t getNumElements() const { return ShapedType::getNumElements(getShape()); }
  bool hasStaticShape() const { return !ShapedType::isDynamicShape(getShape()); }
  bool isDynamicDim(unsigned idx) const { return getDimSize(idx) == dynamicSize; }
  /// Keeps the encoding; an absent shape keeps the current shape.
  TensorType cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const;
  // Passes the encoding on explicitly, since `get` would otherwise default it to null and give a
  // different type. Unlike cloneWith, the result is statically a RankedTensorType.
  RankedTensorType clone(ArrayRef<int64_t> shape) const {
    return get(shape, getElementType(), getEncoding());
  }
  RankedTensorType clone(Type elementType) const {
    return get(getShape(), elementType, getEncoding());
  }
};

// The storage has room for the element type only, so an unranked tensor carries neither a shape
// nor an encoding.
class KOVA_EXPORT UnrankedTensorType
    : public Type::TypeBase<UnrankedTensorType, Type, detail::ElementTypeStorage,
                            ShapedType::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.unranked_tensor";
  static UnrankedTensorType get(Type elementType);
  Type getElementType() const { return getImpl()->elementType; }
  bool hasRank() const { return false; }
  // Looks the same as the shape of a rank 0 tensor; check hasRank() before drawing conclusions
  // from it.
  ArrayRef<int64_t> getShape() const { return {}; }
  // Returns the common base because the class of the result depends on the argument: ranked when a
  // shape is given, unranked when it is absent.
  TensorType cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const;
};

//===----------------------------------------------------------------------===//
// Function type
//===----------------------------------------------------------------------===//

class KOVA_EXPORT FunctionType
    : public Type::TypeBase<FunctionType, Type, detail::FunctionTypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.function";
  // Takes the context explicitly because both lists may be empty, as in () -> (), leaving no type
  // to take it from.
  static FunctionType get(KovaContext *context, TypeRange inputs, TypeRange results);

  unsigned getNumInputs() const { return getImpl()->numInputs; }
  // The joined array holds both lists: with 3 entries and 2 inputs this gives 1.
  unsigned getNumResults() const {
    return unsigned(getImpl()->inputsAndResults.size()) - getImpl()->numInputs;
  }
  ArrayRef<Type> getInputs() const { return getImpl()->getInputs(); }
  ArrayRef<Type> getResults() const { return getImpl()->getResults(); }
  /// Input/result `i`; null when out of range.
  Type getInput(unsigned i) const { return i < getNumInputs() ? getInputs()[i] : Type(); }
  // Counts from the first result, not from the start of the joined array: with two inputs,
  // getResult(0) is entry 2 there.
  Type getResult(unsigned i) const { return i < getNumResults() ? getResults()[i] : Type(); }
  // Takes only the context from this type; both lists are replaced, so pass getInputs() or
  // getResults() to keep one.
  FunctionType clone(TypeRange inputs, TypeRange results) const {
    return get(getContext(), inputs, results);
  }
};

}  // namespace kova

// Stands outside the namespace, hence the qualified names. The list covers the two interfaces and
// each class built on TypeBase; TensorType is not in it, as it is only a view with its own
// classof.
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FloatType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::ShapedType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::IntegerType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::IndexType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::NoneType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::BFloat16Type)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float16Type)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float32Type)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float64Type)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float8E4M3FNType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float8E5M2Type)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float6E2M3FNType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float6E3M2FNType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float4E2M1FNType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::Float8E8M0FNUType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::ComplexType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::VectorType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::RankedTensorType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::UnrankedTensorType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FunctionType)

#endif  // KOVA_IR_BUILTINTYPES_H
