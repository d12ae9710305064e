// APFloat formats, conversions and arithmetic, checked against the reference
// model of APFloatReference.h (exact values from the format definitions,
// rounding by comparison with the exact amount) and against the host's IEEE
// single and double arithmetic.
#include "APFloatReference.h"

#include "ruda/APFloat.h"
#include "ruda/APSInt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using namespace ruda;
using namespace apfloat_ref;

namespace {

const char *modeName(RoundingMode rm) {
  switch (rm) {
    case RoundingMode::NearestTiesToEven:
      return "NearestTiesToEven";
    case RoundingMode::NearestTiesToAway:
      return "NearestTiesToAway";
    case RoundingMode::TowardZero:
      return "TowardZero";
    case RoundingMode::TowardPositive:
      return "TowardPositive";
    case RoundingMode::TowardNegative:
      return "TowardNegative";
    // The tests use the five modes above; another value still gives a printable name for the
    // failure message.
    default:
      return "?";
  }
}

// The width of the APInt is that of the format, so the pattern fills it exactly.
APFloat fromBits(const Format &f, uint64_t bits) {
  return APFloat(f.sem(), APInt(f.width(), bits));
}

uint64_t bitsOf(const APFloat &v) {
  return v.bitcastToAPInt().getZExtValue();
}

// Checks one conversion of `x` against the reference: pattern (any NaN for
// an expected NaN), losesInfo and the exception flags. The message is only
// built on a mismatch, since the sweeps run millions of these.
void checkConversion(const Format &f, const std::vector<Entry> &values, const APFloat &source,
                     double x, RoundingMode rm) {
  Expect e = convertDouble(f, values, x, rm);
  // convert changes its object in place, so it works on a copy and the caller's source stays as it
  // was.
  APFloat v = source;
  bool lost = false;
  unsigned status = v.convert(f.sem(), rm, &lost);
  // An expected NaN accepts any NaN pattern, since the reference says only that the result is NaN.
  bool bitsOk = e.nan ? v.isNaN() : bitsOf(v) == e.bits;
  // NaN payload and sign handling is checked case by case elsewhere.
  bool lostOk = std::isnan(x) || lost == !e.exact;
  // The flags for infinite input depend on what the target can hold, as
  // NaNAndInfinityAcrossFormats lists row by row, so they are left out here. losesInfo is still
  // compared for infinities.
  bool statusOk = std::isnan(x) || std::isinf(x) || status == expectedStatus(e);
  if (bitsOk && lostOk && statusOk)
    return;
  // ADD_FAILURE does not stop the test, so one run reports every mismatch of a sweep.
  ADD_FAILURE() << f.name << " " << modeName(rm) << " x=" << x << " (" << std::hexfloat << x
                << std::defaultfloat << "): bits 0x" << std::hex << bitsOf(v) << " expected "
                << (e.nan ? std::string("NaN") : std::to_string(e.bits)) << std::dec
                << ", losesInfo " << lost << " expected " << !e.exact << ", status " << status
                << " expected " << expectedStatus(e);
}

// Points where rounding into the format decides something: every value,
// every midpoint and its neighbouring doubles, quarter points, the overflow
// threshold and the region below the smallest subnormal.
std::vector<double> interestingPoints(const Format &f, const std::vector<Entry> &values) {
  std::vector<double> points;
  // The two neighbouring doubles are the closest amounts to `x` that a double can hold, so a tie
  // and both sides of it are tested together.
  auto addAround = [&](double x) {
    points.push_back(x);
    points.push_back(std::nextafter(x, 0.0));
    points.push_back(std::nextafter(x, HUGE_VAL));
  };
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    // For the neighbours 4 and 6 of Float4E2M1FN this adds 4, then 5 with its two neighbours, 4.5
    // and 5.5: the value itself, the tie, and two amounts with a clear nearest value.
    double lo = values[i].value, hi = values[i + 1].value;
    points.push_back(lo);
    addAround((lo + hi) / 2);
    points.push_back(lo + (hi - lo) / 4);
    points.push_back(lo + 3 * (hi - lo) / 4);
  }
  double largest = values.back().value;
  // Float8E8M0FNU holds only powers of two, so its next value would be twice the largest;
  // elsewhere the step is the gap between the last two values.
  double step = f.kind == Kind::E8M0 ? largest : largest - values[values.size() - 2].value;
  points.push_back(largest);
  // Half a step past the largest value is where the nearest modes begin to overflow, and a full
  // step is the first value that would need a larger exponent. For Float8E4M3FN these are 464 and
  // 480.
  addAround(largest + step / 2);
  addAround(largest + step);
  points.push_back(largest * 4);
  points.push_back(1e300);
  points.push_back(DBL_MAX);
  // Formats with a zero list it first, so their smallest nonzero value is the second entry;
  // Float8E8M0FNU has no zero and starts with its smallest value.
  double smallest = values[0].value == 0 ? values[1].value : values[0].value;
  // Half of the smallest value is the tie between it and zero.
  addAround(smallest / 2);
  points.push_back(smallest / 4);
  points.push_back(smallest * 0.75);
  points.push_back(1e-300);
  points.push_back(DBL_TRUE_MIN);
  // The count is taken before the loop because the loop appends to the same vector; testing
  // against size() would not end. The negated copies matter because directed modes treat the two
  // signs differently.
  size_t n = points.size();
  for (size_t i = 0; i < n; ++i)
    points.push_back(-points[i]);
  points.push_back(0.0);
  points.push_back(-0.0);
  points.push_back(HUGE_VAL);
  points.push_back(-HUGE_VAL);
  points.push_back(std::nan(""));
  return points;
}

