// A fixed-width two's-complement integer of 1 to 64 bits. The value carries
// no signedness: each operation that cares (division, comparison, extension,
// printing) comes in a signed and an unsigned form. Arithmetic wraps around
// modulo 2^width. Wider values are refused before they get here (the parser
// reports them), so a width outside 1..64 is an internal error.
#ifndef RUDA_APINT_H
#define RUDA_APINT_H

#include "ruda/Compiler.h"

#include <bit>
#include <cstdint>
#include <string>

namespace ruda {

class hash_code;
class raw_ostream;
template <typename T>
class SmallVectorImpl;

class RUDA_EXPORT APInt {
public:
  static constexpr unsigned maxBitWidth = 64;

  /// A 1-bit zero.
  APInt() : value(0), bitWidth(1) {}
  /// `val` truncated to `numBits` bits. `isSigned` is accepted for symmetry
  /// with wider integer libraries; at 64 bits or fewer truncation is the same
  /// either way.
  APInt(unsigned numBits, uint64_t val, bool isSigned = false) : value(0), bitWidth(numBits) {
    (void)isSigned;
    ruda_assert(numBits >= 1 && numBits <= maxBitWidth, "APInt width must be 1 to 64 bits");
    value = val & mask(numBits);
  }

  // Named values.
  static APInt getZero(unsigned numBits) { return APInt(numBits, 0); }
  static APInt getAllOnes(unsigned numBits) { return APInt(numBits, ~uint64_t(0)); }
  static APInt getMaxValue(unsigned numBits) { return getAllOnes(numBits); }
  static APInt getMinValue(unsigned numBits) { return getZero(numBits); }
  static APInt getSignedMaxValue(unsigned numBits) { return APInt(numBits, mask(numBits) >> 1); }
  static APInt getSignedMinValue(unsigned numBits) {
    return APInt(numBits, uint64_t(1) << (numBits - 1));
  }
  static APInt getOneBitSet(unsigned numBits, unsigned bit) {
    ruda_assert(bit < numBits, "bit position out of range");
    return APInt(numBits, uint64_t(1) << bit);
  }
  static APInt getLowBitsSet(unsigned numBits, unsigned loBits) {
    ruda_assert(loBits <= numBits, "more low bits than the width");
    return APInt(numBits, loBits == 0 ? 0 : mask(loBits));
  }
  static APInt getHighBitsSet(unsigned numBits, unsigned hiBits) {
    ruda_assert(hiBits <= numBits, "more high bits than the width");
    return APInt(numBits, hiBits == 0 ? 0 : mask(numBits) & ~(mask(numBits) >> hiBits));
  }

  // Width and raw value.
  unsigned getBitWidth() const { return bitWidth; }
  unsigned getNumWords() const { return 1; }
  const uint64_t *getRawData() const { return &value; }
  uint64_t getZExtValue() const { return value; }
  int64_t getSExtValue() const {
    unsigned shift = 64 - bitWidth;
    return static_cast<int64_t>(value << shift) >> shift;
  }
  /// The unsigned value, or `limit` when the value is larger.
  uint64_t getLimitedValue(uint64_t limit = ~uint64_t(0)) const {
    return value > limit ? limit : value;
  }
  bool getBoolValue() const { return value != 0; }

  // Single bits.
  bool operator[](unsigned bit) const {
    ruda_assert(bit < bitWidth, "bit position out of range");
    return (value >> bit) & 1;
  }
  void setBit(unsigned bit) {
    ruda_assert(bit < bitWidth, "bit position out of range");
    value |= uint64_t(1) << bit;
  }
  void clearBit(unsigned bit) {
    ruda_assert(bit < bitWidth, "bit position out of range");
    value &= ~(uint64_t(1) << bit);
  }
  void flipBit(unsigned bit) {
    ruda_assert(bit < bitWidth, "bit position out of range");
    value ^= uint64_t(1) << bit;
  }
  void setAllBits() { value = mask(bitWidth); }
  void clearAllBits() { value = 0; }
  void setSignBit() { setBit(bitWidth - 1); }
  void clearSignBit() { clearBit(bitWidth - 1); }

