// Ranges of values and types that do not own their elements: ValueRange and
// TypeRange (views over several kinds of storage), OperandRange and
// ResultRange (the operands/results of one operation), and their iterators.
// A range is only valid while the storage it views is.
#ifndef KOVA_IR_VALUERANGE_H
#define KOVA_IR_VALUERANGE_H

#include "kova/IR/Value.h"
#include "ruda/SmallVector.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace kova {

// Gives one indexable, sliceable interface over values and types that live in different kinds of
// storage. A shared base template keeps a base and a count, and hands each element access and each
// base shift to static functions of the derived range. The operand and result ranges keep a typed
// pointer; the value and type ranges keep a pointer plus a tag naming its storage, and switch on
// that tag at each access. Conversions run from operands or results to values, and from values to
// types, by rewrapping the pointer, so elements are computed on access and not copied.
class ValueRange;
class TypeRange;

namespace detail {
/// A random-access range of `count` elements computed from an opaque base
/// and an index: `Derived::dereference(base, index)` gives an element.
template <typename Derived, typename BaseT, typename T>
class IndexedRange {
public:
  // Keeps the base fixed and moves an index, because the step between elements depends on the
  // storage: results run backwards in memory. Dereferencing yields a T by value, so assigning to
  // `*it` changes a temporary and not the viewed storage.
  class iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T *;
    using reference = T;

    iterator() = default;
    iterator(BaseT base, ptrdiff_t index) : base(base), index(index) {}
    T operator*() const { return Derived::dereference(base, index); }
    T operator[](ptrdiff_t n) const { return Derived::dereference(base, index + n); }
    iterator &operator++() {
      ++index;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++index;
      return t;
    }
    iterator &operator--() {
      --index;
      return *this;
    }
    iterator operator--(int) {
      iterator t = *this;
      --index;
      return t;
    }
    iterator &operator+=(ptrdiff_t n) {
      index += n;
      return *this;
    }
    iterator &operator-=(ptrdiff_t n) {
      index -= n;
      return *this;
    }
    friend iterator operator+(iterator it, ptrdiff_t n) { return it += n; }
    friend iterator operator+(ptrdiff_t n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, ptrdiff_t n) { return it -= n; }
    // Differences and comparisons look at the index alone and ignore the base. Both iterators must
    // therefore come from the same range; index 2 of one range compares equal to index 2 of
    // another.
    friend ptrdiff_t operator-(const iterator &a, const iterator &b) { return a.index - b.index; }
    friend bool operator==(const iterator &a, const iterator &b) { return a.index == b.index; }
    friend bool operator!=(const iterator &a, const iterator &b) { return a.index != b.index; }
    friend bool operator<(const iterator &a, const iterator &b) { return a.index < b.index; }
    friend bool operator>(const iterator &a, const iterator &b) { return a.index > b.index; }
    friend bool operator<=(const iterator &a, const iterator &b) { return a.index <= b.index; }
    friend bool operator>=(const iterator &a, const iterator &b) { return a.index >= b.index; }
    BaseT getBase() const { return base; }
    ptrdiff_t getIndex() const { return index; }

  private:
    // Value-initialized, so a default-constructed iterator holds a null base and must be assigned
    // before it is dereferenced.
    BaseT base{};
    ptrdiff_t index = 0;
  };
  using value_type = T;
  using reverse_iterator = std::reverse_iterator<iterator>;

  IndexedRange() = default;
  // `count` is signed to match the iterator arithmetic but must not be negative, since size()
  // casts it to size_t.
  IndexedRange(BaseT base, ptrdiff_t count) : base(base), count(count) {}

