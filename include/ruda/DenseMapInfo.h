// DenseMapInfo<T>: how DenseMap and DenseSet hash and compare keys of type T.
// Specialise it for a key type with `static unsigned getHashValue(const T &)`
// and `static bool isEqual(const T &, const T &)`. `getEmptyKey()` and
// `getTombstoneKey()` are provided for the built-in cases so that
// specialisations for composite keys can be written the usual way, but the
// containers here do not need them: any key value may be stored.
#ifndef RUDA_DENSEMAPINFO_H
#define RUDA_DENSEMAPINFO_H

#include "ruda/ArrayRef.h"
#include "ruda/Hashing.h"
#include "ruda/StringRef.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ruda {

// Supplies the hash and the equality test that decide where a key lands in a table and which keys
// count as the same one. Each specialisation reduces its key to an unsigned through foldHash;
// DenseMap spreads that value again and takes both the first slot and the control-byte tag from
// it. Keys that isEqual calls equal must therefore hash alike, because a lookup compares tags
// before it calls isEqual. Pairs and tuples are built from the specialisations of their members,
// so composite keys nest. The primary template has no definition, so a key type without a
// specialisation fails to compile.
template <typename T, typename Enable = void>
struct DenseMapInfo;

namespace detail {
/// Folds a 64-bit hash to the `unsigned` that DenseMapInfo returns.
inline unsigned foldHash(uint64_t h) {
  // XORs the high half into the low half before truncating, so the top 32 bits still count:
  // 0x0000000100000002 folds to 1 ^ 2 = 3, where a plain cast would give 2.
  return static_cast<unsigned>(h ^ (h >> 32));
}
}  // namespace detail

template <typename T>
struct DenseMapInfo<T *> {
  // The shift clears the low 12 bits, so both sentinel addresses are multiples of 4096. With
  // 64-bit pointers they are 0xFFFFFFFFFFFFF000 and 0xFFFFFFFFFFFFE000.
  static constexpr uintptr_t log2MaxAlign = 12;
  static T *getEmptyKey() { return reinterpret_cast<T *>(uintptr_t(-1) << log2MaxAlign); }
  static T *getTombstoneKey() { return reinterpret_cast<T *>(uintptr_t(-2) << log2MaxAlign); }
  // Hashes the address and not the pointee, in step with isEqual: two objects with equal contents
  // are two different keys.
  static unsigned getHashValue(const T *ptr) {
    return detail::foldHash(hashing::detail::hashInteger(reinterpret_cast<uintptr_t>(ptr)));
  }
  static bool isEqual(const T *lhs, const T *rhs) { return lhs == rhs; }
};

template <typename T>
struct DenseMapInfo<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>> {
  static constexpr T getEmptyKey() {
    if constexpr (std::is_enum_v<T>)
      return static_cast<T>(std::numeric_limits<std::underlying_type_t<T>>::max());
    else
      return std::numeric_limits<T>::max();
  }
  // For uint8_t the sentinels are 255 and 254; for bool they are true and false, which uses up
  // both values of the type.
  static constexpr T getTombstoneKey() {
    if constexpr (std::is_enum_v<T>)
      return static_cast<T>(std::numeric_limits<std::underlying_type_t<T>>::max() - 1);
    else if constexpr (std::is_same_v<T, bool>)
      return false;
    else
      return std::numeric_limits<T>::max() - 1;
  }
  static unsigned getHashValue(const T &value) {
    // A negative value is sign-extended by the cast, so an int of -1 becomes 64 one bits; equal
    // values of one T still hash alike.
    return detail::foldHash(hashing::detail::hashInteger(static_cast<uint64_t>(value)));
  }
  static bool isEqual(const T &lhs, const T &rhs) { return lhs == rhs; }
};

template <>
struct DenseMapInfo<StringRef> {
  static StringRef getEmptyKey() {
    return StringRef(reinterpret_cast<const char *>(~uintptr_t(0)), 0);
  }
  static StringRef getTombstoneKey() {
    return StringRef(reinterpret_cast<const char *>(~uintptr_t(1)), 0);
  }
  static unsigned getHashValue(StringRef value) {
    return detail::foldHash(hashing::detail::hashBytes(value.data(), value.size()));
  }
  static bool isEqual(StringRef lhs, StringRef rhs) {
    // The two special keys differ from everything but themselves.
    if (isSpecial(lhs) || isSpecial(rhs))
      return lhs.data() == rhs.data();
    return lhs == rhs;
  }

private:
  // Looks at the address alone. Both sentinels have length 0, so comparing contents could not tell
  // them from an ordinary empty string.
  static bool isSpecial(StringRef s) {
    return s.data() == getEmptyKey().data() || s.data() == getTombstoneKey().data();
  }
};