  // Value queries.
  bool isZero() const { return value == 0; }
  bool isOne() const { return value == 1; }
  bool isAllOnes() const { return value == mask(bitWidth); }
  bool isNegative() const { return (value >> (bitWidth - 1)) & 1; }
  bool isNonNegative() const { return !isNegative(); }
  bool isStrictlyPositive() const { return isNonNegative() && !isZero(); }
  bool isSignBitSet() const { return isNegative(); }
  bool isMaxValue() const { return isAllOnes(); }
  bool isMinValue() const { return isZero(); }
  bool isMaxSignedValue() const { return value == mask(bitWidth) >> 1; }
  bool isMinSignedValue() const { return value == uint64_t(1) << (bitWidth - 1); }
  bool isPowerOf2() const { return std::has_single_bit(value); }
  /// Whether the value, read as unsigned, fits in `n` bits.
  bool isIntN(unsigned n) const { return getActiveBits() <= n; }
  /// Whether the value, read as signed, fits in `n` bits.
  bool isSignedIntN(unsigned n) const { return getSignificantBits() <= n; }

  // Bit counts.
  unsigned countLeadingZeros() const {
    return static_cast<unsigned>(std::countl_zero(value)) - (64 - bitWidth);
  }
  unsigned countLeadingOnes() const {
    return static_cast<unsigned>(std::countl_one(value << (64 - bitWidth)));
  }
  unsigned countTrailingZeros() const {
    return value == 0 ? bitWidth : static_cast<unsigned>(std::countr_zero(value));
  }
  unsigned countTrailingOnes() const { return static_cast<unsigned>(std::countr_one(value)); }
  unsigned countl_zero() const { return countLeadingZeros(); }
  unsigned countl_one() const { return countLeadingOnes(); }
  unsigned countr_zero() const { return countTrailingZeros(); }
  unsigned countr_one() const { return countTrailingOnes(); }
  unsigned popcount() const { return static_cast<unsigned>(std::popcount(value)); }
  /// Bits needed for the value read as unsigned (0 for zero).
  unsigned getActiveBits() const { return bitWidth - countLeadingZeros(); }
  /// Bits needed for the value read as signed, sign bit included (at least 1).
  unsigned getSignificantBits() const {
    unsigned redundant = isNegative() ? countLeadingOnes() : countLeadingZeros();
    return bitWidth - redundant + 1;
  }
  unsigned getMinSignedBits() const { return getSignificantBits(); }
  /// floor(log2(value)); -1 (as unsigned) for zero.
  unsigned logBase2() const { return getActiveBits() - 1; }
  /// log2(value) when the value is a power of two, else -1.
  int32_t exactLogBase2() const { return isPowerOf2() ? static_cast<int32_t>(logBase2()) : -1; }

  // Wrap-around arithmetic.
  APInt operator+(const APInt &rhs) const { return make(value + same(rhs)); }
  APInt operator-(const APInt &rhs) const { return make(value - same(rhs)); }
  APInt operator*(const APInt &rhs) const { return make(value * same(rhs)); }
  APInt operator+(uint64_t rhs) const { return make(value + rhs); }
  APInt operator-(uint64_t rhs) const { return make(value - rhs); }
  APInt operator*(uint64_t rhs) const { return make(value * rhs); }
  APInt operator-() const { return make(0 - value); }
  APInt &operator+=(const APInt &rhs) { return *this = *this + rhs; }
  APInt &operator-=(const APInt &rhs) { return *this = *this - rhs; }
  APInt &operator*=(const APInt &rhs) { return *this = *this * rhs; }
  APInt &operator+=(uint64_t rhs) { return *this = *this + rhs; }
  APInt &operator-=(uint64_t rhs) { return *this = *this - rhs; }
  APInt &operator*=(uint64_t rhs) { return *this = *this * rhs; }
  APInt &operator++() { return *this += 1; }
  APInt &operator--() { return *this -= 1; }

