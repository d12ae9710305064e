// A vector that keeps its first N elements inside the object and moves to the
// heap only when it grows past them. SmallVectorImpl<T> is the N-independent
// interface, so functions take `SmallVectorImpl<T> &` and accept any N.
#ifndef RUDA_SMALLVECTOR_H
#define RUDA_SMALLVECTOR_H

#include "ruda/Compiler.h"
#include "ruda/MemAlloc.h"
#include "ruda/iterator_range.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ruda {

// Stores elements contiguously behind a three-field header whose pointer refers either to the room
// inside the object or to a heap buffer. Additions construct into the raw space after the last
// element; when that runs out, a larger buffer is allocated, the elements are moved over and the
// old buffer is released if it came from the heap. Insertion in the middle is an append followed
// by a rotation. SmallVectorImpl does this work without knowing N, while SmallVector supplies the
// inline room and destroys the elements before the base frees the buffer. Growth invalidates
// iterators, pointers and references.
template <typename T>
class ArrayRef;

namespace detail {
/// The capacity to grow to so that at least `minSize` elements fit.
RUDA_EXPORT size_t smallVectorNewCapacity(size_t minSize, size_t oldCapacity, size_t elemSize);

// Slots [0, size_) hold live objects; slots from size_ up to capacity_ are raw memory that must be
// constructed into, not assigned. The capacity counts elements, not bytes.
struct SmallVectorHeader {
  void *beginX;
  size_t size_;
  size_t capacity_;
};

/// The layout of a SmallVector: the header followed by the inline elements.
template <typename T>
struct SmallVectorLayout {
  SmallVectorHeader header;
  alignas(T) char firstEl[sizeof(T)];
};

// Raw bytes rather than a T array, so no element is constructed until it is added and T needs no
// default constructor.
template <typename T, unsigned N>
struct SmallVectorStorage {
  alignas(T) char inlineElts[N * sizeof(T)];
};
// With N = 0 there are no inline bytes, but the alignment stays, so the address computed by
// getFirstEl() is still aligned for T. It serves only as the "no heap buffer" marker, because the
// capacity starts at 0.
template <typename T>
struct alignas(T) SmallVectorStorage<T, 0> {};
}  // namespace detail

template <typename T>
class SmallVectorImpl : protected detail::SmallVectorHeader {
public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using iterator = T *;
  using const_iterator = const T *;
  using reference = T &;
  using const_reference = const T &;
  using pointer = T *;
  using const_pointer = const T *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  // Code holding only the base cannot create a copy, since the base has no inline room of its own.
  // Pass this type by reference.
  SmallVectorImpl(const SmallVectorImpl &) = delete;

  ~SmallVectorImpl() {
    // SmallVector destroys the elements; only the heap buffer is freed here.
    if (!isSmall())
      deallocate_buffer(beginX, capacity_ * sizeof(T), alignof(T));
  }

