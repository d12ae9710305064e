// Attribute: a value handle to a uniqued, immutable compile-time value of some
// context (an integer, a string, a dense tensor, a location, a dialect
// attribute). Attributes are compared by identity. Concrete attribute
// classes derive from Attribute through `AttrBase<Concrete, Base, Storage,
// Traits...>`, exactly as types do through TypeBase (see Types.h); a
// dialect registers them with `addAttributes<...>()`.
#ifndef KOVA_IR_ATTRIBUTES_H
#define KOVA_IR_ATTRIBUTES_H

#include "kova/IR/Types.h"

namespace kova {

// Wraps a pointer to context-owned, uniqued storage in a small handle that is copied by value.
// AttributeUniquer::get obtains the storage for a class and its parameters, and each storage
// points to the AbstractAttribute record of its class. Type ID, dialect, trait and interface
// queries all follow that path from handle to storage to record. Since equal parameters in one
// context share one storage, equality and both hash adapters work on the pointer alone and never
// read the contents.
class Attribute;
class StringAttr;

namespace detail {
struct AttributeUniquer;
}  // namespace detail

/// The registered description of an attribute class (see AbstractRecord in
/// Types.h).
class KOVA_EXPORT AbstractAttribute : public detail::AbstractRecord<AbstractAttribute> {
  friend class detail::AbstractRecord<AbstractAttribute>;
  using AbstractRecord::AbstractRecord;
  static constexpr const char *recordKind = "an attribute class";
};

/// Base of every attribute storage.
class KOVA_EXPORT AttributeStorage : public StorageUniquer::BaseStorage {
public:
  const AbstractAttribute &getAbstractAttribute() const { return *abstractAttribute; }
  // Has to run before the storage is queried: the record pointer starts null and
  // getAbstractAttribute dereferences it unchecked. For parametric classes the callback in
  // AttributeUniquer::get makes this call.
  void initialize(const AbstractAttribute &attr) { abstractAttribute = &attr; }

  AttributeStorage() = default;

private:
  const AbstractAttribute *abstractAttribute = nullptr;
};

using DefaultAttributeStorage = AttributeStorage;

class KOVA_EXPORT Attribute {
public:
  using ImplType = AttributeStorage;
  using AbstractTy = AbstractAttribute;

  template <typename ConcreteType, typename BaseType, typename StorageType,
            template <typename T> class... Traits>
  using AttrBase = detail::StorageUserBase<ConcreteType, BaseType, StorageType,
                                           detail::AttributeUniquer, Traits...>;

  constexpr Attribute() = default;
  /* implicit */ Attribute(const ImplType *impl) : impl(const_cast<ImplType *>(impl)) {}

  bool operator==(Attribute other) const { return impl == other.impl; }
  bool operator!=(Attribute other) const { return impl != other.impl; }
  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }

  // Reads through impl without a null check, as do getDialect, getAbstractAttribute and hasTrait,
  // so test the handle first when it may be null.
  TypeID getTypeID() const { return impl->getAbstractAttribute().getTypeID(); }
  KovaContext *getContext() const;
  Dialect &getDialect() const { return impl->getAbstractAttribute().getDialect(); }
  const AbstractTy &getAbstractAttribute() const { return impl->getAbstractAttribute(); }

  template <typename... Tys>
  bool isa() const;
  template <typename U>
  U dyn_cast() const;
  template <typename U>
  U dyn_cast_or_null() const;
  template <typename U>
  U cast() const;

  template <template <typename T> class Trait>
  bool hasTrait() const {
    return getAbstractAttribute().hasTrait(TypeID::get<Trait>());
  }

  void print(ruda::raw_ostream &os) const;
  void dump() const;

  ImplType *getImpl() const { return impl; }
  const void *getAsOpaquePointer() const { return impl; }
  // Inverse of getAsOpaquePointer. The pointer is not checked, which also lets DenseMapInfo build
  // marker handles that point to no storage.
  static Attribute getFromOpaquePointer(const void *ptr) {
    return Attribute(reinterpret_cast<const ImplType *>(ptr));
  }

protected:
  ImplType *impl = nullptr;
};

inline ruda::hash_code hash_value(Attribute attr) {
  return ruda::hash_value(attr.getImpl());
}
KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, Attribute attr);

