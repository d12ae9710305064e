// Decimal text for APFloat: correctly rounded parsing into any format and
// shortest round-tripping printing.
//
// Parsing takes the exact rational value of the text. Short inputs that are
// exact binary fractions are rounded directly. Otherwise the nearest double
// d (strtod is correctly rounded) brackets the value: every rounding
// boundary of every format here is a double, and none lies strictly between
// the text's value and d, so the result only depends on which side of d the
// value lies, and, for ties-to-away in double itself, on whether it is
// exactly a double midpoint. Both questions are answered, when they matter,
// by comparing the decimal with a binary fraction in big integers.
#include "APFloatInternal.h"

#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ruda {
namespace apfloat_detail {
namespace {

// Significant digits kept from the text. Every binary fraction that the
// rounding compares against (a double or a midpoint between doubles) has
// fewer significant decimal digits than this, so replacing the digits past
// it by one non-zero digit keeps every comparison.
constexpr unsigned maxDigits = 800;

// A decimal number: digits * 10^exp10, the digits without leading or
// trailing zeros.
struct Decimal {
  enum Kind { Finite, Zero, Infinity, NaN };
  Kind kind = Zero;
  bool negative = false;
  unsigned numDigits = 0;
  int64_t exp10 = 0;
  char digits[maxDigits + 1];
};

bool parseDecimal(StringRef text, Decimal &out) {
  out = Decimal();
  size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-'))
    out.negative = text[i++] == '-';
  StringRef word = text.substr(i);
  if (word.equals_insensitive("inf") || word.equals_insensitive("infinity")) {
    out.kind = Decimal::Infinity;
    return true;
  }
  if (word.equals_insensitive("nan")) {
    out.kind = Decimal::NaN;
    return true;
  }

  bool sawDigit = false, sawPoint = false, sticky = false;
  int64_t scale = 0;  // added to the exponent: dropped digits, fraction digits
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.') {
      if (sawPoint)
        return false;
      sawPoint = true;
      continue;
    }
    if (c < '0' || c > '9')
      break;
    sawDigit = true;
    if (sawPoint)
      --scale;
    if (out.numDigits == 0 && c == '0')
      continue;
    if (out.numDigits < maxDigits) {
      out.digits[out.numDigits++] = c;
    } else {
      sticky = sticky || c != '0';
      ++scale;
    }
  }
  if (!sawDigit)
    return false;

  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
      negativeExponent = text[i++] == '-';
    if (i == n)
      return false;
    for (; i < n; ++i) {
      char c = text[i];
      if (c < '0' || c > '9')
        return false;
      // Saturate: far beyond any format's range either way.
      if (exponent < 1000000000000)
        exponent = exponent * 10 + (c - '0');
    }
    if (negativeExponent)
      exponent = -exponent;
  }
  if (i != n)
    return false;

  if (out.numDigits == 0)
    return true;  // zero
  out.kind = Decimal::Finite;
  out.exp10 = exponent + scale;
  if (sticky) {
    out.digits[out.numDigits++] = '1';
    --out.exp10;
  } else {
    while (out.digits[out.numDigits - 1] == '0') {
      --out.numDigits;
      ++out.exp10;
    }
  }
  return true;
}

// A non-negative integer of any size, for exact comparisons.
class BigNum {
public:
  explicit BigNum(u128 value) {
    limbs.push_back(static_cast<uint64_t>(value));
    limbs.push_back(static_cast<uint64_t>(value >> 64));
    trim();
  }

  static BigNum fromDigits(const char *digits, unsigned count) {
    BigNum result(0);
    for (unsigned start = 0; start < count; start += 19) {
      unsigned chunk = count - start < 19 ? count - start : 19;
      uint64_t value = 0, scale = 1;
      for (unsigned j = 0; j < chunk; ++j) {
        value = value * 10 + static_cast<uint64_t>(digits[start + j] - '0');
        scale *= 10;
      }
      result.mulAdd(scale, value);
    }
    return result;
  }

  void mulPow5(uint64_t k) {
    constexpr uint64_t pow5_27 = 7450580596923828125ULL;  // 5^27
    for (; k >= 27; k -= 27)
      mulAdd(pow5_27, 0);
    uint64_t rest = 1;
    for (; k > 0; --k)
      rest *= 5;
    mulAdd(rest, 0);
  }

