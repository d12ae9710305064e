// TypeID: the identity of a C++ class, used wherever the IR asks "is this
// type/attribute/operation/interface/trait of class X" without RTTI.
//
// Every process holds exactly one identity per class although the platform is
// split into shared libraries: a class's identity is the address of an
// exported, constant-initialised object defined once, in the library that
// defines the class:
//
//   // in the header, after the class, at global namespace:
//   KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::IntegerType)
//   // in exactly one .cpp of the defining library, at global namespace:
//   KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::IntegerType)
//
// Classes used only inside one binary (tests, tools) may instead use
// KOVA_DEFINE_INLINE_TYPE_ID(Class) in their header or source file.
// Traits are templates; their identity is that of `detail::TraitTypeTag<T>`
// (KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID / KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID).
// Querying the identity of a class that declares none is a compile error.
#ifndef KOVA_IR_TYPEID_H
#define KOVA_IR_TYPEID_H

#include "kova/IR/Export.h"
#include "ruda/Hashing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kova {

namespace detail {
/// The object whose address is a class's identity. Constant-initialised.
struct TypeIDStorage {
  const char *name;
};

/// Specialised for every class that has an identity; see the macros below.
template <typename T, typename = void>
struct TypeIDResolver;

/// The tag class standing for a trait template in identity queries.
template <template <typename> class Trait>
struct TraitTypeTag {};
}  // namespace detail

class TypeID {
public:
  constexpr TypeID() = default;

  template <typename T>
  static TypeID get() {
    return detail::TypeIDResolver<T>::resolveTypeID();
  }
  template <template <typename> class Trait>
  static TypeID get() {
    return get<detail::TraitTypeTag<Trait>>();
  }

  static constexpr TypeID getFromOpaquePointer(const void *ptr) { return TypeID(ptr); }
  constexpr const void *getAsOpaquePointer() const { return storage; }

  /// The class name given to the declaring macro ("" for anonymous ids).
  const char *getName() const {
    return storage ? static_cast<const detail::TypeIDStorage *>(storage)->name : "";
  }

  explicit operator bool() const { return storage != nullptr; }
  friend constexpr bool operator==(TypeID a, TypeID b) { return a.storage == b.storage; }
  friend constexpr bool operator!=(TypeID a, TypeID b) { return a.storage != b.storage; }
  friend constexpr bool operator<(TypeID a, TypeID b) {
    return std::less<const void *>()(a.storage, b.storage);
  }

private:
  constexpr explicit TypeID(const void *ptr) : storage(ptr) {}
  const void *storage = nullptr;
};

inline ruda::hash_code hash_value(TypeID id) {
  return ruda::hash_value(id.getAsOpaquePointer());
}

/// An identity owned by an object rather than by a class: its address is the
/// identity. Used for passes and other run-time-made tokens.
class SelfOwningTypeID {
public:
  SelfOwningTypeID() = default;
  SelfOwningTypeID(const SelfOwningTypeID &) = delete;
  SelfOwningTypeID &operator=(const SelfOwningTypeID &) = delete;
  TypeID getTypeID() const { return TypeID::getFromOpaquePointer(&storage); }
  operator TypeID() const { return getTypeID(); }

private:
  detail::TypeIDStorage storage{"<self-owning>"};
};

/// Hands out fresh identities that live as long as the allocator.
class TypeIDAllocator {
public:
  TypeID allocate() {
    std::lock_guard<std::mutex> lock(mutex);
    ids.push_back(std::make_unique<detail::TypeIDStorage>(detail::TypeIDStorage{"<allocated>"}));
    return TypeID::getFromOpaquePointer(ids.back().get());
  }

private:
  std::mutex mutex;
  std::vector<std::unique_ptr<detail::TypeIDStorage>> ids;
};

}  // namespace kova

template <>
struct std::hash<kova::TypeID> {
  size_t operator()(kova::TypeID id) const {
    return std::hash<const void *>()(id.getAsOpaquePointer());
  }
};

/// Declares the identity of CLASS (fully qualified). At global namespace.
#define KOVA_DECLARE_EXPLICIT_TYPE_ID(CLASS)                                         \
  namespace kova::detail {                                                           \
  template <>                                                                        \
  struct TypeIDResolver<CLASS> {                                                     \
    KOVA_EXPORT static const TypeIDStorage storage;                                  \
    static TypeID resolveTypeID() { return TypeID::getFromOpaquePointer(&storage); } \
  };                                                                                 \
  }

/// Defines the identity declared by KOVA_DECLARE_EXPLICIT_TYPE_ID, once.
#define KOVA_DEFINE_EXPLICIT_TYPE_ID(CLASS)                             \
  namespace kova::detail {                                              \
  constinit const TypeIDStorage TypeIDResolver<CLASS>::storage{#CLASS}; \
  }

/// An identity for a class used inside a single binary only (tests, tools).
#define KOVA_DEFINE_INLINE_TYPE_ID(CLASS)                   \
  namespace kova::detail {                                  \
  template <>                                               \
  struct TypeIDResolver<CLASS> {                            \
    static TypeID resolveTypeID() {                         \
      static constinit const TypeIDStorage storage{#CLASS}; \
      return TypeID::getFromOpaquePointer(&storage);        \
    }                                                       \
  };                                                        \
  }

#define KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(TRAIT) \
  KOVA_DECLARE_EXPLICIT_TYPE_ID(::kova::detail::TraitTypeTag<TRAIT>)
#define KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(TRAIT) \
  KOVA_DEFINE_EXPLICIT_TYPE_ID(::kova::detail::TraitTypeTag<TRAIT>)
#define KOVA_DEFINE_INLINE_TRAIT_TYPE_ID(TRAIT) \
  KOVA_DEFINE_INLINE_TYPE_ID(::kova::detail::TraitTypeTag<TRAIT>)

#endif  // KOVA_IR_TYPEID_H
