// 128-bit integers for the validation checks that combine 64-bit values
// (kernel extents, resize ratios and offsets, element and byte counts): every
// product or sum of two 64-bit values fits, so no check overflows, and a value
// that does not fit 64 bits is still printed exactly in a diagnostic.
#ifndef TOSA_TRANSFORMS_LIB_VALIDATION_WIDEINTEGER_H
#define TOSA_TRANSFORMS_LIB_VALIDATION_WIDEINTEGER_H

#include "ruda/raw_ostream.h"

#include <string>

namespace kova::tosa {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

/// The decimal text of `value`, with a leading '-' when negative.
inline std::string toDecimal(Int128 value) {
  // The magnitude as unsigned, so the most negative value needs no negation.
  UInt128 magnitude = value < 0 ? -static_cast<UInt128>(value) : static_cast<UInt128>(value);
  char digits[41];
  int position = 41;
  do {
    digits[--position] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  std::string text;
  if (value < 0)
    text.push_back('-');
  text.append(digits + position, digits + 41);
  return text;
}

/// Streams `value` in decimal.
inline ruda::raw_ostream &printDecimal(ruda::raw_ostream &os, Int128 value) {
  return os << toDecimal(value);
}

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_LIB_VALIDATION_WIDEINTEGER_H