  void shiftLeft(uint64_t bits) {
    if (limbs.empty())
      return;
    size_t words = bits / 64;
    unsigned shift = bits % 64;
    if (shift) {
      uint64_t carry = 0;
      for (uint64_t &limb : limbs) {
        uint64_t next = limb >> (64 - shift);
        limb = (limb << shift) | carry;
        carry = next;
      }
      if (carry)
        limbs.push_back(carry);
    }
    limbs.insert(limbs.begin(), words, 0);
  }

  int compare(const BigNum &rhs) const {
    if (limbs.size() != rhs.limbs.size())
      return limbs.size() < rhs.limbs.size() ? -1 : 1;
    for (size_t i = limbs.size(); i-- > 0;)
      if (limbs[i] != rhs.limbs[i])
        return limbs[i] < rhs.limbs[i] ? -1 : 1;
    return 0;
  }

private:
  void mulAdd(uint64_t factor, uint64_t addend) {
    u128 carry = addend;
    for (uint64_t &limb : limbs) {
      u128 t = static_cast<u128>(limb) * factor + carry;
      limb = static_cast<uint64_t>(t);
      carry = t >> 64;
    }
    if (carry)
      limbs.push_back(static_cast<uint64_t>(carry));
    trim();
  }
  void trim() {
    while (!limbs.empty() && limbs.back() == 0)
      limbs.pop_back();
  }

  std::vector<uint64_t> limbs;  // least significant first, no leading zeros
};

// The sign of (decimal - mant * 2^exp2), decimal being finite and positive.
int compareDecimal(const Decimal &x, u128 mant, int64_t exp2) {
  BigNum lhs = BigNum::fromDigits(x.digits, x.numDigits);
  BigNum rhs(mant);
  // digits * 10^e = digits * 5^e * 2^e; move the powers of five to one side
  // and the powers of two to the other.
  if (x.exp10 >= 0)
    lhs.mulPow5(static_cast<uint64_t>(x.exp10));
  else
    rhs.mulPow5(static_cast<uint64_t>(-x.exp10));
  if (x.exp10 > exp2)
    lhs.shiftLeft(static_cast<uint64_t>(x.exp10 - exp2));
  else
    rhs.shiftLeft(static_cast<uint64_t>(exp2 - x.exp10));
  return lhs.compare(rhs);
}

// A positive finite double as mant * 2^exp.
void decompose(double d, uint64_t &mant, int &exp) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  uint64_t biased = bits >> 52;
  mant = bits & ((uint64_t(1) << 52) - 1);
  if (biased == 0) {
    exp = -1074;
  } else {
    mant |= uint64_t(1) << 52;
    exp = static_cast<int>(biased) - 1075;
  }
}

constexpr uint64_t pow5(unsigned k) {
  uint64_t r = 1;
  for (unsigned i = 0; i < k; ++i)
    r *= 5;
  return r;
}

Rounded roundFinite(const fltSemantics &sem, RoundingMode rm, const Decimal &x) {
  bool neg = x.negative;
  int64_t magnitude = x.exp10 + x.numDigits;  // 10^(magnitude-1) <= x < 10^magnitude
  // Far outside every format: an amount that rounds like the value itself.
  if (magnitude - 1 > 330)
    return roundAndEncode(sem, rm, neg, u128(1) << 62, 2000, true);
  if (magnitude < -330)
    return roundAndEncode(sem, rm, neg, u128(1) << 62, -1600, true);

  // With at most 19 digits the value is either a binary fraction that fits
  // 128 bits (rounded directly) or has more significant bits than any
  // format's grid or midpoints (offGrid).
  bool offGrid = false;
  if (x.numDigits <= 19) {
    uint64_t digits = 0;
    for (unsigned i = 0; i < x.numDigits; ++i)
      digits = digits * 10 + static_cast<uint64_t>(x.digits[i] - '0');
    if (x.exp10 >= 0 && x.exp10 <= 27)
      return roundAndEncode(sem, rm, neg,
                            static_cast<u128>(digits) * pow5(static_cast<unsigned>(x.exp10)),
                            static_cast<int>(x.exp10), false);
    if (x.exp10 < 0 && x.exp10 >= -27) {
      uint64_t divisor = pow5(static_cast<unsigned>(-x.exp10));
      if (digits % divisor == 0)
        return roundAndEncode(sem, rm, neg, digits / divisor, static_cast<int>(x.exp10), false);
    }
    offGrid = true;
  }

  char text[maxDigits + 32];
  std::memcpy(text, x.digits, x.numDigits);
  std::snprintf(text + x.numDigits, 32, "e%lld", static_cast<long long>(x.exp10));
  double d = std::strtod(text, nullptr);
  if (std::isinf(d))
    return roundAndEncode(sem, rm, neg, u128(1) << 62, 2000, true);
  uint64_t m;
  int e;
  decompose(d, m, e);
  // The value as d itself (side 0), or just above or below it.
  auto onSide = [&](int side) {
    if (side == 0)
      return roundAndEncode(sem, rm, neg, m, e, false);
    u128 shifted = (u128(m) << 62) + (side > 0 ? 1 : -1);
    return roundAndEncode(sem, rm, neg, shifted, e - 62, true);
  };
  if (offGrid) {
    Rounded above = onSide(1);
    if (m == 0)
      return above;
    Rounded below = onSide(-1);
    if (above.bits == below.bits && above.status == below.status)
      return above;
    return onSide(compareDecimal(x, m, e));
  }
  int side = compareDecimal(x, m, e);
  if (side != 0 && rm == RoundingMode::NearestTiesToAway && &sem == &APFloat::IEEEdouble()) {
    // strtod breaks ties to even; a value exactly halfway between d and its
    // neighbour must go away from zero instead.
    double neighbour = std::nextafter(d, side > 0 ? HUGE_VAL : 0.0);
    if (!std::isinf(neighbour)) {
      uint64_t mn;
      int en;
      decompose(neighbour, mn, en);
      int common = e < en ? e : en;
      u128 sum = (u128(m) << (e - common)) + (u128(mn) << (en - common));
      if (compareDecimal(x, sum, common - 1) == 0)
        return roundAndEncode(sem, rm, neg, sum, common - 1, false);
    }
  }
  return onSide(side);
}

