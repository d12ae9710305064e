// APInt: wrap-around arithmetic at the edge widths, signed and unsigned
// views, saturating truncation, bit counts and text.
#include "ruda/APInt.h"
#include "ruda/APSInt.h"
#include "ruda/Hashing.h"
#include "ruda/SmallVector.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using namespace ruda;

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Checks integers of 1 to 64 bits in two ways. Tables pair inputs with expected results for named
// values, shifts, bit counts, resizing, saturation and text. Arithmetic is instead compared with a
// reference model: operands are widened to 128 bits, computed there without overflow and reduced
// by modWidth, while asSigned and fitsSigned give the signed view and the overflow verdict. The
// tests share only constant data and pure helpers, so they can run in any order.
const unsigned edgeWidths[] = {1, 7, 8, 32, 63, 64};

// Reference model: the value as an unbounded integer reduced modulo 2^w.
uint64_t modWidth(i128 v, unsigned w) {
  // The shift is done in 128 bits because w may be 64. Casting a negative v to unsigned reduces it
  // modulo 2^128, which keeps its low w bits right: v = -1 at w = 8 gives 0xFF.
  u128 m = (u128(1) << w) - 1;
  return static_cast<uint64_t>(static_cast<u128>(v) & m);
}
// Reads the low w bits as two's complement by subtracting 2^w when the top bit is set: 0x80 at
// width 8 is 128 - 256 = -128. Bits of raw above w must already be clear, since they are not
// masked here.
i128 asSigned(uint64_t raw, unsigned w) {
  i128 v = raw;
  if (w > 0 && ((raw >> (w - 1)) & 1))
    v -= i128(1) << w;
  return v;
}
// The range is asymmetric: -128 to 127 at width 8, and just -1 to 0 at width 1. The width must be
// at least 1, or the shift count would wrap.
bool fitsSigned(i128 v, unsigned w) {
  return v >= -(i128(1) << (w - 1)) && v < (i128(1) << (w - 1));
}

