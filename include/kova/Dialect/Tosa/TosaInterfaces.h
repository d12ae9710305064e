// The TOSA operation interfaces and traits.
//
// - TosaOp: implemented by every operation of the dialect, tosa.yield
//   included; code that must treat TOSA operations generically tests for it.
// - QueryProfileInterface / QueryExtensionInterface: the groups of profiles
//   (extensions) an operation declares; validation requires one member of a
//   group to be enabled for an operation the compliance tables do not list.
// - OpTrait::tosa::TosaElementwiseOperator: the elementwise operations whose
//   operands broadcast against each other.
// - OpTrait::tosa::TosaShapeOperator: the operations on !tosa.shape values.
#ifndef KOVA_DIALECT_TOSA_TOSAINTERFACES_H
#define KOVA_DIALECT_TOSA_TOSAINTERFACES_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/IR/OpDefinition.h"
#include "ruda/SmallVector.h"

namespace kova {
namespace OpTrait::tosa {
template <typename ConcreteType>
class TosaElementwiseOperator : public TraitBase<ConcreteType, TosaElementwiseOperator> {};
template <typename ConcreteType>
class TosaShapeOperator : public TraitBase<ConcreteType, TosaShapeOperator> {};
}  // namespace OpTrait::tosa

namespace tosa {

namespace detail {
struct TosaOpInterfaceTraits {
  struct Concept {};
  template <typename ConcreteOp>
  struct Model : Concept {};
};

struct QueryProfileInterfaceTraits {
  struct Concept {
    ruda::SmallVector<ruda::ArrayRef<Profile>> (*getProfiles)(Operation *op);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model() : Concept{[](Operation *) { return ConcreteOp::getDeclaredProfiles(); }} {}
  };
};

struct QueryExtensionInterfaceTraits {
  struct Concept {
    ruda::SmallVector<ruda::ArrayRef<Extension>> (*getExtensions)(Operation *op);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model() : Concept{[](Operation *) { return ConcreteOp::getDeclaredExtensions(); }} {}
  };
};
}  // namespace detail

class KOVA_EXPORT TosaOp : public OpInterface<TosaOp, detail::TosaOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
};

class KOVA_EXPORT QueryProfileInterface
    : public OpInterface<QueryProfileInterface, detail::QueryProfileInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  /// The declared groups, each a list of profiles; empty when none.
  ruda::SmallVector<ruda::ArrayRef<Profile>> getProfiles() {
    return getImpl()->getProfiles(getOperation());
  }
};

class KOVA_EXPORT QueryExtensionInterface
    : public OpInterface<QueryExtensionInterface, detail::QueryExtensionInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  ruda::SmallVector<ruda::ArrayRef<Extension>> getExtensions() {
    return getImpl()->getExtensions(getOperation());
  }
};

}  // namespace tosa
}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::TosaOp)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::QueryProfileInterface)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::QueryExtensionInterface)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::tosa::TosaElementwiseOperator)
KOVA_DECLARE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::tosa::TosaShapeOperator)

#endif  // KOVA_DIALECT_TOSA_TOSAINTERFACES_H