Rounded roundDecimal(const fltSemantics &sem, RoundingMode rm, const Decimal &x) {
  switch (x.kind) {
    case Decimal::Zero:
      return encodeZero(sem, x.negative);
    case Decimal::Infinity: {
      Rounded r = encodeInfinity(sem, x.negative);
      if (!APFloat::semanticsHasInf(sem))
        r.status = APFloat::opInexact;
      return r;
    }
    case Decimal::NaN: {
      bool dropped = false;
      uint64_t bits = encodeNaN(sem, x.negative, 0, dropped);
      return {bits, APFloat::semanticsHasNaN(sem) ? APFloat::opOK : APFloat::opInvalidOp};
    }
    case Decimal::Finite:
      break;
  }
  return roundFinite(sem, rm, x);
}

// Shortest digits: value = d1.d2...dn * 10^sciExp.
struct Digits {
  char digits[24];
  unsigned count = 0;
  int sciExp = 0;
};

// Reads "d[.ddd]e(+|-)xx" as produced by printf %e and to_chars.
void readScientific(const char *text, Digits &out) {
  out.count = 0;
  const char *p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && out.count < sizeof(out.digits))
      out.digits[out.count++] = *p;
  out.sciExp = *p == 'e' ? std::atoi(p + 1) : 0;
}

Decimal toDecimal(const Digits &d) {
  Decimal x;
  x.kind = Decimal::Finite;
  unsigned start = 0;
  while (start < d.count && d.digits[start] == '0')
    ++start;
  unsigned end = d.count;
  while (end > start && d.digits[end - 1] == '0')
    --end;
  if (start == end) {
    x.kind = Decimal::Zero;
    return x;
  }
  x.numDigits = end - start;
  std::memcpy(x.digits, d.digits + start, x.numDigits);
  x.exp10 = static_cast<int64_t>(d.sciExp) - static_cast<int64_t>(d.count - 1) +
            static_cast<int64_t>(d.count - end);
  return x;
}

// Adds (or subtracts) one unit in the last digit, keeping the digit count.
void stepLastDigit(Digits &d, bool up) {
  if (up) {
    unsigned i = d.count;
    while (i > 0 && d.digits[i - 1] == '9')
      d.digits[--i] = '0';
    if (i > 0) {
      ++d.digits[i - 1];
      return;
    }
    d.digits[0] = '1';  // 9.99 -> 10.0: the exponent grows
    ++d.sciExp;
    return;
  }
  unsigned i = d.count;
  while (i > 0 && d.digits[i - 1] == '0')
    d.digits[--i] = '9';
  if (i == 0)
    return;  // all zeros: not the digits of a non-zero value
  --d.digits[i - 1];
  if (d.digits[0] == '0') {
    // 1.00 -> 0.999...: the same number of digits in the decade below.
    for (unsigned j = 0; j < d.count; ++j)
      d.digits[j] = '9';
    --d.sciExp;
  }
}

