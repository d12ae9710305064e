// A reference model of the float formats for the APFloat tests, written from
// the format definitions alone: each format's fields, the exact value of
// every bit pattern, and rounding decided by comparing candidate values with
// the exact amount (never by the library's own arithmetic).
#ifndef RUDA_UNITTESTS_SUPPORT_APFLOATREFERENCE_H
#define RUDA_UNITTESTS_SUPPORT_APFLOATREFERENCE_H

#include "ruda/APFloat.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace apfloat_ref {

using ruda::APFloat;
using ruda::fltSemantics;
using ruda::RoundingMode;

enum class Kind {
  IEEE,        // infinities (exponent all ones, fraction 0) and NaNs (fraction != 0)
  NanOnly,     // S.1111.111 is NaN, no infinity
  FiniteOnly,  // every pattern is a number
  E8M0         // no sign, no fraction: 2^(e - 127), 0xFF is NaN
};

struct Format {
  const char *name;
  const fltSemantics &(*sem)();
  unsigned expBits, mantBits;
  int bias;
  Kind kind;

  unsigned width() const { return (kind == Kind::E8M0 ? 0 : 1) + expBits + mantBits; }
  uint64_t signBit() const { return kind == Kind::E8M0 ? 0 : uint64_t(1) << (width() - 1); }
  uint64_t expMask() const { return (uint64_t(1) << expBits) - 1; }
  uint64_t mantMask() const { return (uint64_t(1) << mantBits) - 1; }
  uint64_t maxBits() const {
    switch (kind) {
      case Kind::IEEE:
        return ((expMask() - 1) << mantBits) | mantMask();
      case Kind::NanOnly:
        return (expMask() << mantBits) | (mantMask() - 1);
      case Kind::FiniteOnly:
        return (expMask() << mantBits) | mantMask();
      case Kind::E8M0:
        return 0xFE;
    }
    return 0;
  }
};

inline const Format smallFormats[] = {
    {"f8E5M2", &APFloat::Float8E5M2, 5, 2, 15, Kind::IEEE},
    {"f8E4M3FN", &APFloat::Float8E4M3FN, 4, 3, 7, Kind::NanOnly},
    {"f6E3M2FN", &APFloat::Float6E3M2FN, 3, 2, 3, Kind::FiniteOnly},
    {"f6E2M3FN", &APFloat::Float6E2M3FN, 2, 3, 1, Kind::FiniteOnly},
    {"f4E2M1FN", &APFloat::Float4E2M1FN, 2, 1, 1, Kind::FiniteOnly},
    {"f8E8M0FNU", &APFloat::Float8E8M0FNU, 8, 0, 127, Kind::E8M0},
};
inline const Format halfFormats[] = {
    {"f16", &APFloat::IEEEhalf, 5, 10, 15, Kind::IEEE},
    {"bf16", &APFloat::BFloat, 8, 7, 127, Kind::IEEE},
};
inline const Format f32Format = {"f32", &APFloat::IEEEsingle, 8, 23, 127, Kind::IEEE};

inline const RoundingMode allModes[] = {RoundingMode::NearestTiesToEven,
                                        RoundingMode::NearestTiesToAway, RoundingMode::TowardZero,
                                        RoundingMode::TowardPositive, RoundingMode::TowardNegative};

struct Decoded {
  bool isNaN = false, isInf = false, negative = false;
  double value = 0;  // exact, signed
};

inline Decoded decode(const Format &f, uint64_t bits) {
  Decoded d;
  if (f.kind == Kind::E8M0) {
    if (bits == 0xFF)
      d.isNaN = true;
    else
      d.value = std::ldexp(1.0, static_cast<int>(bits) - 127);
    return d;
  }
  d.negative = (bits & f.signBit()) != 0;
  uint64_t e = (bits >> f.mantBits) & f.expMask();
  uint64_t m = bits & f.mantMask();
  if (f.kind == Kind::IEEE && e == f.expMask()) {
    d.isInf = m == 0;
    d.isNaN = m != 0;
    d.value = d.negative ? -HUGE_VAL : HUGE_VAL;
    return d;
  }
  if (f.kind == Kind::NanOnly && e == f.expMask() && m == f.mantMask()) {
    d.isNaN = true;
    return d;
  }
  int mantBits = static_cast<int>(f.mantBits);
  double magnitude = e == 0 ? std::ldexp(static_cast<double>(m), 1 - f.bias - mantBits)
                            : std::ldexp(static_cast<double>(m | (uint64_t(1) << f.mantBits)),
                                         static_cast<int>(e) - f.bias - mantBits);
  d.value = d.negative ? -magnitude : magnitude;
  return d;
}

