// Type: a value handle to a uniqued type object of some context. Types are
// compared by identity (two equal types are the same object). Concrete type
// classes (IntegerType, RankedTensorType, a dialect's types) derive from
// Type through `TypeBase<Concrete, Base, Storage, Traits...>`; type
// interfaces (FloatType, ShapedType) through `TypeInterface`.
//
// Defining a type (in any library):
//
//   struct ShapeTypeStorage : TypeStorage { ... see StorageUniquer.h ... };
//   class ShapeType : public Type::TypeBase<ShapeType, Type, ShapeTypeStorage> {
//   public:
//     using Base::Base;
//     static constexpr ruda::StringRef name = "tosa.shape";
//     static ShapeType get(KovaContext *ctx, unsigned rank) { return Base::get(ctx, rank); }
//     unsigned getRank() const { return getImpl()->rank; }
//   };
//   KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::ShapeType)
//
// and in the dialect's initialize(): `addTypes<ShapeType>();`. A type
// without parameters uses `TypeStorage` itself as its storage (a singleton).
#ifndef KOVA_IR_TYPES_H
#define KOVA_IR_TYPES_H

#include "kova/IR/InterfaceSupport.h"
#include "kova/IR/StorageUniquer.h"
#include "ruda/Casting.h"
#include "ruda/DenseMapInfo.h"
#include "ruda/Hashing.h"
#include "ruda/LogicalResult.h"
#include "ruda/STLExtras.h"

#include <cstdint>
#include <type_traits>

namespace ruda {
class raw_ostream;
}  // namespace ruda

namespace kova {

using ruda::ArrayRef;
using ruda::failed;
using ruda::failure;
using ruda::FailureOr;
using ruda::LogicalResult;
using ruda::ParseResult;
using ruda::StringRef;
using ruda::succeeded;
using ruda::success;

class Dialect;
class KovaContext;
class InFlightDiagnostic;
class Type;

namespace detail {
struct TypeUniquer;
template <typename ConcreteT, typename BaseT, typename StorageT, typename UniquerT,
          template <typename T> class... Traits>
class StorageUserBase;
}  // namespace detail

namespace detail {
/// The registered record of `typeID` in `context`, a type or an attribute
/// class (`what` names which in the internal error when there is none).
KOVA_EXPORT const void *lookupAbstractRecord(TypeID typeID, KovaContext *context, const char *what);

/// The registered description of a type or attribute class: its dialect,
/// identity, name, interfaces and traits. One per class per context;
/// AbstractType and AbstractAttribute are this record for their kind.
template <typename ConcreteT>
class AbstractRecord {
public:
  using HasTraitFn = bool (*)(TypeID);

  /// The registered record of `typeID`; aborts if the class was never
  /// registered with a loaded dialect (an internal error).
  static const ConcreteT &lookup(TypeID typeID, KovaContext *context) {
    return *static_cast<const ConcreteT *>(
        lookupAbstractRecord(typeID, context, ConcreteT::recordKind));
  }

  /// The record of class `T`, for its dialect to register.
  template <typename T>
  static ConcreteT get(Dialect &dialect) {
    StringRef name;
    if constexpr (requires { T::name; })
      name = T::name;
    return ConcreteT(dialect, T::getInterfaceMap(), T::getHasTraitFn(), T::getTypeID(), name);
  }

  Dialect &getDialect() const { return const_cast<Dialect &>(dialect); }
  TypeID getTypeID() const { return typeID; }
  /// The class's registered name, such as "builtin.integer" (may be empty).
  StringRef getName() const { return name; }

  template <typename T>
  typename T::Concept *getInterface() const {
    return interfaceMap.template lookup<T>();
  }
  bool hasInterface(TypeID interfaceID) const { return interfaceMap.contains(interfaceID); }
  bool hasTrait(TypeID traitID) const { return hasTraitFn(traitID); }

  AbstractRecord(AbstractRecord &&) = default;

protected:
  AbstractRecord(Dialect &dialect, InterfaceMap &&interfaceMap, HasTraitFn hasTraitFn,
                 TypeID typeID, StringRef name)
      : dialect(dialect),
        interfaceMap(std::move(interfaceMap)),
        hasTraitFn(hasTraitFn),
        typeID(typeID),
        name(name) {}

private:
  const Dialect &dialect;
  InterfaceMap interfaceMap;
  HasTraitFn hasTraitFn;
  TypeID typeID;
  StringRef name;
};
}  // namespace detail

/// The registered description of a type class.
class KOVA_EXPORT AbstractType : public detail::AbstractRecord<AbstractType> {
  friend class detail::AbstractRecord<AbstractType>;
  using AbstractRecord::AbstractRecord;
  static constexpr const char *recordKind = "a type class";
};

/// Base of every type storage.
class KOVA_EXPORT TypeStorage : public StorageUniquer::BaseStorage {
public:
  const AbstractType &getAbstractType() const { return *abstractType; }
  void initialize(const AbstractType &type) { abstractType = &type; }

