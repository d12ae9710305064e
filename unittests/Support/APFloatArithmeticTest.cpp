// APFloat arithmetic: every pair of every small format and sweeps of the
// 16-bit formats against exact rational rounding (APFloatReference.h), single
// and double against the host's IEEE arithmetic with the rounding direction
// recovered from exact error terms, and the special cases one by one.
#include "APFloatReference.h"

#include "ruda/APFloat.h"
#include "ruda/Hashing.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

using namespace ruda;
using namespace apfloat_ref;

namespace {

// Checks APFloat add, subtract, multiply and divide, then remainder, rounding to an integer,
// comparison and sign changes. For the small and 16-bit formats, checkPair decodes two bit
// patterns to doubles, has expectedResult work out the correctly rounded answer from the reference
// model, runs the library through apply, and compares bits and, where predictable, status flags.
// Single and double are compared with the host's own nearest rounding, moved to a neighbour for
// the other modes by the sign of the exact rounding error. That reasoning needs the host to round
// to nearest and the compiler not to reassociate floating-point expressions. Special operands are
// pinned by tables of literal patterns.
enum class Op { Add, Subtract, Multiply, Divide };
const char *opName(Op op) {
  switch (op) {
    case Op::Add:
      return "add";
    case Op::Subtract:
      return "subtract";
    case Op::Multiply:
      return "multiply";
    case Op::Divide:
      return "divide";
  }
  return "?";
}

// Overwrites lhs with the result and returns the flags, so a caller that still needs the left
// operand must read it beforehand.
APFloat::opStatus apply(APFloat &lhs, Op op, const APFloat &rhs, RoundingMode rm) {
  switch (op) {
    case Op::Add:
      return lhs.add(rhs, rm);
    case Op::Subtract:
      return lhs.subtract(rhs, rm);
    case Op::Multiply:
      return lhs.multiply(rhs, rm);
    case Op::Divide:
      return lhs.divide(rhs, rm);
  }
  return APFloat::opOK;
}

uint64_t bitsOf(const APFloat &v) {
  return v.bitcastToAPInt().getZExtValue();
}
// The APInt is built with the format's own width, because APFloat rejects a pattern whose width
// differs from its semantics.
APFloat fromBits(const Format &f, uint64_t bits) {
  return APFloat(f.sem(), APInt(f.width(), bits));
}

// The exact sum or difference of two doubles, when a double holds it.
bool exactSum(double a, double b, double &sum) {
  // The rounding error of a sum can be recovered exactly: bv is the part of b that reached sum,
  // sum - bv the part of a, and the two leftovers add up to err. For 1 + 2^-60, sum is 1, bv is 0
  // and err is 2^-60, so the function returns false.
  sum = a + b;
  // An infinity or NaN has to leave here, since the error formula would give NaN, compare unequal
  // to 0 and make the caller skip the special cases.
  if (!std::isfinite(sum))
    return true;
  double bv = sum - a;
  double err = (a - (sum - bv)) + (b - bv);
  return err == 0;
}

// The expected result of `a op b` in the format; `exactValue` says whether
// the flags can be predicted from the reference (both operands finite).
Expect expectedResult(const Format &f, const std::vector<Entry> &values, double a, double b, Op op,
                      RoundingMode rm, bool &skip) {
  // Only addition and subtraction can set skip, when a double cannot hold the exact sum. The
  // returned Expect would then rest on an already rounded value, so callers must drop the pair.
  skip = false;
  bool finite = std::isfinite(a) && std::isfinite(b);
  // A quotient such as 1/3 has no exact double, so it is never computed here. Each candidate v is
  // placed by comparing v * den with num, which keeps the order because den is positive: for 1/3,
  // candidate 0.5 gives 1.5 > 1 and so lies above the quotient.
  if (op == Op::Divide && finite && a != 0 && b != 0) {
    bool negative = std::signbit(a) != std::signbit(b);
    double num = std::fabs(a), den = std::fabs(b);
    // v * den is exact for every candidate of these formats.
    return roundMagnitude(
        f, values,
        [num, den](double v) {
          double p = v * den;
          return p < num ? -1 : (p > num ? 1 : 0);
        },
        negative, rm);
  }
  // The remaining cases reduce to one double that equals the exact result, which convertDouble
  // then rounds once into the format.
  double exact = 0;
  switch (op) {
    case Op::Add:
      skip = !exactSum(a, b, exact);
      break;
    case Op::Subtract:
      skip = !exactSum(a, -b, exact);
      break;
    case Op::Multiply:
      exact = a * b;  // at most 2 x 11 significant bits
      break;
    case Op::Divide:
      exact = a / b;  // a special case: zero, infinity or NaN
      break;
  }
  // The host computes 1 - 1 as +0 whatever rm says, so the sign of a zero sum is set by hand.
  if (finite && exact == 0 && (op == Op::Add || op == Op::Subtract)) {
    // An exact zero sum is -0 only for two negative zeros, or in the mode
    // toward negative infinity.
    double rhs = op == Op::Add ? b : -b;
    // The second half exempts two positive zeros: toward negative, 1 - 1 gives -0 but 0 + 0 stays
    // +0.
    bool negative = (a == 0 && rhs == 0 && std::signbit(a) && std::signbit(rhs)) ||
                    (!(a == 0 && rhs == 0 && !std::signbit(a) && !std::signbit(rhs)) &&
                     rm == RoundingMode::TowardNegative);
    exact = negative ? -0.0 : 0.0;
  }
  return convertDouble(f, values, exact, rm);
}

void checkPair(const Format &f, const std::vector<Entry> &values, uint64_t x, uint64_t y, Op op,
               RoundingMode rm) {
  // Both operands are converted to doubles before apply runs, because apply replaces lhs.
  APFloat lhs = fromBits(f, x), rhs = fromBits(f, y);
  double a = lhs.convertToDouble(), b = rhs.convertToDouble();
  bool skip = false;
  Expect e = expectedResult(f, values, a, b, op, rm, skip);
  if (skip)
    return;
  unsigned status = apply(lhs, op, rhs, rm);
  // Where NaN is expected, any NaN passes; sign and payload are pinned only by the table in
  // SpecialOperands.
  bool bitsOk = e.nan ? lhs.isNaN() : bitsOf(lhs) == e.bits;
  // With a NaN, an infinity or a zero divisor, the Expect describes converting a double, not
  // performing the operation. Infinity minus infinity in f8E5M2, for example, reaches
  // convertDouble as a NaN marked exact, which maps to opOK although the operation is invalid.
  // Flags are therefore compared for finite operands and nonzero divisors only.
  bool checkStatus = std::isfinite(a) && std::isfinite(b) && !(op == Op::Divide && b == 0);
  bool statusOk = !checkStatus || status == expectedStatus(e);
  if (bitsOk && statusOk)
    return;
  ADD_FAILURE() << f.name << " " << std::hex << "0x" << x << " " << opName(op) << " 0x" << y
                << std::dec << " (" << a << ", " << b << ") mode " << static_cast<int>(rm)
                << ": got 0x" << std::hex << bitsOf(lhs) << " expected "
                << (e.nan ? std::string("NaN") : std::to_string(e.bits)) << std::dec << ", status "
                << status << " expected " << expectedStatus(e);
}

// An 8-bit format takes 256 * 256 pairs * 4 operations * 5 modes = 1,310,720 checks, so the value
// table is built once per format and passed down.
TEST(APFloatArithmeticTest, EveryPairOfEverySmallFormat) {
  for (const Format &f : smallFormats) {
    std::vector<Entry> values = positiveValues(f);
    uint64_t count = uint64_t(1) << f.width();
    for (uint64_t x = 0; x < count; ++x)
      for (uint64_t y = 0; y < count; ++y)
        for (Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide})
          for (RoundingMode rm : allModes)
            checkPair(f, values, x, y, op, rm);
  }
}

