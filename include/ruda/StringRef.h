// A non-owning view of a string: a pointer and a length, like
// std::string_view, with the splitting, trimming and integer-conversion
// helpers that parsers and option handling use. It does not keep the
// characters alive.
#ifndef RUDA_STRINGREF_H
#define RUDA_STRINGREF_H

#include "ruda/Compiler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ruda {

template <typename T>
class SmallVectorImpl;
class hash_code;
class StringRef;

/// Converts all of `str` (radix 0: detected from a 0x, 0b, 0o or 0 prefix,
/// else 10) to an unsigned value. Returns true on error: empty text, a sign,
/// any character that is not a digit of the radix, or a value above 64 bits.
RUDA_EXPORT bool getAsUnsignedInteger(StringRef str, unsigned radix, unsigned long long &result);
/// Like getAsUnsignedInteger, with an optional leading '-'; the value must fit
/// in a signed 64-bit integer. Returns true on error.
RUDA_EXPORT bool getAsSignedInteger(StringRef str, unsigned radix, long long &result);
/// Consumes the longest prefix of `str` that is a number in the radix and
/// advances `str` past it. Returns true (leaving `str` alone) when there is no
/// digit or the value overflows.
RUDA_EXPORT bool consumeUnsignedInteger(StringRef &str, unsigned radix, unsigned long long &result);
RUDA_EXPORT bool consumeSignedInteger(StringRef &str, unsigned radix, long long &result);

class RUDA_EXPORT StringRef {
public:
  static constexpr size_t npos = ~size_t(0);
  using iterator = const char *;
  using const_iterator = const char *;
  using size_type = size_t;
  using value_type = char;
  using reverse_iterator = std::reverse_iterator<iterator>;

  constexpr StringRef() = default;
  StringRef(std::nullptr_t) = delete;
  /// From a NUL-terminated string; a null pointer gives the empty string.
  constexpr StringRef(const char *str)
      : dataPtr(str), length(str ? std::char_traits<char>::length(str) : 0) {}
  constexpr StringRef(const char *data, size_t length) : dataPtr(data), length(length) {}
  StringRef(const std::string &str) : dataPtr(str.data()), length(str.size()) {}
  constexpr StringRef(std::string_view str) : dataPtr(str.data()), length(str.size()) {}

  constexpr operator std::string_view() const { return std::string_view(dataPtr, length); }
  explicit operator std::string() const { return str(); }

  constexpr const char *data() const { return dataPtr; }
  constexpr size_t size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  constexpr iterator begin() const { return dataPtr; }
  constexpr iterator end() const { return dataPtr + length; }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  const unsigned char *bytes_begin() const {
    return reinterpret_cast<const unsigned char *>(begin());
  }
  const unsigned char *bytes_end() const { return reinterpret_cast<const unsigned char *>(end()); }

  char front() const {
    ruda_assert(!empty(), "front() of an empty StringRef");
    return dataPtr[0];
  }
  char back() const {
    ruda_assert(!empty(), "back() of an empty StringRef");
    return dataPtr[length - 1];
  }
  char operator[](size_t index) const {
    ruda_assert(index < length, "StringRef index out of range");
    return dataPtr[index];
  }

  std::string str() const { return empty() ? std::string() : std::string(dataPtr, length); }
  std::string lower() const;
  std::string upper() const;