namespace AttributeTrait {
template <typename ConcreteType, template <typename> class TraitType>
class TraitBase {
protected:
  // The downcast is valid only because ConcreteType derives from its own trait. The handle comes
  // back by value, sharing the same storage.
  ConcreteType getInstance() const { return *static_cast<const ConcreteType *>(this); }
};
}  // namespace AttributeTrait

/// Base of attribute interfaces (see InterfaceSupport.h).
template <typename ConcreteType, typename Traits>
class AttributeInterface : public detail::Interface<ConcreteType, Attribute, Traits, Attribute,
                                                    AttributeTrait::TraitBase> {
public:
  using Base = AttributeInterface<ConcreteType, Traits>;
  using InterfaceBase =
      detail::Interface<ConcreteType, Attribute, Traits, Attribute, AttributeTrait::TraitBase>;
  using InterfaceBase::InterfaceBase;

  // The null test must come first, because getInterfaceFor reads the class record through the
  // handle.
  static bool classof(Attribute attr) { return attr && getInterfaceFor(attr) != nullptr; }
  static const typename Traits::Concept *getInterfaceFor(Attribute attr) {
    return attr.getAbstractAttribute().template getInterface<ConcreteType>();
  }
};

namespace detail {
/// Creates and registers attributes through the context's attribute uniquer.
struct KOVA_EXPORT AttributeUniquer {
  // Chooses the path at compile time from T's storage class. Plain AttributeStorage means there is
  // nothing to tell instances apart, so the context holds a single instance per TypeID; any other
  // storage is looked up by TypeID and the arguments.
  template <typename T, typename... Args>
  static T get(KovaContext *ctx, Args &&...args) {
    using Storage = typename T::ImplType;
    if constexpr (std::is_same_v<Storage, AttributeStorage>) {
      static_assert(sizeof...(Args) == 0, "an attribute without storage takes no parameters");
      return T(getSingleton(ctx, T::getTypeID()));
    } else {
      TypeID id = T::getTypeID();
      // The callback attaches the class record to the storage, looked up by the same id in the
      // same context.
      return T(getUniquer(ctx).template get<Storage>(
          [ctx, id](Storage *storage) { storage->initialize(AbstractAttribute::lookup(id, ctx)); },
          id, std::forward<Args>(args)...));
    }
  }
  template <typename T>
  static void registerAttribute(KovaContext *ctx) {
    // Only parameterless classes need their instance set up here, for get to fetch later through
    // getSingleton; for parametric classes this does nothing.
    if constexpr (std::is_same_v<typename T::ImplType, AttributeStorage>)
      registerSingleton(ctx, T::getTypeID());
  }

  static StorageUniquer &getUniquer(KovaContext *ctx);
  static AttributeStorage *getSingleton(KovaContext *ctx, TypeID id);
  static void registerSingleton(KovaContext *ctx, TypeID id);
};
}  // namespace detail

template <typename... Tys>
bool Attribute::isa() const {
  return ruda::isa<Tys...>(*this);
}
template <typename U>
U Attribute::dyn_cast() const {
  return ruda::dyn_cast<U>(*this);
}
template <typename U>
U Attribute::dyn_cast_or_null() const {
  // Unlike the other casts here, this one takes a null handle and gives back a null U.
  return ruda::dyn_cast_if_present<U>(*this);
}
template <typename U>
U Attribute::cast() const {
  return ruda::cast<U>(*this);
}

}  // namespace kova

namespace ruda {
template <>
struct DenseMapInfo<kova::Attribute> {
  // Marker keys are compared and hashed as bare pointers and must never be queried. With 64-bit
  // pointers this one is 0xFFFFFFFFFFFFF000 and the tombstone 0xFFFFFFFFFFFFE000. Both differ from
  // null, so a null Attribute can itself be a key.
  static kova::Attribute getEmptyKey() {
    return kova::Attribute::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static kova::Attribute getTombstoneKey() {
    return kova::Attribute::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(kova::Attribute a) {
    return static_cast<unsigned>(ruda::hash_value(a.getAsOpaquePointer()));
  }
  static bool isEqual(kova::Attribute a, kova::Attribute b) { return a == b; }
};
}  // namespace ruda

template <>
struct std::hash<kova::Attribute> {
  size_t operator()(kova::Attribute a) const {
    return std::hash<const void *>()(a.getAsOpaquePointer());
  }
};

#endif  // KOVA_IR_ATTRIBUTES_H