  /// Division rounds toward zero. The signed minimum divided by -1 wraps to
  /// the signed minimum. Division by zero is an internal error.
  APInt udiv(const APInt &rhs) const;
  APInt urem(const APInt &rhs) const;
  APInt sdiv(const APInt &rhs) const;
  /// The remainder takes the sign of the dividend.
  APInt srem(const APInt &rhs) const;

  // Overflow-reporting signed arithmetic: the wrapped result, and `overflow`
  // set when the exact result does not fit the width as a signed value.
  APInt sadd_ov(const APInt &rhs, bool &overflow) const;
  APInt ssub_ov(const APInt &rhs, bool &overflow) const;
  APInt smul_ov(const APInt &rhs, bool &overflow) const;
  /// The absolute value; the signed minimum stays itself.
  APInt abs() const { return isNegative() ? -*this : *this; }

  // Bitwise operations.
  APInt operator~() const { return make(~value); }
  APInt operator&(const APInt &rhs) const { return make(value & same(rhs)); }
  APInt operator|(const APInt &rhs) const { return make(value | same(rhs)); }
  APInt operator^(const APInt &rhs) const { return make(value ^ same(rhs)); }
  APInt operator&(uint64_t rhs) const { return make(value & rhs); }
  APInt operator|(uint64_t rhs) const { return make(value | rhs); }
  APInt operator^(uint64_t rhs) const { return make(value ^ rhs); }
  APInt &operator&=(const APInt &rhs) { return *this = *this & rhs; }
  APInt &operator|=(const APInt &rhs) { return *this = *this | rhs; }
  APInt &operator^=(const APInt &rhs) { return *this = *this ^ rhs; }
  APInt &operator&=(uint64_t rhs) { return *this = *this & rhs; }
  APInt &operator|=(uint64_t rhs) { return *this = *this | rhs; }
  APInt &operator^=(uint64_t rhs) { return *this = *this ^ rhs; }
  void flipAllBits() { value = ~value & mask(bitWidth); }

  // Shifts. A shift by the width or more gives 0 (lshr, shl) or all copies of
  // the sign bit (ashr).
  APInt shl(unsigned amount) const { return make(amount >= bitWidth ? 0 : value << amount); }
  APInt lshr(unsigned amount) const { return make(amount >= bitWidth ? 0 : value >> amount); }
  APInt ashr(unsigned amount) const {
    int64_t sext = getSExtValue();
    return make(static_cast<uint64_t>(sext >> (amount >= bitWidth ? 63 : amount)));
  }
  APInt shl(const APInt &amount) const { return shl(clampAmount(amount)); }
  APInt lshr(const APInt &amount) const { return lshr(clampAmount(amount)); }
  APInt ashr(const APInt &amount) const { return ashr(clampAmount(amount)); }
  APInt operator<<(unsigned amount) const { return shl(amount); }
  APInt operator<<(const APInt &amount) const { return shl(amount); }
  APInt &operator<<=(unsigned amount) { return *this = shl(amount); }
  APInt &operator<<=(const APInt &amount) { return *this = shl(amount); }
  APInt rotl(unsigned amount) const {
    amount %= bitWidth;
    return amount == 0 ? *this : make((value << amount) | (value >> (bitWidth - amount)));
  }
  APInt rotr(unsigned amount) const { return rotl((bitWidth - amount % bitWidth) % bitWidth); }

