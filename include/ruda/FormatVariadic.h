// formatv: positional formatting. `formatv("{0} of {1}", a, b)` gives an
// object that prints to a raw_ostream (`os << formatv(...)`) or turns into a
// std::string (`.str()`). `{N}` inserts argument N (printed with its raw_ostream
// operator<<, so any streamable type works) and `{{` is a literal `{`. A
// malformed or out-of-range placeholder is printed as it stands. Arguments
// given as lvalues are held by reference, so the object must be used within
// the full expression that made it (or while those arguments live).
#ifndef RUDA_FORMATVARIADIC_H
#define RUDA_FORMATVARIADIC_H

#include "ruda/SmallString.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

namespace ruda {

namespace detail {
/// Prints one argument by position.
using FormatArgPrinter = void (*)(raw_ostream &os, const void *arg);

/// Walks `fmt`, printing literal text and calling `printers[i]` for `{i}`.
RUDA_EXPORT void formatvImpl(raw_ostream &os, StringRef fmt, const FormatArgPrinter *printers,
                             const void *const *args, size_t numArgs);

template <typename T>
void printFormatArg(raw_ostream &os, const void *arg) {
  os << *static_cast<const std::remove_reference_t<T> *>(arg);
}
}  // namespace detail

template <typename... Ts>
class FormatvObject {
public:
  FormatvObject(StringRef fmt, Ts &&...args) : fmt(fmt), args(std::forward<Ts>(args)...) {}

  void format(raw_ostream &os) const { formatImpl(os, std::index_sequence_for<Ts...>()); }

  std::string str() const {
    std::string result;
    raw_string_ostream os(result);
    format(os);
    return result;
  }
  template <unsigned N>
  SmallString<N> sstr() const {
    SmallString<N> result;
    raw_svector_ostream os(result);
    format(os);
    return result;
  }
  operator std::string() const { return str(); }

private:
  template <size_t... Is>
  void formatImpl(raw_ostream &os, std::index_sequence<Is...>) const {
    constexpr size_t n = sizeof...(Ts);
    const detail::FormatArgPrinter printers[n + 1] = {&detail::printFormatArg<Ts>..., nullptr};
    const void *ptrs[n + 1] = {static_cast<const void *>(&std::get<Is>(args))..., nullptr};
    detail::formatvImpl(os, fmt, printers, ptrs, n);
  }

  StringRef fmt;
  // Lvalue arguments are held by reference, temporaries by value.
  std::tuple<Ts...> args;
};

template <typename... Ts>
FormatvObject<Ts...> formatv(StringRef fmt, Ts &&...args) {
  return FormatvObject<Ts...>(fmt, std::forward<Ts>(args)...);
}

template <typename... Ts>
raw_ostream &operator<<(raw_ostream &os, const FormatvObject<Ts...> &object) {
  object.format(os);
  return os;
}

}  // namespace ruda

#endif  // RUDA_FORMATVARIADIC_H