// --- Decoding -----------------------------------------------------------

TEST(APFloatTest, SemanticsDescribeTheFormats) {
  struct Case {
    const fltSemantics &sem;
    unsigned bits, precision;
    int maxExp, minExp;
    bool hasInf, hasNaN, hasZero, hasSign;
  };
  // Precision counts the implicit leading bit, so half has 11 with its 10 fraction bits, and
  // Float8E8M0FNU has 1 with none. Float8E4M3FN reaches exponent 8 because its top exponent also
  // holds numbers: 448 is 1.75 * 2^8.
  const Case cases[] = {
      {APFloat::IEEEhalf(), 16, 11, 15, -14, true, true, true, true},
      {APFloat::BFloat(), 16, 8, 127, -126, true, true, true, true},
      {APFloat::IEEEsingle(), 32, 24, 127, -126, true, true, true, true},
      {APFloat::IEEEdouble(), 64, 53, 1023, -1022, true, true, true, true},
      {APFloat::Float8E5M2(), 8, 3, 15, -14, true, true, true, true},
      {APFloat::Float8E4M3FN(), 8, 4, 8, -6, false, true, true, true},
      {APFloat::Float6E3M2FN(), 6, 3, 4, -2, false, false, true, true},
      {APFloat::Float6E2M3FN(), 6, 4, 2, 0, false, false, true, true},
      {APFloat::Float4E2M1FN(), 4, 2, 2, 0, false, false, true, true},
      {APFloat::Float8E8M0FNU(), 8, 1, 127, -127, false, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sem.name);
    EXPECT_EQ(APFloat::getSizeInBits(c.sem), c.bits);
    EXPECT_EQ(APFloat::semanticsPrecision(c.sem), c.precision);
    EXPECT_EQ(APFloat::semanticsMaxExponent(c.sem), c.maxExp);
    EXPECT_EQ(APFloat::semanticsMinExponent(c.sem), c.minExp);
    EXPECT_EQ(APFloat::semanticsHasInf(c.sem), c.hasInf);
    EXPECT_EQ(APFloat::semanticsHasNaN(c.sem), c.hasNaN);
    EXPECT_EQ(APFloat::semanticsHasZero(c.sem), c.hasZero);
    EXPECT_EQ(APFloat::semanticsHasSignedRepr(c.sem), c.hasSign);
    // A format is identified by the address of its semantics, so the way to the enum and back must
    // return the same object, not an equal copy.
    EXPECT_EQ(&APFloat::EnumToSemantics(APFloat::SemanticsToEnum(c.sem)), &c.sem);
  }
}

TEST(APFloatTest, EveryPatternDecodesToItsExactValue) {
  std::vector<Format> formats(std::begin(smallFormats), std::end(smallFormats));
  formats.insert(formats.end(), std::begin(halfFormats), std::end(halfFormats));
  for (const Format &f : formats) {
    SCOPED_TRACE(f.name);
    for (uint64_t bits = 0; bits < (uint64_t(1) << f.width()); ++bits) {
      Decoded d = decode(f, bits);
      APFloat v = fromBits(f, bits);
      // The pattern must survive unchanged before anything else is read from it, NaN payloads
      // included.
      ASSERT_EQ(bitsOf(v), bits);
      ASSERT_EQ(v.isNaN(), d.isNaN) << bits;
      ASSERT_EQ(v.isInfinity(), d.isInf) << bits;
      ASSERT_EQ(v.isNegative(), d.negative) << bits;
      // NaN has no value to compare, so the checks below are for numbers and infinities. The sign
      // is compared before this, for NaNs too.
      if (d.isNaN)
        continue;
      ASSERT_EQ(v.isZero(), d.value == 0) << bits;
      double actual = v.convertToDouble();
      ASSERT_EQ(actual, d.value) << bits;
      // The comparison above treats -0.0 and 0.0 as equal, so the sign of the result is tested on
      // its own.
      ASSERT_EQ(std::signbit(actual), d.negative) << bits;
      ASSERT_TRUE(v.isExactlyValue(d.value)) << bits;
      // A subnormal has an exponent field of 0 and a nonzero value. Float8E8M0FNU is left out
      // because its byte is all exponent: its pattern 0 is the ordinary value 2^-127.
      bool denormal = f.kind != Kind::E8M0 && d.value != 0 && !d.isInf &&
                      ((bits >> f.mantBits) & f.expMask()) == 0;
      ASSERT_EQ(v.isDenormal(), denormal) << bits;
      // A nonzero finite number must be either normal or subnormal, and zero and infinity neither,
      // so the expected answer follows from the facts already checked.
      ASSERT_EQ(v.isNormal(), !denormal && !d.isInf && d.value != 0) << bits;
      ASSERT_EQ(v.isFinite(), !d.isInf) << bits;
    }
  }
}

