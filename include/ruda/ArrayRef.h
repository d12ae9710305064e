// A non-owning view of a contiguous array (pointer and length), the usual
// way to pass "some elements" without fixing the container. MutableArrayRef
// allows writing the elements. Neither keeps the storage alive.
#ifndef RUDA_ARRAYREF_H
#define RUDA_ARRAYREF_H

#include "ruda/Compiler.h"
#include "ruda/Hashing.h"
#include "ruda/SmallVector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace ruda {

// Reduces many kinds of contiguous storage to one pointer and one length, from which access,
// sub-views, comparison and hashing all work. Sub-views point into the same storage, so they are
// cheap but become invalid along with it, for instance when a viewed std::vector reallocates.
// MutableArrayRef derives from ArrayRef without adding state and hands the same pointer back as
// writable. The copy method goes from a read-only view to a writable one by duplicating the
// elements into an allocator's memory. The free functions at the end supply type deduction,
// ordering and hashing.
template <typename T>
class [[nodiscard]] ArrayRef {
public:
  using value_type = T;
  using pointer = const T *;
  using const_pointer = const T *;
  using reference = const T &;
  using const_reference = const T &;
  using iterator = const T *;
  using const_iterator = const T *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;

  constexpr ArrayRef() = default;
  // Lets a caller pass std::nullopt for "no elements"; the field initialisers then give a null
  // pointer and zero length.
  constexpr ArrayRef(std::nullopt_t) {}
  /// A one-element array referring to `element`.
  constexpr ArrayRef(const T &element) : dataPtr(&element), length(1) {}
  constexpr ArrayRef(const T *data, size_t length) : dataPtr(data), length(length) {}
  // `end` must not come before `begin`: the cast would turn a negative distance into a huge
  // length.
  constexpr ArrayRef(const T *begin, const T *end)
      : dataPtr(begin), length(static_cast<size_t>(end - begin)) {}
  template <typename U>
  ArrayRef(const SmallVectorImpl<U> &vec) requires std::is_same_v<U, T> : dataPtr(vec.data()),
                                                                          length(vec.size()) {}
  template <typename A>
  ArrayRef(const std::vector<T, A> &vec) : dataPtr(vec.data()), length(vec.size()) {}
  template <size_t N>
  constexpr ArrayRef(const std::array<T, N> &arr) : dataPtr(arr.data()), length(N) {}
  template <size_t N>
  constexpr ArrayRef(const T (&arr)[N]) : dataPtr(arr), length(N) {}
  /// Refers to the list's storage, which lives only until the end of the
  /// full expression: use it for arguments, never to initialise a variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
  // An empty list is given a null pointer, so no address is kept for a list that has no elements.
  constexpr ArrayRef(const std::initializer_list<T> &list)
      : dataPtr(list.begin() == list.end() ? nullptr : list.begin()), length(list.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  /// ArrayRef<const X *> from ArrayRef<X *> and the like.
  template <typename U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U *const *, T const *>)
      ArrayRef(const ArrayRef<U *> &other)
      : dataPtr(other.data()), length(other.size()) {}

  constexpr iterator begin() const {
    return dataPtr;
  }
  constexpr iterator end() const {
    return dataPtr + length;
  }
  reverse_iterator rbegin() const {
    return reverse_iterator(end());
  }
  reverse_iterator rend() const {
    return reverse_iterator(begin());
  }
  constexpr bool empty() const {
    return length == 0;
  }
  constexpr const T *data() const {
    return dataPtr;
  }
  constexpr size_t size() const {
    return length;
  }

  const T &front() const {
    ruda_assert(!empty(), "front() of an empty ArrayRef");
    return dataPtr[0];
  }
  // The emptiness check matters because length - 1 would wrap around for an empty view.
  const T &back() const {
    ruda_assert(!empty(), "back() of an empty ArrayRef");
    return dataPtr[length - 1];
  }
  const T &operator[](size_t index) const {
    ruda_assert(index < length, "ArrayRef index out of range");
    return dataPtr[index];
  }

  // Lengths are compared first because std::equal is given no end for `rhs` and would otherwise
  // read past a shorter one. Elements are compared by value, so views of different storage can be
  // equal.
  bool equals(ArrayRef rhs) const {
    return length == rhs.length && std::equal(begin(), end(), rhs.begin());
  }