// All pairs of a 16-bit format would be 2^32, so this fixes the dividend at one and runs through
// every divisor pattern, including zeros, infinities and NaNs.
TEST(APFloatArithmeticTest, ReciprocalOfEveryHalfAndBFloatValue) {
  for (const Format &f : halfFormats) {
    std::vector<Entry> values = positiveValues(f);
    APFloat one(f.sem(), 1);
    for (uint64_t x = 0; x < 0x10000; ++x)
      for (RoundingMode rm : allModes)
        checkPair(f, values, bitsOf(one), x, Op::Divide, rm);
  }
}

TEST(APFloatArithmeticTest, RandomHalfAndBFloatPairs) {
  // The fixed seed makes a failing pair come up again on the next run.
  std::mt19937_64 rng(99);
  for (const Format &f : halfFormats) {
    std::vector<Entry> values = positiveValues(f);
    for (int i = 0; i < 20000; ++i) {
      // On odd rounds y is rebuilt from x. The mask 0x83FF leaves f16's exponent field (bits 10 to
      // 14) equal to x's, while in bf16 (bits 7 to 14) the low three exponent bits vary, so the
      // exponents differ by at most 7. The sign bit is random too, which mixes near-cancelling
      // sums with carrying ones.
      uint64_t x = rng() & 0xFFFF, y = rng() & 0xFFFF;
      // Nearby exponents exercise cancellation and carries.
      if (i % 2)
        y = (x & 0xFF00) ^ (rng() & 0x83FF);
      for (Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide})
        for (RoundingMode rm : allModes)
          checkPair(f, values, x, y, op, rm);
    }
  }
}

