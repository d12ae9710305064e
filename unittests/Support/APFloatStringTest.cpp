// APFloat text: shortest round-tripping printing for every pattern of the
// small and 16-bit formats and for random single and double values (with the
// host's strtof/strtod as the judge where it is exact), and correctly rounded
// parsing at and around midpoints, where reading through a double would
// round twice.
#include "APFloatReference.h"

#include "ruda/APFloat.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace ruda;
using namespace apfloat_ref;

namespace {

// The pattern is widened with zeros to 64 bits, so patterns of every format can be compared as
// plain integers. This needs a format of at most 64 bits; double is the widest one used here.
uint64_t bitsOf(const APFloat &v) {
  return v.bitcastToAPInt().getZExtValue();
}

// Parses `text` into `sem`; the pattern, or ~0 when the text is refused.
uint64_t parse(const fltSemantics &sem, const std::string &text,
               RoundingMode rm = RoundingMode::NearestTiesToEven, unsigned *status = nullptr) {
  // The zero only gives the object its format; a successful parse overwrites it. Float8E8M0FNU has
  // no zero and starts as NaN, which makes no difference here.
  APFloat v = APFloat::getZero(sem);
  FailureOr<APFloat::opStatus> result = v.convertFromString(text, rm);
  // A refused text leaves `*status` untouched, so callers that compare the status set it first.
  // The ~0 result cannot be mistaken for a pattern of a format narrower than 64 bits, and in
  // double it is a NaN pattern that no valid row expects.
  if (failed(result))
    return ~uint64_t(0);
  if (status)
    *status = *result;
  return bitsOf(v);
}

// The number of significant digits of a printed number.
unsigned significantDigits(const std::string &text) {
  // Digits are gathered without the point and up to the exponent, then zeros at both ends are
  // dropped: "100.0" gives "1000" and counts 1, "0.0001" gives "00001" and counts 1, "1.5e+10"
  // gives "15" and counts 2.
  std::string digits;
  for (char c : text) {
    if (c == 'e')
      break;
    if (c >= '0' && c <= '9')
      digits.push_back(c);
  }
  size_t first = digits.find_first_not_of('0');
  // Zero has no nonzero digit; counting it as one digit makes checkShortest stop before it looks
  // for shorter forms.
  if (first == std::string::npos)
    return 1;
  size_t last = digits.find_last_not_of('0');
  return static_cast<unsigned>(last - first + 1);
}

// Every decimal with `count` significant digits next to `x`: the nearest
// one and its neighbours, including the all-nines one of the decade below.
std::vector<std::string> shorterCandidates(double x, unsigned count) {
  char text[64];
  // The %e form puts one digit before the point, so count - 1 digits after it make `count` in
  // total. The sign is dropped here and put back by checkShortest.
  std::snprintf(text, sizeof(text), "%.*e", static_cast<int>(count) - 1, std::fabs(x));
  long long digits = 0;
  const char *p = text;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9')
      digits = digits * 10 + (*p - '0');
  // The digits are read as an integer, so the exponent drops by the count - 1 places that the
  // point moved. For 1/3 and count 3 the text is "3.33e-01", giving digits 333 and exponent -1 - 2
  // = -3.
  int exponent = std::atoi(p + 1) - static_cast<int>(count - 1);
  long long decade = 1;
  for (unsigned i = 1; i < count; ++i)
    decade *= 10;
  std::vector<std::string> out;
  // With one digit, digits - 1 can reach 0, which would be the text of zero and not a neighbour,
  // so it is left out.
  for (long long d : {digits - 1, digits, digits + 1})
    if (d > 0)
      out.push_back(std::to_string(d) + "e" + std::to_string(exponent));
  // At a power of ten the decimals below lie ten times closer together. For 100e-2 the list above
  // holds 99e-2, but the nearest three-digit decimal below is 999e-3, so it is added.
  if (digits == decade)
    out.push_back(std::to_string(decade * 10 - 1) + "e" + std::to_string(exponent - 1));
  return out;
}

// Printing `v` gives text that reads back to it (by `readBack`), that has a
// '.', and such that no shorter decimal reads back.
void checkShortest(const APFloat &v, const std::function<bool(const std::string &)> &readsBack,
                   const char *what) {
  std::string text = v.toString();
  // The trace adds the pattern and the printed text to failures below. A failed ASSERT leaves only
  // this helper, and the caller's sweep goes on with its next value.
  SCOPED_TRACE(testing::Message() << what << " 0x" << std::hex << bitsOf(v) << " printed " << text);
  ASSERT_NE(text.find('.'), std::string::npos);
  ASSERT_TRUE(readsBack(text));
  // Testing n - 1 digits is enough, since a still shorter decimal is also an n - 1 digit one with
  // zeros at its end. The values that read back form an interval around `v`, so if such a decimal
  // lies in it, the closest one on that side does too, and the candidates cover both sides.
  unsigned n = significantDigits(text);
  if (n == 1)
    return;
  // convertToDouble loses nothing for the formats tested here, as double is the widest, so the
  // candidates are built around the exact value.
  for (const std::string &shorter : shorterCandidates(v.convertToDouble(), n - 1)) {
    std::string signedText = v.isNegative() ? "-" + shorter : shorter;
    ASSERT_FALSE(readsBack(signedText)) << "shorter form " << signedText << " also reads back";
  }
}

TEST(APFloatStringTest, PrintsKnownValues) {
  struct Case {
    const fltSemantics &sem;
    uint64_t bits;
    const char *text;
  };
  // Taking the pattern with bit_cast keeps the sign of -0.0 and the exact value of the subnormals.
  // The single version goes through 32 bits first, so its upper half is zero.
  auto d = [](double x) { return std::bit_cast<uint64_t>(x); };
  auto f = [](float x) { return static_cast<uint64_t>(std::bit_cast<uint32_t>(x)); };
  const fltSemantics &f64 = APFloat::IEEEdouble(), &f32 = APFloat::IEEEsingle();
  const fltSemantics &f16 = APFloat::IEEEhalf(), &bf16 = APFloat::BFloat();
  // The rows fix the notation as well as the digits: 12345678.0 prints in full while the smaller
  // 1e7 takes an exponent, 0.0001 stays plain while 1e-5 does not, and exponents have at least two
  // digits. The digits depend on the format's spacing: half 0x7BFF is 65504 with a step of 32, so
  // 65500 is within 16 of it and reads back, and the text is "65500.0".
  const Case cases[] = {
      {f64, d(1.0), "1.0"},
      {f64, d(-0.0), "-0.0"},
      {f64, d(0.0), "0.0"},
      {f64, d(0.1), "0.1"},
      {f64, d(1.0 / 3), "0.3333333333333333"},
      {f64, d(-2.5), "-2.5"},
      {f64, d(123.456), "123.456"},
      {f64, d(1.5e10), "1.5e+10"},
      {f64, d(100.0), "100.0"},
      {f64, d(1e7), "1.0e+07"},
      {f64, d(1234567.0), "1234567.0"},
      {f64, d(12345678.0), "12345678.0"},
      {f64, d(0.0001), "0.0001"},
      {f64, d(1e-5), "1.0e-05"},
      {f64, d(1e100), "1.0e+100"},
      {f64, d(DBL_TRUE_MIN), "5.0e-324"},
      {f64, d(DBL_MAX), "1.7976931348623157e+308"},
      {f64, d(0x1p53), "9007199254740992.0"},
      {f64, d(HUGE_VAL), "inf"},
      {f64, d(-HUGE_VAL), "-inf"},
      {f64, 0x7FF8000000000000, "nan"},
      {f32, f(0.1f), "0.1"},
      {f32, f(1.0f / 3), "0.33333334"},
      {f32, f(3.14159265f), "3.1415927"},
      {f32, f(FLT_MAX), "3.4028235e+38"},
      {f32, f(FLT_TRUE_MIN), "1.0e-45"},
      {f32, f(16777216.0f), "16777216.0"},
      {f16, 0x3C00, "1.0"},
      {f16, 0x2E66, "0.1"},
      {f16, 0x3555, "0.3333"},
      {f16, 0xC000, "-2.0"},
      {f16, 0x7BFF, "65500.0"},
      {f16, 0x0001, "6.0e-08"},
      {f16, 0x0400, "6.104e-05"},
      {bf16, 0x3F80, "1.0"},
      {bf16, 0x3DCD, "0.1"},
      {bf16, 0x3EAB, "0.334"},
      {bf16, 0x7F7F, "3.39e+38"},
      {APFloat::Float8E4M3FN(), 0x7E, "450.0"},
      {APFloat::Float8E4M3FN(), 0x01, "0.002"},
      {APFloat::Float8E4M3FN(), 0x38, "1.0"},
      {APFloat::Float8E4M3FN(), 0x80, "-0.0"},
      {APFloat::Float8E4M3FN(), 0x7F, "nan"},
      {APFloat::Float8E5M2(), 0x7B, "60000.0"},
      {APFloat::Float8E5M2(), 0x01, "2.0e-05"},
      {APFloat::Float8E5M2(), 0xFC, "-inf"},
      // In formats that saturate, a shorter text that only reaches the
      // largest value by overflowing does not count.
      {APFloat::Float6E3M2FN(), 0x1F, "28.0"},
      {APFloat::Float6E3M2FN(), 0x01, "0.06"},
      {APFloat::Float6E2M3FN(), 0x1F, "7.5"},
      {APFloat::Float6E2M3FN(), 0x3F, "-7.5"},
      {APFloat::Float4E2M1FN(), 0x7, "6.0"},
      {APFloat::Float4E2M1FN(), 0x1, "0.5"},
      {APFloat::Float8E8M0FNU(), 0x7F, "1.0"},
      {APFloat::Float8E8M0FNU(), 0x85, "60.0"},
      {APFloat::Float8E8M0FNU(), 0x00, "6.0e-39"},
      {APFloat::Float8E8M0FNU(), 0xFE, "2.0e+38"},
      {APFloat::Float8E8M0FNU(), 0xFF, "nan"},
  };
  for (const Case &c : cases) {
    APFloat v(c.sem, APInt(c.sem.sizeInBits, c.bits));
    EXPECT_EQ(v.toString(), c.text) << c.sem.name << " 0x" << std::hex << c.bits;
    // The same text must come out of all three ways to print: the returned string, the character
    // vector and the stream.
    SmallVector<char, 16> out;
    v.toString(out);
    EXPECT_EQ(std::string(out.data(), out.size()), c.text);
    std::string streamed;
    raw_string_ostream os(streamed);
    v.print(os);
    EXPECT_EQ(streamed, c.text);
  }
}

TEST(APFloatStringTest, EveryPatternOfTheNarrowFormatsPrintsShortestAndReadsBack) {
  std::vector<Format> formats(std::begin(smallFormats), std::end(smallFormats));
  formats.insert(formats.end(), std::begin(halfFormats), std::end(halfFormats));
  for (const Format &f : formats) {
    // The loop covers the whole pattern space, 65536 patterns for a 16-bit format. The one being
    // shifted is 64 bits wide, so the bound cannot overflow.
    for (uint64_t bits = 0; bits < (uint64_t(1) << f.width()); ++bits) {
      APFloat v(f.sem(), APInt(f.width(), bits));
      // NaN prints without sign or payload, so its text cannot lead back to one pattern and is
      // compared directly. Infinities have no digits to shorten and are compared directly too.
      if (v.isNaN()) {
        ASSERT_EQ(v.toString(), "nan");
        continue;
      }
      if (v.isInfinity()) {
        ASSERT_EQ(v.toString(), v.isNegative() ? "-inf" : "inf");
        continue;
      }
      checkShortest(
          v,
          [&](const std::string &text) {
            // The status starts at 0 because a refused text does not write it. The overflow flag
            // matters in formats without infinity: 8 parses to 7.5 in Float6E2M3FN by clamping, so
            // on the pattern alone "8" would wrongly pass as a shorter form of 7.5.
            unsigned status = 0;
            return parse(f.sem(), text, RoundingMode::NearestTiesToEven, &status) == bits &&
                   (status & APFloat::opOverflow) == 0;
          },
          f.name);
    }
  }
}

TEST(APFloatStringTest, RandomSingleAndDoubleValuesPrintShortestAndReadBack) {
  // The fixed seed makes each run test the same values, so a failure can be repeated.
  std::mt19937_64 rng(31);
  for (int i = 0; i < 20000; ++i) {
    uint32_t raw32 = static_cast<uint32_t>(rng());
    // Drawing raw bits spreads the values over the exponents, subnormals included, where drawing
    // from a numeric range would hardly reach them. Patterns of NaN and infinity are skipped.
    float f = std::bit_cast<float>(raw32);
    if (std::isfinite(f)) {
      checkShortest(
          APFloat(f),
          [&](const std::string &text) {
            // strtof rounds straight to single; strtod followed by a cast would round twice. A
            // text counts as reading back when both the host and convertFromString return the
            // original pattern.
            float back = std::strtof(text.c_str(), nullptr);
            return std::bit_cast<uint32_t>(back) == raw32 &&
                   parse(APFloat::IEEEsingle(), text) == raw32;
          },
          "f32");
    }
    uint64_t raw64 = rng();
    double d = std::bit_cast<double>(raw64);
    if (std::isfinite(d)) {
      checkShortest(
          APFloat(d),
          [&](const std::string &text) {
            double back = std::strtod(text.c_str(), nullptr);
            return std::bit_cast<uint64_t>(back) == raw64 &&
                   parse(APFloat::IEEEdouble(), text) == raw64;
          },
          "f64");
    }
  }
}

TEST(APFloatStringTest, Syntax) {
  struct Case {
    const char *text;
    double value;
  };
  // Digits are needed on at least one side of the point, and either side may be empty. The last
  // two rows have exponents far beyond 32 bits, which must end in infinity and zero and must not
  // wrap around.
  const Case valid[] = {
      {"1", 1.0},
      {"+1.5", 1.5},
      {"-.5", -0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"1e+5", 1e5},
      {"1.e2", 100.0},
      {".5e1", 5.0},
      {"0", 0.0},
      {"-0", -0.0},
      {"000.000e5", 0.0},
      {"0.000123", 0.000123},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"inf", HUGE_VAL},
      {"-INF", -HUGE_VAL},
      {"Infinity", HUGE_VAL},
      {"1e999999999999999999", HUGE_VAL},
      {"1e-999999999999999999", 0.0},
  };
  for (const Case &c : valid) {
    // Patterns are compared because == would treat -0.0 and 0.0 as equal and let the "-0" row pass
    // with the wrong sign.
    uint64_t bits = parse(APFloat::IEEEdouble(), c.text);
    EXPECT_EQ(bits, std::bit_cast<uint64_t>(c.value)) << c.text;
  }
  APFloat nan = APFloat::getZero(APFloat::IEEEdouble());
  // The same object takes both texts, so the second parse must also replace the sign left by the
  // first. Upper and lower case are both accepted.
  EXPECT_TRUE(succeeded(nan.convertFromString("nan", APFloat::rmNearestTiesToEven)));
  EXPECT_TRUE(nan.isNaN() && !nan.isNegative());
  EXPECT_TRUE(succeeded(nan.convertFromString("-NaN", APFloat::rmNearestTiesToEven)));
  EXPECT_TRUE(nan.isNaN() && nan.isNegative());