TEST(APFloatTest, NamedValues) {
  struct Case {
    const fltSemantics &sem;
    double largest, smallest, smallestNormal;
    uint64_t inf, nan;  // patterns of getInf and getNaN
  };
  // The inf and nan columns also show what a format gives when it lacks the value: getInf falls
  // back to NaN in Float8E4M3FN and Float8E8M0FNU and to the largest value in the three formats
  // without NaN, where getNaN gives pattern 0.
  const Case cases[] = {
      {APFloat::IEEEhalf(), 65504, 0x1p-24, 0x1p-14, 0x7C00, 0x7E00},
      {APFloat::BFloat(), 0x1.FEp127, 0x1p-133, 0x1p-126, 0x7F80, 0x7FC0},
      {APFloat::IEEEsingle(), FLT_MAX, 0x1p-149, 0x1p-126, 0x7F800000, 0x7FC00000},
      {APFloat::IEEEdouble(), DBL_MAX, DBL_TRUE_MIN, DBL_MIN, 0x7FF0000000000000,
       0x7FF8000000000000},
      {APFloat::Float8E5M2(), 57344, 0x1p-16, 0x1p-14, 0x7C, 0x7E},
      {APFloat::Float8E4M3FN(), 448, 0x1p-9, 0x1p-6, 0x7F, 0x7F},
      {APFloat::Float6E3M2FN(), 28, 0.0625, 0.25, 0x1F, 0x00},
      {APFloat::Float6E2M3FN(), 7.5, 0.125, 1, 0x1F, 0x00},
      {APFloat::Float4E2M1FN(), 6, 0.5, 1, 0x7, 0x0},
      {APFloat::Float8E8M0FNU(), 0x1p127, 0x1p-127, 0x1p-127, 0xFF, 0xFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sem.name);
    EXPECT_EQ(APFloat::getLargest(c.sem).convertToDouble(), c.largest);
    EXPECT_TRUE(APFloat::getLargest(c.sem).isLargest());
    EXPECT_EQ(APFloat::getSmallest(c.sem).convertToDouble(), c.smallest);
    EXPECT_TRUE(APFloat::getSmallest(c.sem).isSmallest());
    // In Float8E8M0FNU the smallest value and the smallest normalized one are the same, as it has
    // no subnormals.
    EXPECT_EQ(APFloat::getSmallestNormalized(c.sem).convertToDouble(), c.smallestNormal);
    EXPECT_EQ(bitsOf(APFloat::getInf(c.sem)), c.inf);
    EXPECT_EQ(bitsOf(APFloat::getNaN(c.sem)), c.nan);
    // Negative values and a negative zero exist only where the format has a sign bit.
    if (APFloat::semanticsHasSignedRepr(c.sem)) {
      EXPECT_EQ(APFloat::getLargest(c.sem, true).convertToDouble(), -c.largest);
      EXPECT_TRUE(APFloat::getZero(c.sem, true).isNegZero());
    }
  }
  // A format without zero answers getZero with its NaN.
  EXPECT_TRUE(APFloat::getZero(APFloat::Float8E8M0FNU()).isNaN());
  // NaN payloads and signaling NaNs of the IEEE formats.
  APInt payload(64, 5);
  // The pattern is made of the sign, the full exponent field, the quiet bit 0x00400000 and the
  // payload 5.
  EXPECT_EQ(bitsOf(APFloat::getQNaN(APFloat::IEEEsingle(), true, &payload)), 0xFFC00005u);
  APFloat snan = APFloat::getSNaN(APFloat::IEEEsingle());
  // A signaling NaN has the quiet bit clear, so another fraction bit must be set: with an empty
  // fraction, 0x7F800000 would be infinity. Float8E5M2 follows the same rule below, with 0x7C plus
  // 1.
  EXPECT_EQ(bitsOf(snan), 0x7F800001u);
  EXPECT_TRUE(snan.isSignaling());
  EXPECT_FALSE(APFloat::getNaN(APFloat::IEEEsingle()).isSignaling());
  EXPECT_EQ(bitsOf(APFloat::getSNaN(APFloat::Float8E5M2())), 0x7Du);
}