// Single precision: the host's operation gives the nearest result; the
// exact result (a double for +, -, *) or the sign of the division remainder
// gives the other modes.
float expectedSingle(float a, Op op, float b, RoundingMode rm, bool &skip) {
  skip = false;
  double da = a, db = b, exact = 0;
  switch (op) {
    case Op::Add:
      // If skip comes back true, the value returned next was rounded twice and must be ignored.
      skip = !exactSum(da, db, exact);
      return roundToSingle(exact, rm);
    case Op::Subtract:
      skip = !exactSum(da, -db, exact);
      return roundToSingle(exact, rm);
    case Op::Multiply:
      // Two 24-bit significands multiply to at most 48 bits, which fit in a double's 53, so
      // roundToSingle starts from the exact product.
      return roundToSingle(da * db, rm);
    case Op::Divide:
      break;
  }
  float r = a / b;
  if (!std::isfinite(r) || r == 0)
    return r;  // these sweeps keep away from overflow and underflow
  // a - r*b is exact in double; its sign, with b's, places a/b beside r.
  double residual = std::fma(-static_cast<double>(r), db, da);
  // Since a - r*b = b * (a/b - r), a negative b flips the sign. For 1/3, r lies slightly above the
  // quotient, the residual is negative, and toward becomes the next float down.
  double err = b > 0 ? residual : -residual;
  float toward = std::nextafter(r, err > 0 ? HUGE_VALF : -HUGE_VALF);
  if (err == 0)
    return r;
  switch (rm) {
    case RoundingMode::TowardPositive:
      return err > 0 ? toward : r;
    case RoundingMode::TowardNegative:
      return err < 0 ? toward : r;
    case RoundingMode::TowardZero:
      // Opposite signs mean r was rounded away from zero, so truncation steps back to the
      // neighbour. For 1/3, err < 0 and r > 0, so toward is returned.
      return (err > 0) != (r > 0) ? toward : r;
    case RoundingMode::NearestTiesToAway: {
      // The midpoint of two adjacent floats needs just one more significand bit, so a double holds
      // it exactly, and a zero a - mid*b would mean a true tie.
      double mid = (static_cast<double>(r) + toward) / 2;
      bool tie = std::fma(-mid, db, da) == 0;
      return tie && std::fabs(toward) > std::fabs(r) ? toward : r;
    }
    default:
      return r;
  }
}

TEST(APFloatArithmeticTest, SingleMatchesHostArithmetic) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 40000; ++i) {
    // The significand is an integer from 1 to 2^24, exact in a float, so magnitudes lie between
    // 2^-54 and 2^30. Products and quotients then stay well inside the normal range, as
    // expectedSingle requires.
    float a = std::ldexp(static_cast<float>(rng() >> 40) + 1, exponent(rng) - 24);
    float b = std::ldexp(static_cast<float>(rng() >> 40) + 1, (i % 3 ? exponent(rng) : 0) - 24);
    if (rng() & 1)
      a = -a;
    if (rng() & 1)
      b = -b;
    for (Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide}) {
      for (RoundingMode rm : allModes) {
        bool skip = false;
        float expected = expectedSingle(a, op, b, rm, skip);
        if (skip)
          continue;
        APFloat v(a);
        (void)apply(v, op, APFloat(b), rm);
        // Comparing patterns rather than floats also tells -0 from +0. Flags are not checked in
        // this sweep.
        ASSERT_EQ(bitsOf(v), std::bit_cast<uint32_t>(expected))
            << std::hexfloat << a << " " << opName(op) << " " << b << " mode "
            << static_cast<int>(rm);
      }
    }
  }
}

