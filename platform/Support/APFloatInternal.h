// The representation-level helpers behind APFloat, shared by the arithmetic
// and the text conversion: decoding a bit pattern into an exact value and
// rounding an exact value, given as an integer times a power of two, into a
// format's bit pattern.
#ifndef RUDA_PLATFORM_SUPPORT_APFLOATINTERNAL_H
#define RUDA_PLATFORM_SUPPORT_APFLOATINTERNAL_H

#include "ruda/APFloat.h"

#include <cstdint>

namespace ruda::apfloat_detail {

using u128 = unsigned __int128;
using opStatus = APFloatBase::opStatus;
using fltCategory = APFloatBase::fltCategory;

/// A decoded value. Finite non-zero values are exactly mant * 2^exp. NaNs
/// keep their payload (the fraction bits below the quiet bit) left-justified
/// in 64 bits, so that it moves between formats by shifting.
struct Value {
  fltCategory category;
  bool negative;
  uint64_t mant;
  int exp;
  bool signaling;
  uint64_t payload;
};

/// A bit pattern and the exception flags of producing it.
struct Rounded {
  uint64_t bits;
  opStatus status;
};

Value unpack(const fltSemantics &sem, uint64_t bits);

/// Rounds the positive amount (mant * 2^exp, plus, when `sticky`, something
/// more that is positive and below 2^exp) with sign `negative` into `sem`.
/// With `sticky`, mant must carry at least two bits more than the format's
/// precision, so that the extra amount only decides ties and inexactness.
Rounded roundAndEncode(const fltSemantics &sem, RoundingMode rm, bool negative, u128 mant, int exp,
                       bool sticky);

/// The encodings of the special values, following the per-format rules of
/// APFloat.h.
Rounded encodeZero(const fltSemantics &sem, bool negative);
Rounded encodeInfinity(const fltSemantics &sem, bool negative);
/// A quiet NaN carrying as much of `payload` as fits; `dropped` tells whether
/// payload bits or the sign were lost.
uint64_t encodeNaN(const fltSemantics &sem, bool negative, uint64_t payload, bool &dropped);
uint64_t largestBits(const fltSemantics &sem, bool negative);

/// Converts a decoded value (of any format) into `sem`; `lost` tells whether
/// the result differs from it.
Rounded convertValue(const Value &value, const fltSemantics &sem, RoundingMode rm, bool &lost);

}  // namespace ruda::apfloat_detail

#endif  // RUDA_PLATFORM_SUPPORT_APFLOATINTERNAL_H