  TypeStorage() = default;

private:
  const AbstractType *abstractType = nullptr;
};

/// The storage of a type without parameters.
using DefaultTypeStorage = TypeStorage;

class KOVA_EXPORT Type {
public:
  using ImplType = TypeStorage;
  using AbstractTy = AbstractType;

  template <typename ConcreteType, typename BaseType, typename StorageType,
            template <typename T> class... Traits>
  using TypeBase =
      detail::StorageUserBase<ConcreteType, BaseType, StorageType, detail::TypeUniquer, Traits...>;

  constexpr Type() = default;
  /* implicit */ Type(const ImplType *impl) : impl(const_cast<ImplType *>(impl)) {}

  bool operator==(Type other) const { return impl == other.impl; }
  bool operator!=(Type other) const { return impl != other.impl; }
  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }

  /// The identity of the type's class.
  TypeID getTypeID() const { return impl->getAbstractType().getTypeID(); }
  KovaContext *getContext() const;
  Dialect &getDialect() const { return impl->getAbstractType().getDialect(); }
  const AbstractTy &getAbstractType() const { return impl->getAbstractType(); }

  // Predicates of the builtin types.
  bool isIndex() const;
  bool isBF16() const;
  bool isF16() const;
  bool isF32() const;
  bool isF64() const;
  bool isFloat8E4M3FN() const;
  bool isFloat8E5M2() const;
  /// Whether this is an integer type of any signedness (of width `width`).
  bool isInteger() const;
  bool isInteger(unsigned width) const;
  bool isSignlessInteger() const;
  bool isSignlessInteger(unsigned width) const;
  bool isSignedInteger() const;
  bool isSignedInteger(unsigned width) const;
  bool isUnsignedInteger() const;
  bool isUnsignedInteger(unsigned width) const;
  bool isIntOrIndex() const;
  bool isIntOrFloat() const;
  bool isIntOrIndexOrFloat() const;
  bool isSignlessIntOrIndex() const;
  bool isSignlessIntOrFloat() const;
  bool isSignlessIntOrIndexOrFloat() const;
  /// The bit width of an integer or float type; 0 for other types.
  unsigned getIntOrFloatBitWidth() const;

  template <typename... Tys>
  bool isa() const;
  template <typename U>
  U dyn_cast() const;
  template <typename U>
  U cast() const;

  /// Whether the type's class has the trait `Trait`.
  template <template <typename T> class Trait>
  bool hasTrait() const {
    return getAbstractType().hasTrait(TypeID::get<Trait>());
  }

  void print(ruda::raw_ostream &os) const;
  void dump() const;

  ImplType *getImpl() const { return impl; }
  const void *getAsOpaquePointer() const { return impl; }
  static Type getFromOpaquePointer(const void *ptr) {
    return Type(reinterpret_cast<const ImplType *>(ptr));
  }

protected:
  ImplType *impl = nullptr;
};

inline ruda::hash_code hash_value(Type type) {
  return ruda::hash_value(type.getImpl());
}
KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, Type type);

namespace TypeTrait {
/// Base of type traits.
template <typename ConcreteType, template <typename> class TraitType>
class TraitBase {
protected:
  ConcreteType getType() const { return *static_cast<const ConcreteType *>(this); }
};
}  // namespace TypeTrait

/// Base of type interfaces (see InterfaceSupport.h).
template <typename ConcreteType, typename Traits>
class TypeInterface
    : public detail::Interface<ConcreteType, Type, Traits, Type, TypeTrait::TraitBase> {
public:
  using Base = TypeInterface<ConcreteType, Traits>;
  using InterfaceBase = detail::Interface<ConcreteType, Type, Traits, Type, TypeTrait::TraitBase>;
  using InterfaceBase::InterfaceBase;

  static bool classof(Type type) { return type && getInterfaceFor(type) != nullptr; }
  static const typename Traits::Concept *getInterfaceFor(Type type) {
    return type.getAbstractType().template getInterface<ConcreteType>();
  }
};

