// Matchers over the IR: `matchPattern(value, m_Constant(&attr))` binds the
// constant value of a constant-like defining operation.
#ifndef KOVA_IR_MATCHERS_H
#define KOVA_IR_MATCHERS_H

#include "kova/IR/OpDefinition.h"

namespace kova {

namespace detail {
/// Matches a constant-like operation whose fold gives an attribute of class
/// AttrT, and binds it.
template <typename AttrT>
struct constant_op_binder {
  AttrT *bindValue;
  explicit constant_op_binder(AttrT *bindValue) : bindValue(bindValue) {}

  bool match(Operation *op) {
    if (!op || !op->hasTrait<OpTrait::ConstantLike>())
      return false;
    ruda::SmallVector<OpFoldResult, 1> folded;
    if (failed(op->fold(ArrayRef<Attribute>(), folded)) || folded.size() != 1)
      return false;
    Attribute attr = folded.front().template dyn_cast<Attribute>();
    if (!attr)
      return false;
    auto typed = ruda::dyn_cast<AttrT>(attr);
    if (!typed)
      return false;
    if (bindValue)
      *bindValue = typed;
    return true;
  }
};
}  // namespace detail

inline detail::constant_op_binder<Attribute> m_Constant(Attribute *bind = nullptr) {
  return detail::constant_op_binder<Attribute>(bind);
}
template <typename AttrT>
detail::constant_op_binder<AttrT> m_Constant(AttrT *bind) {
  return detail::constant_op_binder<AttrT>(bind);
}

/// Whether the defining operation of `value` matches `pattern`.
template <typename Pattern>
bool matchPattern(Value value, Pattern &&pattern) {
  if (!value)
    return false;
  Operation *op = value.getDefiningOp();
  return op && pattern.match(op);
}
template <typename Pattern>
bool matchPattern(Operation *op, Pattern &&pattern) {
  return op && pattern.match(op);
}

}  // namespace kova

#endif  // KOVA_IR_MATCHERS_H