  // These texts lack digits, lack an exponent value, or carry something extra. "infinit" and
  // "nana" show that matching the start of a word is not enough, and " 1" and "1 " that blanks are
  // not skipped.
  const char *invalid[] = {"",        "-",     "+",  ".",   "e5",    "1e",  "1e+",
                           "1.2.3",   "0x1p3", " 1", "1 ",  "1,5",   "--1", "1e5.0",
                           "infinit", "nana",  "1f", "+-1", "1e--5", "-.e1"};
  for (const char *text : invalid)
    EXPECT_EQ(parse(APFloat::IEEEdouble(), text), ~uint64_t(0)) << '"' << text << '"';

  // The text constructor.
  EXPECT_EQ(APFloat(APFloat::IEEEhalf(), StringRef("0.1")).bitcastToAPInt().getZExtValue(),
            0x2E66u);
  // The constructor has no result through which to refuse a text, so it ends the process with this
  // message. EXPECT_DEATH runs it in a child process, and the test itself goes on.
  EXPECT_DEATH(APFloat(APFloat::IEEEhalf(), StringRef("x")), "invalid floating-point text");
}

TEST(APFloatStringTest, StatusOfParsing) {
  struct Case {
    const fltSemantics &sem;
    const char *text;
    RoundingMode rm;
    uint64_t bits;
    unsigned status;
  };
  const auto even = RoundingMode::NearestTiesToEven;
  // Overflow and underflow come together with inexact in this table, so the two names hold both
  // flags.
  const unsigned inexact = APFloat::opInexact, overflow = APFloat::opOverflow | inexact,
                 underflow = APFloat::opUnderflow | inexact;
  const fltSemantics &f64 = APFloat::IEEEdouble();
  // Near the limits the rows sit right at a threshold. Half 65520 is 65504 plus half a step, and
  // the tie goes up to infinity; Float8E4M3FN 464 is also a tie, but 448 has the even pattern
  // 0x7E, so it stays and does not overflow. Ties in Float8E8M0FNU go to the even power of two: 3
  // lies between 2^1 and 2^2 and 6 between 2^2 and 2^3, and both give 2^2, pattern 0x81.
  const Case cases[] = {
      {f64, "0.1", even, 0x3FB999999999999A, inexact},
      {f64, "0.5", even, 0x3FE0000000000000, 0},
      {f64, "0.1000000000000000055511151231257827021181583404541015625", even, 0x3FB999999999999A,
       0},
      {f64, "1e400", even, 0x7FF0000000000000, overflow},
      {f64, "1e400", RoundingMode::TowardZero, 0x7FEFFFFFFFFFFFFF, overflow},
      {f64, "-1e400", RoundingMode::TowardPositive, 0xFFEFFFFFFFFFFFFF, overflow},
      {f64, "1.7976931348623158e308", even, 0x7FEFFFFFFFFFFFFF, inexact},
      {f64, "1e-400", even, 0x0, underflow},
      {f64, "1e-400", RoundingMode::TowardPositive, 0x1, underflow},
      {f64, "-1e-400", RoundingMode::TowardNegative, 0x8000000000000001, underflow},
      {f64, "4.9406564584124654e-324", even, 0x1, underflow},
      {f64, "2.4703282292062328e-324", even, 0x1, underflow},
      {f64, "2.4703282292062327e-324", even, 0x0, underflow},
      {APFloat::IEEEhalf(), "65519.99", even, 0x7BFF, inexact},
      {APFloat::IEEEhalf(), "65520", even, 0x7C00, overflow},
      {APFloat::IEEEhalf(), "1e-8", even, 0x0000, underflow},
      {APFloat::Float8E4M3FN(), "464", even, 0x7E, inexact},
      {APFloat::Float8E4M3FN(), "464.0001", even, 0x7F, overflow},
      {APFloat::Float8E4M3FN(), "-inf", even, 0xFF, inexact},
      {APFloat::Float4E2M1FN(), "1e10", even, 0x7, overflow},
      {APFloat::Float4E2M1FN(), "-1e10", even, 0xF, overflow},
      {APFloat::Float4E2M1FN(), "nan", even, 0x0, APFloat::opInvalidOp},
      {APFloat::Float8E8M0FNU(), "3", even, 0x81, inexact},
      {APFloat::Float8E8M0FNU(), "6", even, 0x81, inexact},
      {APFloat::Float8E8M0FNU(), "0.75", even, 0x7F, inexact},
      {APFloat::Float8E8M0FNU(), "0", even, 0xFF, APFloat::opInvalidOp},
      {APFloat::Float8E8M0FNU(), "-1", even, 0xFF, APFloat::opInvalidOp},
      {APFloat::Float8E8M0FNU(), "1e-50", even, 0x00, underflow},
      {APFloat::Float8E8M0FNU(), "1e50", even, 0xFF, overflow},
      {APFloat::Float8E8M0FNU(), "1e50", RoundingMode::TowardZero, 0xFE, overflow},
  };
  for (const Case &c : cases) {
    unsigned status = 0;
    // The parse must come before the status comparison, since it fills in `status`.
    EXPECT_EQ(parse(c.sem, c.text, c.rm, &status), c.bits) << c.sem.name << " " << c.text;
    EXPECT_EQ(status, c.status) << c.sem.name << " " << c.text;
  }
}

