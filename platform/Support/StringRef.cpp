// Out-of-line parts of StringRef: splitting into a vector, case mapping and
// the text-to-number conversions.
#include "ruda/StringRef.h"

#include "ruda/Hashing.h"
#include "ruda/SmallVector.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ruda {

namespace {
// Maps ASCII case, splits and counts substrings, and converts text to numbers. The conversions
// return true on failure and leave their outputs untouched then. The consume functions read a
// number from the front of a view and advance it, and the getAs functions call them and also
// demand that nothing is left over. Signed parsing strips the minus and leaves the digits to the
// unsigned parser, which finds the radix itself when given 0.
char toLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char toUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Detects the radix from a prefix and drops the prefix.
unsigned autoSenseRadix(StringRef &str) {
  if (str.empty())
    return 10;
  if (str.starts_with("0x") || str.starts_with("0X")) {
    str = str.drop_front(2);
    return 16;
  }
  if (str.starts_with("0b") || str.starts_with("0B")) {
    str = str.drop_front(2);
    return 2;
  }
  if (str.starts_with("0o")) {
    str = str.drop_front(2);
    return 8;
  }
  // A leading zero means octal only if another digit follows, so "017" is 15 while a lone "0"
  // stays decimal.
  if (str[0] == '0' && str.size() > 1 && str[1] >= '0' && str[1] <= '9') {
    str = str.drop_front(1);
    return 8;
  }
  return 10;
}

/// The value of one digit character, or 36 when it is not a digit at all.
unsigned digitValue(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z')
    return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z')
    return static_cast<unsigned>(c - 'A' + 10);
  // The largest radix accepted is 36, so this value fails the digit test in any radix and ends the
  // number.
  return 36;
}
}  // namespace

std::string StringRef::lower() const {
  std::string result(size(), '\0');
  for (size_t i = 0; i < size(); ++i)
    result[i] = toLower(data()[i]);
  return result;
}

std::string StringRef::upper() const {
  std::string result(size(), '\0');
  for (size_t i = 0; i < size(); ++i)
    result[i] = toUpper(data()[i]);
  return result;
}

bool StringRef::equals_insensitive(StringRef rhs) const {
  if (size() != rhs.size())
    return false;
  for (size_t i = 0; i < size(); ++i)
    if (toLower(data()[i]) != toLower(rhs.data()[i]))
      return false;
  return true;
}

size_t StringRef::count(StringRef str) const {
  // An empty needle must stop here, because the search below would not move forward by its length.
  if (str.empty() || str.size() > size())
    return 0;
  size_t n = 0;
  // Resuming after the whole match counts matches that don't overlap: "aa" occurs twice in "aaaa".
  for (size_t pos = find(str); pos != npos; pos = find(str, pos + str.size()))
    ++n;
  return n;
}

void StringRef::split(SmallVectorImpl<StringRef> &pieces, StringRef separator, int maxSplit,
                      bool keepEmpty) const {
  StringRef rest = *this;
  // A negative maxSplit means no limit. With a limit of 1, "a,b,c" gives "a" and "b,c".
  for (int splits = 0; maxSplit < 0 || splits < maxSplit; ++splits) {
    size_t idx = rest.find(separator);
    if (idx == npos)
      break;
    if (keepEmpty || idx > 0)
      pieces.push_back(rest.slice(0, idx));
    rest = rest.substr(idx + separator.size());
  }
  // What follows the last separator is a piece too, so with keepEmpty "a," yields "a" and an empty
  // one.
  if (keepEmpty || !rest.empty())
    pieces.push_back(rest);
}

void StringRef::split(SmallVectorImpl<StringRef> &pieces, char separator, int maxSplit,
                      bool keepEmpty) const {
  split(pieces, StringRef(&separator, 1), maxSplit, keepEmpty);
}

bool StringRef::getAsDouble(double &result, bool allowInexact) const {
  if (empty())
    return true;
  // strtod needs a terminated string; numbers are short, so a copy is cheap.
  std::string text = str();
  char *end = nullptr;
  // strtod sets errno on a range error but doesn't clear it on success, so an old value would be
  // mistaken for one.
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, which rejects "1.5x". Leading blanks get past this test, since
  // strtod skips them.
  if (end != text.c_str() + text.size())
    return true;
  if (errno == ERANGE && !allowInexact)
    return true;
  result = value;
  return false;
}

// Reads as many digits as the radix allows: "12ab" in radix 10 gives 12 and leaves "ab". Working
// on a copy keeps str whole, prefix included, if the parse fails.
bool consumeUnsignedInteger(StringRef &str, unsigned radix, unsigned long long &result) {
  StringRef rest = str;
  if (radix == 0)
    radix = autoSenseRadix(rest);
  if (rest.empty() || radix < 2 || radix > 36)
    return true;
  unsigned long long value = 0;
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    unsigned digit = digitValue(rest[i]);
    if (digit >= radix)
      break;
    unsigned long long next;
    // A value past 64 bits is a failure, not a shorter number.
    if (__builtin_mul_overflow(value, static_cast<unsigned long long>(radix), &next) ||
        __builtin_add_overflow(next, static_cast<unsigned long long>(digit), &next))
      return true;
    value = next;
  }
  // No digit was read, as in "x1" in radix 10, or "08" in radix 0, where the octal prefix is
  // dropped and 8 is no octal digit.
  if (i == 0)
    return true;
  result = value;
  str = rest.drop_front(i);
  return false;
}

bool consumeSignedInteger(StringRef &str, unsigned radix, long long &result) {
  StringRef rest = str;
  // The sign comes before any radix prefix, so "-0x10" in radix 0 is -16. A leading plus is not
  // accepted.
  bool negative = rest.consume_front("-");
  unsigned long long magnitude;
  if (consumeUnsignedInteger(rest, radix, magnitude))
    return true;
  constexpr unsigned long long maxPositive =
      static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (negative) {
    // The negative side reaches one further than the positive, so a magnitude of exactly 2^63
    // passes here.
    if (magnitude > maxPositive + 1)
      return true;
    // -(2^63) has no positive counterpart; negate in unsigned arithmetic.
    result = static_cast<long long>(0ULL - magnitude);
  } else {
    if (magnitude > maxPositive)
      return true;
    result = static_cast<long long>(magnitude);
  }
  str = rest;
  return false;
}

bool getAsUnsignedInteger(StringRef str, unsigned radix, unsigned long long &result) {
  unsigned long long value;
  // str is a by-value copy, so advancing it doesn't affect the caller's view.
  if (consumeUnsignedInteger(str, radix, value) || !str.empty())
    return true;
  result = value;
  return false;
}

bool getAsSignedInteger(StringRef str, unsigned radix, long long &result) {
  long long value;
  if (consumeSignedInteger(str, radix, value) || !str.empty())
    return true;
  result = value;
  return false;
}

hash_code hash_value(StringRef str) {
  return hash_combine_range(str.begin(), str.end());
}

}  // namespace ruda