// Double precision: the host gives round-to-nearest-even; error-free
// transformations give the exact rest and so the other modes.
TEST(APFloatArithmeticTest, DoubleMatchesHostArithmetic) {
  std::mt19937_64 rng(17);
  std::uniform_int_distribution<int> exponent(-200, 200);
  for (int i = 0; i < 40000; ++i) {
    // Magnitudes lie between 2^-253 and 2^200, so neither products nor their error terms overflow
    // or underflow, which the fma-based rests below depend on.
    double a = std::ldexp(static_cast<double>(rng() >> 11) + 1, exponent(rng) - 53);
    // Every third round scales b to sit up to 53 binades above a, so that a sum is decided by a
    // few bits of a. With ilogb(a) = 10 and i = 3, b is at most 2^60; near that size its last bit
    // is worth 2^7, and only the top four bits of a reach it.
    double b = std::ldexp(static_cast<double>(rng() >> 11) + 1,
                          (i % 3 ? exponent(rng) : std::ilogb(a) + 53 - (i % 7)) - 53);
    if (rng() & 1)
      a = -a;
    if (rng() & 1)
      b = -b;
    struct Result {
      Op op;
      double nearest, err;
    };
    double sum = a + b, bv = sum - a, sumErr = (a - (sum - bv)) + (b - bv);
    double diff = a - b, dv = diff - a, diffErr = (a - (diff - dv)) + (-b - dv);
    // fma rounds once, after subtracting, and the rest of a product fits in a double, so
    // productErr is exact.
    double product = a * b, productErr = std::fma(a, b, -product);
    double quotient = a / b, residual = std::fma(-quotient, b, a);
    // The value is just a direction, +1 if the true quotient lies above the rounded one and -1 if
    // below, which is enough for the directed modes.
    double quotientErr = residual == 0 ? 0 : ((residual > 0) == (b > 0) ? 1 : -1);
    // For the quotient only the sign of the rest is known; ties need the
    // rest itself, so ties-to-away is checked for the quotient only off ties
    // (a quotient of two doubles is never exactly halfway).
    const Result results[] = {{Op::Add, sum, sumErr},
                              {Op::Subtract, diff, diffErr},
                              {Op::Multiply, product, productErr},
                              {Op::Divide, quotient, quotientErr}};
    for (const Result &r : results) {
      for (RoundingMode rm : allModes) {
        double expected = roundDoubleWithError(r.nearest, r.err, rm);
        if (r.op == Op::Divide && rm == RoundingMode::NearestTiesToAway)
          expected = r.nearest;
        APFloat v(a);
        unsigned status = apply(v, r.op, APFloat(b), rm);
        ASSERT_EQ(bitsOf(v), std::bit_cast<uint64_t>(expected))
            << std::hexfloat << a << " " << opName(r.op) << " " << b << " mode "
            << static_cast<int>(rm);
        // The inexact flag must be set exactly when the rest is nonzero; other flags are not
        // examined here.
        ASSERT_EQ((status & APFloat::opInexact) != 0, r.err != 0);
      }
    }
  }
  // Ties in addition, by construction.
  struct Tie {
    double a, b, even, away;
  };
  // Above 1.0 doubles are 2^-52 apart, so adding 2^-53 lands halfway. From 1.0 (last bit 0)
  // ties-to-even stays put and ties-to-away moves up; from 1 + 2^-52 (last bit 1) both move up.
  // The last row adds half of DBL_MAX's 2^971 spacing, so both modes overflow to infinity.
  const Tie ties[] = {
      {1.0, 0x1p-53, 1.0, 1.0 + 0x1p-52},
      {1.0 + 0x1p-52, 0x1p-53, 1.0 + 0x1p-51, 1.0 + 0x1p-51},
      {-1.0, -0x1p-53, -1.0, -1.0 - 0x1p-52},
      {DBL_MAX, 0x1p970, HUGE_VAL, HUGE_VAL},
  };
  for (const Tie &t : ties) {
    // Two copies are needed, as add modifies its left operand.
    APFloat even(t.a), away(t.a);
    unsigned expectedStatus = APFloat::opInexact | (std::isinf(t.even) ? APFloat::opOverflow : 0);
    EXPECT_EQ(even.add(APFloat(t.b), APFloat::rmNearestTiesToEven), expectedStatus);
    (void)away.add(APFloat(t.b), APFloat::rmNearestTiesToAway);
    EXPECT_EQ(even.convertToDouble(), t.even) << std::hexfloat << t.a;
    EXPECT_EQ(away.convertToDouble(), t.away) << std::hexfloat << t.a;
  }
}

