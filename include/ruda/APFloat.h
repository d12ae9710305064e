// A binary floating-point value in one of a fixed set of formats: IEEE half,
// bfloat, single and double, and the small formats f8E4M3FN, f8E5M2,
// f6E2M3FN, f6E3M2FN, f4E2M1FN and f8E8M0FNU. The value is held as its bit
// pattern plus its format, so construction from bits and bitcastToAPInt are
// exact, NaN payloads included.
//
// Every operation is correctly rounded in the rounding mode it is given:
// conversions, add, subtract, multiply, divide, integer conversions and
// decimal parsing round once, from the exact result, to the target format,
// subnormals included. Results beyond the largest finite value become
// infinity where the format has one, else NaN (f8E4M3FN), else the largest
// value (the f6 and f4 formats), unless the rounding mode points away from
// infinity, which gives the largest finite value. The same rule applies to an
// infinity that lands in a format without one.
//
// Choices for what the formats cannot hold:
//  - a NaN converted to a format without NaN (f6, f4) becomes +0, with
//    opInvalidOp and losesInfo;
//  - f8E8M0FNU holds the powers of two 2^-127..2^127 and one NaN (0xFF), no
//    zero and no sign. Zero, negative values and NaN convert to the NaN
//    (opInvalidOp); other values round to a power of two: to nearest, a value
//    exactly halfway (1.5 * 2^n) goes to the power whose exponent (n or n+1,
//    unbiased) is even; values above 2^127 round as an overflow (NaN, or
//    2^127 when the mode points away from infinity); values that round below
//    2^-127 give 2^-127 with opUnderflow. changeSign of an f8E8M0FNU value
//    gives the NaN.
#ifndef RUDA_APFLOAT_H
#define RUDA_APFLOAT_H

#include "ruda/APInt.h"
#include "ruda/APSInt.h"
#include "ruda/Compiler.h"
#include "ruda/LogicalResult.h"

#include <cstdint>
#include <string>

namespace ruda {

class StringRef;

/// IEEE 754 rounding-direction attributes, with the conventional values:
/// 1 is round to nearest, ties to even. APFloat treats Dynamic and Invalid
/// as round to nearest, ties to even.
enum class RoundingMode : int8_t {
  TowardZero = 0,
  NearestTiesToEven = 1,
  TowardPositive = 2,
  TowardNegative = 3,
  NearestTiesToAway = 4,
  Dynamic = 7,
  Invalid = -1
};

/// What a format does with values beyond its finite range.
enum class fltNonfiniteBehavior {
  IEEE754,    // infinities and NaNs as IEEE 754 defines them
  NanOnly,    // NaN but no infinity
  FiniteOnly  // neither
};

/// The description of one format. The objects are constant-initialised and
/// compared by address: obtain them from the APFloat accessors only.
struct fltSemantics {
  const char *name;
  unsigned sizeInBits;
  /// Significand bits, the implicit integer bit included.
  unsigned precision;
  /// Unbiased exponents of the largest and of the smallest normal binade.
  int maxExponent;
  int minExponent;
  int bias;
  fltNonfiniteBehavior nonFiniteBehavior;
  bool hasZero;
  bool hasSignedRepr;
  /// Index into APFloatBase::Semantics.
  unsigned kind;
};

struct RUDA_EXPORT APFloatBase {
  using roundingMode = RoundingMode;
  static constexpr roundingMode rmNearestTiesToEven = RoundingMode::NearestTiesToEven;
  static constexpr roundingMode rmTowardPositive = RoundingMode::TowardPositive;
  static constexpr roundingMode rmTowardNegative = RoundingMode::TowardNegative;
  static constexpr roundingMode rmTowardZero = RoundingMode::TowardZero;
  static constexpr roundingMode rmNearestTiesToAway = RoundingMode::NearestTiesToAway;

  /// Exception flags of an operation, combined bitwise.
  enum opStatus {
    opOK = 0x00,
    opInvalidOp = 0x01,
    opDivByZero = 0x02,
    opOverflow = 0x04,
    opUnderflow = 0x08,
    opInexact = 0x10
  };

  enum cmpResult { cmpLessThan, cmpEqual, cmpGreaterThan, cmpUnordered };

  enum fltCategory { fcInfinity, fcNaN, fcNormal, fcZero };

  enum Semantics {
    S_IEEEhalf,
    S_BFloat,
    S_IEEEsingle,
    S_IEEEdouble,
    S_Float8E5M2,
    S_Float8E4M3FN,
    S_Float6E3M2FN,
    S_Float6E2M3FN,
    S_Float4E2M1FN,
    S_Float8E8M0FNU,
    S_MaxSemantics = S_Float8E8M0FNU
  };

