// Success or failure as a value. Everything that outside input can make fail
// returns a LogicalResult (or a FailureOr carrying a value on success); the
// result must not be dropped silently.
#ifndef RUDA_LOGICALRESULT_H
#define RUDA_LOGICALRESULT_H

#include "ruda/Compiler.h"

#include <optional>
#include <utility>

namespace ruda {

class [[nodiscard]] LogicalResult {
public:
  static constexpr LogicalResult success(bool isSuccess = true) { return LogicalResult(isSuccess); }
  static constexpr LogicalResult failure(bool isFailure = true) {
    return LogicalResult(!isFailure);
  }

  constexpr bool succeeded() const { return isSuccess; }
  constexpr bool failed() const { return !isSuccess; }

private:
  constexpr explicit LogicalResult(bool isSuccess) : isSuccess(isSuccess) {}
  bool isSuccess;
};

/// A success result when `isSuccess` holds, else a failure.
inline constexpr LogicalResult success(bool isSuccess = true) {
  return LogicalResult::success(isSuccess);
}
/// A failure result when `isFailure` holds, else a success.
inline constexpr LogicalResult failure(bool isFailure = true) {
  return LogicalResult::failure(isFailure);
}
inline constexpr bool succeeded(LogicalResult result) {
  return result.succeeded();
}
inline constexpr bool failed(LogicalResult result) {
  return result.failed();
}

/// A value of T on success, nothing on failure. Converts to LogicalResult, so
/// `failed(x)` and `succeeded(x)` work; the bool conversion is hidden because
/// "true means success" and "true means failure" are both plausible readings.
template <typename T>
class [[nodiscard]] FailureOr : public std::optional<T> {
public:
  /// A failure. Constructing from a success LogicalResult is an internal error.
  FailureOr(LogicalResult result) : std::optional<T>() {
    ruda_assert(result.failed(), "success LogicalResult turned into a FailureOr without a value");
  }
  FailureOr(std::nullopt_t) : std::optional<T>() {}
  FailureOr(T &&value) : std::optional<T>(std::move(value)) {}
  FailureOr(const T &value) : std::optional<T>(value) {}
  template <typename U, typename = std::enable_if_t<
                            std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, T> &&
                            !std::is_same_v<std::decay_t<U>, LogicalResult>>>
  FailureOr(U &&value) : std::optional<T>(T(std::forward<U>(value))) {}
  template <typename U, typename = std::enable_if_t<std::is_constructible_v<T, const U &>>>
  FailureOr(const FailureOr<U> &other)
      : std::optional<T>(other.has_value() ? std::optional<T>(T(*other)) : std::optional<T>()) {}

  operator LogicalResult() const { return success(this->has_value()); }

private:
  using std::optional<T>::operator bool;
};

/// The result of a parsing step: a LogicalResult that reads as true on
/// failure, so steps chain as `if (parseA() || parseB()) return failure();`.
class [[nodiscard]] ParseResult : public LogicalResult {
public:
  constexpr ParseResult(LogicalResult result = success()) : LogicalResult(result) {}
  constexpr explicit operator bool() const { return failed(); }
};

}  // namespace ruda

#endif  // RUDA_LOGICALRESULT_H