TEST(APFloatArithmeticTest, SpecialOperands) {
  struct Case {
    const fltSemantics &sem;
    uint64_t a;
    Op op;
    uint64_t b;
    RoundingMode rm;
    uint64_t expected;
    unsigned status;
  };
  const auto even = RoundingMode::NearestTiesToEven;
  const unsigned invalid = APFloat::opInvalidOp, divByZero = APFloat::opDivByZero;
  // In the single rows 0x3F800000 is 1.0, 0x7F800000 infinity and 0x7FC00000 the default NaN;
  // setting the top bit marks the negative. Quieting sets bit 22 and keeps the payload, so
  // 0x7F800005 becomes 0x7FC00005.
  const fltSemantics &f32 = APFloat::IEEEsingle();
  // In f8E4M3FN, 0x7E is the largest value, 448, and 0x40 is 2, so the product overflows to NaN,
  // or stays at 448 toward zero. In f6E2M3FN, 7.5 + 7.5 stays at 7.5 (0x1F), there being neither
  // infinity nor NaN. In f8E8M0FNU a pattern e means 2^(e - 127): 0x00 divided by 2 would be
  // 2^-128 and flushes up to 0x00, while 1 - 1 and 1 - 2 have no representation and give the NaN
  // 0xFF.
  const Case cases[] = {
      // Invalid operations give the default NaN.
      {f32, 0x7F800000, Op::Subtract, 0x7F800000, even, 0x7FC00000, invalid},
      {f32, 0x7F800000, Op::Add, 0xFF800000, even, 0x7FC00000, invalid},
      {f32, 0x00000000, Op::Multiply, 0xFF800000, even, 0x7FC00000, invalid},
      {f32, 0x80000000, Op::Divide, 0x00000000, even, 0x7FC00000, invalid},
      {f32, 0x7F800000, Op::Divide, 0xFF800000, even, 0x7FC00000, invalid},
      // Infinities and zeros, with their signs.
      {f32, 0x3F800000, Op::Divide, 0x00000000, even, 0x7F800000, divByZero},
      {f32, 0x3F800000, Op::Divide, 0x80000000, even, 0xFF800000, divByZero},
      {f32, 0xBF800000, Op::Divide, 0x7F800000, even, 0x80000000, 0},
      {f32, 0x7F800000, Op::Add, 0x3F800000, even, 0x7F800000, 0},
      {f32, 0xFF800000, Op::Multiply, 0xBF800000, even, 0x7F800000, 0},
      {f32, 0x80000000, Op::Add, 0x80000000, even, 0x80000000, 0},
      {f32, 0x00000000, Op::Add, 0x80000000, even, 0x00000000, 0},
      {f32, 0x00000000, Op::Add, 0x80000000, RoundingMode::TowardNegative, 0x80000000, 0},
      {f32, 0x3F800000, Op::Subtract, 0x3F800000, even, 0x00000000, 0},
      {f32, 0x3F800000, Op::Subtract, 0x3F800000, RoundingMode::TowardNegative, 0x80000000, 0},
      {f32, 0x80000000, Op::Multiply, 0x3F800000, even, 0x80000000, 0},
      // The first NaN operand propagates, quieted; a signaling one signals.
      {f32, 0x7FC00005, Op::Add, 0x3F800000, even, 0x7FC00005, 0},
      {f32, 0x3F800000, Op::Multiply, 0xFFC00007, even, 0xFFC00007, 0},
      {f32, 0x7FC00005, Op::Divide, 0x7FC00007, even, 0x7FC00005, 0},
      {f32, 0x7F800005, Op::Add, 0x3F800000, even, 0x7FC00005, invalid},
      {f32, 0x3F800000, Op::Add, 0x7F800005, even, 0x7FC00005, invalid},
      // Formats without infinity: NaN, or the largest value.
      {APFloat::Float8E4M3FN(), 0x38, Op::Divide, 0x00, even, 0x7F, divByZero},
      {APFloat::Float8E4M3FN(), 0x7E, Op::Multiply, 0x40, even, 0x7F,
       APFloat::opOverflow | APFloat::opInexact},
      {APFloat::Float8E4M3FN(), 0x7E, Op::Multiply, 0x40, RoundingMode::TowardZero, 0x7E,
       APFloat::opOverflow | APFloat::opInexact},
      {APFloat::Float4E2M1FN(), 0x2, Op::Divide, 0x0, even, 0x7, divByZero},
      {APFloat::Float4E2M1FN(), 0xA, Op::Divide, 0x0, even, 0xF, divByZero},
      {APFloat::Float4E2M1FN(), 0x0, Op::Divide, 0x0, even, 0x0, invalid},
      {APFloat::Float6E2M3FN(), 0x1F, Op::Add, 0x1F, even, 0x1F,
       APFloat::opOverflow | APFloat::opInexact},
      // f8E8M0FNU: no zero, no negative value.
      {APFloat::Float8E8M0FNU(), 0xFE, Op::Multiply, 0x80, even, 0xFF,
       APFloat::opOverflow | APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 0x00, Op::Divide, 0x80, even, 0x00,
       APFloat::opUnderflow | APFloat::opInexact},
      {APFloat::Float8E8M0FNU(), 0x7F, Op::Subtract, 0x7F, even, 0xFF, invalid},
      {APFloat::Float8E8M0FNU(), 0x7F, Op::Subtract, 0x80, even, 0xFF, invalid},
      {APFloat::Float8E8M0FNU(), 0x7F, Op::Add, 0x7F, even, 0x80, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.sem.name << " 0x" << std::hex << c.a << " " << opName(c.op) << " 0x" << c.b);
    APFloat lhs(c.sem, APInt(c.sem.sizeInBits, c.a));
    unsigned status = apply(lhs, c.op, APFloat(c.sem, APInt(c.sem.sizeInBits, c.b)), c.rm);
    // The whole pattern is compared, so the sign and payload of a NaN count here.
    EXPECT_EQ(bitsOf(lhs), c.expected);
    EXPECT_EQ(status, c.status);
  }
}