TEST(APIntTest, NamedValues) {
  struct Case {
    unsigned w;
    uint64_t allOnes, signedMax, signedMin;
  };
  const Case cases[] = {
      {1, 0x1, 0x0, 0x1},
      {7, 0x7F, 0x3F, 0x40},
      {8, 0xFF, 0x7F, 0x80},
      {32, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000},
      {63, 0x7FFFFFFFFFFFFFFF, 0x3FFFFFFFFFFFFFFF, 0x4000000000000000},
      {64, 0xFFFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    EXPECT_EQ(APInt::getAllOnes(c.w).getZExtValue(), c.allOnes);
    EXPECT_EQ(APInt::getMaxValue(c.w).getZExtValue(), c.allOnes);
    EXPECT_EQ(APInt::getSignedMaxValue(c.w).getZExtValue(), c.signedMax);
    EXPECT_EQ(APInt::getSignedMinValue(c.w).getZExtValue(), c.signedMin);
    EXPECT_TRUE(APInt::getZero(c.w).isZero());
    EXPECT_TRUE(APInt::getMinValue(c.w).isZero());
    // All ones reads as -1 at every width, including width 1, where it is also the signed minimum.
    EXPECT_EQ(APInt::getAllOnes(c.w).getSExtValue(), -1);
    EXPECT_EQ(APInt::getSignedMinValue(c.w).getSExtValue(),
              static_cast<int64_t>(asSigned(c.signedMin, c.w)));
    EXPECT_TRUE(APInt::getSignedMaxValue(c.w).isMaxSignedValue());
    EXPECT_TRUE(APInt::getSignedMinValue(c.w).isMinSignedValue());
    EXPECT_TRUE(APInt::getSignedMinValue(c.w).isNegative());
    // With a single bit the signed range is -1 to 0, so the signed maximum is zero at width 1 and
    // nowhere else in the table.
    EXPECT_EQ(c.w == 1, APInt::getSignedMaxValue(c.w).isZero());
  }
  // The constructor truncates.
  EXPECT_EQ(APInt(8, 0x1234).getZExtValue(), 0x34u);
  EXPECT_EQ(APInt(8, static_cast<uint64_t>(-1), true).getZExtValue(), 0xFFu);
  // Bit 7 is the only bit set and lies just outside a 7-bit value, so nothing remains.
  EXPECT_EQ(APInt(7, 0x80).getZExtValue(), 0u);
}

TEST(APIntTest, WrapAroundMatchesModularArithmetic) {
  // The fixed seed makes the samples the same on each run, so a failure can be reproduced.
  std::mt19937_64 rng(12345);
  for (unsigned w : edgeWidths) {
    SCOPED_TRACE(w);
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
    uint64_t mask = w == 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1;
    // Besides small numbers, these are all ones, its neighbour, the signed maximum and the signed
    // minimum. At width 8 the last four are 0xFF, 0xFE, 0x7F and 0x80.
    std::vector<uint64_t> samples = {0, 1, 2, mask, mask - 1, mask >> 1, (mask >> 1) + 1};
    for (int i = 0; i < 40; ++i)
      samples.push_back(rng() & mask);
    for (uint64_t a : samples) {
      for (uint64_t b : samples) {
        // At width 1 the sample 2 is out of range. Masking both copies brings it to 0, so that the
        // plain comparisons and divisions on a and b below see the same values as x and y.
        a &= mask;
        b &= mask;
        APInt x(w, a), y(w, b);
        EXPECT_EQ((x + y).getZExtValue(), modWidth(i128(a) + b, w));
        EXPECT_EQ((x - y).getZExtValue(), modWidth(i128(a) - i128(b), w));
        // Two 64-bit factors can give nearly 2^128, which a signed 128-bit integer cannot hold, so
        // the model multiplies unsigned. The casts keep the low bits that modWidth needs.
        EXPECT_EQ((x * y).getZExtValue(), modWidth(static_cast<i128>(u128(a) * b), w));
        EXPECT_EQ((-x).getZExtValue(), modWidth(-i128(a), w));
        i128 sa = asSigned(a, w), sb = asSigned(b, w);
        // The three calls below share this flag and it is not reset between them. Each must
        // therefore write false as well as true: after an overflowing sum, a difference that fits
        // has to clear it. At width 8, 127 + 1 gives 0x80 with the flag set.
        bool ov = false;
        EXPECT_EQ(x.sadd_ov(y, ov).getZExtValue(), modWidth(sa + sb, w));
        EXPECT_EQ(ov, !fitsSigned(sa + sb, w));
        EXPECT_EQ(x.ssub_ov(y, ov).getZExtValue(), modWidth(sa - sb, w));
        EXPECT_EQ(ov, !fitsSigned(sa - sb, w));
        // Signed factors have a magnitude of at most 2^63, so the product stays within 2^126 and
        // the model itself cannot overflow.
        EXPECT_EQ(x.smul_ov(y, ov).getZExtValue(), modWidth(sa * sb, w));
        EXPECT_EQ(ov, !fitsSigned(sa * sb, w));
        // The same bits are ordered both ways. At width 8, 0xFF against 1 is greater unsigned
        // (255) but less signed (-1).
        EXPECT_EQ(x.ult(y), a < b);
        EXPECT_EQ(x.ule(y), a <= b);
        EXPECT_EQ(x.ugt(y), a > b);
        EXPECT_EQ(x.uge(y), a >= b);
        EXPECT_EQ(x.slt(y), sa < sb);
        EXPECT_EQ(x.sle(y), sa <= sb);
        EXPECT_EQ(x.sgt(y), sa > sb);
        EXPECT_EQ(x.sge(y), sa >= sb);
        EXPECT_EQ(x == y, a == b);
        EXPECT_EQ(x != y, a != b);
        // A zero divisor is left out because it is undefined for the reference operators and ends
        // the process in APInt, which InternalErrors covers.
        if (b != 0) {
          EXPECT_EQ(x.udiv(y).getZExtValue(), a / b);
          EXPECT_EQ(x.urem(y).getZExtValue(), a % b);
          // C++ division truncates toward zero, and the remainder takes
          // the dividend's sign; the one overflowing quotient wraps.
          EXPECT_EQ(x.sdiv(y).getZExtValue(), modWidth(sa / sb, w));
          EXPECT_EQ(x.srem(y).getZExtValue(), modWidth(sa % sb, w));
        }
      }
    }
  }
}

TEST(APIntTest, SignedDivisionEdges) {
  APInt min8 = APInt::getSignedMinValue(8), minus1(8, 0xFF);
  // The true quotient, 128, does not fit in 8 signed bits and wraps back to 0x80, while the
  // remainder is exactly 0.
  EXPECT_EQ(min8.sdiv(minus1), min8);
  EXPECT_TRUE(min8.srem(minus1).isZero());
  // At 64 bits the same quotient also overflows the host's int64_t, where a plain C++ division
  // would be undefined, so the wrapped result needs its own check.
  APInt min64 = APInt::getSignedMinValue(64), minus1w(64, ~uint64_t(0));
  EXPECT_EQ(min64.sdiv(minus1w), min64);
  EXPECT_TRUE(min64.srem(minus1w).isZero());
  // Quotient and remainder must recombine to the dividend: -3 * 2 + -1 = -7. Rounding down would
  // give -4 and 1 instead.
  EXPECT_EQ(APInt(8, static_cast<uint64_t>(-7)).sdiv(APInt(8, 2)).getSExtValue(), -3);
  EXPECT_EQ(APInt(8, static_cast<uint64_t>(-7)).srem(APInt(8, 2)).getSExtValue(), -1);
  EXPECT_EQ(APInt(8, 7).srem(APInt(8, static_cast<uint64_t>(-2))).getSExtValue(), 1);
  // At width 1 the only non-zero value is -1 (signed) or 1 (unsigned).
  APInt one(1, 1);
  EXPECT_EQ(one.getSExtValue(), -1);
  EXPECT_EQ(one.getZExtValue(), 1u);
  // Signed, this is -1 / -1 = 1, which one signed bit cannot hold. It wraps to the bit pattern 1,
  // the operand itself.
  EXPECT_EQ(one.sdiv(one), one);
  EXPECT_EQ(one.udiv(one), one);
}

TEST(APIntTest, InternalErrors) {
  // Each death check runs its statement in a child process and matches the message on standard
  // error, so the test carries on after the abort.
  EXPECT_DEATH(APInt(65, 0), "APInt width must be 1 to 64 bits");
  EXPECT_DEATH(APInt(0, 0), "APInt width must be 1 to 64 bits");
  EXPECT_DEATH(APInt(8, 1).udiv(APInt(8, 0)), "APInt division by zero");
  EXPECT_DEATH(APInt(8, 1).sdiv(APInt(8, 0)), "APInt division by zero");
  EXPECT_DEATH(APInt(8, 1).srem(APInt(8, 0)), "APInt division by zero");
  EXPECT_DEATH(APInt(8, 1).urem(APInt(8, 0)), "APInt division by zero");
  EXPECT_DEATH((void)(APInt(8, 1) + APInt(16, 1)), "APInt operands of different widths");
}

TEST(APIntTest, Shifts) {
  struct Case {
    unsigned w;
    uint64_t value;
    unsigned amount;
    uint64_t shl, lshr, ashr;
  };
  // An amount equal to or above the width is valid: shl and lshr give zero, and ashr fills with
  // the sign bit, so 0x81 becomes 0xFF but 0x41 becomes 0. At width 63 the sign is bit 62, not the
  // top bit of the word.
  const Case cases[] = {
      {8, 0x81, 1, 0x02, 0x40, 0xC0},
      {8, 0x81, 7, 0x80, 0x01, 0xFF},
      {8, 0x81, 8, 0x00, 0x00, 0xFF},
      {8, 0x41, 8, 0x00, 0x00, 0x00},
      {8, 0x81, 200, 0x00, 0x00, 0xFF},
      {1, 0x1, 0, 0x1, 0x1, 0x1},
      {1, 0x1, 1, 0x0, 0x0, 0x1},
      {64, 0x8000000000000001, 63, 0x8000000000000000, 0x1, ~uint64_t(0)},
      {64, 0x8000000000000001, 64, 0, 0, ~uint64_t(0)},
      {63, 0x4000000000000000, 62, 0, 1, 0x7FFFFFFFFFFFFFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " " << c.value << " " << c.amount);
    APInt v(c.w, c.value);
    EXPECT_EQ(v.shl(c.amount).getZExtValue(), c.shl);
    EXPECT_EQ(v.lshr(c.amount).getZExtValue(), c.lshr);
    EXPECT_EQ(v.ashr(c.amount).getZExtValue(), c.ashr);
    // The amount can also be an APInt and must fit its own width, as 200 does in 8 bits. The
    // one-bit rows pass an 8-bit amount, so this overload has to accept operands of different
    // widths, unlike addition.
    EXPECT_EQ(v.shl(APInt(c.w == 1 ? 8 : c.w, c.amount)).getZExtValue(), c.shl);
  }
  // The bit pushed out re-enters at the other end: 10000001 becomes 00000011 to the left and
  // 11000000 to the right.
  EXPECT_EQ(APInt(8, 0x81).rotl(1).getZExtValue(), 0x03u);
  EXPECT_EQ(APInt(8, 0x81).rotr(1).getZExtValue(), 0xC0u);
}

TEST(APIntTest, BitQueries) {
  struct Case {
    unsigned w;
    uint64_t value;
    // The last two columns follow from the counts: active is the width minus clz, and significant
    // is the width minus the run of sign bits, plus one. For 0xC0 that is 8 - 2 + 1 = 7, as -64
    // needs seven signed bits. Zero has no active bits but one significant bit.
    unsigned clz, clo, ctz, popcount, active, significant;
  };
  const Case cases[] = {
      {8, 0x00, 8, 0, 8, 0, 0, 1},
      {8, 0xFF, 0, 8, 0, 8, 8, 1},
      {8, 0x7F, 1, 0, 0, 7, 7, 8},
      {8, 0x80, 0, 1, 7, 1, 8, 8},
      {8, 0x01, 7, 0, 0, 1, 1, 2},
      {8, 0xC0, 0, 2, 6, 2, 8, 7},
      {1, 0x1, 0, 1, 0, 1, 1, 1},
      {1, 0x0, 1, 0, 1, 0, 0, 1},
      {64, 0x80, 56, 0, 7, 1, 8, 9},
      {64, ~uint64_t(0) << 7, 0, 57, 7, 57, 64, 8},
      {64, 0, 64, 0, 64, 0, 0, 1},
      {63, 0x7FFFFFFFFFFFFFFF, 0, 63, 0, 63, 63, 1},
      {32, 0x80000000, 0, 1, 31, 1, 32, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " " << c.value);
    APInt v(c.w, c.value);
    EXPECT_EQ(v.countLeadingZeros(), c.clz);
    EXPECT_EQ(v.countLeadingOnes(), c.clo);
    EXPECT_EQ(v.countTrailingZeros(), c.ctz);
    EXPECT_EQ(v.popcount(), c.popcount);
    EXPECT_EQ(v.getActiveBits(), c.active);
    EXPECT_EQ(v.getSignificantBits(), c.significant);
    EXPECT_EQ(v.getMinSignedBits(), c.significant);
    // For zero this asks whether the value fits in 0 bits, and the answer must be yes.
    EXPECT_EQ(v.isIntN(c.active), true);
    // Active is unsigned, so subtracting 1 from zero's count would wrap to a huge width.
    if (c.active > 0) {
      EXPECT_FALSE(v.isIntN(c.active - 1));
    }
    EXPECT_TRUE(v.isSignedIntN(c.significant));
    if (c.significant > 1) {
      EXPECT_FALSE(v.isSignedIntN(c.significant - 1));
    }
  }
  APInt v(16, 0);
  v.setBit(15);
  v.setBit(3);
  EXPECT_EQ(v.getZExtValue(), 0x8008u);
  EXPECT_TRUE(v[15]);
  EXPECT_FALSE(v[14]);
  v.clearBit(15);
  EXPECT_EQ(v.getZExtValue(), 0x8u);
  EXPECT_EQ(*v.getRawData(), 0x8u);
  EXPECT_TRUE(APInt(8, 1).isOne());
  EXPECT_TRUE(APInt(8, 1).isNonNegative());
  // The cap compares unsigned: 200 would be -56 as a signed byte, yet it is limited to 100.
  EXPECT_EQ(APInt(8, 200).getLimitedValue(100), 100u);
  EXPECT_EQ(APInt(8, 50).getLimitedValue(100), 50u);
}

TEST(APIntTest, WidthChanges) {
  struct Case {
    unsigned from;
    uint64_t value;
    unsigned to;
    uint64_t sextOrTrunc, zextOrTrunc;
  };
  const Case cases[] = {
      {8, 0x80, 16, 0xFF80, 0x0080},
      {8, 0x7F, 64, 0x7F, 0x7F},
      {1, 0x1, 64, ~uint64_t(0), 1},
      {64, 0x123456789ABCDEF0, 32, 0x9ABCDEF0, 0x9ABCDEF0},
      {64, 0x8000000000000000, 63, 0, 0},
      {63, 0x4000000000000000, 64, 0xC000000000000000, 0x4000000000000000},
      {32, 0xFFFFFFFF, 32, 0xFFFFFFFF, 0xFFFFFFFF},
      {7, 0x40, 8, 0xC0, 0x40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.value << " " << c.to);
    APInt v(c.from, c.value);
    EXPECT_EQ(v.sextOrTrunc(c.to).getZExtValue(), c.sextOrTrunc);
    EXPECT_EQ(v.sextOrTrunc(c.to).getBitWidth(), c.to);
    EXPECT_EQ(v.zextOrTrunc(c.to).getZExtValue(), c.zextOrTrunc);
    // Equal widths take this branch too, so sext and zext must accept a resize that changes
    // nothing.
    if (c.to >= c.from) {
      EXPECT_EQ(v.sext(c.to).getZExtValue(), c.sextOrTrunc);
      EXPECT_EQ(v.zext(c.to).getZExtValue(), c.zextOrTrunc);
    } else {
      // Narrowing drops the high bits whatever the sign, so both expected columns agree in these
      // rows and either one would do.
      EXPECT_EQ(v.trunc(c.to).getZExtValue(), c.zextOrTrunc);
    }
  }
}

TEST(APIntTest, SaturatingTruncation) {
  struct Case {
    unsigned from;
    int64_t value;
    unsigned to;
    int64_t ssat;
    uint64_t usat;
  };
  // The unsigned form reads the source bits as unsigned, so a negative input saturates high: -300
  // in 16 bits is 65236, which becomes 255. The signed form clamps at either end, and at one bit
  // its maximum is 0, so 1 becomes 0.
  const Case cases[] = {
      {64, 5, 32, 5, 5},
      {64, 2147483647, 32, 2147483647, 2147483647},
      {64, 2147483648LL, 32, 2147483647, 2147483648ULL},
      {64, -2147483648LL, 32, -2147483648LL, 0xFFFFFFFF},
      {64, -2147483649LL, 32, -2147483648LL, 0xFFFFFFFF},
      {64, 4294967296LL, 32, 2147483647, 0xFFFFFFFF},
      {64, INT64_MIN, 32, -2147483648LL, 0xFFFFFFFF},
      {64, INT64_MAX, 32, 2147483647, 0xFFFFFFFF},
      {16, 300, 8, 127, 255},
      {16, -300, 8, -128, 255},
      {16, -1, 8, -1, 255},
      {16, 200, 8, 127, 200},
      {8, -1, 1, -1, 1},
      {8, 1, 1, 0, 1},
      {8, 0, 1, 0, 0},
      {64, -5, 64, -5, static_cast<uint64_t>(-5)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.value << " " << c.to);
    APInt v(c.from, static_cast<uint64_t>(c.value));
    APInt s = v.truncSSat(c.to);
    EXPECT_EQ(s.getBitWidth(), c.to);
    EXPECT_EQ(s.getSExtValue(), c.ssat);
    EXPECT_EQ(v.truncUSat(c.to).getZExtValue(), c.usat);
  }
}

TEST(APIntTest, Text) {
  struct Case {
    unsigned w;
    uint64_t value;
    unsigned radix;
    bool isSigned;
    const char *text;
  };
  // The signed flag applies in every radix, not only 10: 0xDEADBEEF read as signed prints as minus
  // its two's complement, -21524111. Digits above 9 are upper case, up to Z for 35 in radix 36.
  const Case cases[] = {
      {8, 0xFF, 10, true, "-1"},
      {8, 0xFF, 10, false, "255"},
      {8, 0x80, 10, true, "-128"},
      {1, 1, 10, true, "-1"},
      {1, 1, 10, false, "1"},
      {8, 0, 10, true, "0"},
      {64, 0x8000000000000000, 10, true, "-9223372036854775808"},
      {64, ~uint64_t(0), 10, false, "18446744073709551615"},
      {64, ~uint64_t(0), 16, false, "FFFFFFFFFFFFFFFF"},
      {32, 0xDEADBEEF, 16, false, "DEADBEEF"},
      {32, 0xDEADBEEF, 16, true, "-21524111"},
      {8, 5, 2, false, "101"},
      {8, 8, 8, false, "10"},
      {16, 35, 36, false, "Z"},
      {63, 0x4000000000000000, 10, true, "-4611686018427387904"},
  };
  for (const Case &c : cases) {
    APInt v(c.w, c.value);
    EXPECT_EQ(v.toString(c.radix, c.isSigned), c.text);
    SmallVector<char, 32> out;
    v.toString(out, c.radix, c.isSigned);
    EXPECT_EQ(std::string(out.data(), out.size()), c.text);
  }
  SmallVector<char, 32> literal;
  // The minus sign comes before the radix prefix, with the magnitude after it.
  APInt(8, 0xFF).toString(literal, 16, true, /*formatAsCLiteral=*/true);
  EXPECT_EQ(std::string(literal.data(), literal.size()), "-0x1");
  EXPECT_EQ(APInt(8, 0x80).toStringSigned(), "-128");
  EXPECT_EQ(APInt(8, 0x80).toStringUnsigned(), "128");

  std::string printed;
  raw_string_ostream os(printed);
  APInt(8, 0xFE).print(os, false);
  os << " ";
  APInt(8, 0xFE).print(os, true);
  // The stream operator takes no signedness argument and prints the signed view, so 0xFFFF appears
  // as -1.
  os << " " << APInt(16, 0xFFFF);
  // The string is read while the stream is still alive and without a flush, so each write must
  // reach it at once.
  EXPECT_EQ(printed, "254 -2 -1");
}

TEST(APIntTest, HashFollowsWidthAndValue) {
  EXPECT_EQ(hash_value(APInt(8, 3)), hash_value(APInt(8, 3)));
  EXPECT_NE(hash_value(APInt(8, 3)), hash_value(APInt(8, 4)));
  // Equal numbers of different widths are distinct values, so the width has to enter the hash.
  EXPECT_NE(hash_value(APInt(8, 3)), hash_value(APInt(16, 3)));
}

TEST(APSIntTest, SignednessDrivesComparisonAndDivision) {
  // Both hold the same bits, and only the flag differs. It decides whether 0xFF compares, prints
  // and extends as -1 or as 255.
  APSInt s(APInt(8, 0xFF), /*isUnsigned=*/false), u(APInt(8, 0xFF), /*isUnsigned=*/true);
  APSInt one(APInt(8, 1), false), oneU(APInt(8, 1), true);
  EXPECT_TRUE(s < one);
  EXPECT_FALSE(u < oneU);
  EXPECT_EQ(s.getExtValue(), -1);
  EXPECT_EQ(u.getExtValue(), 255);
  EXPECT_EQ(s.toString(), "-1");
  EXPECT_EQ(u.toString(), "255");
  EXPECT_EQ(s.extend(16).getZExtValue(), 0xFFFFu);
  EXPECT_EQ(u.extend(16).getZExtValue(), 0xFFu);
  // Despite its name, seven holds -7, so the signed quotient truncates to -3.
  APSInt seven(APInt(8, static_cast<uint64_t>(-7)), false), two(APInt(8, 2), false);
  EXPECT_EQ((seven / two).getExtValue(), -3);
  EXPECT_EQ(APSInt::getMinValue(8, false).getExtValue(), -128);
  EXPECT_EQ(APSInt::getMaxValue(8, true).getExtValue(), 255);
}

}  // namespace
