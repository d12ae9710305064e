// APFloat formats, encoding and arithmetic. Every value is decoded into an
// exact integer-times-power-of-two form; sums, products and quotients are
// computed exactly (or with a sticky bit below enough guard bits) in 128-bit
// integers and rounded once into the target format.
#include "APFloatInternal.h"

#include "ruda/Hashing.h"

#include <bit>
#include <cmath>

namespace ruda {

namespace {
using NFB = fltNonfiniteBehavior;

// clang-format off
//                                        name            bits prec  maxExp minExp  bias  non-finite        zero   sign   kind
constexpr fltSemantics semIEEEhalf      = {"IEEEhalf",      16, 11,   15,    -14,    15,  NFB::IEEE754,    true,  true,  APFloatBase::S_IEEEhalf};
// Precision counts the implicit leading bit, so 8 means 7 stored fraction bits: 1 sign + 8
// exponent + 7 fraction = 16.
constexpr fltSemantics semBFloat        = {"BFloat",        16,  8,  127,   -126,   127,  NFB::IEEE754,    true,  true,  APFloatBase::S_BFloat};
constexpr fltSemantics semIEEEsingle    = {"IEEEsingle",    32, 24,  127,   -126,   127,  NFB::IEEE754,    true,  true,  APFloatBase::S_IEEEsingle};
constexpr fltSemantics semIEEEdouble    = {"IEEEdouble",    64, 53, 1023,  -1022,  1023,  NFB::IEEE754,    true,  true,  APFloatBase::S_IEEEdouble};
constexpr fltSemantics semFloat8E5M2    = {"Float8E5M2",     8,  3,   15,    -14,    15,  NFB::IEEE754,    true,  true,  APFloatBase::S_Float8E5M2};
// Exponent field 15 still holds numbers, which makes the largest exponent 15 - 7 = 8. Only the
// all-ones fraction is NaN there, so the largest finite value is 1.75 * 2^8 = 448.
constexpr fltSemantics semFloat8E4M3FN  = {"Float8E4M3FN",   8,  4,    8,     -6,     7,  NFB::NanOnly,    true,  true,  APFloatBase::S_Float8E4M3FN};
// Every pattern is a number, including those with exponent field 7, so the largest value is 1.75 *
// 2^4 = 28.
constexpr fltSemantics semFloat6E3M2FN  = {"Float6E3M2FN",   6,  3,    4,     -2,     3,  NFB::FiniteOnly, true,  true,  APFloatBase::S_Float6E3M2FN};
constexpr fltSemantics semFloat6E2M3FN  = {"Float6E2M3FN",   6,  4,    2,      0,     1,  NFB::FiniteOnly, true,  true,  APFloatBase::S_Float6E2M3FN};
// Its non-negative values are 0, 0.5, 1, 1.5, 2, 3, 4 and 6.
constexpr fltSemantics semFloat4E2M1FN  = {"Float4E2M1FN",   4,  2,    2,      0,     1,  NFB::FiniteOnly, true,  true,  APFloatBase::S_Float4E2M1FN};
// Exponent only: 2^(e - 127) for e = 0..254, 0xFF the NaN.
constexpr fltSemantics semFloat8E8M0FNU = {"Float8E8M0FNU",  8,  1,  127,   -127,   127,  NFB::NanOnly,    false, false, APFloatBase::S_Float8E8M0FNU};
// clang-format on
}  // namespace

// These accessors return references to the single constant of each format. Formats are told apart
// by address, so a copied fltSemantics would not be recognised as the same format.
const fltSemantics &APFloatBase::IEEEhalf() {
  return semIEEEhalf;
}
const fltSemantics &APFloatBase::BFloat() {
  return semBFloat;
}
const fltSemantics &APFloatBase::IEEEsingle() {
  return semIEEEsingle;
}
const fltSemantics &APFloatBase::IEEEdouble() {
  return semIEEEdouble;
}
const fltSemantics &APFloatBase::Float8E5M2() {
  return semFloat8E5M2;
}
const fltSemantics &APFloatBase::Float8E4M3FN() {
  return semFloat8E4M3FN;
}
const fltSemantics &APFloatBase::Float6E3M2FN() {
  return semFloat6E3M2FN;
}
const fltSemantics &APFloatBase::Float6E2M3FN() {
  return semFloat6E2M3FN;
}
const fltSemantics &APFloatBase::Float4E2M1FN() {
  return semFloat4E2M1FN;
}
const fltSemantics &APFloatBase::Float8E8M0FNU() {
  return semFloat8E8M0FNU;
}

// The argument must be one of the listed enumerators, as anything else runs into the unreachable
// marker.
const fltSemantics &APFloatBase::EnumToSemantics(Semantics s) {
  switch (s) {
    case S_IEEEhalf:
      return semIEEEhalf;
    case S_BFloat:
      return semBFloat;
    case S_IEEEsingle:
      return semIEEEsingle;
    case S_IEEEdouble:
      return semIEEEdouble;
    case S_Float8E5M2:
      return semFloat8E5M2;
    case S_Float8E4M3FN:
      return semFloat8E4M3FN;
    case S_Float6E3M2FN:
      return semFloat6E3M2FN;
    case S_Float6E2M3FN:
      return semFloat6E2M3FN;
    case S_Float4E2M1FN:
      return semFloat4E2M1FN;
    case S_Float8E8M0FNU:
      return semFloat8E8M0FNU;
  }
  ruda_unreachable("unknown float semantics");
}

namespace apfloat_detail {
namespace {

// This format needs its own path in most functions: it has no fraction bits, so shifts by mantBits
// - 1 would be out of range, and its exponent field 0 is an ordinary number.
bool isE8M0(const fltSemantics &sem) {
  return &sem == &semFloat8E8M0FNU;
}

// Field layout of a format with a sign bit, an exponent and a fraction.
struct Layout {
  // Stored fraction bits, without the implicit leading one.
  unsigned mantBits;
  uint64_t mantMask;
  // The all-ones exponent field, not shifted into place.
  uint64_t expMax;
  // Zero when the format has no sign, so masking with it then changes nothing.
  uint64_t signMask;
};

// The exponent width is whatever the fraction and sign leave over. For Float8E4M3FN, mantBits is
// 3, expBits is 8 - 3 - 1 = 4, mantMask is 7, expMax is 15 and signMask is 0x80.
Layout layoutOf(const fltSemantics &sem) {
  Layout l;
  l.mantBits = sem.precision - 1;
  unsigned signBits = sem.hasSignedRepr ? 1 : 0;
  unsigned expBits = sem.sizeInBits - l.mantBits - signBits;
  l.mantMask = (uint64_t(1) << l.mantBits) - 1;
  l.expMax = (uint64_t(1) << expBits) - 1;
  l.signMask = signBits ? uint64_t(1) << (sem.sizeInBits - 1) : 0;
  return l;
}

// Position of the highest set bit plus one: 5 gives 3, and 0 gives 0 because countl_zero of a zero
// word is 64.
unsigned bitLength(u128 v) {
  uint64_t hi = static_cast<uint64_t>(v >> 64);
  if (hi)
    return 128 - static_cast<unsigned>(std::countl_zero(hi));
  return 64 - static_cast<unsigned>(std::countl_zero(static_cast<uint64_t>(v)));
}

// Whether rounding in `rm` moves a value of sign `negative` away from zero
// when it lies past the largest finite value.
bool overflowsToInfinity(RoundingMode rm, bool negative) {
  switch (rm) {
    case RoundingMode::TowardZero:
      return false;
    case RoundingMode::TowardPositive:
      return !negative;
    case RoundingMode::TowardNegative:
      return negative;
    // Both nearest modes go to infinity for either sign.
    default:
      return true;
  }
}

// Formats without an infinity get what encodeInfinity substitutes: the NaN in NanOnly formats and
// the largest value in FiniteOnly ones.
Rounded overflow(const fltSemantics &sem, RoundingMode rm, bool negative) {
  Rounded r = overflowsToInfinity(rm, negative)
                  ? encodeInfinity(sem, negative)
                  : Rounded{largestBits(sem, negative), APFloat::opOK};
  // Replaces the status from either branch, since an overflow is reported as such whichever
  // pattern was chosen.
  r.status = APFloat::opOverflow | APFloat::opInexact;
  return r;
}

// f8E8M0FNU: round a positive amount to a power of two.
Rounded roundToPowerOfTwo(RoundingMode rm, u128 mant, int exp, bool sticky) {
  // `mant` must be non-zero, because the shifts use length - 1.
  unsigned length = bitLength(mant);
  int n = static_cast<int>(length) - 1 + exp;  // 2^n <= value < 2^(n+1)
  // The bits under the leading one; together with `sticky` they tell whether the amount is already
  // a power of two.
  u128 below = mant & ((u128(1) << (length - 1)) - 1);
  bool exact = below == 0 && !sticky;
  bool halfBit = length >= 2 && ((mant >> (length - 2)) & 1);
  bool aboveHalf = halfBit && ((below & ((u128(1) << (length - 2)) - 1)) != 0 || sticky);
  bool roundUp = false;
  if (!exact) {
    switch (rm) {
      case RoundingMode::TowardZero:
      // The amount is positive, so rounding toward negative is the same as truncating.
      case RoundingMode::TowardNegative:
        roundUp = false;
        break;
      case RoundingMode::TowardPositive:
        roundUp = true;
        break;
      case RoundingMode::NearestTiesToAway:
        roundUp = halfBit;
        break;
      default:
        // Halfway between 2^n and 2^(n+1): the even exponent wins.
        roundUp = aboveHalf || (halfBit && (n & 1));
        break;
    }
  }
  int e = roundUp ? n + 1 : n;
  opStatus status = exact ? APFloat::opOK : APFloat::opInexact;
  // The range is tested after rounding, since rounding up can push the exponent past the maximum.
  if (e > semFloat8E8M0FNU.maxExponent)
    return overflow(semFloat8E8M0FNU, rm, false);
  // Pattern 0 stands for 2^-127 here, the smallest value, as the format has no zero.
  if (e < semFloat8E8M0FNU.minExponent)
    return {0, APFloat::opUnderflow | APFloat::opInexact};
  return {static_cast<uint64_t>(e + semFloat8E8M0FNU.bias), status};
}

}  // namespace

// Produces a value equal to mant * 2^exp, with the implicit bit made explicit. IEEEhalf 0x3E00 has
// exponent field 15 and fraction 0x200, giving mant 1536 and exp -10, which is 1.5.
Value unpack(const fltSemantics &sem, uint64_t bits) {
  Value v{APFloat::fcNormal, false, 0, 0, false, 0};
  if (isE8M0(sem)) {
    if (bits == 0xFF)
      v.category = APFloat::fcNaN;
    else {
      v.mant = 1;
      v.exp = static_cast<int>(bits) - sem.bias;
    }
    return v;
  }
  Layout l = layoutOf(sem);
  v.negative = (bits & l.signMask) != 0;
  uint64_t e = (bits >> l.mantBits) & l.expMax;
  uint64_t m = bits & l.mantMask;
  // FiniteOnly formats, and NanOnly ones with any other fraction, fall through to be decoded as
  // ordinary numbers.
  if (e == l.expMax) {
    if (sem.nonFiniteBehavior == NFB::IEEE754) {
      if (m == 0) {
        v.category = APFloat::fcInfinity;
      } else {
        v.category = APFloat::fcNaN;
        // The top fraction bit marks a quiet NaN; when it is clear, the NaN signals.
        v.signaling = ((m >> (l.mantBits - 1)) & 1) == 0;
        // The payload is aligned to the top of 64 bits, so that a change of format keeps its
        // leading bits. For IEEEhalf, 9 payload bits move up by 55.
        v.payload = (m & (l.mantMask >> 1)) << (65 - l.mantBits);
      }
      return v;
    }
    if (sem.nonFiniteBehavior == NFB::NanOnly && m == l.mantMask) {
      v.category = APFloat::fcNaN;
      return v;
    }
  }
  if (e == 0) {
    if (m == 0) {
      v.category = APFloat::fcZero;
      return v;
    }
    // Subnormals have no implicit bit and use the smallest normal exponent. The IEEEhalf pattern 1
    // decodes to 1 * 2^(-14 - 10) = 2^-24.
    v.mant = m;
    v.exp = sem.minExponent - static_cast<int>(l.mantBits);
    return v;
  }
  v.mant = m | (uint64_t(1) << l.mantBits);
  v.exp = static_cast<int>(e) - sem.bias - static_cast<int>(l.mantBits);
  return v;
}

// IEEE formats reserve the top exponent field, so IEEEhalf gives 0x7BFF, which is 65504. NanOnly
// formats lose just the all-ones fraction, and FiniteOnly formats lose nothing.
uint64_t largestBits(const fltSemantics &sem, bool negative) {
  if (isE8M0(sem))
    return 0xFE;
  Layout l = layoutOf(sem);
  uint64_t magnitude;
  switch (sem.nonFiniteBehavior) {
    case NFB::IEEE754:
      magnitude = ((l.expMax - 1) << l.mantBits) | l.mantMask;
      break;
    case NFB::NanOnly:
      magnitude = (l.expMax << l.mantBits) | (l.mantMask - 1);
      break;
    default:
      magnitude = (l.expMax << l.mantBits) | l.mantMask;
      break;
  }
  return magnitude | (negative ? l.signMask : 0);
}

Rounded encodeZero(const fltSemantics &sem, bool negative) {
  // A format without zero answers with its NaN pattern and an invalid status.
  if (!sem.hasZero)
    return {0xFF, APFloat::opInvalidOp};
  return {negative ? layoutOf(sem).signMask : 0, APFloat::opOK};
}

// The status is opOK even when a NaN or the largest value stands in for infinity, so a caller that
// must report the substitution sets its own status.
Rounded encodeInfinity(const fltSemantics &sem, bool negative) {
  if (isE8M0(sem))
    return {0xFF, APFloat::opOK};
  Layout l = layoutOf(sem);
  uint64_t sign = negative ? l.signMask : 0;
  switch (sem.nonFiniteBehavior) {
    case NFB::IEEE754:
      return {sign | (l.expMax << l.mantBits), APFloat::opOK};
    case NFB::NanOnly:
      return {sign | (l.expMax << l.mantBits) | l.mantMask, APFloat::opOK};
    default:
      return {largestBits(sem, negative), APFloat::opOK};
  }
}

// Expects `payload` aligned to bit 63, as unpack leaves it, and sets `dropped` when the target
// cannot hold everything it was given.
uint64_t encodeNaN(const fltSemantics &sem, bool negative, uint64_t payload, bool &dropped) {
  if (isE8M0(sem)) {
    dropped = payload != 0 || negative;
    return 0xFF;
  }
  Layout l = layoutOf(sem);
  uint64_t sign = negative ? l.signMask : 0;
  switch (sem.nonFiniteBehavior) {
    case NFB::IEEE754: {
      unsigned payloadBits = l.mantBits - 1;
      // Shifting out the part that fits leaves the bits that would be lost. For IEEEhalf the top 9
      // bits are kept, and any of the lower 55 count as dropped.
      dropped = (payload << payloadBits) != 0;
      // The quiet bit is always set, which also keeps the fraction from being zero and the pattern
      // from reading as infinity.
      uint64_t fraction = (uint64_t(1) << payloadBits) | (payload >> (64 - payloadBits));
      return sign | (l.expMax << l.mantBits) | fraction;
    }
    case NFB::NanOnly:
      dropped = payload != 0;
      return sign | (l.expMax << l.mantBits) | l.mantMask;
    default:
      // There is no NaN to return, so the result is plain zero and `dropped` is always true.
      dropped = true;
      return 0;
  }
}

// Rounds mant * 2^exp once into the format. `sticky` says that the true magnitude lies above this
// by less than one unit of `mant`.
Rounded roundAndEncode(const fltSemantics &sem, RoundingMode rm, bool negative, u128 mant, int exp,
                       bool sticky) {
  if (!sem.hasSignedRepr && negative)
    return {0xFF, APFloat::opInvalidOp};
  if (isE8M0(sem))
    return roundToPowerOfTwo(rm, mant, exp, sticky);

  const int precision = static_cast<int>(sem.precision);
  int e = static_cast<int>(bitLength(mant)) - 1 + exp;                    // floor(log2(value))
  // Holding the exponent at minExponent is what creates subnormals: below it the ulp stops
  // shrinking and k simply has fewer significant bits.
  int q = (e > sem.minExponent ? e : sem.minExponent) - (precision - 1);  // exponent of the ulp
  // At least two bits must be cut off when `sticky` is set, so that the unseen remainder lies
  // below the round bit and cannot alter it.
  ruda_assert(!sticky || exp <= q - 2, "sticky rounding without guard bits");

  // k * 2^q is the value truncated to the format's grid.
  u128 k;
  bool roundBit = false;
  // The format's grid is at least as fine as the input, so the shift is exact and no rounding
  // follows.
  if (exp >= q) {
    k = mant << (exp - q);
  } else {
    int shift = q - exp;
    // A 128-bit integer may not be shifted by 128 or more, hence the separate cases. Beyond 128,
    // even the largest `mant` is under half an ulp, so only the sticky bit remains.
    if (shift > 128) {
      k = 0;
      sticky = true;
    } else if (shift == 128) {
      k = 0;
      roundBit = (mant >> 127) & 1;
      // Shifting left by one discards the top bit, which is the round bit, and tests the rest.
      sticky = sticky || (mant << 1) != 0;
    } else {
      k = mant >> shift;
      roundBit = (mant >> (shift - 1)) & 1;
      sticky = sticky || (mant & ((u128(1) << (shift - 1)) - 1)) != 0;
    }
  }
  bool inexact = roundBit || sticky;
  bool increment = false;
  switch (rm) {
    case RoundingMode::TowardZero:
      break;
    case RoundingMode::TowardPositive:
      increment = inexact && !negative;
      break;
    case RoundingMode::TowardNegative:
      increment = inexact && negative;
      break;
    case RoundingMode::NearestTiesToAway:
      increment = roundBit;
      break;
    default:
      // A tie goes to the even k. In IEEEhalf, 2049 gives q = 1, k = 1024 and a round bit, and
      // stays at 2048; 2051 gives k = 1025, which is odd, and becomes 2052.
      increment = roundBit && (sticky || (k & 1));
      break;
  }
  if (increment) {
    ++k;
    // The carry added a bit, so k is halved without loss and the exponent rises. In IEEEhalf, 4095
    // gives k = 2047, rounds to 2048 and ends as 1024 with q = 2, which is 4096.
    if (k == u128(1) << precision) {
      k >>= 1;
      ++q;
    }
  }

  Layout l = layoutOf(sem);
  uint64_t sign = negative ? l.signMask : 0;
  uint64_t fraction = static_cast<uint64_t>(k);
  uint64_t normalBit = uint64_t(1) << l.mantBits;
  opStatus status = inexact ? APFloat::opInexact : APFloat::opOK;
  // A subnormal that rounds up to exactly normalBit skips this branch and is encoded below with
  // exponent field 1, the smallest normal number.
  if (fraction < normalBit) {
    // Subnormal or zero; a rounded result this small is tiny.
    if (inexact)
      status = status | APFloat::opUnderflow;
    return {sign | fraction, status};
  }
  int resultExp = q + precision - 1;
  // The all-ones fraction at the top exponent is the NaN of NanOnly formats. In Float8E4M3FN a
  // result of 480 would need it and so overflows, while 448 still fits.
  uint64_t maxFraction = sem.nonFiniteBehavior == NFB::NanOnly ? l.mantMask - 1 : l.mantMask;
  if (resultExp > sem.maxExponent ||
      (resultExp == sem.maxExponent && (fraction - normalBit) > maxFraction))
    return overflow(sem, rm, negative);
  uint64_t biased = static_cast<uint64_t>(resultExp + sem.bias);
  return {sign | (biased << l.mantBits) | (fraction - normalBit), status};
}

// `lost` reports whether the target failed to keep the value, and is set on every path.
Rounded convertValue(const Value &v, const fltSemantics &sem, RoundingMode rm, bool &lost) {
  switch (v.category) {
    case APFloat::fcNaN: {
      bool dropped = false;
      uint64_t bits = encodeNaN(sem, v.negative, v.payload, dropped);
      lost = dropped;
      // Signaling NaNs raise the invalid status while being quieted, and so does any NaN sent to a
      // format that has none.
      bool invalid = v.signaling || !APFloat::semanticsHasNaN(sem);
      return {bits, invalid ? APFloat::opInvalidOp : APFloat::opOK};
    }
    case APFloat::fcInfinity: {
      lost = !APFloat::semanticsHasInf(sem);
      // The NaN pattern of the unsigned format is returned here, with an invalid status instead of
      // an inexact one.
      if (v.negative && !sem.hasSignedRepr)
        return {encodeInfinity(sem, false).bits, APFloat::opInvalidOp};
      Rounded r = encodeInfinity(sem, v.negative);
      if (lost)
        r.status = APFloat::opInexact;
      return r;
    }
    case APFloat::fcZero: {
      Rounded r = encodeZero(sem, v.negative);
      // A format without zero gives a status other than opOK, so converting a zero into it counts
      // as a loss.
      lost = r.status != APFloat::opOK || (v.negative && !sem.hasSignedRepr);
      return r;
    }
    case APFloat::fcNormal:
      break;
  }
  // `mant` holds the decoded value exactly, so there is nothing for a sticky bit to report.
  Rounded r = roundAndEncode(sem, rm, v.negative, v.mant, v.exp, false);
  // Overflow and underflow need no test of their own, as both are always returned together with
  // opInexact.
  lost = (r.status & (APFloat::opInexact | APFloat::opInvalidOp)) != 0;
  return r;
}

}  // namespace apfloat_detail

using namespace apfloat_detail;

namespace {

Value unpackOf(const APFloat &f) {
  return unpack(f.getSemantics(), f.bitcastToAPInt().getZExtValue());
}

// The quiet NaN an operation with a NaN operand gives: the first NaN operand,
// quieted; invalid when either operand signals.
Rounded propagateNaN(const fltSemantics &sem, const Value &a, const Value &b) {
  // At least one operand must be NaN; when `a` is not, `b` is taken to be.
  const Value &nan = a.category == APFloat::fcNaN ? a : b;
  bool dropped = false;
  uint64_t bits = encodeNaN(sem, nan.negative, nan.payload, dropped);
  bool signaling = (a.category == APFloat::fcNaN && a.signaling) ||
                   (b.category == APFloat::fcNaN && b.signaling);
  return {bits, signaling ? APFloat::opInvalidOp : APFloat::opOK};
}

// FiniteOnly formats have no NaN, so there the result is zero and only the opInvalidOp status
// marks the failure.
Rounded invalidNaN(const fltSemantics &sem) {
  bool dropped = false;
  return {encodeNaN(sem, false, 0, dropped), APFloat::opInvalidOp};
}

// Scales a finite non-zero value so that its top bit is bit 63.
void normalize(Value &v) {
  // `mant` must not be zero. The shift and the lower exponent cancel out, so the value is
  // unchanged.
  int shift = std::countl_zero(v.mant);
  v.mant <<= shift;
  v.exp -= shift;
}

// The operands are copies, because they are normalized and perhaps swapped on the way.
Rounded addValues(const fltSemantics &sem, RoundingMode rm, Value a, Value b) {
  if (a.category == APFloat::fcNaN || b.category == APFloat::fcNaN)
    return propagateNaN(sem, a, b);
  if (a.category == APFloat::fcInfinity) {
    // Infinities of opposite sign have no defined sum.
    if (b.category == APFloat::fcInfinity && a.negative != b.negative)
      return invalidNaN(sem);
    return encodeInfinity(sem, a.negative);
  }
  if (b.category == APFloat::fcInfinity)
    return encodeInfinity(sem, b.negative);
  if (a.category == APFloat::fcZero && b.category == APFloat::fcZero) {
    // Zeros of opposite sign add up to +0, except when rounding toward negative, which gives -0.
    bool negative = a.negative == b.negative ? a.negative : rm == RoundingMode::TowardNegative;
    return encodeZero(sem, negative);
  }
  if (a.category == APFloat::fcZero)
    return roundAndEncode(sem, rm, b.negative, b.mant, b.exp, false);
  if (b.category == APFloat::fcZero)
    return roundAndEncode(sem, rm, a.negative, a.mant, a.exp, false);

  normalize(a);
  normalize(b);
  // With both top bits at bit 63, a larger exponent means a larger magnitude. Only when the
  // exponents are equal can `b` still be the larger one below.
  if (a.exp < b.exp)
    std::swap(a, b);
  // Both significands move up by 62 bits, so that aligning the smaller one
  // keeps all its bits when the exponents differ by 62 or less; beyond that,
  // the bits shifted out only matter as a sticky bit.
  unsigned difference = static_cast<unsigned>(a.exp - b.exp);
  // `big` stays below 2^126, so adding `small` cannot overflow 128 bits.
  u128 big = u128(a.mant) << 62;
  u128 small;
  bool sticky = false;
  if (difference <= 62) {
    small = u128(b.mant) << (62 - difference);
  } else if (difference - 62 < 64) {
    // The shift is between 1 and 63 here, which is valid for a 64-bit word. An exponent difference
    // of 100 shifts by 38.
    unsigned shift = difference - 62;
    small = b.mant >> shift;
    sticky = (b.mant & ((uint64_t(1) << shift) - 1)) != 0;
  } else {
    // All of `b` lies below the last bit of `big`, and since it is not zero it always leaves a
    // sticky bit.
    small = 0;
    sticky = true;
  }
  int exp = a.exp - 62;
  if (a.negative == b.negative)
    return roundAndEncode(sem, rm, a.negative, big + small, exp, sticky);
  // Exact cancellation gives +0, or -0 when rounding toward negative.
  if (big == small && !sticky)
    return encodeZero(sem, rm == RoundingMode::TowardNegative);
  if (big >= small) {
    // The true difference is below big - small by a fraction of the last
    // bit when bits were shifted out.
    u128 diff = big - small - (sticky ? 1 : 0);
    // One less than the integer difference, plus a fraction, is the true value, so `sticky` stays
    // set. Bits are only lost when the exponents differ by more than 62, so `diff` keeps well over
    // the guard bits that rounding needs.
    return roundAndEncode(sem, rm, a.negative, diff, exp, sticky);
  }
  // Reached only with equal exponents, where no bits were shifted out, so the difference is exact.
  return roundAndEncode(sem, rm, b.negative, small - big, exp, false);
}

Rounded multiplyValues(const fltSemantics &sem, RoundingMode rm, const Value &a, const Value &b) {
  if (a.category == APFloat::fcNaN || b.category == APFloat::fcNaN)
    return propagateNaN(sem, a, b);
  bool negative = a.negative != b.negative;
  bool aInf = a.category == APFloat::fcInfinity, bInf = b.category == APFloat::fcInfinity;
  bool aZero = a.category == APFloat::fcZero, bZero = b.category == APFloat::fcZero;
  // Zero times infinity is invalid and has to be caught before the two tests below, which would
  // each accept it.
  if ((aInf && bZero) || (aZero && bInf))
    return invalidNaN(sem);
  if (aInf || bInf)
    return encodeInfinity(sem, negative);
  if (aZero || bZero)
    return encodeZero(sem, negative);
  // A product of two 64-bit significands always fits in 128 bits, so it is exact and the operands
  // need no normalizing.
  return roundAndEncode(sem, rm, negative, u128(a.mant) * b.mant, a.exp + b.exp, false);
}

Rounded divideValues(const fltSemantics &sem, RoundingMode rm, Value a, Value b) {
  if (a.category == APFloat::fcNaN || b.category == APFloat::fcNaN)
    return propagateNaN(sem, a, b);
  bool negative = a.negative != b.negative;
  bool aInf = a.category == APFloat::fcInfinity, bInf = b.category == APFloat::fcInfinity;
  bool aZero = a.category == APFloat::fcZero, bZero = b.category == APFloat::fcZero;
  if ((aInf && bInf) || (aZero && bZero))
    return invalidNaN(sem);
  if (aInf)
    return encodeInfinity(sem, negative);
  if (bInf || aZero)
    return encodeZero(sem, negative);
  // 0/0 and infinity/0 have already returned, so this is a finite non-zero value divided by zero.
  if (bZero) {
    Rounded r = encodeInfinity(sem, negative);
    r.status = APFloat::opDivByZero;
    return r;
  }
  // Normalizing both keeps the ratio of the significands between 1/2 and 2, which guarantees the
  // quotient enough bits whatever the operands were.
  normalize(a);
  normalize(b);
  // A quotient of 64 or 65 bits, and a remainder that only decides the
  // sticky bit.
  u128 numerator = u128(a.mant) << 64;
  u128 quotient = numerator / b.mant;
  bool sticky = numerator % b.mant != 0;
  // The 64 makes up for the shifted numerator. For 1/3 the exponents are -63 and -62, so the
  // quotient is scaled by 2^-65, and its non-zero remainder sets `sticky`.
  return roundAndEncode(sem, rm, negative, quotient, a.exp - b.exp - 64, sticky);
}

// Callers pass finite results that have been computed exactly as doubles, so this is the only
// rounding step.
Rounded fromDouble(const fltSemantics &sem, double value) {
  bool lost = false;
  return convertValue(unpack(APFloat::IEEEdouble(), std::bit_cast<uint64_t>(value)), sem,
                      RoundingMode::NearestTiesToEven, lost);
}

}  // namespace

// Construction and named values.

APFloat::APFloat(const fltSemantics &sem, const APInt &pattern)
    : semantics(&sem), bits(pattern.getZExtValue()) {
  ruda_assert(pattern.getBitWidth() == sem.sizeInBits,
              "APFloat bit pattern width differs from the format's");
}

// Takes an integer value, not a bit pattern: 1 in IEEEhalf becomes 0x3C00, which is 1.0. The APInt
// constructor above is the one that takes raw bits.
APFloat::APFloat(const fltSemantics &sem, uint64_t value) : semantics(&sem), bits(0) {
  convertFromAPInt(APInt(64, value), /*isSigned=*/false, rmNearestTiesToEven);
}

APFloat::APFloat(double value) : semantics(&semIEEEdouble), bits(std::bit_cast<uint64_t>(value)) {}

APFloat::APFloat(float value) : semantics(&semIEEEsingle), bits(std::bit_cast<uint32_t>(value)) {}

// In a format without zero the result is its NaN pattern, and the status is not passed on.
APFloat APFloat::getZero(const fltSemantics &sem, bool negative) {
  return APFloat(sem, encodeZero(sem, negative).bits, 0);
}

// Formats without an infinity return their NaN or their largest value instead.
APFloat APFloat::getInf(const fltSemantics &sem, bool negative) {
  return APFloat(sem, encodeInfinity(sem, negative).bits, 0);
}

// `payload` counts from the lowest fraction bit here, unlike the top-aligned payload that
// encodeNaN takes.
APFloat APFloat::getNaN(const fltSemantics &sem, bool negative, uint64_t payload) {
  APInt wide(64, payload);
  return getQNaN(sem, negative, &wide);
}

APFloat APFloat::getQNaN(const fltSemantics &sem, bool negative, const APInt *payload) {
  bool dropped = false;
  uint64_t bits = encodeNaN(sem, negative, 0, dropped);
  if (sem.nonFiniteBehavior == NFB::IEEE754 && payload) {
    Layout l = layoutOf(sem);
    // The mask keeps the payload below the quiet bit, so higher bits are ignored. Payload 5 in
    // IEEEhalf gives 0x7E05.
    bits |= payload->getZExtValue() & (l.mantMask >> 1);
  }
  return APFloat(sem, bits, 0);
}

APFloat APFloat::getSNaN(const fltSemantics &sem, bool negative, const APInt *payload) {
  APFloat nan = getQNaN(sem, negative, payload);
  // Only IEEE formats tell signaling NaNs from quiet ones; the others return the result of
  // getQNaN.
  if (sem.nonFiniteBehavior != NFB::IEEE754)
    return nan;
  Layout l = layoutOf(sem);
  nan.bits &= ~(uint64_t(1) << (l.mantBits - 1));
  // With the quiet bit cleared and no payload, the pattern would be infinity, so the lowest bit is
  // set. IEEEhalf then gives 0x7C01.
  if ((nan.bits & l.mantMask) == 0)
    nan.bits |= 1;
  return nan;
}

APFloat APFloat::getLargest(const fltSemantics &sem, bool negative) {
  return APFloat(sem, apfloat_detail::largestBits(sem, negative), 0);
}

// Pattern 1 is the smallest subnormal, 2^-24 in IEEEhalf. In f8E8M0FNU pattern 0 is already the
// smallest value, 2^-127.
APFloat APFloat::getSmallest(const fltSemantics &sem, bool negative) {
  if (isE8M0(sem))
    return APFloat(sem, 0, 0);
  return APFloat(sem, 1 | (negative ? layoutOf(sem).signMask : 0), 0);
}

APFloat APFloat::getSmallestNormalized(const fltSemantics &sem, bool negative) {
  if (isE8M0(sem))
    return APFloat(sem, 0, 0);
  Layout l = layoutOf(sem);
  // Exponent field 1 with a zero fraction is the first number that has the implicit bit.
  return APFloat(sem, (uint64_t(1) << l.mantBits) | (negative ? l.signMask : 0), 0);
}

uint64_t APFloat::bitsWithoutSign() const {
  return isE8M0(*semantics) ? bits : bits & ~layoutOf(*semantics).signMask;
}

uint64_t APFloat::largestBits() const {
  return apfloat_detail::largestBits(*semantics, false);
}

// Conversions.

APFloat::opStatus APFloat::convert(const fltSemantics &toSem, roundingMode rm, bool *losesInfo) {
  bool lost = false;
  opStatus status = opOK;
  // Converting to the same format changes nothing, so a signaling NaN stays signaling and the
  // status is opOK.
  if (&toSem != semantics) {
    // The bits must be decoded under the old format before `semantics` is replaced.
    Rounded r = convertValue(unpackOf(*this), toSem, rm, lost);
    semantics = &toSem;
    bits = r.bits;
    status = r.status;
  }
  if (losesInfo)
    *losesInfo = lost;
  return status;
}

APFloat::opStatus APFloat::convertFromAPInt(const APInt &value, bool isSigned, roundingMode rm) {
  bool negative = isSigned && value.isNegative();
  // Negation is done in unsigned arithmetic, where the most negative 64-bit value correctly gives
  // 2^63 instead of overflowing.
  uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(value.getSExtValue()) : value.getZExtValue();
  // Zero is encoded separately because rounding to a power of two needs a non-zero significand.
  Rounded r = magnitude == 0 ? encodeZero(*semantics, false)
                             : roundAndEncode(*semantics, rm, negative, magnitude, 0, false);
  bits = r.bits;
  return r.status;
}

namespace {
// The integer nearest `x` in the direction `rm` (x finite), exactly.
double roundDoubleToIntegral(double x, RoundingMode rm) {
  double r;
  switch (rm) {
    case RoundingMode::TowardZero:
      r = std::trunc(x);
      break;
    case RoundingMode::TowardPositive:
      r = std::ceil(x);
      break;
    case RoundingMode::TowardNegative:
      r = std::floor(x);
      break;
    case RoundingMode::NearestTiesToAway:
      r = std::round(x);
      break;
    default: {
      r = std::floor(x);
      double fraction = x - r;  // exact
      // Floor plus an explicit tie test gives ties to even: 2.5 stays 2, 3.5 becomes 4, and -2.5
      // has floor -3, which is odd, so it becomes -2.
      if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
      break;
    }
  }
  // Keeps the sign of a result that rounds to zero, so -0.3 truncates to -0.0.
  return r == 0.0 ? std::copysign(0.0, x) : r;
}
}  // namespace

// Width and signedness are taken from `result` as passed in. NaN gives 0, and values out of range
// are clamped to the nearest end, both with opInvalidOp.
APFloat::opStatus APFloat::convertToInteger(APSInt &result, roundingMode rm, bool *isExact) const {
  unsigned width = result.getBitWidth();
  bool isSigned = result.isSigned();
  if (isExact)
    *isExact = false;
  Value v = unpackOf(*this);
  if (v.category == fcNaN) {
    result = APSInt(APInt::getZero(width), !isSigned);
    return opInvalidOp;
  }
  if (v.category == fcZero) {
    result = APSInt(APInt::getZero(width), !isSigned);
    if (isExact)
      *isExact = !v.negative;
    return opOK;
  }
  // A double holds every value of the formats defined above exactly, so nothing is rounded before
  // the chosen mode applies.
  double x = convertToDouble();
  double r = v.category == fcInfinity ? x : roundDoubleToIntegral(x, rm);
  double lowest = isSigned ? -std::ldexp(1.0, static_cast<int>(width) - 1) : 0.0;
  // The upper bound is exclusive because it is a power of two and thus exact as a double, while
  // 2^63 - 1 is not. For a signed 8-bit result the range is -128 <= r < 128.
  double limit = std::ldexp(1.0, static_cast<int>(isSigned ? width - 1 : width));
  // Infinity also ends up here, since it exceeds any bound. The test uses the rounded value, so
  // -0.5 truncated to an unsigned type is a valid 0.
  if (r < lowest || r >= limit) {
    APInt end = v.negative
                    ? (isSigned ? APInt::getSignedMinValue(width) : APInt::getZero(width))
                    : (isSigned ? APInt::getSignedMaxValue(width) : APInt::getMaxValue(width));
    result = APSInt(end, !isSigned);
    return opInvalidOp;
  }
  // Negative values pass through int64_t, because converting a negative double straight to an
  // unsigned type is undefined.
  uint64_t raw = r < 0 ? static_cast<uint64_t>(static_cast<int64_t>(r)) : static_cast<uint64_t>(r);
  result = APSInt(APInt(width, raw), !isSigned);
  bool exact = r == x;
  if (isExact)
    *isExact = exact;
  return exact ? opOK : opInexact;
}

double APFloat::convertToDouble() const {
  if (semantics == &semIEEEdouble)
    return std::bit_cast<double>(bits);
  if (semantics == &semIEEEsingle)
    return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits)));
  Value v = unpackOf(*this);
  switch (v.category) {
    case fcNormal: {
      // The significand of the remaining formats is at most 11 bits wide, so both the cast and the
      // scaling are exact.
      double magnitude = std::ldexp(static_cast<double>(v.mant), v.exp);
      return v.negative ? -magnitude : magnitude;
    }
    case fcZero:
      return v.negative ? -0.0 : 0.0;
    case fcInfinity:
      return v.negative ? -HUGE_VAL : HUGE_VAL;
    case fcNaN:
      break;
  }
  bool dropped = false;
  // The top-aligned payload moves into the leading payload bits of the double, and the NaN comes
  // out quiet.
  return std::bit_cast<double>(encodeNaN(semIEEEdouble, v.negative, v.payload, dropped));
}

