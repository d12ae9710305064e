// The quant dialect: quantized element types. A quantized type maps integer
// storage values q of a storage type (`i8`, `u8`, optionally narrowed to a
// range) to real values of an expressed float type by
// real = scale * (q - zeroPoint).
//
// `UniformQuantizedType` has one scale and zero point:
//   `!quant.uniform<i8:f32, 0.5:3>`, `!quant.uniform<u8:f32, 0.25>` (zero
//   point 0), `!quant.uniform<i8<-127:127>:f32, 0.5>` (storage range).
// `UniformQuantizedPerAxisType` has one pair per slice of one dimension:
//   `!quant.uniform<i8:f32:1, {0.5:3, 0.25}>` (dimension 1).
// The storage type is held as a signless integer type; `i`/`u` in the text
// is the signedness flag.
#ifndef KOVA_DIALECT_QUANT_QUANTTYPES_H
#define KOVA_DIALECT_QUANT_QUANTTYPES_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/Dialect.h"

#include <cstdint>

namespace kova::quant {

namespace detail {
struct QuantizedTypeStorage;
struct UniformQuantizedTypeStorage;
struct UniformQuantizedPerAxisTypeStorage;
}  // namespace detail

class KOVA_EXPORT QuantDialect : public Dialect {
public:
  explicit QuantDialect(KovaContext *context);
  ~QuantDialect() override;
  static constexpr StringRef getDialectNamespace() { return "quant"; }

  Type parseType(DialectAsmParser &parser) const override;
  void printType(Type type, DialectAsmPrinter &printer) const override;
};

/// Flags of a quantized type.
namespace QuantizationFlags {
enum FlagValue : unsigned {
  /// Storage values are signed (`i8`); otherwise unsigned (`u8`).
  Signed = 1,
};
}  // namespace QuantizationFlags

/// The base of the quantized types: `isa<QuantizedType>(type)` is true for
/// every kind.
class KOVA_EXPORT QuantizedType : public Type {
public:
  using Type::Type;
  static bool classof(Type type);

  unsigned getFlags() const;
  bool isSigned() const { return (getFlags() & QuantizationFlags::Signed) != 0; }
  /// The signless integer type of the stored values.
  IntegerType getStorageType() const;
  /// The float type of the real values.
  Type getExpressedType() const;
  unsigned getStorageTypeIntegralWidth() const;
  /// The range of stored values (the whole storage type's unless narrowed).
  int64_t getStorageTypeMin() const;
  int64_t getStorageTypeMax() const;
  /// Whether the range is narrower than the storage type's.
  bool hasStorageTypeBounds() const;

  /// The full range of a storage type of `width` bits.
  static int64_t getDefaultMinimumForInteger(bool isSigned, unsigned width);
  static int64_t getDefaultMaximumForInteger(bool isSigned, unsigned width);

  /// The storage type of `type` (a quantized type or a shaped type of one)
  /// with the quantized element replaced by its storage type; null when
  /// `type` holds no quantized type.
  static Type castToStorageType(Type type);
  /// The same with the expressed type.
  static Type castToExpressedType(Type type);

protected:
  const detail::QuantizedTypeStorage *getQuantizedImpl() const;
};

/// A quantized type with one scale and zero point.
class KOVA_EXPORT UniformQuantizedType
    : public Type::TypeBase<UniformQuantizedType, QuantizedType,
                            detail::UniformQuantizedTypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "quant.uniform";

  /// The type; the parameters must satisfy verifyInvariants.
  static UniformQuantizedType get(unsigned flags, Type storageType, Type expressedType,
                                  double scale, int64_t zeroPoint, int64_t storageTypeMin,
                                  int64_t storageTypeMax);
  /// The type, or null after `emitError` reported why the parameters are
  /// invalid.
  static UniformQuantizedType getChecked(ruda::function_ref<InFlightDiagnostic()> emitError,
                                         unsigned flags, Type storageType, Type expressedType,
                                         double scale, int64_t zeroPoint, int64_t storageTypeMin,
                                         int64_t storageTypeMax);
  /// The storage type must be an integer type of 1 to 32 bits, the
  /// expressed type a float type, the range within the storage type's and
  /// not empty, the scale positive and finite.
  static LogicalResult verifyInvariants(ruda::function_ref<InFlightDiagnostic()> emitError,
                                        unsigned flags, Type storageType, Type expressedType,
                                        double scale, int64_t zeroPoint, int64_t storageTypeMin,
                                        int64_t storageTypeMax);

  double getScale() const;
  int64_t getZeroPoint() const;
};

/// A quantized type with a scale and zero point per index of one dimension
/// of the tensor it is the element type of.
class KOVA_EXPORT UniformQuantizedPerAxisType
    : public Type::TypeBase<UniformQuantizedPerAxisType, QuantizedType,
                            detail::UniformQuantizedPerAxisTypeStorage> {
public:
  using Base::Base;
  static constexpr StringRef name = "quant.uniform_per_axis";

  static UniformQuantizedPerAxisType get(unsigned flags, Type storageType, Type expressedType,
                                         ArrayRef<double> scales, ArrayRef<int64_t> zeroPoints,
                                         int32_t quantizedDimension, int64_t storageTypeMin,
                                         int64_t storageTypeMax);
  static UniformQuantizedPerAxisType getChecked(ruda::function_ref<InFlightDiagnostic()> emitError,
                                                unsigned flags, Type storageType,
                                                Type expressedType, ArrayRef<double> scales,
                                                ArrayRef<int64_t> zeroPoints,
                                                int32_t quantizedDimension, int64_t storageTypeMin,
                                                int64_t storageTypeMax);
  /// As for UniformQuantizedType, plus: as many zero points as scales, at
  /// least one, and a non-negative dimension.
  static LogicalResult verifyInvariants(ruda::function_ref<InFlightDiagnostic()> emitError,
                                        unsigned flags, Type storageType, Type expressedType,
                                        ArrayRef<double> scales, ArrayRef<int64_t> zeroPoints,
                                        int32_t quantizedDimension, int64_t storageTypeMin,
                                        int64_t storageTypeMax);

  ArrayRef<double> getScales() const;
  ArrayRef<int64_t> getZeroPoints() const;
  int32_t getQuantizedDimension() const;
};

}  // namespace kova::quant

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::quant::QuantDialect)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::quant::UniformQuantizedType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::quant::UniformQuantizedPerAxisType)

#endif  // KOVA_DIALECT_QUANT_QUANTTYPES_H