// The shortest digits that read back to `bits` (the magnitude of a finite
// non-zero value) in `sem`, found by trying each length in turn: at n
// digits, only the two n-digit decimals around the value can succeed. A text
// that only reaches the largest value by overflowing (saturation, in the
// formats without infinity or NaN) does not count as reading back.
void searchShortest(const fltSemantics &sem, uint64_t bits, double x, Digits &out) {
  auto readsBack = [&](const Digits &d) {
    Rounded r = roundDecimal(sem, RoundingMode::NearestTiesToEven, toDecimal(d));
    return r.bits == bits && (r.status & APFloat::opOverflow) == 0;
  };
  char text[48];
  for (int n = 1; n <= 17; ++n) {
    std::snprintf(text, sizeof(text), "%.*e", n - 1, x);
    readScientific(text, out);
    if (readsBack(out))
      return;
    Digits other = out;
    stepLastDigit(other, std::strtod(text, nullptr) < x);
    if (readsBack(other)) {
      out = other;
      return;
    }
  }
}

void appendText(SmallVectorImpl<char> &out, const char *text) {
  for (; *text; ++text)
    out.push_back(*text);
}

// Lays the digits out in fixed notation when the decimal exponent is small,
// else in scientific notation; either way with a '.'.
void appendDigits(SmallVectorImpl<char> &out, const Digits &d) {
  unsigned n = d.count;
  while (n > 1 && d.digits[n - 1] == '0')
    --n;
  int e = d.sciExp;
  int fixedLimit = static_cast<int>(n) > 7 ? static_cast<int>(n) : 7;
  if (e >= -4 && e < fixedLimit) {
    if (e < 0) {
      appendText(out, "0.");
      for (int i = -1; i > e; --i)
        out.push_back('0');
      for (unsigned i = 0; i < n; ++i)
        out.push_back(d.digits[i]);
      return;
    }
    unsigned intDigits = static_cast<unsigned>(e) + 1;
    for (unsigned i = 0; i < intDigits; ++i)
      out.push_back(i < n ? d.digits[i] : '0');
    out.push_back('.');
    if (n <= intDigits)
      out.push_back('0');
    for (unsigned i = intDigits; i < n; ++i)
      out.push_back(d.digits[i]);
    return;
  }
  out.push_back(d.digits[0]);
  out.push_back('.');
  if (n == 1)
    out.push_back('0');
  for (unsigned i = 1; i < n; ++i)
    out.push_back(d.digits[i]);
  char exponent[16];
  std::snprintf(exponent, sizeof(exponent), "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  appendText(out, exponent);
}

}  // namespace
}  // namespace apfloat_detail

using namespace apfloat_detail;

APFloat::APFloat(const fltSemantics &sem, StringRef text) : semantics(&sem), bits(0) {
  FailureOr<opStatus> status = convertFromString(text, rmNearestTiesToEven);
  ruda_assert(succeeded(status), "invalid floating-point text");
}

FailureOr<APFloat::opStatus> APFloat::convertFromString(StringRef text, roundingMode rm) {
  Decimal x;
  if (!parseDecimal(text, x))
    return failure();
  Rounded r = roundDecimal(*semantics, rm, x);
  bits = r.bits;
  return r.status;
}

void APFloat::toString(SmallVectorImpl<char> &out) const {
  fltCategory category = getCategory();
  bool negative = isNegative();
  if (category == fcNaN)
    return appendText(out, "nan");
  if (negative)
    out.push_back('-');
  if (category == fcInfinity)
    return appendText(out, "inf");
  if (category == fcZero)
    return appendText(out, "0.0");

  Digits digits;
  double x = std::fabs(convertToDouble());
  char text[48];
  if (semantics == &IEEEdouble() || semantics == &IEEEsingle()) {
    // to_chars gives the shortest digits that read back in the value's own
    // type, the nearest such when several have that length.
    std::to_chars_result r =
        semantics == &IEEEdouble()
            ? std::to_chars(text, text + sizeof(text) - 1, x, std::chars_format::scientific)
            : std::to_chars(text, text + sizeof(text) - 1, static_cast<float>(x),
                            std::chars_format::scientific);
    *r.ptr = '\0';
    readScientific(text, digits);
  } else {
    searchShortest(*semantics, bitsWithoutSign(), x, digits);
  }
  appendDigits(out, digits);
}

std::string APFloat::toString() const {
  SmallVector<char, 32> text;
  toString(text);
  return std::string(text.data(), text.size());
}

void APFloat::print(raw_ostream &os) const {
  SmallVector<char, 32> text;
  toString(text);
  os.write(text.data(), text.size());
}

}  // namespace ruda