// The exact decimal digits of a binary fraction, and the same just above
// and just below it (far below any format's precision).
struct Midpoint {
  // The amounts are kept as text because the nudged ones need far more digits than a
  // floating-point type could hold.
  std::string exact, above, below;
};
Midpoint decimalsOf(long double m) {
  char text[1300];
  // 1200 digits after the point are more than the midpoints used here need, even the one at
  // 2^-1075, so the text is exact and ends in zeros. The long double must hold a 54-bit midpoint
  // of doubles, one bit more than a double has.
  std::snprintf(text, sizeof(text), "%.1200Le", m);
  std::string s(text);
  size_t e = s.find('e');
  std::string mantissa = s.substr(0, e), exponent = s.substr(e);
  // Cutting the zeros stops at the point at the latest: "1.5000" becomes "1.5", while "8.0000"
  // becomes "8." and gets one zero back.
  mantissa.erase(mantissa.find_last_not_of('0') + 1);
  if (mantissa.back() == '.')
    mantissa += "0";
  Midpoint out;
  out.exact = mantissa + exponent;
  // The added 1 stands 32 places after the last exact digit, so the value moves off the midpoint
  // without coming near a neighbouring one.
  out.above = mantissa + "00000000000000000000000000000001" + exponent;
  // Below: the last digit one lower, then nines (mantissa ends in 5, as the
  // decimal of any fraction with a power-of-two denominator does).
  std::string lower = mantissa;
  size_t last = lower.size() - 1;
  // After the cut above, a final 0 can only be the one put back for a one-digit number. "8.0" then
  // becomes "7.999..." with the same exponent.
  if (lower[last] == '0') {
    // A one-digit midpoint "d.0": step the digit instead.
    out.below =
        std::string(1, static_cast<char>(lower[0] - 1)) + ".99999999999999999999999" + exponent;
    return out;
  }
  // The last digit is nonzero here, so lowering it needs no borrow: "1.25" becomes "1.24" followed
  // by nines.
  lower[last] = static_cast<char>(lower[last] - 1);
  out.below = lower + "99999999999999999999999999999999" + exponent;
  return out;
}