  //===--------------------------------------------------------------------===//
  // Comparison
  //===--------------------------------------------------------------------===//
  constexpr bool equals(StringRef rhs) const { return view() == rhs.view(); }
  bool equals_insensitive(StringRef rhs) const;
  /// -1, 0 or 1 as this string sorts before, equal to or after `rhs`.
  constexpr int compare(StringRef rhs) const {
    int c = view().compare(rhs.view());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  constexpr bool starts_with(StringRef prefix) const { return view().starts_with(prefix.view()); }
  constexpr bool starts_with(char c) const { return !empty() && front() == c; }
  constexpr bool ends_with(StringRef suffix) const { return view().ends_with(suffix.view()); }
  constexpr bool ends_with(char c) const { return !empty() && dataPtr[length - 1] == c; }
  constexpr bool startswith(StringRef prefix) const { return starts_with(prefix); }
  constexpr bool endswith(StringRef suffix) const { return ends_with(suffix); }

  //===--------------------------------------------------------------------===//
  // Searching
  //===--------------------------------------------------------------------===//
  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  size_t find(StringRef str, size_t from = 0) const { return view().find(str.view(), from); }
  size_t rfind(char c, size_t from = npos) const { return view().rfind(c, from); }
  size_t rfind(StringRef str) const { return view().rfind(str.view()); }
  size_t find_first_of(char c, size_t from = 0) const { return find(c, from); }
  size_t find_first_of(StringRef chars, size_t from = 0) const {
    return view().find_first_of(chars.view(), from);
  }
  size_t find_first_not_of(char c, size_t from = 0) const {
    return view().find_first_not_of(c, from);
  }
  size_t find_first_not_of(StringRef chars, size_t from = 0) const {
    return view().find_first_not_of(chars.view(), from);
  }
  size_t find_last_of(char c, size_t from = npos) const { return rfind(c, from); }
  size_t find_last_of(StringRef chars, size_t from = npos) const {
    return view().find_last_of(chars.view(), from);
  }
  size_t find_last_not_of(char c, size_t from = npos) const {
    return view().find_last_not_of(c, from);
  }
  size_t find_last_not_of(StringRef chars, size_t from = npos) const {
    return view().find_last_not_of(chars.view(), from);
  }
  bool contains(char c) const { return find(c) != npos; }
  bool contains(StringRef str) const { return find(str) != npos; }
  /// The number of occurrences of `c`.
  size_t count(char c) const { return static_cast<size_t>(std::count(begin(), end(), c)); }
  /// The number of non-overlapping occurrences of `str` (0 for an empty `str`).
  size_t count(StringRef str) const;

  //===--------------------------------------------------------------------===//
  // Substrings (positions past the end are clamped, never read)
  //===--------------------------------------------------------------------===//
  constexpr StringRef substr(size_t start, size_t n = npos) const {
    start = std::min(start, length);
    return StringRef(dataPtr + start, std::min(n, length - start));
  }
  /// The characters [start, end), both clamped to the string.
  constexpr StringRef slice(size_t start, size_t end) const {
    start = std::min(start, length);
    end = std::min(std::max(start, end), length);
    return StringRef(dataPtr + start, end - start);
  }
  constexpr StringRef drop_front(size_t n = 1) const { return substr(n); }
  constexpr StringRef drop_back(size_t n = 1) const {
    return substr(0, length - std::min(n, length));
  }
  constexpr StringRef take_front(size_t n = 1) const { return substr(0, n); }
  constexpr StringRef take_back(size_t n = 1) const {
    return n >= length ? *this : drop_front(length - n);
  }
  template <typename Pred>
  StringRef take_while(Pred p) const {
    return substr(0, static_cast<size_t>(std::find_if_not(begin(), end(), p) - begin()));
  }
  template <typename Pred>
  StringRef drop_while(Pred p) const {
    return substr(static_cast<size_t>(std::find_if_not(begin(), end(), p) - begin()));
  }

  /// Removes `prefix` if the string starts with it; returns whether it did.
  bool consume_front(StringRef prefix) {
    if (!starts_with(prefix))
      return false;
    *this = drop_front(prefix.size());
    return true;
  }
  /// Removes `suffix` if the string ends with it; returns whether it did.
  bool consume_back(StringRef suffix) {
    if (!ends_with(suffix))
      return false;
    *this = drop_back(suffix.size());
    return true;
  }

  /// Splits at the first `separator`: (before, after); (whole, "") if absent.
  std::pair<StringRef, StringRef> split(char separator) const {
    return split(StringRef(&separator, 1));
  }
  std::pair<StringRef, StringRef> split(StringRef separator) const {
    size_t idx = find(separator);
    if (idx == npos)
      return {*this, StringRef()};
    return {slice(0, idx), substr(idx + separator.size())};
  }
  /// Splits at the last `separator`: (before, after); (whole, "") if absent.
  std::pair<StringRef, StringRef> rsplit(char separator) const {
    return rsplit(StringRef(&separator, 1));
  }
  std::pair<StringRef, StringRef> rsplit(StringRef separator) const {
    size_t idx = rfind(separator);
    if (idx == npos)
      return {*this, StringRef()};
    return {slice(0, idx), substr(idx + separator.size())};
  }
  /// Appends the pieces between occurrences of `separator` to `pieces`, at
  /// most `maxSplit` splits (-1: no limit; the rest is the last piece);
  /// empty pieces are dropped unless `keepEmpty`.
  void split(SmallVectorImpl<StringRef> &pieces, StringRef separator, int maxSplit = -1,
             bool keepEmpty = true) const;
  void split(SmallVectorImpl<StringRef> &pieces, char separator, int maxSplit = -1,
             bool keepEmpty = true) const;

  /// Without leading and trailing characters of `chars` (default: whitespace).
  StringRef ltrim(StringRef chars = " \t\n\v\f\r") const {
    return drop_front(std::min(length, find_first_not_of(chars)));
  }
  StringRef rtrim(StringRef chars = " \t\n\v\f\r") const {
    size_t last = find_last_not_of(chars);
    return last == npos ? substr(0, 0) : substr(0, last + 1);
  }
  StringRef trim(StringRef chars = " \t\n\v\f\r") const { return ltrim(chars).rtrim(chars); }
  StringRef ltrim(char c) const { return ltrim(StringRef(&c, 1)); }
  StringRef rtrim(char c) const { return rtrim(StringRef(&c, 1)); }
  StringRef trim(char c) const { return trim(StringRef(&c, 1)); }

  //===--------------------------------------------------------------------===//
  // Numbers
  //===--------------------------------------------------------------------===//

  /// Parses the whole string as an integer of type T in `radix` (0: detect
  /// the radix from a prefix). Returns true on error (not a number, trailing
  /// characters, or a value that does not fit T).
  template <typename T>
  requires std::is_integral_v<T>
  bool getAsInteger(unsigned radix, T &result) const {
    if constexpr (std::is_signed_v<T>) {
      long long value;
      if (getAsSignedInteger(*this, radix, value) ||
          value < static_cast<long long>(std::numeric_limits<T>::min()) ||
          value > static_cast<long long>(std::numeric_limits<T>::max()))
        return true;
      result = static_cast<T>(value);
    } else {
      unsigned long long value;
      if (getAsUnsignedInteger(*this, radix, value) ||
          value > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return true;
      result = static_cast<T>(value);
    }
    return false;
  }

  /// Parses a leading integer of type T and drops it from the string. Returns
  /// true on error, leaving the string unchanged.
  template <typename T>
  requires std::is_integral_v<T>
  bool consumeInteger(unsigned radix, T &result) {
    StringRef rest = *this;
    if constexpr (std::is_signed_v<T>) {
      long long value;
      if (consumeSignedInteger(rest, radix, value) ||
          value < static_cast<long long>(std::numeric_limits<T>::min()) ||
          value > static_cast<long long>(std::numeric_limits<T>::max()))
        return true;
      result = static_cast<T>(value);
    } else {
      unsigned long long value;
      if (consumeUnsignedInteger(rest, radix, value) ||
          value > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return true;
      result = static_cast<T>(value);
    }
    *this = rest;
    return false;
  }

  /// Parses the whole string as a floating-point number (as strtod does).
  /// Returns true on error; with `allowInexact` false, a value that is not
  /// exactly representable (overflow or underflow) is an error too.
  bool getAsDouble(double &result, bool allowInexact = true) const;

private:
  constexpr std::string_view view() const { return std::string_view(dataPtr, length); }

  const char *dataPtr = nullptr;
  size_t length = 0;
};

constexpr bool operator==(StringRef lhs, StringRef rhs) {
  return lhs.equals(rhs);
}
constexpr bool operator!=(StringRef lhs, StringRef rhs) {
  return !lhs.equals(rhs);
}
constexpr bool operator<(StringRef lhs, StringRef rhs) {
  return lhs.compare(rhs) < 0;
}
constexpr bool operator<=(StringRef lhs, StringRef rhs) {
  return lhs.compare(rhs) <= 0;
}
constexpr bool operator>(StringRef lhs, StringRef rhs) {
  return lhs.compare(rhs) > 0;
}
constexpr bool operator>=(StringRef lhs, StringRef rhs) {
  return lhs.compare(rhs) >= 0;
}

inline std::string &operator+=(std::string &buffer, StringRef str) {
  return buffer.append(str.data(), str.size());
}

/// The content hash of a string (see Hashing.h).
RUDA_EXPORT hash_code hash_value(StringRef str);

}  // namespace ruda

template <>
struct std::hash<ruda::StringRef> {
  size_t operator()(ruda::StringRef str) const {
    return std::hash<std::string_view>()(std::string_view(str));
  }
};

#endif  // RUDA_STRINGREF_H
