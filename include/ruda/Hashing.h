// Content hashing: hash_code and hash_value for the common key types, and
// hash_combine / hash_combine_range to build hashes of composite keys. The
// mixing is a fast multiply-fold hash meant for uniquing and hash tables, not
// for security. Hashes are stable within a process (and, as it happens,
// across runs); do not make output depend on them.
#ifndef RUDA_HASHING_H
#define RUDA_HASHING_H

#include "ruda/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ruda {

/// The result of hashing: an opaque size_t-sized value.
class hash_code {
public:
  hash_code() = default;
  hash_code(size_t value) : value(value) {}
  operator size_t() const { return value; }
  friend bool operator==(hash_code lhs, hash_code rhs) { return lhs.value == rhs.value; }
  friend bool operator!=(hash_code lhs, hash_code rhs) { return lhs.value != rhs.value; }
  friend size_t hash_value(hash_code code) { return code.value; }

private:
  size_t value = 0;
};

namespace hashing::detail {
constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t k2 = 0x8ebc6af09c88c6e3ULL;
constexpr uint64_t k3 = 0x589965cc75374cc3ULL;

/// 64x64->128 multiply, folded to 64 bits by xor.
inline uint64_t mix(uint64_t a, uint64_t b) {
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t read8(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint64_t read4(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

/// Hashes `len` bytes at `data`.
RUDA_EXPORT uint64_t hashBytes(const void *data, size_t len, uint64_t seed = k3);

inline uint64_t hashInteger(uint64_t value) {
  return mix(value ^ k0, k1 ^ k3);
}

/// Folds one more hash into a running state.
inline uint64_t combine(uint64_t state, uint64_t hash) {
  return mix(state ^ k2, hash ^ k1);
}

/// Integral and pointer values whose bytes can be hashed directly.
template <typename T>
constexpr bool isHashableData = (std::is_integral_v<T> || std::is_pointer_v<T> ||
                                 std::is_enum_v<T>)&&std::has_unique_object_representations_v<T>;
}  // namespace hashing::detail

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) hash_code hash_value(T value) {
  return hash_code(hashing::detail::hashInteger(static_cast<uint64_t>(value)));
}
template <typename T>
hash_code hash_value(const T *ptr) {
  return hash_code(hashing::detail::hashInteger(reinterpret_cast<uintptr_t>(ptr)));
}
inline hash_code hash_value(const std::string &str) {
  return hash_code(hashing::detail::hashBytes(str.data(), str.size()));
}
template <typename A, typename B>
hash_code hash_value(const std::pair<A, B> &value);
template <typename... Ts>
hash_code hash_value(const std::tuple<Ts...> &value);
template <typename T>
hash_code hash_value(const std::optional<T> &value);

/// Hashes the elements of [first, last) as a sequence.
template <typename InputIt>
hash_code hash_combine_range(InputIt first, InputIt last) {
  using namespace hashing::detail;
  using Value = std::remove_cvref_t<decltype(*first)>;
  if constexpr (std::is_pointer_v<InputIt> && isHashableData<Value>) {
    return hash_code(hashBytes(first, static_cast<size_t>(last - first) * sizeof(Value)));
  } else {
    uint64_t state = k3;
    size_t length = 0;
    for (; first != last; ++first, ++length)
      state = combine(state, static_cast<size_t>(hash_value(*first)));
    return hash_code(mix(state ^ length, k0));
  }
}

/// Hashes all arguments as one sequence.
template <typename... Ts>
hash_code hash_combine(const Ts &...args) {
  using namespace hashing::detail;
  uint64_t state = k3;
  ((state = combine(state, static_cast<size_t>(hash_value(args)))), ...);
  return hash_code(mix(state ^ sizeof...(Ts), k0));
}

template <typename A, typename B>
hash_code hash_value(const std::pair<A, B> &value) {
  return hash_combine(value.first, value.second);
}
template <typename... Ts>
hash_code hash_value(const std::tuple<Ts...> &value) {
  return std::apply([](const auto &...elts) { return hash_combine(elts...); }, value);
}
template <typename T>
hash_code hash_value(const std::optional<T> &value) {
  return value ? hash_combine(true, *value) : hash_value(false);
}

}  // namespace ruda

#endif  // RUDA_HASHING_H
