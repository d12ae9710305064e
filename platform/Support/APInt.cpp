// The out-of-line parts of APInt: division, overflow-checked arithmetic,
// saturating truncation, text conversion and hashing.
#include "ruda/APInt.h"

#include "ruda/Hashing.h"
#include "ruda/SmallVector.h"
#include "ruda/raw_ostream.h"

namespace ruda {

// Divides, range-checks, narrows and prints integers of a given bit width. Two-operand arithmetic
// passes the right side through same, and results are rebuilt with make from a 64-bit word. Signed
// division sidesteps the one quotient the host can't hold, while the checked operations compute
// exactly in 128 bits and test the range afterwards. Text output runs through one toString that
// appends to a caller's buffer; the string, print and stream forms build on it.
APInt APInt::udiv(const APInt &rhs) const {
  uint64_t divisor = same(rhs);
  ruda_assert(divisor != 0, "APInt division by zero");
  return make(value / divisor);
}

APInt APInt::urem(const APInt &rhs) const {
  uint64_t divisor = same(rhs);
  ruda_assert(divisor != 0, "APInt division by zero");
  return make(value % divisor);
}

APInt APInt::sdiv(const APInt &rhs) const {
  same(rhs);
  ruda_assert(!rhs.isZero(), "APInt division by zero");
  // Dividing by -1 negates, which wraps for the minimum (and would overflow
  // the host division at 64 bits).
  if (rhs.isAllOnes())
    return -*this;
  // The quotient rounds towards zero: -7 by 2 gives -3.
  return make(static_cast<uint64_t>(getSExtValue() / rhs.getSExtValue()));
}

APInt APInt::srem(const APInt &rhs) const {
  same(rhs);
  ruda_assert(!rhs.isZero(), "APInt division by zero");
  // Any remainder by -1 is 0. Answering here keeps the 64-bit minimum away from the host's %,
  // which overflows on that pair.
  if (rhs.isAllOnes())
    return make(0);
  return make(static_cast<uint64_t>(getSExtValue() % rhs.getSExtValue()));
}

namespace {
// The exact signed result of an operation on two values of `width` bits and
// whether it lies outside the signed range of that width.
bool outOfSignedRange(__int128 exact, unsigned width) {
  // At width 8 the limit is 128, so 127 and -128 are in range while 128 and -129 are not. The
  // width must be at least 1 for the shift.
  __int128 limit = static_cast<__int128>(1) << (width - 1);
  return exact < -limit || exact >= limit;
}
}  // namespace

APInt APInt::sadd_ov(const APInt &rhs, bool &overflow) const {
  same(rhs);
  // At width 8, 100 + 100 gives 200 here, which is past 127, so overflow becomes true.
  __int128 exact = static_cast<__int128>(getSExtValue()) + rhs.getSExtValue();
  overflow = outOfSignedRange(exact, bitWidth);
  return make(static_cast<uint64_t>(exact));
}

APInt APInt::ssub_ov(const APInt &rhs, bool &overflow) const {
  same(rhs);
  __int128 exact = static_cast<__int128>(getSExtValue()) - rhs.getSExtValue();
  overflow = outOfSignedRange(exact, bitWidth);
  return make(static_cast<uint64_t>(exact));
}

APInt APInt::smul_ov(const APInt &rhs, bool &overflow) const {
  same(rhs);
  // The largest magnitude, 2^63 times 2^63, is 2^126 and still fits.
  __int128 exact = static_cast<__int128>(getSExtValue()) * rhs.getSExtValue();
  overflow = outOfSignedRange(exact, bitWidth);
  return make(static_cast<uint64_t>(exact));
}

APInt APInt::truncSSat(unsigned width) const {
  ruda_assert(width <= bitWidth, "truncSSat to a wider width");
  if (isSignedIntN(width))
    return trunc(width);
  // The value is known not to fit, so its sign alone picks the end: narrowing to 8 bits turns 300
  // into 127 and -300 into -128.
  return isNegative() ? getSignedMinValue(width) : getSignedMaxValue(width);
}

APInt APInt::truncUSat(unsigned width) const {
  ruda_assert(width <= bitWidth, "truncUSat to a wider width");
  if (isIntN(width))
    return trunc(width);
  return getMaxValue(width);
}

void APInt::toString(SmallVectorImpl<char> &out, unsigned radix, bool isSigned,
                     bool formatAsCLiteral) const {
  ruda_assert(radix >= 2 && radix <= 36, "APInt radix must be 2 to 36");
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint64_t magnitude = value;
  if (isSigned && isNegative()) {
    out.push_back('-');
    // Negating in unsigned arithmetic also works for the minimum, whose magnitude has no signed
    // 64-bit form.
    magnitude = 0 - static_cast<uint64_t>(getSExtValue());
  }
  if (formatAsCLiteral) {
    const char *prefix = radix == 2 ? "0b" : radix == 8 ? "0" : radix == 16 ? "0x" : "";
    for (; *prefix; ++prefix)
      out.push_back(*prefix);
  }
  // Radix 2 is the longest case, with one character for each of 64 bits.
  char buffer[64];
  unsigned length = 0;
  // Digits come out lowest first and are copied backwards below. Testing at the end lets zero
  // still produce one digit.
  do {
    buffer[length++] = digits[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  while (length != 0)
    out.push_back(buffer[--length]);
}

std::string APInt::toString(unsigned radix, bool isSigned) const {
  SmallVector<char, 24> text;
  toString(text, radix, isSigned);
  return std::string(text.data(), text.size());
}

void APInt::print(raw_ostream &os, bool isSigned) const {
  SmallVector<char, 24> text;
  toString(text, 10, isSigned);
  os.write(text.data(), text.size());
}

hash_code hash_value(const APInt &value) {
  // The width takes part, so 5 at 8 bits and 5 at 16 bits feed different input to the hash.
  return hash_combine(value.getBitWidth(), value.getZExtValue());
}

raw_ostream &operator<<(raw_ostream &os, const APInt &value) {
  value.print(os, /*isSigned=*/true);
  return os;
}

}  // namespace ruda
