// Values: the SSA values of the IR. A Value is either an OpResult (a result
// of an operation) or a BlockArgument. Each value keeps an intrusive list of
// its uses (OpOperands), so use queries and updates are O(1) per use.
//
// Memory layout contract (relied on by inline code here and by Operation):
// an operation's results are stored immediately before the Operation object,
// in reverse order, as detail::OpResultImpl objects: result i is at
// `reinterpret_cast<OpResultImpl *>(op) - (i + 1)`.
#ifndef KOVA_IR_VALUE_H
#define KOVA_IR_VALUE_H

#include "kova/IR/Location.h"
#include "kova/IR/Types.h"
#include "ruda/STLExtras.h"
#include "ruda/iterator_range.h"

#include <cstdint>
#include <iterator>

namespace kova {

class Block;
class BlockArgument;
class OpOperand;
class OpResult;
class Operation;
class Region;
class Value;
class AsmState;

namespace detail {

/// The storage shared by results and block arguments.
class ValueImpl {
public:
  enum class Kind : uint32_t { OpResult, BlockArgument };

  Type getType() const { return type; }
  void setType(Type newType) { type = newType; }
  Kind getKind() const { return kind; }
  OpOperand *getFirstUse() const { return firstUse; }

protected:
  ValueImpl(Type type, Kind kind) : type(type), kind(kind) {}

private:
  friend class kova::OpOperand;
  friend class kova::Value;
  Type type;
  OpOperand *firstUse = nullptr;
  Kind kind;

protected:
  uint32_t index = 0;  // result number or argument number
};

/// An operation result; see the layout contract above.
class OpResultImpl : public ValueImpl {
public:
  OpResultImpl(Type type, unsigned resultNumber) : ValueImpl(type, Kind::OpResult) {
    index = resultNumber;
  }
  unsigned getResultNumber() const { return index; }
  Operation *getOwner() const {
    return reinterpret_cast<Operation *>(const_cast<OpResultImpl *>(this + index + 1));
  }
  /// The result `offset` positions after this one (results run backwards in
  /// memory).
  OpResultImpl *getNextResultAtOffset(intptr_t offset) { return this - offset; }
};

class BlockArgumentImpl : public ValueImpl {
public:
  BlockArgumentImpl(Type type, Block *owner, unsigned argNumber, Location loc)
      : ValueImpl(type, Kind::BlockArgument), owner(owner), loc(loc) {
    index = argNumber;
  }
  Block *getOwner() const { return owner; }
  unsigned getArgNumber() const { return index; }
  void setArgNumber(unsigned n) { index = n; }
  Location getLoc() const { return loc; }
  void setLoc(Location newLoc) { loc = newLoc; }
  void setOwner(Block *newOwner) { owner = newOwner; }

private:
  Block *owner;
  Location loc;
};

}  // namespace detail

/// A use of a value by an operation: one operand slot. Linked into the used
/// value's use list.
class KOVA_EXPORT OpOperand {
public:
  OpOperand(Operation *owner) : owner(owner) {}
  OpOperand(Operation *owner, Value value);
  OpOperand(const OpOperand &) = delete;
  OpOperand &operator=(const OpOperand &) = delete;
  ~OpOperand() { removeFromCurrent(); }

  /// The used value (null when the slot is empty).
  Value get() const;
  /// Points this slot at `value`, moving it between use lists.
  void set(Value value);
  /// Empties the slot.
  void drop() {
    removeFromCurrent();
    value = nullptr;
    nextUse = nullptr;
    back = nullptr;
  }
  /// Operation that owns this operand.
  Operation *getOwner() const { return owner; }
  /// The operand's index in its owner.
  unsigned getOperandNumber() const;
  OpOperand *getNextOperandUsingThisValue() const { return nextUse; }

  /// Moves the operand to a new slot address (used when operand storage
  /// grows); keeps it in the same use list.
  void moveTo(OpOperand &dest);

private:
  void insertIntoCurrent() {
    nextUse = value->firstUse;
    if (nextUse)
      nextUse->back = &nextUse;
    back = &value->firstUse;
    value->firstUse = this;
  }
  void removeFromCurrent() {
    if (!back)
      return;
    *back = nextUse;
    if (nextUse)
      nextUse->back = back;
  }

  friend class Value;
  detail::ValueImpl *value = nullptr;
  OpOperand *nextUse = nullptr;
  OpOperand **back = nullptr;
  Operation *owner;
};

/// Iterator over the uses of a value.
class ValueUseIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = OpOperand;
  using difference_type = std::ptrdiff_t;
  using pointer = OpOperand *;
  using reference = OpOperand &;

