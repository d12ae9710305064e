// DenseSet: a hash set keyed by content (through DenseMapInfo), the DenseMap
// table with keys only. The same invalidation rules and the same unspecified
// iteration order apply (see DenseMap.h).
#ifndef RUDA_DENSESET_H
#define RUDA_DENSESET_H

#include "ruda/DenseMap.h"

#include <initializer_list>
#include <iterator>
#include <utility>

namespace ruda {

namespace detail {
// Builds a set by giving the DenseMap table a bucket that holds a key and no value. DenseSet
// forwards to a private map, which does the hashing, probing and growth; DenseSetPair offers the
// bucket interface that table calls, and DenseSetIterator wraps the map iterator so that walking a
// set yields keys. Iterators hand out const keys, because changing a key in place would leave it
// in a slot chosen by its old hash.
struct DenseSetEmpty {};

/// A DenseSet bucket: just the key.
template <typename KeyT>
struct DenseSetPair {
  template <typename KArg>
  DenseSetPair(DenseKeyTag, KArg &&key) : key(std::forward<KArg>(key)) {}
  // Declaring only the move constructor would delete the copy constructor. The table needs both:
  // rehash moves buckets and copyFrom copies them.
  DenseSetPair(const DenseSetPair &) = default;
  DenseSetPair(DenseSetPair &&) = default;

  KeyT &getFirst() { return key; }
  const KeyT &getFirst() const { return key; }
  // Not const, so DenseMap::lookup, whose constraint calls getSecond on a const bucket, is not
  // available for this bucket type. The object has no data, so one can serve all buckets.
  DenseSetEmpty &getSecond() {
    static DenseSetEmpty empty;
    return empty;
  }

  KeyT key;
};

template <typename KeyT, typename MapIt>
class DenseSetIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = KeyT;
  using difference_type = std::ptrdiff_t;
  using pointer = const KeyT *;
  using reference = const KeyT &;

  DenseSetIterator() = default;
  explicit DenseSetIterator(MapIt it) : it(it) {}
  // Allows iterator to const_iterator but not the reverse, since the map iterators convert only
  // that way. It reads through getMapIterator because the other instantiation's `it` is private.
  template <typename OtherIt>
  requires std::is_convertible_v<OtherIt, MapIt> &&(!std::is_same_v<OtherIt, MapIt>)
      DenseSetIterator(const DenseSetIterator<KeyT, OtherIt> &other)
      : it(other.getMapIterator()) {}

  reference operator*() const { return it->getFirst(); }
  pointer operator->() const { return &it->getFirst(); }
  DenseSetIterator &operator++() {
    ++it;
    return *this;
  }
  DenseSetIterator operator++(int) {
    DenseSetIterator tmp = *this;
    ++it;
    return tmp;
  }
  friend bool operator==(const DenseSetIterator &lhs, const DenseSetIterator &rhs) {
    return lhs.it == rhs.it;
  }
  const MapIt &getMapIterator() const { return it; }

private:
  MapIt it;
};
}  // namespace detail

template <typename ValueT, typename ValueInfoT = DenseMapInfo<ValueT>>
class DenseSet {
  using MapTy = DenseMap<ValueT, detail::DenseSetEmpty, ValueInfoT, detail::DenseSetPair<ValueT>>;
  // Makes the protected emplaceKey callable from DenseSet.
  struct Map : MapTy {
    using MapTy::emplaceKey;
  };

public:
  using key_type = ValueT;
  using value_type = ValueT;
  using size_type = unsigned;
  using iterator = detail::DenseSetIterator<ValueT, typename MapTy::iterator>;
  using const_iterator = detail::DenseSetIterator<ValueT, typename MapTy::const_iterator>;

  DenseSet() = default;
  explicit DenseSet(unsigned initialReserve) { map.reserve(initialReserve); }
  DenseSet(std::initializer_list<ValueT> list) {
    // Reserves for the list length, duplicates included: {3, 3, 5} reserves for 3 entries, which
    // gives 8 buckets, and ends with size 2.
    map.reserve(list.size());
    insert(list.begin(), list.end());
  }
  template <typename InputIt>
  DenseSet(InputIt first, InputIt last) {
    insert(first, last);
  }

  iterator begin() { return iterator(map.begin()); }
  iterator end() { return iterator(map.end()); }
  const_iterator begin() const { return const_iterator(map.begin()); }
  const_iterator end() const { return const_iterator(map.end()); }

  bool empty() const { return map.empty(); }
  unsigned size() const { return map.size(); }
  // The count is a total, not an addition, and the table never shrinks here. reserve(6) asks for 6
  // + 0 + 1 = 7 slots, rounded up to 8; reserve(7) asks for 9 and gets 16.
  void reserve(size_t count) { map.reserve(count); }
  // Keeps the allocated buckets for reuse.
  void clear() { map.clear(); }
  void swap(DenseSet &other) { map.swap(other.map); }
  size_t getMemorySize() const { return map.getMemorySize(); }

  iterator find(const ValueT &value) { return iterator(map.find(value)); }
  const_iterator find(const ValueT &value) const { return const_iterator(map.find(value)); }
  size_t count(const ValueT &value) const { return map.count(value); }
  bool contains(const ValueT &value) const { return map.contains(value); }

  /// Inserts `value` unless present; returns its entry and whether it was new.
  std::pair<iterator, bool> insert(const ValueT &value) {
    auto result = map.emplaceKey(value);
    return {iterator(result.first), result.second};
  }
  std::pair<iterator, bool> insert(ValueT &&value) {
    // The key is moved from only when a new bucket is built, so a value that is already present
    // leaves the argument untouched.
    auto result = map.emplaceKey(std::move(value));
    return {iterator(result.first), result.second};
  }
  template <typename... Args>
  std::pair<iterator, bool> emplace(Args &&...args) {
    // The lookup needs a complete key, so the value is constructed even when an equal one is
    // present, and is then discarded.
    return insert(ValueT(std::forward<Args>(args)...));
  }
  template <typename InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first)
      insert(*first);
  }

  bool erase(const ValueT &value) { return map.erase(value); }
  // The iterator must refer to an entry. No bucket moves, so iterators to other entries stay
  // valid.
  void erase(iterator it) { map.erase(it.getMapIterator()); }

  bool operator==(const DenseSet &other) const {
    if (size() != other.size())
      return false;
    // With equal sizes and no duplicates, one direction is enough: for {1, 2} and {2, 3}, the
    // missing 1 already decides it.
    for (const ValueT &v : *this)
      if (!other.contains(v))
        return false;
    return true;
  }

private:
  Map map;
};

/// A DenseSet under the name used where a small inline table is wanted; the
/// inline size is a hint only.
template <typename ValueT, unsigned InlineBuckets = 4, typename ValueInfoT = DenseMapInfo<ValueT>>
class SmallDenseSet : public DenseSet<ValueT, ValueInfoT> {
public:
  using DenseSet<ValueT, ValueInfoT>::DenseSet;
};

/// A set of pointers (a DenseSet; the inline size is a hint only).
template <typename PtrT, unsigned InlineSize = 8>
class SmallPtrSet : public DenseSet<PtrT> {
public:
  using DenseSet<PtrT>::DenseSet;
};

}  // namespace ruda

#endif  // RUDA_DENSESET_H