  iterator begin() const { return iterator(base, 0); }
  iterator end() const { return iterator(base, count); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  size_t size() const { return static_cast<size_t>(count); }
  bool empty() const { return count == 0; }
  // There is no bounds check; `index` must be below size().
  T operator[](size_t index) const { return Derived::dereference(base, ptrdiff_t(index)); }
  T front() const { return (*this)[0]; }
  // The range must not be empty: size() - 1 would wrap around and the access would land outside
  // the storage.
  T back() const { return (*this)[size() - 1]; }

  /// The sub-range [n, n + len); clamped to the range.
  Derived slice(size_t n, size_t len) const {
    // `n` has to be clamped first, so that size() - n below cannot wrap. With 5 elements, slice(3,
    // 10) gives n = 3 and len = 2, while slice(7, 2) gives n = 5 and len = 0, an empty range.
    n = n > size() ? size() : n;
    len = len > size() - n ? size() - n : len;
    return Derived(Derived::offsetBase(base, ptrdiff_t(n)), ptrdiff_t(len));
  }
  // Passes size() as a deliberately large length and lets slice() cut it: dropping 2 of 5 asks for
  // slice(2, 5) and gets 3 elements.
  Derived drop_front(size_t n = 1) const { return slice(n, size()); }
  // The test avoids unsigned wraparound when more elements are dropped than exist: dropping 7 of 5
  // gives slice(0, 0), not a huge length that slice() would clamp back to the whole range.
  Derived drop_back(size_t n = 1) const { return slice(0, n > size() ? 0 : size() - n); }
  Derived take_front(size_t n = 1) const { return slice(0, n); }

  const BaseT &getBase() const { return base; }

protected:
  BaseT base{};
  ptrdiff_t count = 0;
};
}  // namespace detail

/// The operands of an operation (a view of its OpOperand slots).
class KOVA_EXPORT OperandRange : public detail::IndexedRange<OperandRange, OpOperand *, Value> {
public:
  using IndexedRange::IndexedRange;
  OperandRange(ruda::MutableArrayRef<OpOperand> operands)
      : IndexedRange(operands.data(), ptrdiff_t(operands.size())) {}
  // Reads the slot at each access, so a later OpOperand::set shows through an existing range. An
  // empty slot yields a null Value.
  static Value dereference(OpOperand *base, ptrdiff_t index) { return base[index].get(); }
  static OpOperand *offsetBase(OpOperand *base, ptrdiff_t n) { return base + n; }

  /// The index of the first operand in its owner.
  unsigned getBeginOperandIndex() const;
  TypeRange getTypes() const;
  TypeRange getType() const;
};

/// The results of an operation.
class KOVA_EXPORT ResultRange
    : public detail::IndexedRange<ResultRange, detail::OpResultImpl *, OpResult> {
public:
  using IndexedRange::IndexedRange;
  // `base` is the impl of the range's first result, and higher indices lie at lower addresses:
  // index 2 reads `base - 2`. After slice(1, n) the base is already one lower, so index 1 of the
  // slice is index 2 of the original range.
  static OpResult dereference(detail::OpResultImpl *base, ptrdiff_t index) {
    return OpResult(base->getNextResultAtOffset(index));
  }
  static detail::OpResultImpl *offsetBase(detail::OpResultImpl *base, ptrdiff_t n) {
    // An operation without results has no base to step from.
    return base ? base->getNextResultAtOffset(n) : base;
  }

  TypeRange getTypes() const;
  TypeRange getType() const;

  // Uses of all the results.
  bool use_empty() const;
  void replaceAllUsesWith(ValueRange values);
  /// The users of every result (an operation using several results appears
  /// once per use).
  ruda::SmallVector<Operation *, 4> getUsers() const;
};

namespace detail {
/// What a ValueRange or TypeRange views.
struct ValueRangeOwner {
  // Tells which type `ptr` must be cast back to. Types is meant for TypeRange; ValueRange has no
  // case for it and would read the array as Values.
  enum class Kind : unsigned char { Values, Operands, Results, Types };
  const void *ptr = nullptr;
  Kind kind = Kind::Values;
};
}  // namespace detail