float APFloat::convertToFloat() const {
  if (semantics == &semIEEEsingle)
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
  // Works on a copy, as convert() would otherwise change the format of this object. Narrowing from
  // double rounds ties to even.
  APFloat copy = *this;
  bool lost = false;
  (void)copy.convert(semIEEEsingle, rmNearestTiesToEven, &lost);
  return std::bit_cast<float>(static_cast<uint32_t>(copy.bits));
}

// Arithmetic.

APFloat::opStatus APFloat::add(const APFloat &rhs, roundingMode rm) {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  // Both operands are decoded before `bits` is written, so adding a value to itself works.
  Rounded r = addValues(*semantics, rm, unpackOf(*this), unpackOf(rhs));
  bits = r.bits;
  return r.status;
}

APFloat::opStatus APFloat::subtract(const APFloat &rhs, roundingMode rm) {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  Value b = unpackOf(rhs);
  // Subtraction is addition with the sign of `rhs` flipped. A NaN keeps its sign, so it propagates
  // just as it does in add(). The flip is made on the decoded value, so it also works for
  // f8E8M0FNU, where 4 - 2 gives 2 but 2 - 4 gives the NaN.
  if (b.category != fcNaN)
    b.negative = !b.negative;
  Rounded r = addValues(*semantics, rm, unpackOf(*this), b);
  bits = r.bits;
  return r.status;
}

