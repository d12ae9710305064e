// Checked type tests and casts without RTTI: isa<T>(x), cast<T>(x),
// dyn_cast<T>(x) and their null-tolerant forms. A class answers "is this one
// of mine?" with a static `classof`. Two kinds of operand are supported:
//
//  - pointers to objects of a class hierarchy (`T::classof(const From *)`):
//    the casts give pointers, null on a failed dyn_cast;
//  - value-like handles (types, attributes, values, typed operation
//    wrappers), including handles built from a pointer such as an op class
//    over `Operation *`: the casts give handles, built as `To(from)` (or
//    `To(from.getImpl())` when that is what To accepts), a null handle `To()`
//    on a failed dyn_cast.
//
// CastInfo<To, From> is the customisation point: specialise it to change how
// a particular pair is tested or converted.
#ifndef RUDA_CASTING_H
#define RUDA_CASTING_H

#include "ruda/Compiler.h"

#include <type_traits>
#include <utility>

namespace ruda {

namespace detail {
template <typename From, typename To>
using CopyConst = std::conditional_t<std::is_const_v<From>, const To, To>;

template <typename To, typename From>
constexpr bool isUpcast = std::is_base_of_v<To, From>;

template <typename T>
bool isNonNull(const T &value) {
  if constexpr (std::is_pointer_v<T>)
    return value != nullptr;
  else if constexpr (requires { static_cast<bool>(value); })
    return static_cast<bool>(value);
  else
    return true;
}
}  // namespace detail

/// The default cast rules; see the file comment. `From` is the operand type
/// without references and without top-level const.
template <typename To, typename From, typename Enable = void>
struct CastInfo {
  // Handle-to-handle (From is not a pointer).
  using CastReturnType = To;

  static bool isPossible(const From &from) {
    if constexpr (detail::isUpcast<To, From>)
      return true;
    else
      return To::classof(from);
  }
  static To doCast(const From &from) {
    if constexpr (std::is_constructible_v<To, const From &>)
      return To(from);
    else
      return To(from.getImpl());
  }
  static To castFailed() { return To(); }
  static To doCastIfPossible(const From &from) {
    return isPossible(from) ? doCast(from) : castFailed();
  }
};

template <typename To, typename FromPointee>
struct CastInfo<To, FromPointee *,
                std::enable_if_t<std::is_base_of_v<std::remove_const_t<FromPointee>, To> ||
                                 std::is_base_of_v<To, std::remove_const_t<FromPointee>>>> {
  // Pointer within one class hierarchy: the result is a pointer.
  using CastReturnType = detail::CopyConst<FromPointee, To> *;

  static bool isPossible(FromPointee *from) {
    if constexpr (detail::isUpcast<To, std::remove_const_t<FromPointee>>)
      return true;
    else
      return To::classof(from);
  }
  static CastReturnType doCast(FromPointee *from) { return static_cast<CastReturnType>(from); }
  static CastReturnType castFailed() { return nullptr; }
  static CastReturnType doCastIfPossible(FromPointee *from) {
    return isPossible(from) ? doCast(from) : nullptr;
  }
};

template <typename To, typename FromPointee>
struct CastInfo<To, FromPointee *,
                std::enable_if_t<!std::is_base_of_v<std::remove_const_t<FromPointee>, To> &&
                                 !std::is_base_of_v<To, std::remove_const_t<FromPointee>> &&
                                 std::is_constructible_v<To, FromPointee *>>> {
  // A handle built from a pointer (an op class over an operation pointer).
  using CastReturnType = To;

  static bool isPossible(FromPointee *from) { return To::classof(from); }
  static To doCast(FromPointee *from) { return To(from); }
  static To castFailed() { return To(); }
  static To doCastIfPossible(FromPointee *from) {
    return isPossible(from) ? doCast(from) : castFailed();
  }
};

namespace detail {
template <typename To, typename From>
using CastInfoFor = CastInfo<To, std::remove_cv_t<std::remove_reference_t<From>>>;
}  // namespace detail

/// True when `value` (which must not be null) is one of the classes listed.
template <typename To, typename... Rest, typename From>
[[nodiscard]] bool isa(const From &value) {
  ruda_assert(detail::isNonNull(value), "isa<> on a null value");
  if constexpr (sizeof...(Rest) == 0)
    return detail::CastInfoFor<To, From>::isPossible(value);
  else
    return detail::CastInfoFor<To, From>::isPossible(value) || isa<Rest...>(value);
}

/// Like isa, and false for a null value.
template <typename... Ts, typename From>
[[nodiscard]] bool isa_and_nonnull(const From &value) {
  return detail::isNonNull(value) && isa<Ts...>(value);
}
template <typename... Ts, typename From>
[[nodiscard]] bool isa_and_present(const From &value) {
  return isa_and_nonnull<Ts...>(value);
}

/// Converts `value`, which must be a To; anything else is an internal error.
template <typename To, typename From>
[[nodiscard]] decltype(auto) cast(const From &value) {
  ruda_assert(isa<To>(value), "cast<> to an incompatible type");
  return detail::CastInfoFor<To, From>::doCast(value);
}

/// Converts `value` (not null) if it is a To, else gives null.
template <typename To, typename From>
[[nodiscard]] decltype(auto) dyn_cast(const From &value) {
  ruda_assert(detail::isNonNull(value), "dyn_cast<> on a null value");
  return detail::CastInfoFor<To, From>::doCastIfPossible(value);
}

/// Like cast, passing a null value through.
template <typename To, typename From>
[[nodiscard]] decltype(auto) cast_or_null(const From &value) {
  using Info = detail::CastInfoFor<To, From>;
  if (!detail::isNonNull(value))
    return Info::castFailed();
  ruda_assert(isa<To>(value), "cast_or_null<> to an incompatible type");
  return Info::doCast(value);
}
template <typename To, typename From>
[[nodiscard]] decltype(auto) cast_if_present(const From &value) {
  return cast_or_null<To>(value);
}

/// Like dyn_cast, passing a null value through.
template <typename To, typename From>
[[nodiscard]] decltype(auto) dyn_cast_or_null(const From &value) {
  using Info = detail::CastInfoFor<To, From>;
  if (!detail::isNonNull(value))
    return Info::castFailed();
  return Info::doCastIfPossible(value);
}
template <typename To, typename From>
[[nodiscard]] decltype(auto) dyn_cast_if_present(const From &value) {
  return dyn_cast_or_null<To>(value);
}

}  // namespace ruda

#endif  // RUDA_CASTING_H
