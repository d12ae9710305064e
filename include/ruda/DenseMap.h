// DenseMap: a hash map keyed by content (through DenseMapInfo), stored as one
// open-addressing table with a control byte per slot (empty, erased, or full
// with seven bits of the hash), probed quadratically. Any key value may be
// stored. Inserting may move every entry (invalidating iterators and
// references); erasing invalidates only the erased entry.
//
// Iteration order depends on hashes and on the history of the table: it is
// not specified, and output that must be deterministic must not follow it
// (sort, or keep a SetVector / vector alongside).
#ifndef RUDA_DENSEMAP_H
#define RUDA_DENSEMAP_H

#include "ruda/Compiler.h"
#include "ruda/DenseMapInfo.h"
#include "ruda/MemAlloc.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ruda {

namespace detail {
struct DenseKeyTag {};

/// An entry of a DenseMap: a std::pair with getFirst()/getSecond().
template <typename KeyT, typename ValueT>
struct DenseMapPair : public std::pair<KeyT, ValueT> {
  using std::pair<KeyT, ValueT>::pair;
  template <typename KArg, typename... VArgs>
  DenseMapPair(DenseKeyTag, KArg &&key, VArgs &&...args)
      : std::pair<KeyT, ValueT>(std::piecewise_construct,
                                std::forward_as_tuple(std::forward<KArg>(key)),
                                std::forward_as_tuple(std::forward<VArgs>(args)...)) {}

  KeyT &getFirst() { return std::pair<KeyT, ValueT>::first; }
  const KeyT &getFirst() const { return std::pair<KeyT, ValueT>::first; }
  ValueT &getSecond() { return std::pair<KeyT, ValueT>::second; }
  const ValueT &getSecond() const { return std::pair<KeyT, ValueT>::second; }
};

/// Spreads the bits of a DenseMapInfo hash (which may be weak) over 64 bits.
inline uint64_t spreadHash(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

constexpr uint8_t ctrlEmpty = 0;
constexpr uint8_t ctrlErased = 1;
inline uint8_t ctrlFull(uint64_t spread) {
  return static_cast<uint8_t>(0x80 | (spread >> 57));
}
inline bool isFull(uint8_t c) {
  return c & 0x80;
}

template <typename BucketT, bool IsConst>
class DenseMapIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = BucketT;
  using difference_type = std::ptrdiff_t;
  using pointer = std::conditional_t<IsConst, const BucketT *, BucketT *>;
  using reference = std::conditional_t<IsConst, const BucketT &, BucketT &>;

  DenseMapIterator() = default;
  DenseMapIterator(pointer bucket, const uint8_t *ctrl, const uint8_t *ctrlEnd, bool skip = true)
      : bucket(bucket), ctrl(ctrl), ctrlEnd(ctrlEnd) {
    if (skip)
      skipNonFull();
  }
  /// Iterator to const_iterator.
  template <bool C = IsConst, typename = std::enable_if_t<C>>
  DenseMapIterator(const DenseMapIterator<BucketT, false> &other)
      : bucket(other.bucket), ctrl(other.ctrl), ctrlEnd(other.ctrlEnd) {}

  reference operator*() const { return *bucket; }
  pointer operator->() const { return bucket; }
  DenseMapIterator &operator++() {
    ++bucket;
    ++ctrl;
    skipNonFull();
    return *this;
  }
  DenseMapIterator operator++(int) {
    DenseMapIterator tmp = *this;
    ++*this;
    return tmp;
  }
  friend bool operator==(const DenseMapIterator &lhs, const DenseMapIterator &rhs) {
    return lhs.bucket == rhs.bucket;
  }

private:
  friend class DenseMapIterator<BucketT, true>;
  void skipNonFull() {
    while (ctrl != ctrlEnd && !isFull(*ctrl)) {
      ++ctrl;
      ++bucket;
    }
  }
  pointer bucket = nullptr;
  const uint8_t *ctrl = nullptr;
  const uint8_t *ctrlEnd = nullptr;
};
}  // namespace detail

template <typename KeyT, typename ValueT, typename KeyInfoT = DenseMapInfo<KeyT>,
          typename BucketT = detail::DenseMapPair<KeyT, ValueT>>
class DenseMap {
public:
  using key_type = KeyT;
  using mapped_type = ValueT;
  using value_type = BucketT;
  using size_type = unsigned;
  using iterator = detail::DenseMapIterator<BucketT, false>;
  using const_iterator = detail::DenseMapIterator<BucketT, true>;