struct Entry {
  double value;
  uint64_t bits;
};

/// Every non-negative finite value of the format, ascending.
inline std::vector<Entry> positiveValues(const Format &f) {
  std::vector<Entry> out;
  uint64_t limit = f.signBit() ? f.signBit() : (uint64_t(1) << f.width());
  for (uint64_t bits = 0; bits < limit; ++bits) {
    Decoded d = decode(f, bits);
    if (!d.isNaN && !d.isInf)
      out.push_back({d.value, bits});
  }
  return out;  // patterns ascend with the magnitude
}

struct Expect {
  uint64_t bits = 0;
  bool nan = false;
  bool exact = true;
  bool overflow = false;
  bool underflow = false;
  bool invalid = false;
};

inline bool roundsToInfinity(RoundingMode rm, bool negative) {
  return rm == RoundingMode::NearestTiesToEven || rm == RoundingMode::NearestTiesToAway ||
         (rm == RoundingMode::TowardPositive && !negative) ||
         (rm == RoundingMode::TowardNegative && negative);
}

/// What lies past the largest value: infinity, NaN, or the largest value.
inline Expect beyondLargest(const Format &f, bool negative) {
  Expect e;
  uint64_t sign = negative ? f.signBit() : 0;
  switch (f.kind) {
    case Kind::IEEE:
      e.bits = sign | (f.expMask() << f.mantBits);
      break;
    case Kind::NanOnly:
    case Kind::E8M0:
      e.nan = true;
      break;
    case Kind::FiniteOnly:
      e.bits = sign | f.maxBits();
      break;
  }
  return e;
}