// --- Conversion -----------------------------------------------------------

TEST(APFloatTest, ConversionFromDoubleToSmallFormats) {
  for (const Format &f : smallFormats) {
    // The list of values depends on the format alone, so it is built once and used for all its
    // points and modes.
    std::vector<Entry> values = positiveValues(f);
    for (double x : interestingPoints(f, values))
      for (RoundingMode rm : allModes)
        checkConversion(f, values, APFloat(x), x, rm);
  }
}

TEST(APFloatTest, ConversionFromDoubleAndSingleToHalfFormats) {
  for (const Format &f : halfFormats) {
    std::vector<Entry> values = positiveValues(f);
    for (double x : interestingPoints(f, values)) {
      // The rounding modes are run for each point because points on a tie or past the largest
      // value give different results from mode to mode.
      for (RoundingMode rm : allModes) {
        checkConversion(f, values, APFloat(x), x, rm);
        // The same amount held in single precision, when it fits there.
        float single = static_cast<float>(x);
        // Coming back to the same double shows that the single holds the amount exactly, so the
        // reference result for `x` applies to it too. NaN is not equal to itself and needs its own
        // test to get through.
        if (static_cast<double>(single) == x || std::isnan(x))
          checkConversion(f, values, APFloat(single), x, rm);
      }
    }
  }
}

TEST(APFloatTest, ConversionBetweenSmallFormatsMatchesTheReference) {
  for (const Format &from : smallFormats) {
    for (const Format &to : smallFormats) {
      std::vector<Entry> values = positiveValues(to);
      // Each pattern of the source format is used, also with the source as its own target, so
      // converting a number to the format it already has is covered.
      for (uint64_t bits = 0; bits < (uint64_t(1) << from.width()); ++bits) {
        Decoded d = decode(from, bits);
        // decode gives the exact value, and double holds it without loss, so the reference can
        // work from `x` while convert starts from the pattern. NaN is passed on as a host NaN.
        double x = d.isNaN ? std::nan("") : d.value;
        for (RoundingMode rm : allModes)
          checkConversion(to, values, fromBits(from, bits), x, rm);
      }
    }
  }
}

TEST(APFloatTest, DoubleToSingleRoundsCorrectly) {
  std::mt19937_64 rng(2024);
  // FLT_MAX + 2^103 is half a step past the largest single and the point where nearest rounding
  // overflows; 2^-150 is half of the smallest subnormal. 2^-126 - 2^-150 is the tie between the
  // largest subnormal and the smallest normal. 1 + 2^-24 ties down to the even 1.0, and with 2^-52
  // added it must go up.
  std::vector<double> points = {FLT_MAX,
                                static_cast<double>(FLT_MAX) + 0x1p103,
                                std::nextafter(static_cast<double>(FLT_MAX) + 0x1p103, 0.0),
                                std::nextafter(static_cast<double>(FLT_MAX) + 0x1p103, HUGE_VAL),
                                0x1p-150,
                                std::nextafter(0x1p-150, 0.0),
                                std::nextafter(0x1p-150, 1.0),
                                0x1.8p-149,
                                0x1p-126 - 0x1p-150,
                                0x1p-151,
                                1e-300,
                                1e300,
                                1.0 + 0x1p-24,
                                1.0 + 0x1p-24 + 0x1p-52,
                                1.0 + 0x1.8p-23};
  for (int i = 0; i < 20000; ++i) {
    uint32_t raw = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &raw, 4);
    // FLT_MAX is skipped here because its upper neighbour is infinity and there is no finite
    // midpoint; the fixed points above cover that end.
    if (!std::isfinite(f) || std::isinf(std::nextafter(f, HUGE_VALF)))
      continue;
    double lo = f, hi = std::nextafter(f, HUGE_VALF);
    // The midpoint of two neighbouring singles needs 25 bits, or fewer among the subnormals, so it
    // is exact in double, and the nextafter calls below give amounts just off the tie.
    double mid = (lo + hi) / 2;
    points.push_back(mid);
    points.push_back(std::nextafter(mid, -HUGE_VAL));
    points.push_back(std::nextafter(mid, HUGE_VAL));
    double d;
    // Random doubles have a much wider exponent range than single, so many of them test overflow
    // and underflow.
    uint64_t raw64 = rng();
    std::memcpy(&d, &raw64, 8);
    if (std::isfinite(d))
      points.push_back(d);
  }
  for (double x : points) {
    // Both signs are tried because rounding toward positive or negative infinity changes its
    // direction relative to zero.
    for (double signedX : {x, -x}) {
      for (RoundingMode rm : allModes) {
        APFloat v(signedX);
        bool lost = false;
        APFloat::opStatus status = v.convert(APFloat::IEEEsingle(), rm, &lost);
        float expected = roundToSingle(signedX, rm);
        // Comparing patterns also checks that a small negative amount that rounds to zero gives
        // -0.0.
        uint32_t expectedBits;
        std::memcpy(&expectedBits, &expected, 4);
        ASSERT_EQ(bitsOf(v), expectedBits) << std::hexfloat << signedX << " " << modeName(rm);
        // The points are finite, so an infinite result is never equal to its source and counts as
        // inexact.
        bool exact = static_cast<double>(expected) == signedX;
        ASSERT_EQ(lost, !exact) << std::hexfloat << signedX;
        ASSERT_EQ((status & APFloat::opInexact) != 0, !exact);
        // Overflow: the rounding with an unbounded exponent lies past the
        // largest value.
        bool overflow = std::isinf(expected) || std::fabs(signedX) >= 0x1p128;
        // 1e300 toward zero gives FLT_MAX, which is finite, but the amount is past 2^128, so
        // overflow is still flagged. FLT_MAX + 2^103 toward zero also gives FLT_MAX, but a larger
        // exponent range would not change that result, so it is just inexact.
        ASSERT_EQ((status & APFloat::opOverflow) != 0, overflow)
            << std::hexfloat << signedX << " " << modeName(rm);
      }
    }
  }
}