  static const fltSemantics &IEEEhalf();
  static const fltSemantics &BFloat();
  static const fltSemantics &IEEEsingle();
  static const fltSemantics &IEEEdouble();
  static const fltSemantics &Float8E5M2();
  static const fltSemantics &Float8E4M3FN();
  static const fltSemantics &Float6E3M2FN();
  static const fltSemantics &Float6E2M3FN();
  static const fltSemantics &Float4E2M1FN();
  static const fltSemantics &Float8E8M0FNU();
  static const fltSemantics &EnumToSemantics(Semantics s);
  static Semantics SemanticsToEnum(const fltSemantics &sem) {
    return static_cast<Semantics>(sem.kind);
  }

  static unsigned getSizeInBits(const fltSemantics &sem) { return sem.sizeInBits; }
  static unsigned semanticsSizeInBits(const fltSemantics &sem) { return sem.sizeInBits; }
  static unsigned semanticsPrecision(const fltSemantics &sem) { return sem.precision; }
  static int semanticsMaxExponent(const fltSemantics &sem) { return sem.maxExponent; }
  static int semanticsMinExponent(const fltSemantics &sem) { return sem.minExponent; }
  static bool semanticsHasZero(const fltSemantics &sem) { return sem.hasZero; }
  static bool semanticsHasSignedRepr(const fltSemantics &sem) { return sem.hasSignedRepr; }
  static bool semanticsHasInf(const fltSemantics &sem) {
    return sem.nonFiniteBehavior == fltNonfiniteBehavior::IEEE754;
  }
  static bool semanticsHasNaN(const fltSemantics &sem) {
    return sem.nonFiniteBehavior != fltNonfiniteBehavior::FiniteOnly;
  }
};

inline APFloatBase::opStatus operator|(APFloatBase::opStatus a, APFloatBase::opStatus b) {
  return static_cast<APFloatBase::opStatus>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline APFloatBase::opStatus &operator|=(APFloatBase::opStatus &a, APFloatBase::opStatus b) {
  return a = a | b;
}

class RUDA_EXPORT APFloat : public APFloatBase {
public:
  /// A bit pattern of the format; `bits` must have exactly its width.
  APFloat(const fltSemantics &sem, const APInt &bits);
  /// The integer `value`, rounded to nearest, ties to even.
  APFloat(const fltSemantics &sem, uint64_t value);
  /// The decimal text `text`, rounded to nearest, ties to even; the text
  /// must be valid (see convertFromString).
  APFloat(const fltSemantics &sem, StringRef text);
  explicit APFloat(double value);
  explicit APFloat(float value);

  // Named values. A value the format lacks gives what conversion to the
  // format gives: getZero of f8E8M0FNU is its NaN, getInf of a format without
  // infinity is its NaN or (f6, f4) its largest value, getNaN of a format
  // without NaN is +0.
  static APFloat getZero(const fltSemantics &sem, bool negative = false);
  static APFloat getInf(const fltSemantics &sem, bool negative = false);
  /// A quiet NaN whose payload holds the low bits of `payload`.
  static APFloat getNaN(const fltSemantics &sem, bool negative = false, uint64_t payload = 0);
  static APFloat getQNaN(const fltSemantics &sem, bool negative = false,
                         const APInt *payload = nullptr);
  /// A signaling NaN (a quiet one in formats with a single NaN encoding).
  static APFloat getSNaN(const fltSemantics &sem, bool negative = false,
                         const APInt *payload = nullptr);
  static APFloat getLargest(const fltSemantics &sem, bool negative = false);
  /// The smallest positive (subnormal where the format has them) magnitude.
  static APFloat getSmallest(const fltSemantics &sem, bool negative = false);
  static APFloat getSmallestNormalized(const fltSemantics &sem, bool negative = false);

  const fltSemantics &getSemantics() const { return *semantics; }
  APInt bitcastToAPInt() const { return APInt(semantics->sizeInBits, bits); }

  // Conversions.
  /// Converts to `toSem`. `losesInfo` (when given) tells whether the result
  /// differs from the source value, a NaN payload or sign being dropped
  /// included; quieting a signaling NaN alone does not count.
  opStatus convert(const fltSemantics &toSem, roundingMode rm, bool *losesInfo);
  opStatus convertFromAPInt(const APInt &value, bool isSigned, roundingMode rm);
  /// Rounds to an integer of `result`'s width and signedness. NaN gives 0,
  /// values out of range give the nearer end of the range, both with
  /// opInvalidOp; an inexact result gives opInexact. `isExact` is false for
  /// -0 (an integer has no negative zero) and for every inexact result.
  opStatus convertToInteger(APSInt &result, roundingMode rm, bool *isExact) const;
  /// Parses a decimal number (`[+-]digits[.digits][(e|E)[+-]digits]`, or
  /// `.digits`), or `inf`, `infinity`, `nan` in any case, with an optional
  /// sign, rounding it correctly to this value's format. Fails on any other
  /// text.
  FailureOr<opStatus> convertFromString(StringRef text, roundingMode rm);
  /// The exact value (every format fits in a double).
  double convertToDouble() const;
  /// The value rounded to single precision, to nearest, ties to even.
  float convertToFloat() const;

  // Arithmetic, each rounded once to this value's format.
  opStatus add(const APFloat &rhs, roundingMode rm);
  opStatus subtract(const APFloat &rhs, roundingMode rm);
  opStatus multiply(const APFloat &rhs, roundingMode rm);
  opStatus divide(const APFloat &rhs, roundingMode rm);
  /// The remainder of truncating division (C fmod); exact.
  opStatus mod(const APFloat &rhs);
  opStatus roundToIntegral(roundingMode rm);
  APFloat operator+(const APFloat &rhs) const;
  APFloat operator-(const APFloat &rhs) const;
  APFloat operator*(const APFloat &rhs) const;
  APFloat operator/(const APFloat &rhs) const;

  // Sign.
  void changeSign();
  void clearSign();
  void copySign(const APFloat &rhs);

  // Comparison.
  /// IEEE comparison: NaN is unordered with everything, -0 equals +0.
  cmpResult compare(const APFloat &rhs) const;
  /// Same format and same bit pattern.
  bool bitwiseIsEqual(const APFloat &rhs) const {
    return semantics == rhs.semantics && bits == rhs.bits;
  }
  /// Bitwise identity, as attribute uniquing needs (NaN equals itself, -0 and
  /// +0 differ); use compare() for numeric equality.
  bool operator==(const APFloat &rhs) const { return bitwiseIsEqual(rhs); }
  bool operator!=(const APFloat &rhs) const { return !bitwiseIsEqual(rhs); }
  /// Whether the value is exactly `value` (never for NaN; the sign of zero
  /// counts).
  bool isExactlyValue(double value) const;

  // Classification.
  fltCategory getCategory() const;
  bool isNaN() const { return getCategory() == fcNaN; }
  bool isInfinity() const { return getCategory() == fcInfinity; }
  bool isZero() const { return getCategory() == fcZero; }
  bool isFinite() const { return !isNaN() && !isInfinity(); }
  bool isFiniteNonZero() const { return getCategory() == fcNormal; }
  bool isNegative() const;
  bool isPosZero() const { return isZero() && !isNegative(); }
  bool isNegZero() const { return isZero() && isNegative(); }
  bool isDenormal() const;
  bool isNormal() const { return isFiniteNonZero() && !isDenormal(); }
  bool isSignaling() const;
  bool isInteger() const;
  bool isLargest() const { return isFiniteNonZero() && bitsWithoutSign() == largestBits(); }
  bool isSmallest() const { return bitwiseIsEqual(getSmallest(*semantics, isNegative())); }

  // Text.
  /// The shortest decimal that reads back (to nearest, ties to even, and
  /// without overflowing) to the same value in this format, the nearest such
  /// when several are that short; always with a '.': "1.0", "0.1", "-0.0",
  /// "1.5e+10", "6.104e-05" (f16). Infinities print as "inf"/"-inf" and NaNs
  /// as "nan"; the IR printer writes those as bit patterns instead.
  void toString(SmallVectorImpl<char> &out) const;
  std::string toString() const;
  /// Writes toString() (no line feed).
  void print(raw_ostream &os) const;

private:
  APFloat(const fltSemantics &sem, uint64_t rawBits, int) : semantics(&sem), bits(rawBits) {}
  uint64_t bitsWithoutSign() const;
  uint64_t largestBits() const;

  const fltSemantics *semantics;
  uint64_t bits;
};

inline APFloat neg(APFloat value) {
  value.changeSign();
  return value;
}
inline APFloat abs(APFloat value) {
  value.clearSign();
  return value;
}

/// Hash of format and bit pattern.
RUDA_EXPORT hash_code hash_value(const APFloat &value);

}  // namespace ruda

#endif  // RUDA_APFLOAT_H
