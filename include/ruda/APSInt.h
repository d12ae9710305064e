// An APInt that knows whether it is signed: comparisons, extension, division
// and printing follow that signedness instead of taking it as an argument.
#ifndef RUDA_APSINT_H
#define RUDA_APSINT_H

#include "ruda/APInt.h"

namespace ruda {

// Adds one signedness flag to the inherited bits and uses it to pick between the signed and
// unsigned APInt operations. Extension, truncation and division pass the flag on to their results.
// The binary operators read only the left operand's flag, so in a mixed pair the right operand is
// read the left one's way.
class APSInt : public APInt {
public:
  /// A 1-bit unsigned zero.
  APSInt() : isUnsignedValue(true) {}
  /// A zero of `numBits` bits.
  explicit APSInt(unsigned numBits, bool isUnsigned = true)
      : APInt(numBits, 0), isUnsignedValue(isUnsigned) {}
  // Unsigned is the default, so a signed value has to pass false.
  explicit APSInt(APInt value, bool isUnsigned = true)
      : APInt(value), isUnsignedValue(isUnsigned) {}

  static APSInt getMaxValue(unsigned numBits, bool isUnsigned) {
    return APSInt(isUnsigned ? APInt::getMaxValue(numBits) : APInt::getSignedMaxValue(numBits),
                  isUnsigned);
  }
  static APSInt getMinValue(unsigned numBits, bool isUnsigned) {
    return APSInt(isUnsigned ? APInt::getMinValue(numBits) : APInt::getSignedMinValue(numBits),
                  isUnsigned);
  }

  bool isSigned() const { return !isUnsignedValue; }
  bool isUnsigned() const { return isUnsignedValue; }
  // Leaves the bits alone and changes only how later calls read them: 8-bit 0xFF is 255 when
  // unsigned and -1 when signed.
  void setIsUnsigned(bool value) { isUnsignedValue = value; }
  void setIsSigned(bool value) { isUnsignedValue = !value; }

  /// The value extended to 64 bits by its signedness.
  int64_t getExtValue() const {
    return isSigned() ? getSExtValue() : static_cast<int64_t>(getZExtValue());
  }

  // Widening 8-bit 0x80 to 16 bits gives 0x0080 when unsigned and 0xFF80 when signed.
  APSInt extend(unsigned width) const {
    return APSInt(isUnsigned() ? zext(width) : sext(width), isUnsigned());
  }
  APSInt extOrTrunc(unsigned width) const {
    return APSInt(isUnsigned() ? zextOrTrunc(width) : sextOrTrunc(width), isUnsigned());
  }
  APSInt trunc(unsigned width) const { return APSInt(APInt::trunc(width), isUnsigned()); }

  APSInt operator/(const APSInt &rhs) const {
    return APSInt(isUnsigned() ? udiv(rhs) : sdiv(rhs), isUnsigned());
  }
  APSInt operator%(const APSInt &rhs) const {
    return APSInt(isUnsigned() ? urem(rhs) : srem(rhs), isUnsigned());
  }

  // For 8-bit 0xFF against 0x01 the result is false when unsigned (255 < 1) and true when signed
  // (-1 < 1).
  bool operator<(const APSInt &rhs) const { return isUnsigned() ? ult(rhs) : slt(rhs); }
  bool operator>(const APSInt &rhs) const { return isUnsigned() ? ugt(rhs) : sgt(rhs); }
  bool operator<=(const APSInt &rhs) const { return isUnsigned() ? ule(rhs) : sle(rhs); }
  bool operator>=(const APSInt &rhs) const { return isUnsigned() ? uge(rhs) : sge(rhs); }
  // The flag plays no part here: a signed 8-bit -1 equals an unsigned 255.
  bool operator==(const APSInt &rhs) const { return eq(rhs); }
  bool operator!=(const APSInt &rhs) const { return ne(rhs); }

  std::string toString(unsigned radix = 10) const { return APInt::toString(radix, isSigned()); }

private:
  bool isUnsignedValue;
};

}  // namespace ruda

#endif  // RUDA_APSINT_H
