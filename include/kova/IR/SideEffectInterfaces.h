// Side effects of operations, as far as the rewriting layer needs them: an
// operation is effect-free when it has the Pure trait, when it implements
// MemoryEffectOpInterface and reports no effects, or when it has
// RecursiveMemoryEffects and everything nested in it is effect-free.
// Everything else, unregistered operations included, has unknown effects.
//
// Implemented in platform/IR/SideEffects.cpp.
#ifndef KOVA_IR_SIDEEFFECTINTERFACES_H
#define KOVA_IR_SIDEEFFECTINTERFACES_H

#include "kova/IR/OpDefinition.h"

namespace kova {

namespace MemoryEffects {
enum class EffectKind { Allocate, Free, Read, Write };

/// One effect of an operation, on a value (or on unknown state when the
/// value is null).
class EffectInstance {
public:
  EffectInstance(EffectKind kind, Value value = {}) : kind(kind), value(value) {}
  EffectKind getEffect() const { return kind; }
  Value getValue() const { return value; }

private:
  EffectKind kind;
  Value value;
};
}  // namespace MemoryEffects

namespace detail {
struct MemoryEffectOpInterfaceTraits {
  struct Concept {
    void (*getEffects)(Operation *op,
                       ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model()
        : Concept{[](Operation *op, ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
            ruda::cast<ConcreteOp>(op).getEffects(effects);
          }} {}
  };
};
}  // namespace detail

/// Operations that report their effects; an op class lists
/// MemoryEffectOpInterface::Trait and defines
/// `void getEffects(SmallVectorImpl<MemoryEffects::EffectInstance> &)`.
class KOVA_EXPORT MemoryEffectOpInterface
    : public OpInterface<MemoryEffectOpInterface, detail::MemoryEffectOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  void getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
    getImpl()->getEffects(getOperation(), effects);
  }
  /// Whether the operation reports no effect at all.
  bool hasNoEffect() {
    ruda::SmallVector<MemoryEffects::EffectInstance, 2> effects;
    getEffects(effects);
    return effects.empty();
  }
};

/// Whether `op` has no side effects (see the file comment).
KOVA_EXPORT bool isMemoryEffectFree(Operation *op);
/// Whether `op` is pure: effect-free (there is no speculation model).
KOVA_EXPORT bool isPure(Operation *op);
/// Whether `op` can be erased: no uses of its results, effect-free, and not
/// a terminator, a symbol (an operation with a `sym_name`, such as a
/// function), a module or an unregistered operation.
KOVA_EXPORT bool isOpTriviallyDead(Operation *op);
/// Whether `op` would be trivially dead if its results had no uses.
KOVA_EXPORT bool wouldOpBeTriviallyDead(Operation *op);

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::MemoryEffectOpInterface)

#endif  // KOVA_IR_SIDEEFFECTINTERFACES_H