TEST(APFloatTest, WideningIsExactAndNarrowingBackRestores) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 5000; ++i) {
    // The same 16 random bits are read as a pattern of each 16-bit format.
    uint64_t raw = rng() & 0xFFFF;
    for (const Format &f : halfFormats) {
      APFloat v = fromBits(f, raw);
      // NaNs are skipped because convertToDouble results are compared below, and a NaN is not
      // equal to itself.
      if (v.isNaN())
        continue;
      for (const fltSemantics *wide : {&APFloat::IEEEsingle(), &APFloat::IEEEdouble()}) {
        APFloat w = v;
        // Starting from true shows that convert really writes the flag, also when nothing is lost.
        bool lost = true;
        EXPECT_EQ(w.convert(*wide, APFloat::rmNearestTiesToEven, &lost), APFloat::opOK);
        EXPECT_FALSE(lost);
        EXPECT_EQ(w.convertToDouble(), v.convertToDouble());
        // Going back must be exact as well, so the mode should not matter; rounding toward zero
        // would expose a value that had come out slightly too small.
        EXPECT_EQ(w.convert(f.sem(), APFloat::rmTowardZero, &lost), APFloat::opOK);
        EXPECT_FALSE(lost);
        EXPECT_EQ(bitsOf(w), raw);
      }
    }
  }
}