/// A view of values held in an array of Values, of operands, or of results.
class KOVA_EXPORT ValueRange
    : public detail::IndexedRange<ValueRange, detail::ValueRangeOwner, Value> {
public:
  using Owner = detail::ValueRangeOwner;
  using IndexedRange::IndexedRange;

  ValueRange() = default;
  // Views the referenced Value itself as a one-element array, so that Value must outlive the
  // range. A range built from a temporary or a braced list may be passed as an argument but not
  // kept in a variable.
  ValueRange(const Value &value) : ValueRange(ArrayRef<Value>(value)) {}
  ValueRange(std::initializer_list<Value> values) : ValueRange(ArrayRef<Value>(values)) {}
  ValueRange(ArrayRef<Value> values)
      : IndexedRange(Owner{values.data(), Owner::Kind::Values}, ptrdiff_t(values.size())) {}
  // Viewing BlockArguments as an array of Values relies on BlockArgument adding no data members to
  // Value; otherwise the element stride would differ. The OpResult constructor relies on the same.
  ValueRange(ArrayRef<BlockArgument> values)
      : ValueRange(ArrayRef<Value>(static_cast<const Value *>(values.data()), values.size())) {}
  ValueRange(ArrayRef<OpResult> values)
      : ValueRange(ArrayRef<Value>(static_cast<const Value *>(values.data()), values.size())) {}
  ValueRange(ruda::MutableArrayRef<BlockArgument> values)
      : ValueRange(ArrayRef<BlockArgument>(values)) {}
  ValueRange(const ruda::SmallVectorImpl<Value> &values) : ValueRange(ArrayRef<Value>(values)) {}
  ValueRange(const std::vector<Value> &values) : ValueRange(ArrayRef<Value>(values)) {}
  ValueRange(OperandRange values)
      : IndexedRange(Owner{values.getBase(), Owner::Kind::Operands}, ptrdiff_t(values.size())) {}
  // Stores the OpResultImpl pointer unchanged. It passes through `void *`, so dereference() and
  // offsetBase() must cast back to exactly that type.
  ValueRange(ResultRange values)
      : IndexedRange(Owner{values.getBase(), Owner::Kind::Results}, ptrdiff_t(values.size())) {}

  static Value dereference(const Owner &owner, ptrdiff_t index) {
    switch (owner.kind) {
      case Owner::Kind::Operands:
        return static_cast<OpOperand *>(const_cast<void *>(owner.ptr))[index].get();
      case Owner::Kind::Results:
        return OpResult(static_cast<detail::OpResultImpl *>(const_cast<void *>(owner.ptr))
                            ->getNextResultAtOffset(index));
      default:
        return static_cast<const Value *>(owner.ptr)[index];
    }
  }
  // Keeps the kind, so a slice is read the same way as its source. Operands and values step
  // forward by `n`, results step backward.
  static Owner offsetBase(const Owner &owner, ptrdiff_t n) {
    switch (owner.kind) {
      case Owner::Kind::Operands:
        return {static_cast<const OpOperand *>(owner.ptr) + n, owner.kind};
      case Owner::Kind::Results:
        return {static_cast<detail::OpResultImpl *>(const_cast<void *>(owner.ptr))
                    ->getNextResultAtOffset(n),
                owner.kind};
      default:
        return {static_cast<const Value *>(owner.ptr) + n, owner.kind};
    }
  }

  TypeRange getTypes() const;
  TypeRange getType() const;
};