  ValueUseIterator(OpOperand *use = nullptr) : current(use) {}
  OpOperand &operator*() const { return *current; }
  OpOperand *operator->() const { return current; }
  OpOperand *getOperand() const { return current; }
  Operation *getUser() const { return current->getOwner(); }
  ValueUseIterator &operator++() {
    current = current->getNextOperandUsingThisValue();
    return *this;
  }
  ValueUseIterator operator++(int) {
    ValueUseIterator tmp = *this;
    ++*this;
    return tmp;
  }
  bool operator==(const ValueUseIterator &other) const { return current == other.current; }
  bool operator!=(const ValueUseIterator &other) const { return current != other.current; }

private:
  OpOperand *current;
};

/// Iterator over the users (owning operations) of a value's uses; a user
/// with several uses appears several times.
class ValueUserIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Operation *;
  using difference_type = std::ptrdiff_t;
  using pointer = Operation **;
  using reference = Operation *;

  ValueUserIterator(ValueUseIterator it = {}) : it(it) {}
  Operation *operator*() const { return it.getUser(); }
  Operation *operator->() const { return it.getUser(); }
  ValueUserIterator &operator++() {
    ++it;
    return *this;
  }
  ValueUserIterator operator++(int) {
    ValueUserIterator tmp = *this;
    ++it;
    return tmp;
  }
  bool operator==(const ValueUserIterator &other) const { return it == other.it; }
  bool operator!=(const ValueUserIterator &other) const { return it != other.it; }

private:
  ValueUseIterator it;
};

class KOVA_EXPORT Value {
public:
  constexpr Value(std::nullptr_t = nullptr) {}
  Value(detail::ValueImpl *impl) : impl(impl) {}

  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }
  bool operator==(const Value &other) const { return impl == other.impl; }
  bool operator!=(const Value &other) const { return impl != other.impl; }

  template <typename U>
  bool isa() const {
    return ruda::isa<U>(*this);
  }
  template <typename U>
  U dyn_cast() const {
    return ruda::dyn_cast<U>(*this);
  }
  template <typename U>
  U cast() const {
    return ruda::cast<U>(*this);
  }

  Type getType() const { return impl->getType(); }
  void setType(Type newType) { impl->setType(newType); }
  KovaContext *getContext() const { return getType().getContext(); }

  /// The operation that defines this value; null for a block argument.
  Operation *getDefiningOp() const {
    if (impl->getKind() == detail::ValueImpl::Kind::OpResult)
      return static_cast<detail::OpResultImpl *>(impl)->getOwner();
    return nullptr;
  }
  /// The defining operation if it is an `OpTy`, else null.
  template <typename OpTy>
  OpTy getDefiningOp() const {
    return ruda::dyn_cast_if_present<OpTy>(getDefiningOp());
  }

  /// The defining operation's location, or the block argument's.
  Location getLoc() const;
  void setLoc(Location loc);
  /// The region/block that holds the definition (null when detached).
  Region *getParentRegion() const;
  Block *getParentBlock() const;

  // Uses.
  using use_iterator = ValueUseIterator;
  using use_range = ruda::iterator_range<use_iterator>;
  using user_iterator = ValueUserIterator;
  using user_range = ruda::iterator_range<user_iterator>;

  use_iterator use_begin() const { return use_iterator(impl->firstUse); }
  use_iterator use_end() const { return use_iterator(); }
  use_range getUses() const { return {use_begin(), use_end()}; }
  user_iterator user_begin() const { return user_iterator(use_begin()); }
  user_iterator user_end() const { return user_iterator(use_end()); }
  user_range getUsers() const { return {user_begin(), user_end()}; }
  bool use_empty() const { return impl->firstUse == nullptr; }
  bool hasOneUse() const { return impl->firstUse && !impl->firstUse->nextUse; }
  OpOperand *getFirstUse() const { return impl->firstUse; }

  /// Drops every use of this value (the using slots become empty).
  void dropAllUses();
  /// Makes every use of this value use `newValue` instead.
  void replaceAllUsesWith(Value newValue);
  /// Same, except the uses owned by `exceptedUser`.
  void replaceAllUsesExcept(Value newValue, Operation *exceptedUser);
  /// Replaces the uses for which `shouldReplace` returns true.
  void replaceUsesWithIf(Value newValue, ruda::function_ref<bool(OpOperand &)> shouldReplace);
  /// Whether some use lies outside `block`.
  bool isUsedOutsideOfBlock(Block *block) const;

  /// Prints the value (its definition for a result; `<block argument>` with
  /// its type for a block argument).
  void print(ruda::raw_ostream &os) const;
  void dump() const;
  /// Prints the value's name as an operand (`%0`) in the context of its
  /// enclosing top-level operation.
  void printAsOperand(ruda::raw_ostream &os) const;

  detail::ValueImpl *getImpl() const { return impl; }
  void *getAsOpaquePointer() const { return impl; }
  static Value getFromOpaquePointer(const void *ptr) {
    return Value(reinterpret_cast<detail::ValueImpl *>(const_cast<void *>(ptr)));
  }