TEST(APFloatTest, NaNAndInfinityAcrossFormats) {
  struct Case {
    const fltSemantics &from;
    uint64_t bits;
    const fltSemantics &to;
    uint64_t expected;
    bool losesInfo;
    unsigned status;
  };
  // Payloads move by the difference in fraction width. From single to double that is 52 - 23 = 29
  // bits, so payload 1 becomes 0x20000000; from single to half it is 13 bits the other way, so
  // 0x2000 becomes 1 and payload 1 falls off. Dropping payload bits sets losesInfo but raises no
  // flag. Into a format without NaN, a NaN becomes pattern 0 with opInvalidOp.
  const Case cases[] = {
      // Quiet NaN payloads move with the top fraction bits.
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::IEEEdouble(), 0x7FF8000000000000, false, 0},
      {APFloat::IEEEsingle(), 0xFFC00001, APFloat::IEEEdouble(), 0xFFF8000020000000, false, 0},
      {APFloat::IEEEdouble(), 0x7FF8000020000000, APFloat::IEEEsingle(), 0x7FC00001, false, 0},
      {APFloat::IEEEdouble(), 0x7FF8000000000001, APFloat::IEEEsingle(), 0x7FC00000, true, 0},
      {APFloat::IEEEsingle(), 0x7FC02000, APFloat::IEEEhalf(), 0x7E01, false, 0},
      {APFloat::IEEEsingle(), 0x7FC00001, APFloat::IEEEhalf(), 0x7E00, true, 0},
      {APFloat::IEEEsingle(), 0x7FC10000, APFloat::BFloat(), 0x7FC1, false, 0},
      // A signaling NaN is quieted, keeping its payload, and signals.
      {APFloat::IEEEsingle(), 0x7F800001, APFloat::IEEEdouble(), 0x7FF8000020000000, false,
       APFloat::opInvalidOp},
      {APFloat::IEEEhalf(), 0x7C01, APFloat::IEEEsingle(), 0x7FC02000, false, APFloat::opInvalidOp},
      // Formats with one NaN, or none.
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::Float8E4M3FN(), 0x7F, false, 0},
      {APFloat::IEEEsingle(), 0xFFC00000, APFloat::Float8E4M3FN(), 0xFF, false, 0},
      {APFloat::IEEEsingle(), 0x7FC00001, APFloat::Float8E4M3FN(), 0x7F, true, 0},
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::Float8E5M2(), 0x7E, false, 0},
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::Float8E8M0FNU(), 0xFF, false, 0},
      {APFloat::IEEEsingle(), 0xFFC00000, APFloat::Float8E8M0FNU(), 0xFF, true, 0},
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::Float6E2M3FN(), 0x00, true,
       APFloat::opInvalidOp},
      {APFloat::IEEEsingle(), 0x7FC00000, APFloat::Float4E2M1FN(), 0x0, true, APFloat::opInvalidOp},
      {APFloat::Float8E4M3FN(), 0x7F, APFloat::IEEEsingle(), 0x7FC00000, false, 0},
      {APFloat::Float8E8M0FNU(), 0xFF, APFloat::IEEEhalf(), 0x7E00, false, 0},
      // Infinities land on infinity, NaN, or the largest value.
      {APFloat::IEEEdouble(), 0xFFF0000000000000, APFloat::IEEEhalf(), 0xFC00, false, 0},
      {APFloat::IEEEdouble(), 0x7FF0000000000000, APFloat::Float8E5M2(), 0x7C, false, 0},
      {APFloat::IEEEdouble(), 0x7FF0000000000000, APFloat::Float8E4M3FN(), 0x7F, true,
       APFloat::opInexact},
      {APFloat::IEEEdouble(), 0xFFF0000000000000, APFloat::Float6E3M2FN(), 0x3F, true,
       APFloat::opInexact},
      {APFloat::IEEEdouble(), 0x7FF0000000000000, APFloat::Float4E2M1FN(), 0x7, true,
       APFloat::opInexact},
      {APFloat::IEEEdouble(), 0xFFF0000000000000, APFloat::Float8E8M0FNU(), 0xFF, true,
       APFloat::opInvalidOp},
      // Zeros keep their sign; f8E8M0FNU has no zero.
      {APFloat::IEEEdouble(), 0x8000000000000000, APFloat::Float4E2M1FN(), 0x8, false, 0},
      {APFloat::IEEEdouble(), 0x8000000000000000, APFloat::Float8E8M0FNU(), 0xFF, true,
       APFloat::opInvalidOp},
      {APFloat::IEEEdouble(), 0x0, APFloat::Float8E8M0FNU(), 0xFF, true, APFloat::opInvalidOp},
      {APFloat::IEEEdouble(), 0xBFF0000000000000, APFloat::Float8E8M0FNU(), 0xFF, true,
       APFloat::opInvalidOp},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from.name << " " << std::hex << c.bits << " -> " << c.to.name);
    APFloat v(c.from, APInt(c.from.sizeInBits, c.bits));
    // The flag starts as the opposite of what is expected, so a conversion that leaves it
    // unwritten fails.
    bool lost = !c.losesInfo;
    unsigned status = v.convert(c.to, APFloat::rmNearestTiesToEven, &lost);
    EXPECT_EQ(bitsOf(v), c.expected);
    EXPECT_EQ(lost, c.losesInfo);
    EXPECT_EQ(status, c.status);
    // The object itself takes on the new format, which is compared by address.
    EXPECT_EQ(&v.getSemantics(), &c.to);
  }
}

TEST(APFloatTest, ConvertToDoubleAndFloat) {
  // Pattern 0x3555 has exponent field 13 and bias 15, which gives 2^-2, and fraction 0x155 of 10
  // bits, which is .554 in hexadecimal.
  EXPECT_EQ(APFloat(APFloat::IEEEhalf(), APInt(16, 0x3555)).convertToDouble(), 0x1.554p-2);
  // Pattern 0 is the smallest power of two in this format and not a zero.
  EXPECT_EQ(APFloat(APFloat::Float8E8M0FNU(), APInt(8, 0)).convertToDouble(), 0x1p-127);
  EXPECT_TRUE(std::isnan(APFloat(APFloat::Float8E4M3FN(), APInt(8, 0xFF)).convertToDouble()));
  // Narrowing to float rounds to nearest, as the compiler does for the literal 0.1f, and an amount
  // past the range gives infinity.
  EXPECT_EQ(APFloat(0.1).convertToFloat(), 0.1f);
  EXPECT_EQ(APFloat(1e300).convertToFloat(), HUGE_VALF);
  EXPECT_EQ(APFloat(APFloat::IEEEhalf(), APInt(16, 0x7BFF)).convertToFloat(), 65504.0f);
  // A double signaling NaN keeps its exact pattern.
  APFloat snan(APFloat::IEEEdouble(), APInt(64, 0x7FF0000000000001));
  // NaN is not equal to itself, so the bits are copied out and compared. The quiet bit must still
  // be clear.
  double d = snan.convertToDouble();
  uint64_t raw;
  std::memcpy(&raw, &d, 8);
  EXPECT_EQ(raw, 0x7FF0000000000001u);
}