  /// Sub-arrays. Counts beyond the size are internal errors.
  ArrayRef slice(size_t n, size_t m) const {
    // Written without n + m, which could overflow. The first test guarantees that size() - n does
    // not wrap; with size 5 and n = 2, m may be at most 3.
    ruda_assert(n <= size() && m <= size() - n, "ArrayRef slice out of range");
    return ArrayRef(data() + n, m);
  }
  // n equal to the size is allowed and gives an empty view.
  ArrayRef slice(size_t n) const {
    ruda_assert(n <= size(), "ArrayRef slice out of range");
    return ArrayRef(data() + n, size() - n);
  }
  ArrayRef drop_front(size_t n = 1) const {
    ruda_assert(n <= size(), "ArrayRef drop_front beyond its size");
    return slice(n);
  }
  ArrayRef drop_back(size_t n = 1) const {
    ruda_assert(n <= size(), "ArrayRef drop_back beyond its size");
    return ArrayRef(data(), size() - n);
  }
  // Unlike the drop methods, a count beyond the size is clamped. On three elements, take_front(5)
  // gives the whole view and take_front(2) drops one from the back.
  ArrayRef take_front(size_t n = 1) const {
    return n >= size() ? *this : drop_back(size() - n);
  }
  // Clamped in the same way: take_back(2) of three elements drops the first and keeps the last
  // two.
  ArrayRef take_back(size_t n = 1) const {
    return n >= size() ? *this : drop_front(size() - n);
  }

  std::vector<T> vec() const {
    return std::vector<T>(begin(), end());
  }
  // This conversion is implicit, so passing a view where a std::vector is expected copies every
  // element.
  operator std::vector<T>() const {
    return vec();
  }

  /// Copies the elements into memory from `allocator` (which must provide
  /// `template <typename U> U *Allocate(size_t n)`), returning a view of them.
  template <typename Allocator>
  auto copy(Allocator &allocator) const;

private:
  // Pointer to const even inside a MutableArrayRef, which casts the const away on access.
  const T *dataPtr = nullptr;
  size_t length = 0;
};

// The constructors take only non-const sources, which is what entitles data() to return a writable
// pointer. Accessors are const yet return T &, because a const view fixes which elements are seen,
// not their contents. It converts to ArrayRef<T> as its base class without losing anything.
template <typename T>
class [[nodiscard]] MutableArrayRef : public ArrayRef<T> {
public:
  using iterator = T *;
  using reverse_iterator = std::reverse_iterator<iterator>;

  constexpr MutableArrayRef() = default;
  constexpr MutableArrayRef(std::nullopt_t) {}
  constexpr MutableArrayRef(T &element) : ArrayRef<T>(element) {}
  constexpr MutableArrayRef(T *data, size_t length) : ArrayRef<T>(data, length) {}
  constexpr MutableArrayRef(T *begin, T *end) : ArrayRef<T>(begin, end) {}
  MutableArrayRef(SmallVectorImpl<T> &vec) : ArrayRef<T>(vec) {}
  MutableArrayRef(std::vector<T> &vec) : ArrayRef<T>(vec) {}
  template <size_t N>
  constexpr MutableArrayRef(std::array<T, N> &arr) : ArrayRef<T>(arr) {}
  template <size_t N>
  constexpr MutableArrayRef(T (&arr)[N]) : ArrayRef<T>(arr) {}