// Parses the three texts around the midpoint of two adjacent values in
// every mode and compares with the reference rounding of those amounts.
void checkMidpoint(const Format &f, const std::vector<Entry> &values, double lo, double hi) {
  // The cast comes before the addition, so the sum is made in long double. The callers pass values
  // of formats up to single, whose midpoints need at most 25 bits, so the later cast to double is
  // exact as well.
  long double m = (static_cast<long double>(lo) + hi) / 2;
  Midpoint texts = decimalsOf(m);
  double mid = static_cast<double>(m);
  for (RoundingMode rm : allModes) {
    for (int side : {-1, 0, 1}) {
      // The amount is mid nudged by side: compare every candidate with mid,
      // and mid itself by the side.
      auto cmp = [mid, side](double v) { return v < mid ? -1 : (v > mid ? 1 : -side); };
      // `cmp` tells where a candidate lies relative to the amount. With side 1 the amount is just
      // above `mid`, so a candidate equal to `mid` compares as -1, that is, below it; with side 0
      // it compares as equal and the tie rule decides.
      Expect e = roundMagnitude(f, values, cmp, false, rm);
      const std::string &text = side < 0 ? texts.below : side > 0 ? texts.above : texts.exact;
      uint64_t bits = parse(f.sem(), text, rm);
      // The pattern goes back into an APFloat so that a NaN of either sign or payload is accepted
      // where the reference expects NaN.
      APFloat result(f.sem(), APInt(f.width(), bits));
      if (e.nan) {
        ASSERT_TRUE(result.isNaN()) << f.name << " " << text << " mode " << static_cast<int>(rm);
      } else {
        ASSERT_EQ(bits, e.bits) << f.name << " " << text << " mode " << static_cast<int>(rm);
      }
      uint64_t negated = parse(f.sem(), "-" + text, rm);
      // Rounding -x toward positive infinity gives the negative of x rounded toward negative
      // infinity, and the nearest modes are symmetric. So -65520 in half gives the negated 0x7BFF
      // toward positive, as 65520 does toward negative. Float8E8M0FNU has no sign bit to set and
      // is left out.
      if (f.kind != Kind::E8M0 && !e.nan) {
        // Mirror: the same digits negated round the mirrored way.
        RoundingMode mirrored = rm == RoundingMode::TowardPositive   ? RoundingMode::TowardNegative
                                : rm == RoundingMode::TowardNegative ? RoundingMode::TowardPositive
                                                                     : rm;
        ASSERT_EQ(negated, parse(f.sem(), text, mirrored) | f.signBit()) << f.name << " -" << text;
      }
    }
  }
}