/// A view of types held in an array of Types, or the types of a range of
/// values.
class KOVA_EXPORT TypeRange
    : public detail::IndexedRange<TypeRange, detail::ValueRangeOwner, Type> {
public:
  using Owner = detail::ValueRangeOwner;
  using IndexedRange::IndexedRange;

  TypeRange() = default;
  TypeRange(const Type &type) : TypeRange(ArrayRef<Type>(type)) {}
  TypeRange(std::initializer_list<Type> types) : TypeRange(ArrayRef<Type>(types)) {}
  TypeRange(ArrayRef<Type> types)
      : IndexedRange(Owner{types.data(), Owner::Kind::Types}, ptrdiff_t(types.size())) {}
  TypeRange(const ruda::SmallVectorImpl<Type> &types) : TypeRange(ArrayRef<Type>(types)) {}
  TypeRange(const std::vector<Type> &types) : TypeRange(ArrayRef<Type>(types)) {}
  /// A range over types of a derived class (e.g. ArrayRef<IntegerType>).
  template <typename T>
  requires(std::is_base_of_v<Type, T> && sizeof(T) == sizeof(Type) && !std::is_same_v<T, Type>)
      TypeRange(ArrayRef<T> types)
      : TypeRange(ArrayRef<Type>(static_cast<const Type *>(types.data()), types.size())) {}
  // Takes over the owner with its kind, so no type array is built: each type is looked up through
  // its value on access, and a later setType on a value is visible here.
  TypeRange(ValueRange values) : IndexedRange(values.getBase(), ptrdiff_t(values.size())) {}
  TypeRange(OperandRange values) : TypeRange(ValueRange(values)) {}
  TypeRange(ResultRange values) : TypeRange(ValueRange(values)) {}
  TypeRange(ArrayRef<Value> values) : TypeRange(ValueRange(values)) {}
  TypeRange(ArrayRef<BlockArgument> values) : TypeRange(ValueRange(values)) {}
  TypeRange(ruda::MutableArrayRef<BlockArgument> values) : TypeRange(ValueRange(values)) {}

  static Type dereference(const Owner &owner, ptrdiff_t index) {
    // This kind has to be handled before delegating, since ValueRange would treat the pointer as
    // an array of Values.
    if (owner.kind == Owner::Kind::Types)
      return static_cast<const Type *>(owner.ptr)[index];
    // The element must not be null, for example an empty operand slot, because Value::getType
    // reads through the impl pointer.
    return ValueRange::dereference(owner, index).getType();
  }
  static Owner offsetBase(const Owner &owner, ptrdiff_t n) {
    if (owner.kind == Owner::Kind::Types)
      return {static_cast<const Type *>(owner.ptr) + n, owner.kind};
    return ValueRange::offsetBase(owner, n);
  }
};

// Compares element by element whatever the storage, so the types of an operand range can equal a
// plain array of types. The size check comes first because the loop indexes both sides up to the
// left size. Two empty ranges are equal.
inline bool operator==(TypeRange lhs, TypeRange rhs) {
  if (lhs.size() != rhs.size())
    return false;
  for (size_t i = 0, e = lhs.size(); i != e; ++i)
    if (lhs[i] != rhs[i])
      return false;
  return true;
}
inline bool operator!=(TypeRange lhs, TypeRange rhs) {
  return !(lhs == rhs);
}
// Compares the identity of the values, not their types: two different results of the same type are
// unequal. Two ValueRange arguments match this overload exactly, so they do not convert to
// TypeRange.
inline bool operator==(ValueRange lhs, ValueRange rhs) {
  if (lhs.size() != rhs.size())
    return false;
  for (size_t i = 0, e = lhs.size(); i != e; ++i)
    if (lhs[i] != rhs[i])
      return false;
  return true;
}
inline bool operator!=(ValueRange lhs, ValueRange rhs) {
  return !(lhs == rhs);
}

// Defined down here because TypeRange is still incomplete where OperandRange is declared.
inline TypeRange OperandRange::getTypes() const {
  return TypeRange(*this);
}
// Despite the singular name, returns the types of all the operands, the same as getTypes(). The
// result and value versions below do likewise.
inline TypeRange OperandRange::getType() const {
  return TypeRange(*this);
}
inline TypeRange ResultRange::getTypes() const {
  return TypeRange(*this);
}
inline TypeRange ResultRange::getType() const {
  return TypeRange(*this);
}
inline TypeRange ValueRange::getTypes() const {
  return TypeRange(*this);
}
inline TypeRange ValueRange::getType() const {
  return TypeRange(*this);
}

/// The types of a range of values, as a range.
template <typename RangeT>
using ValueTypeRange = TypeRange;

}  // namespace kova

#endif  // KOVA_IR_VALUERANGE_H