  // The other accessors here go through this function, so the const_cast stays in one place.
  T *data() const { return const_cast<T *>(ArrayRef<T>::data()); }
  iterator begin() const { return data(); }
  iterator end() const { return data() + this->size(); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  T &front() const {
    ruda_assert(!this->empty(), "front() of an empty MutableArrayRef");
    return data()[0];
  }
  T &back() const {
    ruda_assert(!this->empty(), "back() of an empty MutableArrayRef");
    return data()[this->size() - 1];
  }
  T &operator[](size_t index) const {
    ruda_assert(index < this->size(), "MutableArrayRef index out of range");
    return data()[index];
  }

  // This and the following sub-view methods hide the base versions, which would return a read-only
  // ArrayRef.
  MutableArrayRef slice(size_t n, size_t m) const {
    ruda_assert(n <= this->size() && m <= this->size() - n, "MutableArrayRef slice out of range");
    return MutableArrayRef(data() + n, m);
  }
  // For n beyond the size the subtraction wraps, but the two-argument form tests n before it looks
  // at the count.
  MutableArrayRef slice(size_t n) const { return slice(n, this->size() - n); }
  MutableArrayRef drop_front(size_t n = 1) const { return slice(n); }
  // Checked before the subtraction, which would otherwise wrap into a huge length.
  MutableArrayRef drop_back(size_t n = 1) const {
    ruda_assert(n <= this->size(), "MutableArrayRef drop_back beyond its size");
    return MutableArrayRef(data(), this->size() - n);
  }
  MutableArrayRef take_front(size_t n = 1) const {
    return n >= this->size() ? *this : drop_back(this->size() - n);
  }
  MutableArrayRef take_back(size_t n = 1) const {
    return n >= this->size() ? *this : drop_front(this->size() - n);
  }
};

// Defined after MutableArrayRef because the body needs that type complete to return it. With
// BumpPtrAllocator the resulting view is valid until the arena is reset or destroyed, and the
// arena does not run the copies' destructors.
template <typename T>
template <typename Allocator>
auto ArrayRef<T>::copy(Allocator &allocator) const {
  T *buffer = allocator.template Allocate<T>(length);
  // The buffer is raw memory, so elements must be constructed in place; plain assignment would act
  // on objects that do not exist yet.
  std::uninitialized_copy(begin(), end(), buffer);
  return MutableArrayRef<T>(buffer, length);
}

// Deduction guides, so `ArrayRef(vec)` needs no template argument.
template <typename T>
ArrayRef(const T &) -> ArrayRef<T>;
template <typename T>
ArrayRef(const T *, size_t) -> ArrayRef<T>;
template <typename T>
ArrayRef(const T *, const T *) -> ArrayRef<T>;
template <typename T>
ArrayRef(const SmallVectorImpl<T> &) -> ArrayRef<T>;
// Needed besides the SmallVectorImpl guide: for a SmallVector argument the `const T &` guide
// matches exactly and would beat a conversion to the base class, giving a one-element view of the
// vector itself.
template <typename T, unsigned N>
ArrayRef(const SmallVector<T, N> &) -> ArrayRef<T>;
template <typename T, typename A>
ArrayRef(const std::vector<T, A> &) -> ArrayRef<T>;
template <typename T, size_t N>
ArrayRef(const std::array<T, N> &) -> ArrayRef<T>;
template <typename T, size_t N>
ArrayRef(const T (&)[N]) -> ArrayRef<T>;

// The view refers to `element` itself, so a temporary passed here is gone at the end of the full
// expression.
template <typename T>
ArrayRef<T> makeArrayRef(const T &element) {
  return element;
}
template <typename T>
ArrayRef<T> makeArrayRef(const T *data, size_t length) {
  return ArrayRef<T>(data, length);
}
template <typename T>
ArrayRef<T> makeArrayRef(const T *begin, const T *end) {
  return ArrayRef<T>(begin, end);
}
template <typename T>
ArrayRef<T> makeArrayRef(const SmallVectorImpl<T> &vec) {
  return vec;
}
template <typename T, typename A>
ArrayRef<T> makeArrayRef(const std::vector<T, A> &vec) {
  return vec;
}
template <typename T, size_t N>
ArrayRef<T> makeArrayRef(const std::array<T, N> &arr) {
  return arr;
}
template <typename T, size_t N>
ArrayRef<T> makeArrayRef(const T (&arr)[N]) {
  return ArrayRef<T>(arr);
}
// More specialised than the single-element overload, so an existing ArrayRef comes back unchanged
// instead of being wrapped as one element.
template <typename T>
ArrayRef<T> makeArrayRef(ArrayRef<T> ref) {
  return ref;
}
template <typename T>
MutableArrayRef<T> makeMutableArrayRef(T *data, size_t length) {
  return MutableArrayRef<T>(data, length);
}

// The right-hand side is not deduced, so `array == smallVector` works too.
template <typename T>
bool operator==(ArrayRef<T> lhs, std::type_identity_t<ArrayRef<T>> rhs) {
  return lhs.equals(rhs);
}
template <typename T>
bool operator!=(ArrayRef<T> lhs, std::type_identity_t<ArrayRef<T>> rhs) {
  return !lhs.equals(rhs);
}
// Lexicographic order, where a proper prefix sorts first: [1, 2] < [1, 2, 0] and [1, 9] < [2].
// Only the elements' operator< is used.
template <typename T>
bool operator<(ArrayRef<T> lhs, std::type_identity_t<ArrayRef<T>> rhs) {
  return std::lexicographical_compare(lhs.begin(), lhs.end(), rhs.begin(), rhs.end());
}

// Hashes the elements and not the pointer, in keeping with operator==, so equal arrays in
// different storage hash alike as long as equal elements do.
template <typename T>
hash_code hash_value(ArrayRef<T> array) {
  return hash_combine_range(array.begin(), array.end());
}

}  // namespace ruda

#endif  // RUDA_ARRAYREF_H