  // Comparisons; operands of two APInts must have the same width.
  bool eq(const APInt &rhs) const { return value == same(rhs); }
  bool ne(const APInt &rhs) const { return !eq(rhs); }
  bool ult(const APInt &rhs) const { return value < same(rhs); }
  bool ule(const APInt &rhs) const { return value <= same(rhs); }
  bool ugt(const APInt &rhs) const { return value > same(rhs); }
  bool uge(const APInt &rhs) const { return value >= same(rhs); }
  bool slt(const APInt &rhs) const {
    same(rhs);
    return getSExtValue() < rhs.getSExtValue();
  }
  bool sle(const APInt &rhs) const { return !rhs.slt(*this); }
  bool sgt(const APInt &rhs) const { return rhs.slt(*this); }
  bool sge(const APInt &rhs) const { return !slt(rhs); }
  bool ult(uint64_t rhs) const { return value < rhs; }
  bool ule(uint64_t rhs) const { return value <= rhs; }
  bool ugt(uint64_t rhs) const { return value > rhs; }
  bool uge(uint64_t rhs) const { return value >= rhs; }
  bool slt(int64_t rhs) const { return getSExtValue() < rhs; }
  bool sle(int64_t rhs) const { return getSExtValue() <= rhs; }
  bool sgt(int64_t rhs) const { return getSExtValue() > rhs; }
  bool sge(int64_t rhs) const { return getSExtValue() >= rhs; }
  bool operator==(const APInt &rhs) const { return eq(rhs); }
  bool operator!=(const APInt &rhs) const { return ne(rhs); }
  /// Compares the zero-extended value with `rhs`.
  bool operator==(uint64_t rhs) const { return value == rhs; }
  bool operator!=(uint64_t rhs) const { return value != rhs; }
  /// Equal values regardless of width (compared as unsigned).
  static bool isSameValue(const APInt &a, const APInt &b) { return a.value == b.value; }

  // Width changes.
  APInt trunc(unsigned width) const {
    ruda_assert(width <= bitWidth, "trunc to a wider width");
    return APInt(width, value);
  }
  APInt sext(unsigned width) const {
    ruda_assert(width >= bitWidth, "sext to a narrower width");
    return APInt(width, static_cast<uint64_t>(getSExtValue()));
  }
  APInt zext(unsigned width) const {
    ruda_assert(width >= bitWidth, "zext to a narrower width");
    return APInt(width, value);
  }
  APInt sextOrTrunc(unsigned width) const { return width >= bitWidth ? sext(width) : trunc(width); }
  APInt zextOrTrunc(unsigned width) const { return width >= bitWidth ? zext(width) : trunc(width); }
  /// Truncation to `width` bits with signed saturation: the value when it
  /// fits the signed range of `width` bits, else the nearer end of it.
  APInt truncSSat(unsigned width) const;
  /// Truncation to `width` bits with unsigned saturation: the value when it
  /// fits as unsigned, else the unsigned maximum of `width` bits.
  APInt truncUSat(unsigned width) const;

  // Text.
  /// The value in radix 2 to 36, read as signed when `isSigned`: a '-' for a
  /// negative value, upper-case digits, no prefix.
  std::string toString(unsigned radix, bool isSigned) const;
  /// Appends the digits to `out`; `formatAsCLiteral` adds the prefix 0b, 0 or
  /// 0x for radix 2, 8 or 16 after any sign.
  void toString(SmallVectorImpl<char> &out, unsigned radix, bool isSigned,
                bool formatAsCLiteral = false) const;
  std::string toStringSigned(unsigned radix = 10) const { return toString(radix, true); }
  std::string toStringUnsigned(unsigned radix = 10) const { return toString(radix, false); }
  void print(raw_ostream &os, bool isSigned) const;

private:
  static constexpr uint64_t mask(unsigned numBits) {
    return numBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << numBits) - 1;
  }
  APInt make(uint64_t raw) const {
    APInt result;
    result.bitWidth = bitWidth;
    result.value = raw & mask(bitWidth);
    return result;
  }
  uint64_t same(const APInt &rhs) const {
    ruda_assert(rhs.bitWidth == bitWidth, "APInt operands of different widths");
    return rhs.value;
  }
  unsigned clampAmount(const APInt &amount) const {
    return static_cast<unsigned>(amount.getLimitedValue(bitWidth));
  }

  uint64_t value;
  unsigned bitWidth;
};

inline bool operator==(uint64_t lhs, const APInt &rhs) {
  return rhs == lhs;
}
inline bool operator!=(uint64_t lhs, const APInt &rhs) {
  return rhs != lhs;
}

/// Hash of width and value.
RUDA_EXPORT hash_code hash_value(const APInt &value);
/// Prints the value as signed.
RUDA_EXPORT raw_ostream &operator<<(raw_ostream &os, const APInt &value);

}  // namespace ruda

#endif  // RUDA_APINT_H