  iterator begin() { return static_cast<T *>(beginX); }
  const_iterator begin() const { return static_cast<const T *>(beginX); }
  iterator end() { return begin() + size_; }
  const_iterator end() const { return begin() + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  size_t size_in_bytes() const { return size_ * sizeof(T); }
  // The largest element count whose size in bytes still fits in size_t.
  size_t max_size() const { return std::numeric_limits<size_t>::max() / sizeof(T); }
  T *data() { return begin(); }
  const T *data() const { return begin(); }

  T &operator[](size_t idx) {
    ruda_assert(idx < size_, "SmallVector index out of range");
    return begin()[idx];
  }
  const T &operator[](size_t idx) const {
    ruda_assert(idx < size_, "SmallVector index out of range");
    return begin()[idx];
  }
  T &front() {
    ruda_assert(!empty(), "front() of an empty SmallVector");
    return begin()[0];
  }
  const T &front() const {
    ruda_assert(!empty(), "front() of an empty SmallVector");
    return begin()[0];
  }
  T &back() {
    ruda_assert(!empty(), "back() of an empty SmallVector");
    return end()[-1];
  }
  const T &back() const {
    ruda_assert(!empty(), "back() of an empty SmallVector");
    return end()[-1];
  }

  //===--------------------------------------------------------------------===//
  // Adding elements. Arguments may refer to elements of this vector.
  //===--------------------------------------------------------------------===//

  void push_back(const T &elt) { emplace_back(elt); }
  void push_back(T &&elt) { emplace_back(std::move(elt)); }

  template <typename... ArgTypes>
  T &emplace_back(ArgTypes &&...args) {
    // With spare room nothing moves, so arguments that refer to existing elements stay valid while
    // the new one is built in place.
    if (RUDA_UNLIKELY(size_ >= capacity_))
      return growAndEmplaceBack(std::forward<ArgTypes>(args)...);
    ::new (static_cast<void *>(end())) T(std::forward<ArgTypes>(args)...);
    ++size_;
    return back();
  }

  void pop_back() {
    ruda_assert(!empty(), "pop_back() of an empty SmallVector");
    // Shrinking first makes end() point at the former last element, which is then destroyed. The
    // capacity is unchanged.
    --size_;
    end()->~T();
  }
  [[nodiscard]] T pop_back_val() {
    ruda_assert(!empty(), "pop_back_val() of an empty SmallVector");
    T result = std::move(back());
    pop_back();
    return result;
  }

  template <typename InputIt>
  requires(!std::is_integral_v<InputIt>) void append(InputIt first, InputIt last) {
    using Category = typename std::iterator_traits<InputIt>::iterator_category;
    // A single-pass iterator cannot be measured without consuming it, so its elements are added
    // one at a time. Forward iterators allow one reservation for the whole range.
    if constexpr (!std::is_base_of_v<std::forward_iterator_tag, Category>) {
      for (; first != last; ++first)
        emplace_back(*first);
    } else {
      if (pointsIntoSelf(first)) {
        // Growing would free the source; copy it out first.
        std::vector<T> tmp(first, last);
        // The temporary's iterators are not raw pointers, so this nested call fails the
        // pointsIntoSelf() test and does not recurse again.
        append(std::make_move_iterator(tmp.begin()), std::make_move_iterator(tmp.end()));
        return;
      }
      size_t n = static_cast<size_t>(std::distance(first, last));
      reserve(size_ + n);
      std::uninitialized_copy(first, last, end());
      // The size is raised only after all copies exist, so if a copy constructor throws, the
      // vector still counts just its earlier elements.
      size_ += n;
    }
  }
  void append(size_t n, const T &elt) {
    // elt may be one of this vector's own elements, which grow() would move from and free, so it
    // is copied first. Without growth it stays put and can be read directly.
    if (size_ + n > capacity_) {
      T copy(elt);
      grow(size_ + n);
      std::uninitialized_fill_n(end(), n, copy);
    } else {
      std::uninitialized_fill_n(end(), n, elt);
    }
    size_ += n;
  }
  void append(std::initializer_list<T> list) { append(list.begin(), list.end()); }
  // An argument that converts to T is not treated as a range. With T = StringRef, for example, a
  // std::string is rejected here instead of being walked character by character.
  template <typename Range>
  requires(!std::is_convertible_v<Range, const T &> &&
           requires(Range & r) { std::begin(r); }) void append(Range &&range) {
    append(std::begin(range), std::end(range));
  }

  void assign(size_t n, const T &elt) {
    // Copied before clear(), which would destroy elt if it lives in this vector.
    T copy(elt);
    clear();
    append(n, copy);
  }
  template <typename InputIt>
  requires(!std::is_integral_v<InputIt>) void assign(InputIt first, InputIt last) {
    // A source inside this vector would be destroyed by clear(), so its elements are saved in a
    // temporary and moved back.
    if (pointsIntoSelf(first)) {
      std::vector<T> tmp(first, last);
      clear();
      append(std::make_move_iterator(tmp.begin()), std::make_move_iterator(tmp.end()));
      return;
    }
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
  void assign(const SmallVectorImpl &rhs) {
    if (this != &rhs)
      assign(rhs.begin(), rhs.end());
  }

  iterator insert(const_iterator pos, T &&elt) { return emplace(pos, std::move(elt)); }
  iterator insert(const_iterator pos, const T &elt) { return emplace(pos, elt); }

  template <typename... ArgTypes>
  iterator emplace(const_iterator pos, ArgTypes &&...args) {
    // The position is kept as an index because emplace_back() may reallocate and invalidate pos.
    size_t idx = checkedIndex(pos);
    emplace_back(std::forward<ArgTypes>(args)...);
    // Rotates the new last element into place. Inserting x at index 1 of [a, b, c] first gives [a,
    // b, c, x], then [a, x, b, c]. Building at the end also lets the arguments refer to elements
    // of this vector.
    std::rotate(begin() + idx, end() - 1, end());
    return begin() + idx;
  }
  iterator insert(const_iterator pos, size_t n, const T &elt) {
    size_t idx = checkedIndex(pos);
    size_t oldSize = size_;
    append(n, elt);
    // Swaps the block of old tail elements with the appended block. Inserting two 9s at index 1 of
    // [1, 2, 3] gives [1, 2, 3, 9, 9], and rotating around old size 3 gives [1, 9, 9, 2, 3].
    std::rotate(begin() + idx, begin() + oldSize, end());
    return begin() + idx;
  }
  template <typename InputIt>
  requires(!std::is_integral_v<InputIt>) iterator
      insert(const_iterator pos, InputIt first, InputIt last) {
    // Both values are taken before append() changes the size and possibly the buffer; they mark
    // where the new block must go and where it starts.
    size_t idx = checkedIndex(pos);
    size_t oldSize = size_;
    append(first, last);
    std::rotate(begin() + idx, begin() + oldSize, end());
    return begin() + idx;
  }
  iterator insert(const_iterator pos, std::initializer_list<T> list) {
    return insert(pos, list.begin(), list.end());
  }

  //===--------------------------------------------------------------------===//
  // Removing elements and resizing
  //===--------------------------------------------------------------------===//

  iterator erase(const_iterator pos) {
    ruda_assert(pos >= begin() && pos < end(), "SmallVector erase position out of range");
    // Rebuilds a mutable iterator from the const one by its offset.
    iterator it = begin() + (pos - begin());
    // The tail is move-assigned down one slot, which leaves a moved-from object at the end for
    // pop_back() to destroy. The returned iterator names the element that followed, or end() if
    // the last one was erased.
    std::move(it + 1, end(), it);
    pop_back();
    return it;
  }
  iterator erase(const_iterator first, const_iterator last) {
    ruda_assert(first >= begin() && first <= last && last <= end(),
                "SmallVector erase range out of range");
    iterator s = begin() + (first - begin());
    iterator e = begin() + (last - begin());
    // Erasing indexes 1 and 2 of [a, b, c, d, e] moves d and e down to indexes 1 and 2; newEnd is
    // then index 3, the two leftover slots are destroyed and the size becomes 3.
    iterator newEnd = std::move(e, end(), s);
    destroyRange(newEnd, end());
    size_ = static_cast<size_t>(newEnd - begin());
    return s;
  }

  void clear() {
    // The buffer and capacity are kept, so refilling to the same size does not allocate.
    destroyRange(begin(), end());
    size_ = 0;
  }
  /// Shrinks to `n` elements; `n` must not exceed the size.
  void truncate(size_t n) {
    ruda_assert(n <= size_, "SmallVector truncate beyond its size");
    destroyRange(begin() + n, end());
    size_ = n;
  }
  // The count is clamped to the size: removing 5 from a vector of 3 empties it instead of wrapping
  // around.
  void pop_back_n(size_t n) { truncate(size_ - std::min(n, size_)); }

  void resize(size_t n) {
    if (n <= size_) {
      truncate(n);
      return;
    }
    // Added slots are value-initialized by T(), so new integers read as 0.
    reserve(n);
    for (T *p = end(), *e = begin() + n; p != e; ++p)
      ::new (static_cast<void *>(p)) T();
    size_ = n;
  }
  void resize(size_t n, const T &value) {
    if (n <= size_)
      truncate(n);
    else
      append(n - size_, value);
  }

  // Only ever raises the capacity; the size and the elements' values stay the same.
  void reserve(size_t n) {
    if (n > capacity_)
      grow(n);
  }

  void swap(SmallVectorImpl &rhs) {
    if (this == &rhs)
      return;
    // Headers can be exchanged only when both pointers refer to heap buffers. An inline pointer
    // refers into its own object and would be wrong in the other one.
    if (!isSmall() && !rhs.isSmall()) {
      std::swap(beginX, rhs.beginX);
      std::swap(size_, rhs.size_);
      std::swap(capacity_, rhs.capacity_);
      return;
    }
    // At least one side is inline: go element-wise through a temporary.
    std::vector<T> tmp(std::make_move_iterator(begin()), std::make_move_iterator(end()));
    // Leaves rhs empty whether its heap buffer was taken or its elements were moved, so the saved
    // elements are then appended from index 0.
    assignMoved(rhs);
    rhs.clear();
    rhs.append(std::make_move_iterator(tmp.begin()), std::make_move_iterator(tmp.end()));
  }

  SmallVectorImpl &operator=(const SmallVectorImpl &rhs) {
    assign(rhs);
    return *this;
  }
  SmallVectorImpl &operator=(SmallVectorImpl &&rhs) {
    // Without this test a self-move would destroy the elements before trying to take them.
    if (this != &rhs)
      assignMoved(rhs);
    return *this;
  }
  SmallVectorImpl &operator=(std::initializer_list<T> list) {
    assign(list);
    return *this;
  }

  bool operator==(const SmallVectorImpl &rhs) const {
    // The sizes are compared first because std::equal reads as many elements from rhs as this
    // vector has.
    return size_ == rhs.size_ && std::equal(begin(), end(), rhs.begin());
  }
  bool operator!=(const SmallVectorImpl &rhs) const { return !(*this == rhs); }
  bool operator<(const SmallVectorImpl &rhs) const {
    // Dictionary order: [1, 9] sorts before [2], and a proper prefix sorts before the longer
    // vector. The other orderings are derived from this one.
    return std::lexicographical_compare(begin(), end(), rhs.begin(), rhs.end());
  }
  bool operator>(const SmallVectorImpl &rhs) const { return rhs < *this; }
  bool operator<=(const SmallVectorImpl &rhs) const { return !(rhs < *this); }
  bool operator>=(const SmallVectorImpl &rhs) const { return !(*this < rhs); }

protected:
  // Starts empty on the inline room. An inlineCapacity of 0 sends the first addition to the heap.
  explicit SmallVectorImpl(size_t inlineCapacity) {
    beginX = getFirstEl();
    size_ = 0;
    capacity_ = inlineCapacity;
  }

  // The pointer itself records the storage mode, so beginX must be reset to getFirstEl() whenever
  // a heap buffer is given away.
  bool isSmall() const { return beginX == getFirstEl(); }

  /// Takes `rhs`'s elements, stealing its heap buffer when it has one; `rhs`
  /// is left empty.
  void assignMoved(SmallVectorImpl &rhs) {
    // A heap buffer does not depend on N, so it can pass between vectors of different inline
    // sizes, and its elements keep their addresses.
    if (!rhs.isSmall()) {
      destroyRange(begin(), end());
      if (!isSmall())
        deallocate_buffer(beginX, capacity_ * sizeof(T), alignof(T));
      beginX = rhs.beginX;
      size_ = rhs.size_;
      capacity_ = rhs.capacity_;
      // Pointing rhs back at its inline room stops its destructor from freeing the buffer that now
      // belongs to this vector.
      rhs.beginX = rhs.getFirstEl();
      rhs.size_ = 0;
      // The inline capacity is not known here; 0 is safe (the next growth
      // goes to the heap).
      rhs.capacity_ = 0;
      return;
    }
    clear();
    // rhs may have a larger inline size than this vector, so its elements might not fit. Reserving
    // after clear() means that growth has nothing to move.
    reserve(rhs.size_);
    std::uninitialized_move(rhs.begin(), rhs.end(), begin());
    size_ = rhs.size_;
    // The moved-from elements are still live objects and must be destroyed.
    rhs.clear();
  }

private:
  // Finds the inline room without knowing N: the storage follows the header, padded to T's
  // alignment, as in SmallVectorLayout. With a 24-byte header, the offset is 24 for 8-byte
  // alignment and 32 for 16-byte alignment.
  void *getFirstEl() const {
    return const_cast<char *>(reinterpret_cast<const char *>(this) +
                              offsetof(detail::SmallVectorLayout<T>, firstEl));
  }

  // end() is accepted, meaning insertion at the back. An index stays meaningful after
  // reallocation, unlike the iterator.
  size_t checkedIndex(const_iterator pos) const {
    ruda_assert(pos >= begin() && pos <= end(), "SmallVector insert position out of range");
    return static_cast<size_t>(pos - begin());
  }

  template <typename It>
  bool pointsIntoSelf(const It &it) const {
    // Only raw pointers can be compared with the buffer; other iterator types are answered false
    // without inspection. The range is half-open, so a pointer equal to end() does not count.
    if constexpr (std::is_pointer_v<It>)
      return static_cast<const void *>(it) >= static_cast<const void *>(begin()) &&
             static_cast<const void *>(it) < static_cast<const void *>(end());
    else
      return false;
  }

  static void destroyRange(T *first, T *last) {
    // For trivially destructible types the loop is compiled out, so clear() and truncate() take
    // constant time.
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (; first != last; ++first)
        first->~T();
  }

  // Leaves the vector untouched and reports the chosen capacity through newCapacity, so callers
  // can still read the old buffer.
  T *allocateFor(size_t minSize, size_t &newCapacity) {
    newCapacity = detail::smallVectorNewCapacity(minSize, capacity_, sizeof(T));
    return static_cast<T *>(allocate_buffer(newCapacity * sizeof(T), alignof(T)));
  }

  void moveElementsTo(T *newElts) {
    // Trivially copyable elements are copied as bytes and need no destruction. Others are
    // move-constructed and their originals destroyed, leaving the old buffer raw. size_ is not
    // changed.
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (size_)
        std::memcpy(static_cast<void *>(newElts), beginX, size_ * sizeof(T));
    } else {
      std::uninitialized_move(begin(), end(), newElts);
      destroyRange(begin(), end());
    }
  }

  void takeBuffer(T *newElts, size_t newCapacity) {
    // Must run after the elements have left the old buffer. The test and the deallocation need the
    // old pointer and capacity, so both fields are overwritten last.
    if (!isSmall())
      deallocate_buffer(beginX, capacity_ * sizeof(T), alignof(T));
    beginX = newElts;
    capacity_ = newCapacity;
  }

  void grow(size_t minSize) {
    size_t newCapacity;
    T *newElts = allocateFor(minSize, newCapacity);
    moveElementsTo(newElts);
    takeBuffer(newElts, newCapacity);
  }

  template <typename... ArgTypes>
  T &growAndEmplaceBack(ArgTypes &&...args) {
    // The new element is built before the old ones move, since the arguments
    // may refer into the old buffer.
    size_t newCapacity;
    T *newElts = allocateFor(size_ + 1, newCapacity);
    ::new (static_cast<void *>(newElts + size_)) T(std::forward<ArgTypes>(args)...);
    moveElementsTo(newElts);
    takeBuffer(newElts, newCapacity);
    // Raised last, because moveElementsTo() uses size_ as the number of old elements and must not
    // include the new one.
    ++size_;
    return back();
  }
};

// Taking the base type allows vectors with different inline sizes to be swapped.
template <typename T>
void swap(SmallVectorImpl<T> &lhs, SmallVectorImpl<T> &rhs) {
  lhs.swap(rhs);
}

/// The default inline size: as many elements as keep the whole object within
/// 64 bytes, at least one.
template <typename T>
constexpr unsigned defaultSmallVectorInlineElements() {
  static_assert(sizeof(T) <= 256, "give an explicit inline size for large element types");
  constexpr size_t headerSize = sizeof(detail::SmallVectorHeader);
  // With a 24-byte header 40 bytes remain: ten 4-byte elements or five 8-byte ones. A 48-byte
  // element gives 0, which is raised to 1, so that object exceeds 64 bytes. The guard prevents the
  // unsigned subtraction from wrapping.
  constexpr size_t fit = headerSize >= 64 ? 0 : (64 - headerSize) / sizeof(T);
  return fit == 0 ? 1 : static_cast<unsigned>(fit);
}

// The base order matters: the storage must come right after SmallVectorImpl, where getFirstEl()
// expects it.
template <typename T, unsigned N = defaultSmallVectorInlineElements<T>()>
class SmallVector : public SmallVectorImpl<T>, detail::SmallVectorStorage<T, N> {
public:
  SmallVector() : SmallVectorImpl<T>(N) {}
  // Elements are destroyed here, while the inline storage still exists and before the base
  // destructor releases a heap buffer.
  ~SmallVector() { this->clear(); }