APFloat::opStatus APFloat::multiply(const APFloat &rhs, roundingMode rm) {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  Rounded r = multiplyValues(*semantics, rm, unpackOf(*this), unpackOf(rhs));
  bits = r.bits;
  return r.status;
}

APFloat::opStatus APFloat::divide(const APFloat &rhs, roundingMode rm) {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  Rounded r = divideValues(*semantics, rm, unpackOf(*this), unpackOf(rhs));
  bits = r.bits;
  return r.status;
}

APFloat::opStatus APFloat::mod(const APFloat &rhs) {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  Value a = unpackOf(*this), b = unpackOf(rhs);
  Rounded r;
  // The order matters: NaNs win, then the invalid cases, and then those where the dividend is
  // already the answer. Otherwise the result takes the sign of the dividend, so -5.5 mod 2 is
  // -1.5.
  if (a.category == fcNaN || b.category == fcNaN)
    r = propagateNaN(*semantics, a, b);
  else if (a.category == fcInfinity || b.category == fcZero)
    r = invalidNaN(*semantics);
  else if (b.category == fcInfinity || a.category == fcZero)
    return opOK;
  else  // fmod is exact, and its result lies in the operands' format.
    r = fromDouble(*semantics, std::fmod(convertToDouble(), rhs.convertToDouble()));
  bits = r.bits;
  return r.status;
}