TEST(APFloatArithmeticTest, RemainderAndIntegralRounding) {
  struct ModCase {
    double a, b, expected;
  };
  // The quotient is truncated and the result takes the dividend's sign, as with fmod: 5.5 mod 2 is
  // 5.5 - 2*2 = 1.5, where a nearest-quotient remainder would be -0.5. An exact multiple keeps the
  // sign as well, hence -0.0, and an infinite divisor leaves the dividend unchanged.
  const ModCase mods[] = {{5.5, 2, 1.5},   {-5.5, 2, -1.5},     {5.5, -2, 1.5},  {1e300, 3, 0},
                          {0.75, 0.25, 0}, {-0.75, 0.25, -0.0}, {3, HUGE_VAL, 3}};
  for (const ModCase &m : mods) {
    APFloat v(m.a);
    EXPECT_EQ(v.mod(APFloat(m.b)), APFloat::opOK);
    // A bitwise comparison is needed to tell the expected -0.0 from +0.0.
    EXPECT_TRUE(v.bitwiseIsEqual(APFloat(m.expected))) << m.a << " mod " << m.b;
  }
  APFloat nan(1.0);
  EXPECT_EQ(nan.mod(APFloat(0.0)), APFloat::opInvalidOp);
  EXPECT_TRUE(nan.isNaN());

  struct RoundCase {
    double value;
    RoundingMode rm;
    double expected;
  };
  const auto even = RoundingMode::NearestTiesToEven;
  // A negative value that rounds to zero keeps its sign, so -0.4 gives -0.0. Doubles near 2^60 are
  // 2^8 apart and have no fraction bits, so that row must come back unchanged with no flag.
  const RoundCase rounds[] = {
      {2.5, even, 2},
      {2.5, RoundingMode::NearestTiesToAway, 3},
      {2.5, RoundingMode::TowardZero, 2},
      {2.5, RoundingMode::TowardPositive, 3},
      {2.5, RoundingMode::TowardNegative, 2},
      {-2.5, even, -2},
      {-2.5, RoundingMode::NearestTiesToAway, -3},
      {-2.5, RoundingMode::TowardPositive, -2},
      {3.5, even, 4},
      {-0.4, even, -0.0},
      {-0.4, RoundingMode::TowardNegative, -1},
      {0x1p60 + 0x1p8, even, 0x1p60 + 0x1p8},
      {HUGE_VAL, even, HUGE_VAL},
  };
  for (const RoundCase &r : rounds) {
    APFloat v(r.value);
    unsigned status = v.roundToIntegral(r.rm);
    EXPECT_TRUE(v.bitwiseIsEqual(APFloat(r.expected))) << r.value << " " << static_cast<int>(r.rm);
    EXPECT_EQ(status,
              r.value == r.expected || std::isinf(r.value) ? 0u : unsigned(APFloat::opInexact));
  }
  // In a small format.
  APFloat e4m3(APFloat::Float8E4M3FN(), APInt(8, 0x3C));  // 1.5
  // 1.5 is halfway between 1 and 2, and the tie goes to the even integer 2.
  EXPECT_EQ(e4m3.roundToIntegral(APFloat::rmNearestTiesToEven), APFloat::opInexact);
  EXPECT_EQ(e4m3.convertToDouble(), 2.0);
  EXPECT_TRUE(APFloat(APFloat::Float8E4M3FN(), APInt(8, 0x40)).isInteger());
  EXPECT_FALSE(APFloat(APFloat::Float8E4M3FN(), APInt(8, 0x3C)).isInteger());
}