TEST(APFloatStringTest, ParsingRoundsOnceAtMidpointsOfNarrowFormats) {
  for (const Format &f : smallFormats) {
    std::vector<Entry> values = positiveValues(f);
    // The values are in rising order, so neighbours in the list are neighbours in the format.
    // Writing i + 1 < size avoids a subtraction that would wrap on an empty list.
    for (size_t i = 0; i + 1 < values.size(); ++i)
      checkMidpoint(f, values, values[i].value, values[i + 1].value);
    // Half a step past the largest value: the overflow threshold.
    double largest = values.back().value;
    // In the top binade the step is the gap between the last two values: 448 - 416 = 32 for
    // Float8E4M3FN, so the midpoint tested is 464. The values of Float8E8M0FNU double each time,
    // so there the step is the largest value itself.
    double step = f.kind == Kind::E8M0 ? largest : largest - values[values.size() - 2].value;
    checkMidpoint(f, values, largest, largest + step);
  }
  std::mt19937_64 rng(3);
  for (const Format &f : halfFormats) {
    std::vector<Entry> values = positiveValues(f);
    for (int i = 0; i < 3000; ++i) {
      // The remainder is at most size - 2, so k + 1 stays inside the list.
      size_t k = rng() % (values.size() - 1);
      // The first four rounds are fixed picks: the pair that starts at zero, the pair that ends at
      // the largest value, and indices 1023 and 1024. In half these two are the largest subnormal
      // and the smallest normal, where the exponent field changes.
      if (i < 4)
        k = i == 0 ? 0 : i == 1 ? values.size() - 2 : i == 2 ? 1023 : 1024;
      checkMidpoint(f, values, values[k].value, values[k + 1].value);
    }
    double largest = values.back().value;
    checkMidpoint(f, values, largest, largest + (largest - values[values.size() - 2].value));
  }
}