  DenseMap() = default;
  /// Room for `initialReserve` entries without growing.
  explicit DenseMap(unsigned initialReserve) { reserve(initialReserve); }
  DenseMap(std::initializer_list<std::pair<KeyT, ValueT>> list) {
    reserve(static_cast<unsigned>(list.size()));
    for (const auto &kv : list)
      insert(kv);
  }
  template <typename InputIt>
  DenseMap(InputIt first, InputIt last) {
    insert(first, last);
  }
  DenseMap(const DenseMap &other) { copyFrom(other); }
  DenseMap(DenseMap &&other) { swap(other); }
  ~DenseMap() { destroyAll(); }

  DenseMap &operator=(const DenseMap &other) {
    if (this != &other) {
      destroyAll();
      copyFrom(other);
    }
    return *this;
  }
  DenseMap &operator=(DenseMap &&other) {
    if (this != &other) {
      destroyAll();
      swap(other);
    }
    return *this;
  }

  void swap(DenseMap &other) {
    std::swap(buckets, other.buckets);
    std::swap(ctrl, other.ctrl);
    std::swap(numBuckets, other.numBuckets);
    std::swap(numEntries, other.numEntries);
    std::swap(numErased, other.numErased);
  }

  iterator begin() { return iterator(buckets, ctrl, ctrl + numBuckets); }
  iterator end() {
    return iterator(buckets + numBuckets, ctrl + numBuckets, ctrl + numBuckets, false);
  }
  const_iterator begin() const { return const_iterator(buckets, ctrl, ctrl + numBuckets); }
  const_iterator end() const {
    return const_iterator(buckets + numBuckets, ctrl + numBuckets, ctrl + numBuckets, false);
  }

  bool empty() const { return numEntries == 0; }
  unsigned size() const { return numEntries; }
  unsigned getNumBuckets() const { return numBuckets; }
  size_t getMemorySize() const { return numBuckets * (sizeof(BucketT) + 1); }

  /// Makes room for `numEntries` entries in total without growing.
  void reserve(size_t count) {
    unsigned wanted = bucketsFor(count);
    if (wanted > numBuckets)
      rehash(wanted);
  }

  void clear() {
    if (numEntries == 0 && numErased == 0)
      return;
    destroyEntries();
    std::memset(ctrl, detail::ctrlEmpty, numBuckets);
    numEntries = 0;
    numErased = 0;
  }

  //===--------------------------------------------------------------------===//
  // Lookup
  //===--------------------------------------------------------------------===//

  iterator find(const KeyT &key) {
    size_t idx = lookupIndex(key);
    return idx == npos ? end() : iterator(buckets + idx, ctrl + idx, ctrl + numBuckets, false);
  }
  const_iterator find(const KeyT &key) const {
    size_t idx = lookupIndex(key);
    return idx == npos ? end()
                       : const_iterator(buckets + idx, ctrl + idx, ctrl + numBuckets, false);
  }
  size_t count(const KeyT &key) const { return lookupIndex(key) == npos ? 0 : 1; }
  bool contains(const KeyT &key) const { return lookupIndex(key) != npos; }

  /// The value for `key`, or a value-initialised one when absent.
  ValueT lookup(const KeyT &key) const requires requires(const BucketT &b) { b.getSecond(); }
  {
    size_t idx = lookupIndex(key);
    return idx == npos ? ValueT() : buckets[idx].getSecond();
  }
  /// The value for `key`, which must be present.
  ValueT &at(const KeyT &key) {
    size_t idx = lookupIndex(key);
    ruda_assert(idx != npos, "DenseMap::at of a missing key");
    return buckets[idx].getSecond();
  }
  const ValueT &at(const KeyT &key) const {
    size_t idx = lookupIndex(key);
    ruda_assert(idx != npos, "DenseMap::at of a missing key");
    return buckets[idx].getSecond();
  }

  //===--------------------------------------------------------------------===//
  // Insertion
  //===--------------------------------------------------------------------===//