APFloat::opStatus APFloat::roundToIntegral(roundingMode rm) {
  Value v = unpackOf(*this);
  if (v.category == fcNaN) {
    // Passing the same value twice reuses the quieting and the signaling check for a single
    // operand.
    Rounded r = propagateNaN(*semantics, v, v);
    bits = r.bits;
    return r.status;
  }
  // Zeros and infinities already count as integral and stay as they are.
  if (v.category != fcNormal)
    return opOK;
  double x = convertToDouble();
  double r = roundDoubleToIntegral(x, rm);
  // The integer lies in the format (it is the value itself, or has fewer
  // significant bits), except a zero in f8E8M0FNU, which gives its NaN.
  Rounded result = fromDouble(*semantics, r);
  bits = result.bits;
  // Any change of value is inexact, and the encoding status is merged in so that the NaN for a
  // zero in f8E8M0FNU also reports invalid.
  return r == x ? opOK : (result.status | opInexact);
}

// The four operators round to nearest with ties to even and discard the status; callers that need
// it use the named methods.
APFloat APFloat::operator+(const APFloat &rhs) const {
  APFloat result = *this;
  (void)result.add(rhs, rmNearestTiesToEven);
  return result;
}

APFloat APFloat::operator-(const APFloat &rhs) const {
  APFloat result = *this;
  (void)result.subtract(rhs, rmNearestTiesToEven);
  return result;
}