TEST(APFloatStringTest, ParsingRoundsOnceAtMidpointsOfSingle) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 3000; ++i) {
    // The mask clears the sign and the lowest exponent bit, so the exponent field is at most 254
    // and `lo` is finite and not negative.
    float lo = std::bit_cast<float>(static_cast<uint32_t>(rng() & 0x7F7FFFFF));
    if (i == 0)
      lo = 0;
    // This is the largest subnormal, so the midpoint lies between it and 2^-126; the round before
    // takes half of the smallest subnormal.
    if (i == 1)
      lo = std::nextafter(0x1p-126f, 0.0f);
    float hi = std::nextafter(lo, HUGE_VALF);
    if (std::isinf(hi))
      continue;
    // The amount lies strictly between the two values, so the reference needs no others. Listing
    // all singles would not be practical.
    std::vector<Entry> pair = {{lo, std::bit_cast<uint32_t>(lo)},
                               {hi, std::bit_cast<uint32_t>(hi)}};
    checkMidpoint(f32Format, pair, lo, hi);
  }
}

TEST(APFloatStringTest, ParsingDoubleBreaksExactTiesByMode) {
  std::mt19937_64 rng(8);
  // checkMidpoint cannot be used here, as a midpoint of two doubles does not fit in a double. The
  // fixed starts include zero, whose midpoint is 2^-1075, the step from subnormal to normal, and
  // DBL_MAX / 2, whose upper neighbour is a power of two.
  std::vector<double> los = {1.0, 0.0, DBL_MAX / 2, std::nextafter(DBL_MIN, 0.0), 0x1p-1074, 0.1};
  for (int i = 0; i < 300; ++i) {
    // The mask clears the sign and the lowest exponent bit, which rules out NaN and infinity.
    double x = std::bit_cast<double>(rng() & 0x7FEFFFFFFFFFFFFF);
    los.push_back(x);
  }
  for (double lo : los) {
    double hi = std::nextafter(lo, HUGE_VAL);
    if (std::isinf(hi))
      continue;
    Midpoint texts = decimalsOf((static_cast<long double>(lo) + hi) / 2);
    uint64_t loBits = std::bit_cast<uint64_t>(lo), hiBits = std::bit_cast<uint64_t>(hi);
    // Neighbouring positive doubles have consecutive patterns, even across a power of two, so
    // exactly one of them is even. For lo = 1.0 that is `lo`, for lo = 2^-1074 with pattern 1 it
    // is `hi`.
    uint64_t evenBits = (loBits & 1) ? hiBits : loBits;
    const fltSemantics &f64 = APFloat::IEEEdouble();
    SCOPED_TRACE(texts.exact);
    EXPECT_EQ(parse(f64, texts.exact, RoundingMode::NearestTiesToEven), evenBits);
    EXPECT_EQ(parse(f64, texts.exact, RoundingMode::NearestTiesToAway), hiBits);
    EXPECT_EQ(parse(f64, texts.exact, RoundingMode::TowardZero), loBits);
    EXPECT_EQ(parse(f64, texts.exact, RoundingMode::TowardPositive), hiBits);
    // Off the midpoint there is no tie left, so both nearest modes must agree.
    for (RoundingMode rm : {RoundingMode::NearestTiesToEven, RoundingMode::NearestTiesToAway}) {
      EXPECT_EQ(parse(f64, texts.above, rm), hiBits);
      EXPECT_EQ(parse(f64, texts.below, rm), loBits);
    }
    // Directed modes do not look at the distance: just below the midpoint still goes up, and just
    // above it still goes down.
    EXPECT_EQ(parse(f64, texts.below, RoundingMode::TowardPositive), hiBits);
    EXPECT_EQ(parse(f64, texts.above, RoundingMode::TowardZero), loBits);
    EXPECT_EQ(parse(f64, "-" + texts.exact, RoundingMode::NearestTiesToAway),
              hiBits | 0x8000000000000000);
  }
  // Past the largest double, half a step up is the overflow threshold.
  std::string threshold = decimalsOf(static_cast<long double>(DBL_MAX) + 0x1p970L).exact;
  // The last step below DBL_MAX is 2^971, so adding 2^970 gives a tie. The pattern of DBL_MAX is
  // odd, so ties-to-even moves up, and that is infinity.
  EXPECT_EQ(parse(APFloat::IEEEdouble(), threshold, RoundingMode::NearestTiesToEven),
            0x7FF0000000000000u);
}