template <>
struct DenseMapInfo<std::string> {
  // These sentinels are ordinary strings without a special case in isEqual, so a key with the same
  // 8 bytes equals this one. The explicit lengths count the leading control byte: 1 + 7 here, 1 +
  // 11 for the tombstone.
  static std::string getEmptyKey() { return std::string("\x01<empty>", 8); }
  static std::string getTombstoneKey() { return std::string("\x01<tombstone>", 12); }
  static unsigned getHashValue(const std::string &value) {
    return detail::foldHash(hashing::detail::hashBytes(value.data(), value.size()));
  }
  static bool isEqual(const std::string &lhs, const std::string &rhs) { return lhs == rhs; }
};

template <typename T>
struct DenseMapInfo<ArrayRef<T>> {
  static ArrayRef<T> getEmptyKey() {
    return ArrayRef<T>(reinterpret_cast<const T *>(~uintptr_t(0)), size_t(0));
  }
  static ArrayRef<T> getTombstoneKey() {
    return ArrayRef<T>(reinterpret_cast<const T *>(~uintptr_t(1)), size_t(0));
  }
  /// By content: equal elements give equal hashes wherever they are stored.
  static unsigned getHashValue(ArrayRef<T> value) {
    return detail::foldHash(static_cast<size_t>(hash_combine_range(value.begin(), value.end())));
  }
  static bool isEqual(ArrayRef<T> lhs, ArrayRef<T> rhs) {
    if (isSpecial(lhs) || isSpecial(rhs))
      return lhs.data() == rhs.data();
    return lhs == rhs;
  }

private:
  static bool isSpecial(ArrayRef<T> a) {
    return a.data() == getEmptyKey().data() || a.data() == getTombstoneKey().data();
  }
};

template <typename A, typename B>
struct DenseMapInfo<std::pair<A, B>> {
  using Pair = std::pair<A, B>;
  static Pair getEmptyKey() {
    return Pair(DenseMapInfo<A>::getEmptyKey(), DenseMapInfo<B>::getEmptyKey());
  }
  static Pair getTombstoneKey() {
    return Pair(DenseMapInfo<A>::getTombstoneKey(), DenseMapInfo<B>::getTombstoneKey());
  }
  static unsigned getHashValue(const Pair &value) {
    // Combines the hashes of the members, not their raw values, so each half keeps its own notion
    // of equality: a StringRef counts by content, a pointer by address.
    return detail::foldHash(hash_combine(DenseMapInfo<A>::getHashValue(value.first),
                                         DenseMapInfo<B>::getHashValue(value.second)));
  }
  static bool isEqual(const Pair &lhs, const Pair &rhs) {
    return DenseMapInfo<A>::isEqual(lhs.first, rhs.first) &&
           DenseMapInfo<B>::isEqual(lhs.second, rhs.second);
  }
};

template <typename... Ts>
struct DenseMapInfo<std::tuple<Ts...>> {
  using Tuple = std::tuple<Ts...>;
  static Tuple getEmptyKey() { return Tuple(DenseMapInfo<Ts>::getEmptyKey()...); }
  static Tuple getTombstoneKey() { return Tuple(DenseMapInfo<Ts>::getTombstoneKey()...); }
  static unsigned getHashValue(const Tuple &value) {
    return hashImpl(value, std::index_sequence_for<Ts...>());
  }
  static bool isEqual(const Tuple &lhs, const Tuple &rhs) {
    return equalImpl(lhs, rhs, std::index_sequence_for<Ts...>());
  }

private:
  template <size_t... Is>
  static unsigned hashImpl(const Tuple &value, std::index_sequence<Is...>) {
    // For std::tuple<int, char *> the pack Is is 0, 1, and hash_combine receives the two element
    // hashes in that order.
    return detail::foldHash(hash_combine(
        DenseMapInfo<std::tuple_element_t<Is, Tuple>>::getHashValue(std::get<Is>(value))...));
  }
  template <size_t... Is>
  static bool equalImpl(const Tuple &lhs, const Tuple &rhs, std::index_sequence<Is...>) {
    // The fold stops at the first unequal element and gives true for an empty tuple.
    return (DenseMapInfo<std::tuple_element_t<Is, Tuple>>::isEqual(std::get<Is>(lhs),
                                                                   std::get<Is>(rhs)) &&
            ...);
  }
};

template <>
struct DenseMapInfo<hash_code> {
  static hash_code getEmptyKey() { return hash_code(size_t(-1)); }
  static hash_code getTombstoneKey() { return hash_code(size_t(-2)); }
  // The key is already a hash, so it is only folded, not hashed again.
  static unsigned getHashValue(hash_code value) { return detail::foldHash(size_t(value)); }
  static bool isEqual(hash_code lhs, hash_code rhs) { return lhs == rhs; }
};

}  // namespace ruda

#endif  // RUDA_DENSEMAPINFO_H