// --- Integers -------------------------------------------------------------

TEST(APFloatTest, ConversionFromIntegers) {
  struct Case {
    const fltSemantics &sem;
    int64_t value;
    bool isSigned;
    RoundingMode rm;
    double expected;
    unsigned status;
  };
  const auto even = RoundingMode::NearestTiesToEven;
  // 16777217 is 2^24 + 1, a tie between 2^24 and 2^24 + 2 that goes to the even 2^24, while
  // 16777219 ties up to 16777220. For -300 the step in Float8E4M3FN is 32, and -288 is nearer than
  // -320. The value -1 read as unsigned is 2^64 - 1, which rounds up to 2^64.
  const Case cases[] = {
      {APFloat::IEEEsingle(), 16777217, true, even, 16777216, APFloat::opInexact},
      {APFloat::IEEEsingle(), 16777219, true, even, 16777220, APFloat::opInexact},
      {APFloat::IEEEsingle(), 16777217, true, RoundingMode::TowardPositive, 16777218,
       APFloat::opInexact},
      {APFloat::IEEEsingle(), -16777217, true, RoundingMode::TowardNegative, -16777218,
       APFloat::opInexact},
      {APFloat::IEEEsingle(), -1, false, even, 0x1p64, APFloat::opInexact},
      {APFloat::IEEEdouble(), INT64_MIN, true, even, -0x1p63, APFloat::opOK},
      {APFloat::IEEEdouble(), INT64_MAX, true, even, 0x1p63, APFloat::opInexact},
      {APFloat::IEEEdouble(), INT64_MAX, true, RoundingMode::TowardZero, 0x1.fffffffffffffp62,
       APFloat::opInexact},
      {APFloat::IEEEhalf(), 65519, true, even, 65504, APFloat::opInexact},
      {APFloat::IEEEhalf(), 65520, true, even, HUGE_VAL, APFloat::opOverflow | APFloat::opInexact},
      {APFloat::IEEEhalf(), 2049, true, even, 2048, APFloat::opInexact},
      {APFloat::Float8E4M3FN(), 464, true, even, 448, APFloat::opInexact},
      {APFloat::Float8E4M3FN(), -300, true, even, -288, APFloat::opInexact},
      {APFloat::Float4E2M1FN(), 5, true, even, 4, APFloat::opInexact},
      {APFloat::Float4E2M1FN(), 100, true, even, 6, APFloat::opOverflow | APFloat::opInexact},
      {APFloat::Float6E3M2FN(), -29, true, even, -28, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 3, true, even, 4, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 6, true, even, 4, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 5, true, even, 4, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 7, true, even, 8, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 3, true, RoundingMode::NearestTiesToAway, 4, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 6, true, RoundingMode::NearestTiesToAway, 8, APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 1, true, even, 1, APFloat::opOK},
      {APFloat::IEEEsingle(), 0, true, even, 0, APFloat::opOK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sem.name << " " << c.value << " " << modeName(c.rm));
    APFloat v = APFloat::getZero(c.sem);
    // The cast keeps the two's complement bits, and `isSigned` tells convertFromAPInt how to read
    // them.
    unsigned status =
        v.convertFromAPInt(APInt(64, static_cast<uint64_t>(c.value)), c.isSigned, c.rm);
    EXPECT_EQ(v.convertToDouble(), c.expected);
    EXPECT_EQ(status, c.status);
  }
  // Zero and negative integers have no f8E8M0FNU value.
  APFloat e8m0 = APFloat::getZero(APFloat::Float8E8M0FNU());
  EXPECT_EQ(e8m0.convertFromAPInt(APInt(8, 0), true, APFloat::rmNearestTiesToEven),
            APFloat::opInvalidOp);
  EXPECT_TRUE(e8m0.isNaN());
  // The 8-bit pattern 0xFE read as signed is -2. The object is already NaN from the call before,
  // so here it is the returned status that shows the negative input was rejected.
  EXPECT_EQ(e8m0.convertFromAPInt(APInt(8, 0xFE), true, APFloat::rmNearestTiesToEven),
            APFloat::opInvalidOp);
  EXPECT_TRUE(e8m0.isNaN());
  // The integer constructor gives exactly 1 in every format.
  for (const Format &f : smallFormats)
    EXPECT_EQ(APFloat(f.sem(), 1).convertToDouble(), 1.0) << f.name;
}

