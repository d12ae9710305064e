// Interfaces: a way to call class-specific code through a handle of a
// general kind (a Type, an Attribute, an Operation*) without virtual
// functions in the IR objects. Each interface has a Concept (an aggregate of
// function pointers) and a Model<T> (a Concept filled in for class T). A
// class that implements the interface lists `TheInterface::Trait` among its
// traits; registration then stores one Model per interface in the class's
// InterfaceMap, keyed by the interface's TypeID.
//
//   struct FooTraits {
//     struct Concept { int (*getFoo)(Operation *op); };
//     template <typename ConcreteOp>
//     struct Model : Concept {
//       Model() : Concept{[](Operation *op) { return cast<ConcreteOp>(op).getFoo(); }} {}
//     };
//   };
//   class FooInterface : public OpInterface<FooInterface, FooTraits> {
//   public:
//     using OpInterface::OpInterface;
//     int getFoo() { return getImpl()->getFoo(getOperation()); }
//   };
//   KOVA_DECLARE_EXPLICIT_TYPE_ID(FooInterface)   // at global namespace
#ifndef KOVA_IR_INTERFACESUPPORT_H
#define KOVA_IR_INTERFACESUPPORT_H

#include "kova/IR/TypeID.h"
#include "ruda/ArrayRef.h"
#include "ruda/Compiler.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kova {
namespace detail {

/// Marks the Trait of an interface, so registration can find interface models
/// among the traits of a class.
struct InterfaceTraitMarker {};

template <typename T>
constexpr bool isInterfaceTrait = std::is_base_of_v<InterfaceTraitMarker, T>;

/// The interfaces a class implements: a sorted list of (interface TypeID,
/// concept pointer). Owns its concepts.
class KOVA_EXPORT InterfaceMap {
public:
  InterfaceMap() = default;
  InterfaceMap(InterfaceMap &&other) noexcept : entries(std::move(other.entries)) {
    other.entries.clear();
  }
  InterfaceMap &operator=(InterfaceMap &&other) noexcept {
    if (this != &other) {
      destroy();
      entries = std::move(other.entries);
      other.entries.clear();
    }
    return *this;
  }
  InterfaceMap(const InterfaceMap &) = delete;
  InterfaceMap &operator=(const InterfaceMap &) = delete;
  ~InterfaceMap() { destroy(); }

  /// The map of the interface models among `Traits` (others are ignored).
  template <typename... Traits>
  static InterfaceMap get() {
    InterfaceMap map;
    (map.addIfInterface<Traits>(), ...);
    return map;
  }

  void *lookup(TypeID interfaceID) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), interfaceID,
                               [](const Entry &e, TypeID id) { return e.id < id; });
    return it != entries.end() && it->id == interfaceID ? it->conceptImpl : nullptr;
  }
  template <typename Interface>
  typename Interface::Concept *lookup() const {
    return static_cast<typename Interface::Concept *>(lookup(Interface::getInterfaceID()));
  }
  bool contains(TypeID interfaceID) const { return lookup(interfaceID) != nullptr; }

  /// Adds the model `Model` for `interfaceID` unless one is present.
  template <typename Model>
  void insertModel(TypeID interfaceID) {
    if (contains(interfaceID))
      return;
    void *mem = std::malloc(sizeof(Model));
    if (!mem)
      ruda::reportOutOfMemory(__FILE__, __LINE__);
    new (mem) Model();
    insert(interfaceID, mem, [](void *p) {
      static_cast<Model *>(p)->~Model();
      std::free(p);
    });
  }

private:
  struct Entry {
    TypeID id;
    void *conceptImpl;
    void (*deleter)(void *);
  };

  template <typename Trait>
  void addIfInterface() {
    if constexpr (isInterfaceTrait<Trait>)
      insertModel<typename Trait::ModelT>(Trait::getInterfaceID());
  }
  void insert(TypeID id, void *conceptPtr, void (*deleter)(void *)) {
    auto it = std::lower_bound(entries.begin(), entries.end(), id,
                               [](const Entry &e, TypeID key) { return e.id < key; });
    entries.insert(it, Entry{id, conceptPtr, deleter});
  }
  void destroy() {
    for (Entry &e : entries)
      e.deleter(e.conceptImpl);
    entries.clear();
  }

  std::vector<Entry> entries;
};

/// The common part of type, attribute and operation interfaces.
/// `ValueT` is the handle kind (Type, Attribute, Operation*); `BaseType` the
/// class the interface handle derives from; `BaseTrait` the trait base of the
/// handle kind.
template <typename ConcreteType, typename ValueT, typename Traits, typename BaseType,
          template <typename, template <typename> class> class BaseTrait>
class Interface : public BaseType {
public:
  using Concept = typename Traits::Concept;
  template <typename T>
  using Model = typename Traits::template Model<T>;
  using InterfaceBase = Interface;

  Interface(ValueT t = ValueT())
      : BaseType(t), conceptImpl(t ? ConcreteType::getInterfaceFor(t) : nullptr) {}
  Interface(std::nullptr_t) : BaseType(ValueT()), conceptImpl(nullptr) {}
  Interface(ValueT t, const Concept *conceptImpl) : BaseType(t), conceptImpl(conceptImpl) {}

  static TypeID getInterfaceID() { return TypeID::get<ConcreteType>(); }

  /// Listed among a class's traits to implement the interface.
  template <typename ConcreteT>
  struct Trait : public BaseTrait<ConcreteT, Trait>, public InterfaceTraitMarker {
    using ModelT = Model<ConcreteT>;
    static TypeID getInterfaceID() { return ConcreteType::getInterfaceID(); }
  };

protected:
  const Concept *getImpl() const { return conceptImpl; }

private:
  const Concept *conceptImpl;
};

}  // namespace detail
}  // namespace kova

#endif  // KOVA_IR_INTERFACESUPPORT_H