TEST(APFloatArithmeticTest, ComparisonAndSign) {
  APFloat one(1.0), two(2.0), negZero(-0.0), zero(0.0),
      nan = APFloat::getNaN(APFloat::IEEEdouble());
  // compare orders by numeric value: the two zeros are equal, and a NaN is unordered even against
  // itself. The == checks below differ on both points.
  EXPECT_EQ(one.compare(two), APFloat::cmpLessThan);
  EXPECT_EQ(two.compare(one), APFloat::cmpGreaterThan);
  EXPECT_EQ(zero.compare(negZero), APFloat::cmpEqual);
  EXPECT_EQ(nan.compare(nan), APFloat::cmpUnordered);
  EXPECT_EQ(one.compare(nan), APFloat::cmpUnordered);
  // == is identity of format and pattern.
  EXPECT_FALSE(zero == negZero);
  EXPECT_TRUE(nan == APFloat::getNaN(APFloat::IEEEdouble()));
  EXPECT_FALSE(APFloat(1.0f) == APFloat(1.0));
  EXPECT_TRUE(APFloat(1.0) == APFloat(1.0));
  // Values equal under == must hash alike. The second check expects the format to affect the hash,
  // since 1.0 in single and in double are unequal under ==.
  EXPECT_EQ(hash_value(APFloat(1.0)), hash_value(APFloat(1.0)));
  EXPECT_NE(hash_value(APFloat(1.0)), hash_value(APFloat(1.0f)));

  APFloat e5m2(APFloat::Float8E5M2(), APInt(8, 0x3C));  // 1.0
  EXPECT_EQ(e5m2.compare(APFloat(APFloat::Float8E5M2(), APInt(8, 0xBC))), APFloat::cmpGreaterThan);
  EXPECT_EQ(neg(e5m2).convertToDouble(), -1.0);
  EXPECT_EQ(abs(neg(e5m2)).convertToDouble(), 1.0);
  APFloat v = e5m2;
  // 0x80 is -0 in this format, which shows that copySign takes the sign alone and leaves the
  // magnitude of 1.0.
  v.copySign(APFloat(APFloat::Float8E5M2(), APInt(8, 0x80)));
  EXPECT_EQ(v.convertToDouble(), -1.0);
  v.clearSign();
  EXPECT_EQ(v.convertToDouble(), 1.0);
  // f8E8M0FNU holds no negative value.
  APFloat e8m0(APFloat::Float8E8M0FNU(), APInt(8, 0x7F));
  // With no sign bit in the format, clearing the sign leaves 1.0 as it was, while negating it has
  // no representable result and gives NaN.
  e8m0.clearSign();
  EXPECT_EQ(e8m0.convertToDouble(), 1.0);
  e8m0.changeSign();
  EXPECT_TRUE(e8m0.isNaN());
}

TEST(APFloatArithmeticTest, OperandsMustShareTheFormat) {
  // EXPECT_DEATH runs the statement in a child process and matches its error output, so the
  // wording of these messages is part of the test.
  EXPECT_DEATH((void)(APFloat(1.0) + APFloat(1.0f)), "APFloat operands of different formats");
  // IEEEhalf is 16 bits wide, so an 8-bit pattern must be refused.
  EXPECT_DEATH(APFloat(APFloat::IEEEhalf(), APInt(8, 0)), "APFloat bit pattern width");
}

}  // namespace