TEST(APFloatStringTest, LongInputsKeepEveryDigitThatMatters) {
  // 1 + 2^-53, halfway between 1 and the next double, with many zeros and
  // then a final 1 that decides the tie.
  std::string half = "1.00000000000000011102230246251565404236316680908203125";
  std::string zeros(2000, '0');
  const fltSemantics &f64 = APFloat::IEEEdouble();
  EXPECT_EQ(parse(f64, half + zeros), 0x3FF0000000000000u);
  // The deciding 1 is the 2054th digit after the point. A parser that drops late digits without
  // remembering that one was nonzero would see a tie and return 1.0.
  EXPECT_EQ(parse(f64, half + zeros + "1"), 0x3FF0000000000001u);
  EXPECT_EQ(parse(f64, half + zeros, RoundingMode::NearestTiesToAway), 0x3FF0000000000001u);
  // Many leading zeros and an exponent that brings the value back.
  EXPECT_EQ(parse(f64, "0." + zeros + "15e2001"), std::bit_cast<uint64_t>(1.5));
  // Many integer digits.
  EXPECT_EQ(parse(f64, "1" + zeros + "e-2000"), std::bit_cast<uint64_t>(1.0));
  // The text is 10^2000 written out without an exponent, so its size must come from the count of
  // integer digits.
  EXPECT_EQ(parse(APFloat::IEEEhalf(), "1" + zeros), 0x7C00u);
}

// Whether mantissa * 10^exponent is exactly halfway between two normal
// doubles: a binary fraction whose odd part has 54 bits.
bool isDoubleMidpoint(uint64_t mantissa, int exponent) {
  // Since 10 = 2 * 5, only the powers of 5 change the odd part. With a mantissa below 10^17 and an
  // exponent up to 30, as the caller uses, the product stays below 2^127 and fits.
  unsigned __int128 odd = mantissa;
  if (exponent >= 0) {
    for (int i = 0; i < exponent; ++i)
      odd *= 5;
  } else {
    for (int i = 0; i < -exponent; ++i) {
      if (odd % 5 != 0)
        return false;  // a factor of 5 left in the denominator
      odd /= 5;
    }
  }
  // The mantissa must not be zero, or this loop would not end.
  while (odd % 2 == 0)
    odd /= 2;
  // The shift leaves 1 exactly when the odd part has 54 bits, one more than a double holds. For
  // 4e23 it is 5^23 = 11920928955078125, which lies between 2^53 and 2^54, so 4e23 is a midpoint.
  return odd >> 53 == 1;
}