APFloat APFloat::operator*(const APFloat &rhs) const {
  APFloat result = *this;
  (void)result.multiply(rhs, rmNearestTiesToEven);
  return result;
}

APFloat APFloat::operator/(const APFloat &rhs) const {
  APFloat result = *this;
  (void)result.divide(rhs, rmNearestTiesToEven);
  return result;
}

// Sign.

void APFloat::changeSign() {
  if (!semantics->hasSignedRepr) {
    // f8E8M0FNU holds no negative value.
    bits = 0xFF;
    return;
  }
  bits ^= layoutOf(*semantics).signMask;
}

void APFloat::clearSign() {
  if (semantics->hasSignedRepr)
    bits &= ~layoutOf(*semantics).signMask;
}

// The formats of the two values may differ, as only the sign of `rhs` is read. On an f8E8M0FNU
// value a negative `rhs` leads to NaN through changeSign().
void APFloat::copySign(const APFloat &rhs) {
  if (isNegative() != rhs.isNegative())
    changeSign();
}

// Comparison and classification.

APFloat::cmpResult APFloat::compare(const APFloat &rhs) const {
  ruda_assert(semantics == rhs.semantics, "APFloat operands of different formats");
  // Widening to double is exact for these formats, so the order is preserved. +0 and -0 compare
  // equal.
  double a = convertToDouble(), b = rhs.convertToDouble();
  if (std::isnan(a) || std::isnan(b))
    return cmpUnordered;
  if (a < b)
    return cmpLessThan;
  return a > b ? cmpGreaterThan : cmpEqual;
}