TEST(APFloatTest, ConversionToIntegers) {
  struct Case {
    double value;
    unsigned width;
    bool isSigned;
    RoundingMode rm;
    int64_t expected;
    unsigned status;
    bool exact;
  };
  const auto even = RoundingMode::NearestTiesToEven;
  const auto away = RoundingMode::NearestTiesToAway;
  const auto zero = RoundingMode::TowardZero;
  const auto up = RoundingMode::TowardPositive;
  const auto down = RoundingMode::TowardNegative;
  const unsigned inexact = APFloat::opInexact, invalid = APFloat::opInvalidOp;
  // The range is checked after rounding. For i8, 127.5 rounds to 128 under ties-to-even and is
  // clamped to 127 as invalid, but toward zero it is 127 and only inexact; -128.5 rounds to -128
  // and fits, while -128.6 rounds to -129 and is clamped. NaN gives 0 as invalid. -0.0 raises no
  // flag but is not exact, because an integer cannot keep the sign.
  const Case cases[] = {
      {2.5, 32, true, even, 2, inexact, false},
      {2.5, 32, true, away, 3, inexact, false},
      {2.5, 32, true, zero, 2, inexact, false},
      {2.5, 32, true, up, 3, inexact, false},
      {2.5, 32, true, down, 2, inexact, false},
      {-2.5, 32, true, even, -2, inexact, false},
      {-2.5, 32, true, away, -3, inexact, false},
      {-2.5, 32, true, zero, -2, inexact, false},
      {-2.5, 32, true, up, -2, inexact, false},
      {-2.5, 32, true, down, -3, inexact, false},
      {3.5, 32, true, even, 4, inexact, false},
      {7.0, 8, true, even, 7, 0, true},
      {127.4, 8, true, even, 127, inexact, false},
      {127.5, 8, true, even, 127, invalid, false},
      {127.5, 8, true, zero, 127, inexact, false},
      {-128.5, 8, true, even, -128, inexact, false},
      {-128.6, 8, true, even, -128, invalid, false},
      {255.0, 8, false, even, 255, 0, true},
      {256.0, 8, false, even, 255, invalid, false},
      {-1.0, 8, false, even, 0, invalid, false},
      {-0.4, 8, false, even, 0, inexact, false},
      {-0.0, 8, true, even, 0, 0, false},
      {0.0, 8, true, even, 0, 0, true},
      {HUGE_VAL, 32, true, even, 2147483647, invalid, false},
      {-HUGE_VAL, 32, true, even, INT32_MIN, invalid, false},
      {std::nan(""), 32, true, even, 0, invalid, false},
      {0x1p63, 64, true, even, INT64_MAX, invalid, false},
      {-0x1p63, 64, true, even, INT64_MIN, 0, true},
      {0x1p63, 64, false, even, INT64_MIN /* 2^63 as unsigned */, 0, true},
      {1e300, 64, false, even, -1 /* all ones */, invalid, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.value << " i" << c.width << (c.isSigned ? "s " : "u ") << modeName(c.rm));
    // The second argument of APSInt says unsigned, hence the negation. The width and signedness
    // set here decide the range to which the result is clamped.
    APSInt result(c.width, !c.isSigned);
    // Starting from the opposite value catches a call that does not write the flag.
    bool exact = !c.exact;
    unsigned status = APFloat(c.value).convertToInteger(result, c.rm, &exact);
    EXPECT_EQ(result.getBitWidth(), c.width);
    // Both sides are compared as unsigned values of c.width bits, so an expected -3 at width 32
    // becomes 0xFFFFFFFD, and the int64_t column can also stand for 2^63 or for all ones.
    EXPECT_EQ(result.getZExtValue(),
              APInt(c.width, static_cast<uint64_t>(c.expected)).getZExtValue());
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(exact, c.exact);
  }
  // From a small format: 448 fits i16 exactly, and saturates i8.
  APSInt wide(16, false), narrow(8, false);
  bool exact = false;
  APFloat largest = APFloat::getLargest(APFloat::Float8E4M3FN());
  EXPECT_EQ(largest.convertToInteger(wide, APFloat::rmTowardZero, &exact), APFloat::opOK);
  EXPECT_EQ(wide.getSExtValue(), 448);
  EXPECT_TRUE(exact);
  // Rounding toward zero does not bring 448 into the range of i8, so the result is the largest i8
  // value, 127, with the invalid flag.
  EXPECT_EQ(largest.convertToInteger(narrow, APFloat::rmTowardZero, &exact), APFloat::opInvalidOp);
  EXPECT_EQ(narrow.getSExtValue(), 127);
}

}  // namespace