  explicit SmallVector(size_t size) : SmallVectorImpl<T>(N) { this->resize(size); }
  SmallVector(size_t size, const T &value) : SmallVectorImpl<T>(N) { this->assign(size, value); }
  // Excluding integers keeps SmallVector<int>(3, 7) meaning three sevens rather than an iterator
  // pair.
  template <typename InputIt>
  requires(!std::is_integral_v<InputIt>) SmallVector(InputIt first, InputIt last)
      : SmallVectorImpl<T>(N) {
    this->append(first, last);
  }
  // Braces select this constructor, so SmallVector<int>{3} holds the single element 3, while
  // SmallVector<int>(3) holds three zeros.
  SmallVector(std::initializer_list<T> list) : SmallVectorImpl<T>(N) { this->append(list); }
  template <typename RangeTy>
  explicit SmallVector(const iterator_range<RangeTy> &range) : SmallVectorImpl<T>(N) {
    this->append(range.begin(), range.end());
  }
  /// From a range adaptor that owns a temporary range (see iterator_range.h).
  template <typename R>
  requires std::is_base_of_v<detail::owning_range_tag, std::remove_cvref_t<R>>
  explicit SmallVector(R &&range) : SmallVectorImpl<T>(N) {
    this->append(range.begin(), range.end());
  }
  template <typename U>
  requires std::is_convertible_v<U, T>
  explicit SmallVector(ArrayRef<U> array) : SmallVectorImpl<T>(N) {
    this->append(array.begin(), array.end());
  }