namespace detail {

/// Creates and registers types through the context's type uniquer.
struct KOVA_EXPORT TypeUniquer {
  template <typename T, typename... Args>
  static T get(KovaContext *ctx, Args &&...args) {
    using Storage = typename T::ImplType;
    if constexpr (std::is_same_v<Storage, TypeStorage>) {
      static_assert(sizeof...(Args) == 0, "a type without storage takes no parameters");
      return T(getSingleton(ctx, T::getTypeID()));
    } else {
      TypeID id = T::getTypeID();
      return T(getUniquer(ctx).template get<Storage>(
          [ctx, id](Storage *storage) { storage->initialize(AbstractType::lookup(id, ctx)); }, id,
          std::forward<Args>(args)...));
    }
  }
  template <typename T>
  static void registerType(KovaContext *ctx) {
    if constexpr (std::is_same_v<typename T::ImplType, TypeStorage>)
      registerSingleton(ctx, T::getTypeID());
  }

  static StorageUniquer &getUniquer(KovaContext *ctx);
  static TypeStorage *getSingleton(KovaContext *ctx, TypeID id);
  static void registerSingleton(KovaContext *ctx, TypeID id);
};

/// The common base of concrete types and attributes: identity, classof,
/// interfaces, traits, get/getChecked.
template <typename ConcreteT, typename BaseT, typename StorageT, typename UniquerT,
          template <typename T> class... Traits>
class StorageUserBase : public BaseT, public Traits<ConcreteT>... {
public:
  using BaseT::BaseT;
  using Base = StorageUserBase<ConcreteT, BaseT, StorageT, UniquerT, Traits...>;
  using ImplType = StorageT;
  using HasTraitFn = bool (*)(TypeID);

  static TypeID getTypeID() { return TypeID::get<ConcreteT>(); }

  template <typename T>
  static bool classof(T val) {
    static_assert(std::is_convertible_v<ConcreteT, T>, "casting from an unrelated handle");
    return val.getTypeID() == getTypeID();
  }

  static InterfaceMap getInterfaceMap() {
    return InterfaceMap::template get<Traits<ConcreteT>...>();
  }
  static HasTraitFn getHasTraitFn() {
    return [](TypeID id) {
      (void)id;
      return (traitMatches<Traits>(id) || ... || false);
    };
  }
  template <template <typename T> class Trait>
  static constexpr bool hasTrait() {
    return (std::is_same_v<Trait<ConcreteT>, Traits<ConcreteT>> || ... || false);
  }

  template <typename... Args>
  static ConcreteT get(KovaContext *ctx, Args &&...args) {
    return UniquerT::template get<ConcreteT>(ctx, std::forward<Args>(args)...);
  }
  /// Like get, after ConcreteT::verifyInvariants(emitError, args...) (if the
  /// class has one) succeeded; null otherwise.
  template <typename EmitErrorFn, typename... Args>
  static ConcreteT getChecked(EmitErrorFn &&emitError, KovaContext *ctx, Args... args) {
    if constexpr (requires { ConcreteT::verifyInvariants(emitError, args...); }) {
      if (failed(ConcreteT::verifyInvariants(emitError, args...)))
        return ConcreteT();
    }
    return UniquerT::template get<ConcreteT>(ctx, args...);
  }

  ImplType *getImpl() const { return static_cast<ImplType *>(BaseT::getImpl()); }

private:
  template <template <typename T> class Trait>
  static bool traitMatches(TypeID id) {
    if constexpr (requires { sizeof(TypeIDResolver<TraitTypeTag<Trait>>); })
      return id == TypeID::get<Trait>();
    else
      return false;
  }
};

}  // namespace detail

template <typename... Tys>
bool Type::isa() const {
  return ruda::isa<Tys...>(*this);
}
template <typename U>
U Type::dyn_cast() const {
  return ruda::dyn_cast<U>(*this);
}
template <typename U>
U Type::cast() const {
  return ruda::cast<U>(*this);
}

}  // namespace kova

namespace ruda {
template <>
struct DenseMapInfo<kova::Type> {
  static kova::Type getEmptyKey() {
    return kova::Type::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static kova::Type getTombstoneKey() {
    return kova::Type::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(kova::Type t) {
    return static_cast<unsigned>(ruda::hash_value(t.getAsOpaquePointer()));
  }
  static bool isEqual(kova::Type a, kova::Type b) { return a == b; }
};
}  // namespace ruda

template <>
struct std::hash<kova::Type> {
  size_t operator()(kova::Type t) const {
    return std::hash<const void *>()(t.getAsOpaquePointer());
  }
};

#endif  // KOVA_IR_TYPES_H