  /// Inserts (key, value built from args) unless the key is present. Returns
  /// the entry and whether it was inserted.
  template <typename... Ts>
  std::pair<iterator, bool> try_emplace(const KeyT &key, Ts &&...args) {
    return emplaceImpl(key, std::forward<Ts>(args)...);
  }
  template <typename... Ts>
  std::pair<iterator, bool> try_emplace(KeyT &&key, Ts &&...args) {
    return emplaceImpl(std::move(key), std::forward<Ts>(args)...);
  }
  std::pair<iterator, bool> insert(const std::pair<KeyT, ValueT> &kv) {
    return try_emplace(kv.first, kv.second);
  }
  std::pair<iterator, bool> insert(std::pair<KeyT, ValueT> &&kv) {
    return try_emplace(std::move(kv.first), std::move(kv.second));
  }
  template <typename InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first)
      insert(*first);
  }
  /// Inserts, or assigns the value when the key is present.
  template <typename V>
  std::pair<iterator, bool> insert_or_assign(const KeyT &key, V &&value) {
    auto result = try_emplace(key, std::forward<V>(value));
    if (!result.second)
      result.first->getSecond() = std::forward<V>(value);
    return result;
  }

  ValueT &operator[](const KeyT &key) { return try_emplace(key).first->getSecond(); }
  ValueT &operator[](KeyT &&key) { return try_emplace(std::move(key)).first->getSecond(); }

  //===--------------------------------------------------------------------===//
  // Erasure
  //===--------------------------------------------------------------------===//

  /// Erases `key`; returns whether it was present.
  bool erase(const KeyT &key) {
    size_t idx = lookupIndex(key);
    if (idx == npos)
      return false;
    eraseAt(idx);
    return true;
  }
  void erase(iterator it) { eraseAt(static_cast<size_t>(&*it - buckets)); }

  bool operator==(const DenseMap &other) const requires requires(const ValueT &v) { v == v; }
  {
    if (size() != other.size())
      return false;
    for (const BucketT &b : *this) {
      auto it = other.find(b.getFirst());
      if (it == other.end() || !(it->getSecond() == b.getSecond()))
        return false;
    }
    return true;
  }

protected:
  /// For DenseSet, whose buckets hold only a key.
  template <typename... Ts>
  std::pair<iterator, bool> emplaceKey(Ts &&...args) {
    return emplaceImpl(std::forward<Ts>(args)...);
  }