  SmallVector(const SmallVector &rhs) : SmallVectorImpl<T>(N) {
    if (!rhs.empty())
      SmallVectorImpl<T>::operator=(rhs);
  }
  // Taking a heap buffer leaves element addresses valid, but inline elements are moved one by one
  // to new addresses.
  SmallVector(SmallVector &&rhs) : SmallVectorImpl<T>(N) {
    if (!rhs.empty())
      this->assignMoved(rhs);
  }
  // Accepts a source of any inline size; this vector still starts with its own capacity of N.
  SmallVector(const SmallVectorImpl<T> &rhs) : SmallVectorImpl<T>(N) {
    if (!rhs.empty())
      SmallVectorImpl<T>::operator=(rhs);
  }
  SmallVector(SmallVectorImpl<T> &&rhs) : SmallVectorImpl<T>(N) {
    if (!rhs.empty())
      this->assignMoved(rhs);
  }

  // Forwards to the base so that only live elements are assigned; the raw bytes of the storage
  // base are not copied.
  SmallVector &operator=(const SmallVector &rhs) {
    SmallVectorImpl<T>::operator=(rhs);
    return *this;
  }
  SmallVector &operator=(SmallVector &&rhs) {
    SmallVectorImpl<T>::operator=(std::move(rhs));
    return *this;
  }
  SmallVector &operator=(const SmallVectorImpl<T> &rhs) {
    SmallVectorImpl<T>::operator=(rhs);
    return *this;
  }
  SmallVector &operator=(SmallVectorImpl<T> &&rhs) {
    SmallVectorImpl<T>::operator=(std::move(rhs));
    return *this;
  }
  SmallVector &operator=(std::initializer_list<T> list) {
    this->assign(list);
    return *this;
  }
};

// Counts inline room as well as heap room: ten inline 4-byte elements report 40 even when the
// vector is empty.
template <typename T, unsigned N>
size_t capacity_in_bytes(const SmallVector<T, N> &v) {
  return v.capacity() * sizeof(T);
}

namespace detail {
// The type that dereferencing an iterator gives, without reference and const, so a range of const
// std::string & yields std::string.
template <typename Range>
using ValueTypeFromRange =
    std::remove_const_t<std::remove_reference_t<decltype(*std::begin(std::declval<Range &>()))>>;
}  // namespace detail

/// Copies a range into a SmallVector (inline size N, or the default).
template <unsigned N, typename Range>
SmallVector<detail::ValueTypeFromRange<Range>, N> to_vector(Range &&range) {
  // range is a named variable here, so even a temporary container is read through ordinary
  // iterators and its elements are copied, not moved.
  return SmallVector<detail::ValueTypeFromRange<Range>, N>(std::begin(range), std::end(range));
}
template <typename Range>
SmallVector<detail::ValueTypeFromRange<Range>> to_vector(Range &&range) {
  return SmallVector<detail::ValueTypeFromRange<Range>>(std::begin(range), std::end(range));
}
/// Copies a range into a SmallVector of element type Out.
template <typename Out, unsigned N, typename Range>
SmallVector<Out, N> to_vector_of(Range &&range) {
  // Each element is constructed as Out from the source element, so the two types may differ.
  return SmallVector<Out, N>(std::begin(range), std::end(range));
}
template <typename Out, typename Range>
SmallVector<Out> to_vector_of(Range &&range) {
  return SmallVector<Out>(std::begin(range), std::end(range));
}

}  // namespace ruda

#endif  // RUDA_SMALLVECTOR_H