bool APFloat::isExactlyValue(double value) const {
  if (isNaN() || std::isnan(value))
    return false;
  // Comparing bits instead of values keeps 0.0 and -0.0 apart.
  return std::bit_cast<uint64_t>(convertToDouble()) == std::bit_cast<uint64_t>(value);
}

APFloat::fltCategory APFloat::getCategory() const {
  return unpackOf(*this).category;
}

bool APFloat::isNegative() const {
  return semantics->hasSignedRepr && (bits & layoutOf(*semantics).signMask) != 0;
}

bool APFloat::isDenormal() const {
  // Exponent field 0 is the ordinary number 2^-127 in this format.
  if (isE8M0(*semantics))
    return false;
  Layout l = layoutOf(*semantics);
  return ((bits >> l.mantBits) & l.expMax) == 0 && (bits & l.mantMask) != 0;
}

bool APFloat::isSignaling() const {
  Value v = unpackOf(*this);
  return v.category == fcNaN && v.signaling;
}

bool APFloat::isInteger() const {
  // Infinity has to be ruled out first, because roundToIntegral returns opOK for it.
  if (!isFinite())
    return false;
  APFloat truncated = *this;
  // Truncation returns opOK only when it leaves the value unchanged. It runs on a copy, so this
  // object is not modified.
  return truncated.roundToIntegral(rmTowardZero) == opOK;
}

// The format is hashed along with the bits, because one pattern means different values in
// different formats. 0.0 and -0.0 go in as different patterns even though compare() treats them as
// equal.
hash_code hash_value(const APFloat &value) {
  return hash_combine(static_cast<unsigned>(APFloat::SemanticsToEnum(value.getSemantics())),
                      value.bitcastToAPInt().getZExtValue());
}

}  // namespace ruda
