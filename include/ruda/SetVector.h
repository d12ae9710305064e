// SetVector: a set that remembers insertion order. Membership tests go
// through a hash set, iteration through a vector, so iterating is
// deterministic (unlike DenseSet).
#ifndef RUDA_SETVECTOR_H
#define RUDA_SETVECTOR_H

#include "ruda/ArrayRef.h"
#include "ruda/Compiler.h"
#include "ruda/DenseSet.h"
#include "ruda/SmallVector.h"

#include <algorithm>
#include <utility>

namespace ruda {

template <typename T, typename Vector = SmallVector<T, 0>, typename Set = DenseSet<T>>
class SetVector {
public:
  using value_type = T;
  using key_type = T;
  using reference = T &;
  using const_reference = const T &;
  using size_type = size_t;
  using iterator = typename Vector::const_iterator;
  using const_iterator = typename Vector::const_iterator;
  using reverse_iterator = typename Vector::const_reverse_iterator;
  using const_reverse_iterator = typename Vector::const_reverse_iterator;

  SetVector() = default;
  template <typename InputIt>
  SetVector(InputIt first, InputIt last) {
    insert(first, last);
  }
  SetVector(std::initializer_list<T> list) { insert(list.begin(), list.end()); }

  bool empty() const { return vector.empty(); }
  size_t size() const { return vector.size(); }

  const_iterator begin() const { return vector.begin(); }
  const_iterator end() const { return vector.end(); }
  const_reverse_iterator rbegin() const { return vector.rbegin(); }
  const_reverse_iterator rend() const { return vector.rend(); }

  const T &front() const {
    ruda_assert(!empty(), "front() of an empty SetVector");
    return vector.front();
  }
  const T &back() const {
    ruda_assert(!empty(), "back() of an empty SetVector");
    return vector.back();
  }
  const T &operator[](size_t index) const {
    ruda_assert(index < vector.size(), "SetVector index out of range");
    return vector[index];
  }

  ArrayRef<T> getArrayRef() const { return vector; }
  operator ArrayRef<T>() const { return vector; }

  /// Adds `x` at the end unless present; returns whether it was added.
  bool insert(const T &x) {
    if (!set.insert(x).second)
      return false;
    vector.push_back(x);
    return true;
  }
  template <typename InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first)
      insert(*first);
  }

  bool contains(const T &x) const { return set.contains(x); }
  size_t count(const T &x) const { return set.count(x); }

  /// Removes `x` (linear in the size); returns whether it was present.
  bool remove(const T &x) {
    if (!set.erase(x))
      return false;
    auto it = std::find(vector.begin(), vector.end(), x);
    ruda_assert(it != vector.end(), "SetVector out of sync");
    vector.erase(it);
    return true;
  }
  /// Removes every element satisfying `pred`, keeping the order of the rest.
  template <typename UnaryPredicate>
  bool remove_if(UnaryPredicate pred) {
    auto newEnd = std::remove_if(vector.begin(), vector.end(), [&](const T &x) {
      if (!pred(x))
        return false;
      set.erase(x);
      return true;
    });
    if (newEnd == vector.end())
      return false;
    vector.erase(newEnd, vector.end());
    return true;
  }

  void pop_back() {
    ruda_assert(!empty(), "pop_back() of an empty SetVector");
    set.erase(vector.back());
    vector.pop_back();
  }
  [[nodiscard]] T pop_back_val() {
    T result = back();
    pop_back();
    return result;
  }

  void clear() {
    set.clear();
    vector.clear();
  }

  /// Gives up the elements as a vector, leaving the set empty.
  Vector takeVector() {
    set.clear();
    return std::move(vector);
  }

  bool operator==(const SetVector &other) const { return vector == other.vector; }
  bool operator!=(const SetVector &other) const { return vector != other.vector; }

private:
  Set set;
  Vector vector;
};

/// A SetVector whose vector keeps N elements inline.
template <typename T, unsigned N>
class SmallSetVector : public SetVector<T, SmallVector<T, N>, DenseSet<T>> {
public:
  using SetVector<T, SmallVector<T, N>, DenseSet<T>>::SetVector;
};

}  // namespace ruda

#endif  // RUDA_SETVECTOR_H