TEST(APFloatStringTest, ShortDecimalsNextToBoundaries) {
  // Seventeen digits whose nearest double is exactly a midpoint of the
  // narrower format: only the exact decimal tells which side wins.
  struct Case {
    const fltSemantics &sem;
    const char *text;
    uint64_t bits;
  };
  // The single midpoint 1 + 2^-24 is 1.000000059604644775390625. The text ending in 448 lies above
  // it and must give 0x3F800001; read as a double first, it would become the midpoint and tie back
  // to 0x3F800000.
  const Case cases[] = {
      {APFloat::IEEEsingle(), "1.0000000596046448", 0x3F800001},
      {APFloat::IEEEsingle(), "1.0000000596046447", 0x3F800000},
      {APFloat::IEEEhalf(), "1.0004882812500001", 0x3C01},
      {APFloat::IEEEhalf(), "1.0004882812499999", 0x3C00},
      {APFloat::BFloat(), "1.00390625000000001", 0x3F81},
      {APFloat::BFloat(), "1.00390624999999999", 0x3F80},
  };
  for (const Case &c : cases) {
    // This checks the rows themselves with the host's parser: a text whose double is off the
    // midpoint would not test double rounding.
    ASSERT_EQ(std::strtod(c.text, nullptr) == 1.0000000596046448 ||
                  std::strtod(c.text, nullptr) == 1.00048828125 ||
                  std::strtod(c.text, nullptr) == 1.00390625,
              true)
        << c.text << " should sit on a midpoint as a double";
    EXPECT_EQ(parse(c.sem, c.text), c.bits) << c.sem.name << " " << c.text;
  }
  // Directed rounding into double: the nearest double is itself a grid
  // point, and the side the decimal lies on decides. The host's 64-bit
  // long double parse tells the side whenever it differs from the double.
  std::mt19937_64 rng(12);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    unsigned digits = 1 + rng() % 17;
    uint64_t mantissa = 0;
    // The first digit is drawn from 1 to 9, so the mantissa has exactly `digits` digits and is not
    // zero, as isDoubleMidpoint needs.
    for (unsigned k = 0; k < digits; ++k)
      mantissa = mantissa * 10 + (k == 0 ? 1 + rng() % 9 : rng() % 10);
    int exponent = static_cast<int>(rng() % 61) - 30;
    std::string text = std::to_string(mantissa);
    text += 'e';
    text += std::to_string(exponent);
    double d = std::strtod(text.c_str(), nullptr);
    long double ld = std::strtold(text.c_str(), nullptr);
    // When the two agree, the decimal is either exact or too close to the double for the long
    // double to tell the side, so nothing can be expected of it.
    if (ld == static_cast<long double>(d))
      continue;
    ++checked;
    bool above = ld > static_cast<long double>(d);
    uint64_t bits = std::bit_cast<uint64_t>(d);
    // `up` and `down` are the doubles on either side of the decimal, and `d` is one of them. The
    // values are positive, so stepping toward 0.0 goes down.
    uint64_t up = above ? std::bit_cast<uint64_t>(std::nextafter(d, HUGE_VAL)) : bits;
    uint64_t down = above ? bits : std::bit_cast<uint64_t>(std::nextafter(d, 0.0));
    const fltSemantics &f64 = APFloat::IEEEdouble();
    ASSERT_EQ(parse(f64, text, RoundingMode::NearestTiesToEven), bits) << text;
    // A decimal exactly halfway between two doubles (4e23 is one) goes away
    // from zero in ties-to-away.
    bool tie = isDoubleMidpoint(mantissa, exponent);
    // In a tie `d` is the even neighbour. If the decimal lies above it, away from zero means `up`;
    // if it lies below, `d` is already the one farther from zero.
    ASSERT_EQ(parse(f64, text, RoundingMode::NearestTiesToAway), tie && above ? up : bits) << text;
    ASSERT_EQ(parse(f64, text, RoundingMode::TowardPositive), up) << text;
    ASSERT_EQ(parse(f64, text, RoundingMode::TowardZero), down) << text;
    std::string negated = "-";
    negated += text;
    ASSERT_EQ(parse(f64, negated, RoundingMode::TowardNegative), up | 0x8000000000000000) << text;
    unsigned status = 0;
    parse(f64, text, RoundingMode::NearestTiesToEven, &status);
    // The decimals run from about 1e-30 to 1e47, well inside the range of double, so inexact is
    // the one flag to expect.
    ASSERT_EQ(status, unsigned(APFloat::opInexact)) << text;
  }
  // The loop skips undecided decimals, and this bound fails the test if too few remain, as they
  // would where long double is no wider than double.
  EXPECT_GT(checked, 10000);
  // The double nearest 0.1 lies above it, so rounding toward zero must give the pattern one lower.
  // For 1e23 the nearest double lies below, so there it is rounding up that leaves it.
  EXPECT_EQ(parse(APFloat::IEEEdouble(), "0.1", RoundingMode::TowardZero), 0x3FB9999999999999u);
  EXPECT_EQ(parse(APFloat::IEEEdouble(), "0.1", RoundingMode::TowardPositive), 0x3FB999999999999Au);
  EXPECT_EQ(parse(APFloat::IEEEdouble(), "1e23", RoundingMode::TowardPositive),
            std::bit_cast<uint64_t>(1.0000000000000001e23));
  EXPECT_EQ(parse(APFloat::IEEEdouble(), "1e23", RoundingMode::TowardZero),
            std::bit_cast<uint64_t>(9.999999999999999e22));
}

}  // namespace