private:
  static constexpr size_t npos = ~size_t(0);
  static constexpr unsigned minBuckets = 8;

  /// Buckets needed to hold `count` entries within the 7/8 load limit.
  static unsigned bucketsFor(size_t count) {
    if (count == 0)
      return 0;
    size_t needed = count + count / 7 + 1;
    size_t buckets = std::bit_ceil(needed);
    if (buckets < minBuckets)
      buckets = minBuckets;
    if (buckets > (size_t(1) << 31))
      reportFatalInternalError("DenseMap too large", __FILE__, __LINE__);
    return static_cast<unsigned>(buckets);
  }

  static uint64_t hashOf(const KeyT &key) {
    return detail::spreadHash(static_cast<uint64_t>(KeyInfoT::getHashValue(key)));
  }

  size_t lookupIndex(const KeyT &key) const {
    if (numBuckets == 0)
      return npos;
    uint64_t h = hashOf(key);
    uint8_t tag = detail::ctrlFull(h);
    size_t mask = numBuckets - 1;
    size_t idx = h & mask;
    for (size_t probe = 1;; ++probe) {
      uint8_t c = ctrl[idx];
      if (c == detail::ctrlEmpty)
        return npos;
      if (c == tag && KeyInfoT::isEqual(buckets[idx].getFirst(), key))
        return idx;
      idx = (idx + probe) & mask;
    }
  }

  /// The slot of `key`, or of where it would go (the first erased slot on
  /// its probe path, else the empty slot that ends it).
  size_t findSlot(const KeyT &key, uint64_t h, bool &found) const {
    uint8_t tag = detail::ctrlFull(h);
    size_t mask = numBuckets - 1;
    size_t idx = h & mask;
    size_t firstErased = npos;
    for (size_t probe = 1;; ++probe) {
      uint8_t c = ctrl[idx];
      if (c == detail::ctrlEmpty) {
        found = false;
        return firstErased != npos ? firstErased : idx;
      }
      if (c == tag && KeyInfoT::isEqual(buckets[idx].getFirst(), key)) {
        found = true;
        return idx;
      }
      if (c == detail::ctrlErased && firstErased == npos)
        firstErased = idx;
      idx = (idx + probe) & mask;
    }
  }

  template <typename K, typename... Ts>
  std::pair<iterator, bool> emplaceImpl(K &&key, Ts &&...args) {
    if (numBuckets == 0)
      rehash(minBuckets);
    uint64_t h = hashOf(key);
    bool found;
    size_t idx = findSlot(key, h, found);
    if (found)
      return {iterator(buckets + idx, ctrl + idx, ctrl + numBuckets, false), false};
    // Grow (or clean out erased slots) before the table gets too full for
    // short probe sequences; slots are 7/8 full at most.
    if ((numEntries + numErased + 1) * 8 > size_t(numBuckets) * 7) {
      rehash(size_t(numEntries + 1) * 8 > size_t(numBuckets) * 4 ? numBuckets * 2 : numBuckets);
      idx = findSlot(key, h, found);
    }
    if (ctrl[idx] == detail::ctrlErased)
      --numErased;
    ::new (static_cast<void *>(buckets + idx))
        BucketT(detail::DenseKeyTag(), std::forward<K>(key), std::forward<Ts>(args)...);
    ctrl[idx] = detail::ctrlFull(h);
    ++numEntries;
    return {iterator(buckets + idx, ctrl + idx, ctrl + numBuckets, false), true};
  }

  void eraseAt(size_t idx) {
    ruda_assert(idx < numBuckets && detail::isFull(ctrl[idx]), "DenseMap erase of no entry");
    buckets[idx].~BucketT();
    // Other keys' probe sequences may pass through this slot, so it is
    // marked erased rather than empty.
    ctrl[idx] = detail::ctrlErased;
    --numEntries;
    ++numErased;
  }

  void allocate(unsigned count) {
    numBuckets = count;
    size_t bucketBytes = sizeof(BucketT) * count;
    char *memory = static_cast<char *>(allocate_buffer(bucketBytes + count, alignof(BucketT)));
    buckets = reinterpret_cast<BucketT *>(memory);
    ctrl = reinterpret_cast<uint8_t *>(memory + bucketBytes);
    std::memset(ctrl, detail::ctrlEmpty, count);
  }

  void release() {
    if (buckets)
      deallocate_buffer(buckets, sizeof(BucketT) * numBuckets + numBuckets, alignof(BucketT));
    buckets = nullptr;
    ctrl = nullptr;
    numBuckets = 0;
  }

  void destroyEntries() {
    if constexpr (!std::is_trivially_destructible_v<BucketT>)
      for (unsigned i = 0; i < numBuckets; ++i)
        if (detail::isFull(ctrl[i]))
          buckets[i].~BucketT();
  }

  void destroyAll() {
    destroyEntries();
    release();
    numEntries = 0;
    numErased = 0;
  }

  /// Moves every entry into a fresh table of `count` buckets.
  void rehash(unsigned count) {
    BucketT *oldBuckets = buckets;
    uint8_t *oldCtrl = ctrl;
    unsigned oldNum = numBuckets;
    allocate(count);
    numErased = 0;
    size_t mask = count - 1;
    for (unsigned i = 0; i < oldNum; ++i) {
      if (!detail::isFull(oldCtrl[i]))
        continue;
      BucketT &b = oldBuckets[i];
      uint64_t h = hashOf(b.getFirst());
      size_t idx = h & mask;
      for (size_t probe = 1; ctrl[idx] != detail::ctrlEmpty; ++probe)
        idx = (idx + probe) & mask;
      ::new (static_cast<void *>(buckets + idx)) BucketT(std::move(b));
      ctrl[idx] = detail::ctrlFull(h);
      b.~BucketT();
    }
    if (oldBuckets)
      deallocate_buffer(oldBuckets, sizeof(BucketT) * oldNum + oldNum, alignof(BucketT));
  }

  void copyFrom(const DenseMap &other) {
    numEntries = 0;
    numErased = 0;
    if (other.numBuckets == 0)
      return;
    allocate(other.numBuckets);
    std::memcpy(ctrl, other.ctrl, numBuckets);
    for (unsigned i = 0; i < numBuckets; ++i) {
      if (detail::isFull(ctrl[i]))
        ::new (static_cast<void *>(buckets + i)) BucketT(other.buckets[i]);
    }
    numEntries = other.numEntries;
    numErased = other.numErased;
  }

  BucketT *buckets = nullptr;
  uint8_t *ctrl = nullptr;
  unsigned numBuckets = 0;
  unsigned numEntries = 0;
  unsigned numErased = 0;
};

/// A DenseMap under the name used where a small inline table is wanted; the
/// inline size is a hint only (the table always lives on the heap).
template <typename KeyT, typename ValueT, unsigned InlineBuckets = 4,
          typename KeyInfoT = DenseMapInfo<KeyT>>
class SmallDenseMap : public DenseMap<KeyT, ValueT, KeyInfoT> {
public:
  using DenseMap<KeyT, ValueT, KeyInfoT>::DenseMap;
};

}  // namespace ruda

#endif  // RUDA_DENSEMAP_H
