// OwningOpRef: sole ownership of a detached top-level operation, erased when
// the owner is destroyed (like a unique_ptr for operations).
#ifndef KOVA_IR_OWNINGOPREF_H
#define KOVA_IR_OWNINGOPREF_H

#include "kova/IR/Operation.h"

#include <utility>

namespace kova {

// Holds one handle, a pointer or an op class with getOperation(), where null means nothing is
// owned; moves hand it over through release(), while destruction and move assignment erase through
// reset().
template <typename OpTy>
class OwningOpRef {
public:
  OwningOpRef(std::nullptr_t = nullptr) {}
  OwningOpRef(OpTy op) : op(op) {}
  OwningOpRef(OwningOpRef &&other) noexcept : op(other.release()) {}
  OwningOpRef &operator=(OwningOpRef &&other) noexcept {
    // On self-assignment, reset() would erase the operation and leave null behind.
    if (this != &other) {
      reset();
      op = other.release();
    }
    return *this;
  }
  OwningOpRef(const OwningOpRef &) = delete;
  OwningOpRef &operator=(const OwningOpRef &) = delete;
  ~OwningOpRef() { reset(); }

  OpTy get() const { return op; }
  OpTy operator*() const { return op; }
  auto operator->() const {
    if constexpr (std::is_pointer_v<OpTy>)
      return op;
    else
      return &const_cast<OpTy &>(op);
  }
  explicit operator bool() const { return bool(op); }

  /// Gives up ownership.
  OpTy release() {
    OpTy result = op;
    // Nulled so that the destructor does not erase what the caller now owns.
    op = OpTy(nullptr);
    return result;
  }
  void reset() {
    if (op)
      getOperationOf(op)->erase();
    op = OpTy(nullptr);
  }

private:
  static Operation *getOperationOf(OpTy value) {
    if constexpr (std::is_pointer_v<OpTy>)
      return value;
    else
      return value.getOperation();
  }
  OpTy op = OpTy(nullptr);
};

}  // namespace kova

#endif  // KOVA_IR_OWNINGOPREF_H