protected:
  detail::ValueImpl *impl = nullptr;
};

inline ruda::hash_code hash_value(Value v) {
  return ruda::hash_value(v.getAsOpaquePointer());
}
KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, Value value);

class KOVA_EXPORT OpResult : public Value {
public:
  using Value::Value;
  static bool classof(Value value) {
    return value.getImpl()->getKind() == detail::ValueImpl::Kind::OpResult;
  }
  Operation *getOwner() const { return getResultImpl()->getOwner(); }
  unsigned getResultNumber() const { return getResultImpl()->getResultNumber(); }

private:
  detail::OpResultImpl *getResultImpl() const { return static_cast<detail::OpResultImpl *>(impl); }
};

class KOVA_EXPORT BlockArgument : public Value {
public:
  using Value::Value;
  static bool classof(Value value) {
    return value.getImpl()->getKind() == detail::ValueImpl::Kind::BlockArgument;
  }
  Block *getOwner() const { return getArgImpl()->getOwner(); }
  unsigned getArgNumber() const { return getArgImpl()->getArgNumber(); }
  Location getLoc() const { return getArgImpl()->getLoc(); }
  void setLoc(Location loc) { getArgImpl()->setLoc(loc); }

private:
  detail::BlockArgumentImpl *getArgImpl() const {
    return static_cast<detail::BlockArgumentImpl *>(impl);
  }
};

namespace detail {
/// A value statically known to have a type of class `Ty`.
template <typename Ty>
class TypedValue : public Value {
public:
  using Value::Value;
  TypedValue() = default;
  TypedValue(Value value) : Value(value) {}
  static bool classof(Value value) { return ruda::isa<Ty>(value.getType()); }
  Ty getType() const { return ruda::cast<Ty>(Value::getType()); }
  void setType(Ty ty) { Value::setType(ty); }
};
}  // namespace detail
template <typename Ty>
using TypedValue = detail::TypedValue<Ty>;

inline Value OpOperand::get() const {
  return Value(value);
}
inline OpOperand::OpOperand(Operation *owner, Value v) : value(v.getImpl()), owner(owner) {
  if (value)
    insertIntoCurrent();
}
inline void OpOperand::set(Value v) {
  if (v.getImpl() == value)
    return;
  removeFromCurrent();
  value = v.getImpl();
  if (value)
    insertIntoCurrent();
  else {
    nextUse = nullptr;
    back = nullptr;
  }
}

}  // namespace kova

namespace ruda {
template <>
struct DenseMapInfo<kova::Value> {
  static kova::Value getEmptyKey() {
    return kova::Value::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static kova::Value getTombstoneKey() {
    return kova::Value::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(kova::Value v) {
    return static_cast<unsigned>(ruda::hash_value(v.getAsOpaquePointer()));
  }
  static bool isEqual(kova::Value a, kova::Value b) { return a == b; }
};
template <>
struct DenseMapInfo<kova::BlockArgument> : DenseMapInfo<kova::Value> {
  static kova::BlockArgument getEmptyKey() {
    return kova::BlockArgument(DenseMapInfo<kova::Value>::getEmptyKey().getImpl());
  }
  static kova::BlockArgument getTombstoneKey() {
    return kova::BlockArgument(DenseMapInfo<kova::Value>::getTombstoneKey().getImpl());
  }
};
template <>
struct DenseMapInfo<kova::OpResult> : DenseMapInfo<kova::Value> {
  static kova::OpResult getEmptyKey() {
    return kova::OpResult(DenseMapInfo<kova::Value>::getEmptyKey().getImpl());
  }
  static kova::OpResult getTombstoneKey() {
    return kova::OpResult(DenseMapInfo<kova::Value>::getTombstoneKey().getImpl());
  }
};
}  // namespace ruda

template <>
struct std::hash<kova::Value> {
  size_t operator()(kova::Value v) const { return std::hash<void *>()(v.getAsOpaquePointer()); }
};

#endif  // KOVA_IR_VALUE_H