/// Rounds a positive exact amount, given by `cmp(v)` = sign(v - amount) for
/// any candidate v, with sign `negative`.
template <typename Cmp>
Expect roundMagnitude(const Format &f, const std::vector<Entry> &values, Cmp cmp, bool negative,
                      RoundingMode rm) {
  Expect e;
  uint64_t sign = negative ? f.signBit() : 0;
  if (f.kind == Kind::E8M0 && negative) {
    e.nan = true;
    e.exact = false;
    e.invalid = true;
    return e;
  }
  // The last value not above the amount.
  size_t lo = 0, hi = values.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (cmp(values[mid].value) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  e.exact = false;
  // Below 2^-127 in f8E8M0FNU, which has no zero, the next power down stands
  // in for the missing value: rounding there flushes up to 2^-127.
  bool belowIsPastSmallest = lo == 0;
  Entry below = belowIsPastSmallest ? Entry{values[0].value / 2, 0} : values[lo - 1];
  if (belowIsPastSmallest && cmp(below.value) >= 0) {
    e.bits = values[0].bits;
    e.underflow = true;
    return e;
  }
  if (!belowIsPastSmallest && cmp(below.value) == 0) {
    e.exact = true;
    e.bits = sign | below.bits;
    return e;
  }
  Entry above;
  bool aboveIsPastLargest = lo == values.size();
  if (aboveIsPastLargest) {
    double step = f.kind == Kind::E8M0 ? below.value : below.value - values[lo - 2].value;
    above = {below.value + step, below.bits + 1};
    if (cmp(above.value) <= 0) {
      Expect r = roundsToInfinity(rm, negative) ? beyondLargest(f, negative) : Expect{};
      if (!roundsToInfinity(rm, negative))
        r.bits = sign | below.bits;
      r.exact = false;
      r.overflow = true;
      return r;
    }
  } else {
    above = values[lo];
  }
  bool up = false;
  switch (rm) {
    case RoundingMode::TowardZero:
      break;
    case RoundingMode::TowardPositive:
      up = !negative;
      break;
    case RoundingMode::TowardNegative:
      up = negative;
      break;
    default: {
      int c = cmp((below.value + above.value) / 2);
      if (c != 0) {
        up = c < 0;
      } else if (rm == RoundingMode::NearestTiesToAway) {
        up = true;
      } else if (f.kind == Kind::E8M0) {
        up = (std::ilogb(below.value) & 1) != 0;  // to the even exponent
      } else {
        up = (below.bits & 1) != 0;  // to the even pattern
      }
      break;
    }
  }
  if (up && aboveIsPastLargest) {
    Expect r = beyondLargest(f, negative);
    r.exact = false;
    r.overflow = true;
    return r;
  }
  if (belowIsPastSmallest && !up) {
    e.bits = values[0].bits;
    e.underflow = true;
    return e;
  }
  e.bits = sign | (up ? above.bits : below.bits);
  if (f.kind != Kind::E8M0)
    e.underflow = ((e.bits >> f.mantBits) & f.expMask()) == 0;
  return e;
}

/// The expected conversion of a double into the format.
inline Expect convertDouble(const Format &f, const std::vector<Entry> &values, double x,
                            RoundingMode rm) {
  Expect e;
  bool negative = std::signbit(x);
  if (std::isnan(x)) {
    e.nan = f.kind != Kind::FiniteOnly;  // a format without NaN gives +0
    e.exact = f.kind != Kind::FiniteOnly;
    e.invalid = f.kind == Kind::FiniteOnly;
    return e;
  }
  if (std::isinf(x)) {
    if (f.kind == Kind::E8M0 && negative) {
      e.nan = true;
      e.exact = false;
      e.invalid = true;
      return e;
    }
    e = beyondLargest(f, negative);
    e.exact = f.kind == Kind::IEEE;
    return e;
  }
  if (x == 0) {
    if (f.kind == Kind::E8M0) {
      e.nan = true;
      e.exact = false;
      e.invalid = true;
      return e;
    }
    e.bits = negative ? f.signBit() : 0;
    return e;
  }
  double amount = std::fabs(x);
  return roundMagnitude(
      f, values, [amount](double v) { return v < amount ? -1 : (v > amount ? 1 : 0); }, negative,
      rm);
}

/// The exception flags an inexact or exact finite rounding raises.
inline unsigned expectedStatus(const Expect &e) {
  if (e.invalid)
    return APFloat::opInvalidOp;
  if (e.exact)
    return APFloat::opOK;
  return APFloat::opInexact | (e.overflow ? APFloat::opOverflow : 0) |
         (e.underflow ? APFloat::opUnderflow : 0);
}

/// The single-precision rounding of a double in every mode, from the host's
/// round-to-nearest conversion and the direction it moved.
inline float roundToSingle(double x, RoundingMode rm) {
  float r = static_cast<float>(x);
  double back = static_cast<double>(r);
  if (back == x || std::isnan(x))
    return r;
  switch (rm) {
    case RoundingMode::TowardPositive:
      return back > x ? r : std::nextafter(r, HUGE_VALF);
    case RoundingMode::TowardNegative:
      return back < x ? r : std::nextafter(r, -HUGE_VALF);
    case RoundingMode::TowardZero:
      return std::fabs(back) < std::fabs(x) ? r : std::nextafter(r, 0.0f);
    case RoundingMode::NearestTiesToAway: {
      float other = std::nextafter(r, back < x ? HUGE_VALF : -HUGE_VALF);
      if (!std::isinf(other) && (back + static_cast<double>(other)) / 2 == x &&
          std::fabs(other) > std::fabs(r))
        return other;
      return r;
    }
    default:
      return r;
  }
}

/// The rounding in `rm` of an exact amount r + err, where r is its
/// round-to-nearest-even double and err the (exactly known) rest.
inline double roundDoubleWithError(double r, double err, RoundingMode rm) {
  if (err == 0 || std::isnan(r) || std::isinf(r))
    return r;
  double toward = std::nextafter(r, err > 0 ? HUGE_VAL : -HUGE_VAL);
  switch (rm) {
    case RoundingMode::TowardPositive:
      return err > 0 ? toward : r;
    case RoundingMode::TowardNegative:
      return err < 0 ? toward : r;
    case RoundingMode::TowardZero:
      return (err > 0) != (r > 0) ? toward : r;
    case RoundingMode::NearestTiesToAway:
      // A tie lies exactly halfway to the neighbour on err's side.
      return err == (toward - r) / 2 && std::fabs(toward) > std::fabs(r) ? toward : r;
    default:
      return r;
  }
}

}  // namespace apfloat_ref

#endif  // RUDA_UNITTESTS_SUPPORT_APFLOATREFERENCE_H
