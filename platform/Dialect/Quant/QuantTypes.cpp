// The quant dialect's types: storage, invariants, queries and text form of
// the uniform quantized types (per tensor and per axis).
#include "kova/Dialect/Quant/QuantTypes.h"

#include "kova/IR/DialectImplementation.h"
#include "ruda/APFloat.h"

#include <cmath>
#include <cstring>
#include <optional>

using namespace kova;
using namespace kova::quant;

// The explicit ids give the dialect and its two types their identity; the QuantDialect constructor
// hands its own id to the Dialect base.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::quant::QuantDialect)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::quant::UniformQuantizedType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::quant::UniformQuantizedPerAxisType)

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

namespace {
/// Doubles are keyed by their bits: 0.5 and 0.5 are the same scale, and no
/// two different bit patterns compare equal.
uint64_t bitsOf(double value) {
  // Copying the bytes reads the representation without breaking the aliasing rules, which a
  // pointer cast would do.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}
// Hashes the raw bytes, which matches equalBits: arrays that compare equal there have the same
// bytes and so the same hash.
ruda::hash_code hashDoubles(ArrayRef<double> values) {
  return ruda::hash_code(
      ruda::hashing::detail::hashBytes(values.data(), values.size() * sizeof(double)));
}
ruda::hash_code hashIntegers(ArrayRef<int64_t> values) {
  return ruda::hash_code(
      ruda::hashing::detail::hashBytes(values.data(), values.size() * sizeof(int64_t)));
}
bool equalBits(ArrayRef<double> a, ArrayRef<double> b) {
  // The size test comes first so that memcmp stays within both arrays. The empty case returns
  // early because an empty array may have a null data pointer, which memcmp must not be given.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
}  // namespace

namespace kova::quant::detail {

// Common head of both storages. The QuantizedType accessors read these fields without knowing
// which of the two concrete types they have, so a storage for a further quantized type has to
// derive from this struct as well.
struct QuantizedTypeStorage : public TypeStorage {
  QuantizedTypeStorage(unsigned flags, Type storageType, Type expressedType, int64_t storageTypeMin,
                       int64_t storageTypeMax)
      : flags(flags),
        storageType(storageType),
        expressedType(expressedType),
        storageTypeMin(storageTypeMin),
        storageTypeMax(storageTypeMax) {}
  // Bit set; the Signed bit decides how the storage integer is read, since the bounds are checked
  // against it.
  unsigned flags;
  Type storageType;
  Type expressedType;
  // Both bounds are inclusive: the full range of a signed 8-bit storage is -128 to 127.
  int64_t storageTypeMin;
  int64_t storageTypeMax;
};

struct UniformQuantizedTypeStorage : public QuantizedTypeStorage {
  // Everything that makes two types the same type. getKey fills it by position, so a change in
  // field order must be repeated there; several neighbours are int64_t, and the compiler would not
  // notice a swap.
  struct KeyTy {
    unsigned flags;
    Type storageType;
    Type expressedType;
    double scale;
    int64_t zeroPoint;
    int64_t storageTypeMin;
    int64_t storageTypeMax;
  };
  UniformQuantizedTypeStorage(const KeyTy &key)
      : QuantizedTypeStorage(key.flags, key.storageType, key.expressedType, key.storageTypeMin,
                             key.storageTypeMax),
        scale(key.scale),
        zeroPoint(key.zeroPoint) {}
  static KeyTy getKey(unsigned flags, Type storageType, Type expressedType, double scale,
                      int64_t zeroPoint, int64_t storageTypeMin, int64_t storageTypeMax) {
    return KeyTy{flags,     storageType,    expressedType, scale,
                 zeroPoint, storageTypeMin, storageTypeMax};
  }
  // The scale is compared by its bits, in step with hashKey. A plain floating point comparison
  // could call two values equal that hash differently.
  bool operator==(const KeyTy &key) const {
    return flags == key.flags && storageType == key.storageType &&
           expressedType == key.expressedType && bitsOf(scale) == bitsOf(key.scale) &&
           zeroPoint == key.zeroPoint && storageTypeMin == key.storageTypeMin &&
           storageTypeMax == key.storageTypeMax;
  }
  // Must cover no field that operator== ignores, or equal keys could land on different hashes and
  // the uniquer would miss an existing instance.
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(key.flags, key.storageType, key.expressedType, bitsOf(key.scale),
                              key.zeroPoint, key.storageTypeMin, key.storageTypeMax);
  }
  static UniformQuantizedTypeStorage *construct(StorageUniquer::StorageAllocator &allocator,
                                                const KeyTy &key) {
    // Placement new into the allocator's memory, so the storage belongs to the uniquer's allocator
    // and is not deleted individually.
    return new (allocator.allocate<UniformQuantizedTypeStorage>()) UniformQuantizedTypeStorage(key);
  }
  double scale;
  int64_t zeroPoint;
};

struct UniformQuantizedPerAxisTypeStorage : public QuantizedTypeStorage {
  // The two arrays are only views of the caller's memory. That keeps a lookup free of copies, but
  // the key must not be kept beyond the call; construct makes the lasting copies.
  struct KeyTy {
    unsigned flags;
    Type storageType;
    Type expressedType;
    ArrayRef<double> scales;
    ArrayRef<int64_t> zeroPoints;
    int32_t quantizedDimension;
    int64_t storageTypeMin;
    int64_t storageTypeMax;
  };
  // Takes the arrays separately from the key because the key's own views may point to short-lived
  // memory. Pass the copies made by the allocator, not key.scales and key.zeroPoints.
  UniformQuantizedPerAxisTypeStorage(const KeyTy &key, ArrayRef<double> scales,
                                     ArrayRef<int64_t> zeroPoints)
      : QuantizedTypeStorage(key.flags, key.storageType, key.expressedType, key.storageTypeMin,
                             key.storageTypeMax),
        scales(scales),
        zeroPoints(zeroPoints),
        quantizedDimension(key.quantizedDimension) {}
  static KeyTy getKey(unsigned flags, Type storageType, Type expressedType, ArrayRef<double> scales,
                      ArrayRef<int64_t> zeroPoints, int32_t quantizedDimension,
                      int64_t storageTypeMin, int64_t storageTypeMax) {
    return KeyTy{flags,      storageType,        expressedType,  scales,
                 zeroPoints, quantizedDimension, storageTypeMin, storageTypeMax};
  }
  // Scales are compared bit by bit and in order, so the same scales in a different order make a
  // different type.
  bool operator==(const KeyTy &key) const {
    return flags == key.flags && storageType == key.storageType &&
           expressedType == key.expressedType && equalBits(scales, key.scales) &&
           zeroPoints == key.zeroPoints && quantizedDimension == key.quantizedDimension &&
           storageTypeMin == key.storageTypeMin && storageTypeMax == key.storageTypeMax;
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    return ruda::hash_combine(key.flags, key.storageType, key.expressedType,
                              hashDoubles(key.scales), hashIntegers(key.zeroPoints),
                              key.quantizedDimension, key.storageTypeMin, key.storageTypeMax);
  }
  static UniformQuantizedPerAxisTypeStorage *construct(StorageUniquer::StorageAllocator &allocator,
                                                       const KeyTy &key) {
    // The caller's arrays may be locals, such as the vectors in parseUniformType, that are gone
    // once the type is returned. Copying them into the allocator lets them live as long as the
    // storage that refers to them.
    ArrayRef<double> scales = allocator.copyInto(key.scales);
    ArrayRef<int64_t> zeroPoints = allocator.copyInto(key.zeroPoints);
    return new (allocator.allocate<UniformQuantizedPerAxisTypeStorage>())
        UniformQuantizedPerAxisTypeStorage(key, scales, zeroPoints);
  }
  // Points into the allocator; entry i belongs with entry i of zeroPoints.
  ArrayRef<double> scales;
  ArrayRef<int64_t> zeroPoints;
  int32_t quantizedDimension;
};

}  // namespace kova::quant::detail

//===----------------------------------------------------------------------===//
// QuantizedType
//===----------------------------------------------------------------------===//

bool QuantizedType::classof(Type type) {
  return type && ruda::isa<UniformQuantizedType, UniformQuantizedPerAxisType>(type);
}

// The static cast is valid because classof admits just two types and both of their storages derive
// from QuantizedTypeStorage. A new quantized type needs the same base and an entry in classof.
const quant::detail::QuantizedTypeStorage *QuantizedType::getQuantizedImpl() const {
  return static_cast<const quant::detail::QuantizedTypeStorage *>(getImpl());
}

unsigned QuantizedType::getFlags() const {
  return getQuantizedImpl()->flags;
}

IntegerType QuantizedType::getStorageType() const {
  // Relies on the rule in verifyQuantizedType that the storage type is an integer type.
  return ruda::cast<IntegerType>(getQuantizedImpl()->storageType);
}

Type QuantizedType::getExpressedType() const {
  return getQuantizedImpl()->expressedType;
}

unsigned QuantizedType::getStorageTypeIntegralWidth() const {
  return getStorageType().getWidth();
}

int64_t QuantizedType::getStorageTypeMin() const {
  return getQuantizedImpl()->storageTypeMin;
}

int64_t QuantizedType::getStorageTypeMax() const {
  return getQuantizedImpl()->storageTypeMax;
}

// True when the range is narrower than the width allows. For signed 8-bit storage, -127 to 127
// differs from the default minimum of -128 and gives true, while 0 to 255 on unsigned 8-bit
// storage gives false. printType uses this to decide whether the bounds are written out.
bool QuantizedType::hasStorageTypeBounds() const {
  unsigned width = getStorageTypeIntegralWidth();
  return getStorageTypeMin() != getDefaultMinimumForInteger(isSigned(), width) ||
         getStorageTypeMax() != getDefaultMaximumForInteger(isSigned(), width);
}

// Two's complement minimum: signed width 8 gives -(1 << 7) = -128. Unsigned ranges start at 0, and
// width 0 also yields 0, which keeps the shift count from wrapping around.
int64_t QuantizedType::getDefaultMinimumForInteger(bool isSigned, unsigned width) {
  if (!isSigned || width == 0)
    return 0;
  // The magnitude of the 64-bit minimum does not fit in int64_t, so the constant is returned in
  // place of the shift.
  if (width >= 64)
    return INT64_MIN;
  return -(int64_t(1) << (width - 1));
}

// Signed width 8 gives (1 << 7) - 1 = 127, unsigned width 8 gives (1 << 8) - 1 = 255.
int64_t QuantizedType::getDefaultMaximumForInteger(bool isSigned, unsigned width) {
  if (width == 0)
    return 0;
  if (isSigned)
    return width >= 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
  // The unsigned limit is one lower than the signed one because the shift here uses the full
  // width. At 63 bits INT64_MAX is the exact maximum; from 64 bits on it is the largest value the
  // return type can hold.
  return width >= 63 ? INT64_MAX : (int64_t(1) << width) - 1;
}

// Accepts a quantized type itself or a shaped type with quantized elements, whose shape is kept
// while the element type is swapped. Anything else, a null type included, gives a null Type, so
// callers must test the result.
Type QuantizedType::castToStorageType(Type type) {
  if (auto quantized = ruda::dyn_cast_if_present<QuantizedType>(type))
    return quantized.getStorageType();
  if (auto shaped = ruda::dyn_cast_if_present<ShapedType>(type))
    if (auto quantized = ruda::dyn_cast<QuantizedType>(shaped.getElementType()))
      return shaped.clone(Type(quantized.getStorageType()));
  return Type();
}

// Works like castToStorageType, with the same null result for other types, but puts the expressed
// float type in place of the quantized one.
Type QuantizedType::castToExpressedType(Type type) {
  if (auto quantized = ruda::dyn_cast_if_present<QuantizedType>(type))
    return quantized.getExpressedType();
  if (auto shaped = ruda::dyn_cast_if_present<ShapedType>(type))
    if (auto quantized = ruda::dyn_cast<QuantizedType>(shaped.getElementType()))
      return shaped.clone(quantized.getExpressedType());
  return Type();
}

/// The checks every quantized type shares.
static LogicalResult verifyQuantizedType(ruda::function_ref<InFlightDiagnostic()> emitError,
                                         unsigned flags, Type storageType, Type expressedType,
                                         int64_t storageTypeMin, int64_t storageTypeMax) {
  // The null-tolerant cast turns a missing storage type into a diagnostic.
  auto integer = ruda::dyn_cast_if_present<IntegerType>(storageType);
  if (!integer)
    return emitError() << "storage type must be an integer type, but got " << storageType;
  unsigned width = integer.getWidth();
  // Tested before the range check, so the default bounds below are computed only for widths 1 to
  // 32, where the int64_t shifts cannot overflow.
  if (width == 0 || width > 32)
    return emitError() << "illegal storage type size: " << width;
  bool isSigned = (flags & QuantizationFlags::Signed) != 0;
  // The range must hold at least two values and lie inside what the width and signedness can
  // represent. For signed 8-bit storage -128:127 passes, 5:5 fails as max is not above min, and
  // -129:127 fails on the minimum. With the Signed flag clear, -1:127 fails because the minimum is
  // 0.
  if (storageTypeMax <= storageTypeMin ||
      storageTypeMin < QuantizedType::getDefaultMinimumForInteger(isSigned, width) ||
      storageTypeMax > QuantizedType::getDefaultMaximumForInteger(isSigned, width))
    return emitError() << "illegal storage min and storage max: (" << storageTypeMin << ":"
                       << storageTypeMax << ")";
  if (!ruda::isa_and_present<FloatType>(expressedType))
    return emitError() << "expressed type must be a float type, but got " << expressedType;
  return success();
}

static LogicalResult verifyScale(ruda::function_ref<InFlightDiagnostic()> emitError, double scale) {
  // Written as a negated comparison so that NaN is rejected too: every comparison with NaN is
  // false. Infinity passes the first test and is caught by isfinite.
  if (!(scale > 0.0) || !std::isfinite(scale))
    return emitError() << "illegal scale: " << scale;
  return success();
}

//===----------------------------------------------------------------------===//
// UniformQuantizedType
//===----------------------------------------------------------------------===//

UniformQuantizedType UniformQuantizedType::get(unsigned flags, Type storageType, Type expressedType,
                                               double scale, int64_t zeroPoint,
                                               int64_t storageTypeMin, int64_t storageTypeMax) {
  // The context comes from the storage type, so it must not be null here. The arguments after the
  // context follow the order of the storage's getKey.
  return Base::get(storageType.getContext(), flags, storageType, expressedType, scale, zeroPoint,
                   storageTypeMin, storageTypeMax);
}

UniformQuantizedType UniformQuantizedType::getChecked(
    ruda::function_ref<InFlightDiagnostic()> emitError, unsigned flags, Type storageType,
    Type expressedType, double scale, int64_t zeroPoint, int64_t storageTypeMin,
    int64_t storageTypeMax) {
  // Verification has to come before get, which dereferences the storage type. On failure the
  // reason has been reported through emitError and the caller receives a null type.
  if (failed(verifyInvariants(emitError, flags, storageType, expressedType, scale, zeroPoint,
                              storageTypeMin, storageTypeMax)))
    return UniformQuantizedType();
  return get(flags, storageType, expressedType, scale, zeroPoint, storageTypeMin, storageTypeMax);
}

// Runs the shared checks first and the scale check only if they pass, so a bad type produces one
// diagnostic rather than several.
LogicalResult UniformQuantizedType::verifyInvariants(
    ruda::function_ref<InFlightDiagnostic()> emitError, unsigned flags, Type storageType,
    Type expressedType, double scale, int64_t zeroPoint, int64_t storageTypeMin,
    int64_t storageTypeMax) {
  if (failed(verifyQuantizedType(emitError, flags, storageType, expressedType, storageTypeMin,
                                 storageTypeMax)))
    return failure();
  return verifyScale(emitError, scale);
}

double UniformQuantizedType::getScale() const {
  return getImpl()->scale;
}

int64_t UniformQuantizedType::getZeroPoint() const {
  return getImpl()->zeroPoint;
}

//===----------------------------------------------------------------------===//
// UniformQuantizedPerAxisType
//===----------------------------------------------------------------------===//

UniformQuantizedPerAxisType UniformQuantizedPerAxisType::get(
    unsigned flags, Type storageType, Type expressedType, ArrayRef<double> scales,
    ArrayRef<int64_t> zeroPoints, int32_t quantizedDimension, int64_t storageTypeMin,
    int64_t storageTypeMax) {
  // The arrays need to stay valid only for the duration of this call, as the storage makes its own
  // copies.
  return Base::get(storageType.getContext(), flags, storageType, expressedType, scales, zeroPoints,
                   quantizedDimension, storageTypeMin, storageTypeMax);
}

UniformQuantizedPerAxisType UniformQuantizedPerAxisType::getChecked(
    ruda::function_ref<InFlightDiagnostic()> emitError, unsigned flags, Type storageType,
    Type expressedType, ArrayRef<double> scales, ArrayRef<int64_t> zeroPoints,
    int32_t quantizedDimension, int64_t storageTypeMin, int64_t storageTypeMax) {
  // Same contract as the per-tensor getChecked: diagnose and return null, or build the type from
  // arguments that have passed.
  if (failed(verifyInvariants(emitError, flags, storageType, expressedType, scales, zeroPoints,
                              quantizedDimension, storageTypeMin, storageTypeMax)))
    return UniformQuantizedPerAxisType();
  return get(flags, storageType, expressedType, scales, zeroPoints, quantizedDimension,
             storageTypeMin, storageTypeMax);
}

LogicalResult UniformQuantizedPerAxisType::verifyInvariants(
    ruda::function_ref<InFlightDiagnostic()> emitError, unsigned flags, Type storageType,
    Type expressedType, ArrayRef<double> scales, ArrayRef<int64_t> zeroPoints,
    int32_t quantizedDimension, int64_t storageTypeMin, int64_t storageTypeMax) {
  if (failed(verifyQuantizedType(emitError, flags, storageType, expressedType, storageTypeMin,
                                 storageTypeMax)))
    return failure();
  // Scales and zero points are parallel arrays, one pair per slice along the quantized dimension.
  // Equal, non-zero lengths are what lets printType index both with one counter.
  if (scales.empty() || scales.size() != zeroPoints.size())
    return emitError() << "illegal number of scales and zero points: " << scales.size() << ", "
                       << zeroPoints.size();
  // Stops at the first illegal scale, so only that one is reported.
  for (double scale : scales)
    if (failed(verifyScale(emitError, scale)))
      return failure();
  // Only a lower bound can be checked, because the type does not know the rank of the shape it
  // will be used in.
  if (quantizedDimension < 0)
    return emitError() << "illegal quantized dimension: " << quantizedDimension;
  return success();
}

ArrayRef<double> UniformQuantizedPerAxisType::getScales() const {
  return getImpl()->scales;
}

ArrayRef<int64_t> UniformQuantizedPerAxisType::getZeroPoints() const {
  return getImpl()->zeroPoints;
}

int32_t UniformQuantizedPerAxisType::getQuantizedDimension() const {
  return getImpl()->quantizedDimension;
}

//===----------------------------------------------------------------------===//
// Dialect and text form
//===----------------------------------------------------------------------===//

QuantDialect::QuantDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<QuantDialect>()) {
  // Registers both types with the dialect; a type added to this file has to be listed here too.
  addTypes<UniformQuantizedType, UniformQuantizedPerAxisType>();
}

QuantDialect::~QuantDialect() = default;

/// `scale[:zeroPoint]`.
static ParseResult parseScaleAndZeroPoint(DialectAsmParser &parser, double &scale,
                                          int64_t &zeroPoint) {
  // Reset first, so a scale without a suffix means zero point 0 whatever the caller passed in.
  zeroPoint = 0;
  if (parser.parseFloat(scale))
    return failure();
  // Once the colon has been consumed an integer must follow. Without a colon the second test is
  // not reached and the zero point stays 0.
  if (succeeded(parser.parseOptionalColon()) && parser.parseInteger(zeroPoint))
    return failure();
  return success();
}

// uniform<(i|u)N[<min:max>]:expressed[:axis], scale[:zp] | {scale[:zp], ...}>
static Type parseUniformType(DialectAsmParser &parser, SMLoc typeLoc) {
  KovaContext *context = parser.getContext();
  if (parser.parseLess())
    return Type();

  // Taken before the keyword is consumed, so that errors about the storage type point at its
  // spelling.
  SMLoc storageLoc = parser.getCurrentLocation();
  StringRef storageSpelling;
  unsigned width = 0;
  // The length test precedes the indexing, so a lone 'i' is refused before its digits are looked
  // at. getAsInteger returns true on failure, which also refuses spellings such as 'i8x'.
  if (failed(parser.parseOptionalKeyword(&storageSpelling)) || storageSpelling.size() < 2 ||
      (storageSpelling[0] != 'i' && storageSpelling[0] != 'u') ||
      storageSpelling.drop_front(1).getAsInteger(10, width)) {
    parser.emitError(storageLoc, "expected a storage type such as 'i8' or 'u8'");
    return Type();
  }
  // Checked here as well as in verifyQuantizedType, because the width is used below to compute
  // default bounds and create the integer type before that verifier runs.
  if (width == 0 || width > 32) {
    parser.emitError(storageLoc) << "illegal storage type size: " << width;
    return Type();
  }
  bool isSigned = storageSpelling[0] == 'i';
  unsigned flags = isSigned ? unsigned(QuantizationFlags::Signed) : 0u;
  // Start from the full range of the width; the optional bounds overwrite it. For 'u8' the range
  // stays 0 to 255 unless bounds follow.
  int64_t storageTypeMin = QuantizedType::getDefaultMinimumForInteger(isSigned, width);
  int64_t storageTypeMax = QuantizedType::getDefaultMaximumForInteger(isSigned, width);
  if (succeeded(parser.parseOptionalLess())) {
    // The bounds come as a pair, and giving just one is a parse error. Whether they are ordered
    // and fit the width is left to getChecked.
    if (parser.parseInteger(storageTypeMin) || parser.parseColon() ||
        parser.parseInteger(storageTypeMax) || parser.parseGreater())
      return Type();
  }

  Type expressedType;
  if (parser.parseColon() || parser.parseType(expressedType))
    return Type();
  // An optional rather than a plain integer, since axis 0 is valid and must differ from no axis at
  // all. Its presence alone selects the per-axis form below.
  std::optional<int32_t> axis;
  if (succeeded(parser.parseOptionalColon())) {
    int32_t dimension = 0;
    if (parser.parseInteger(dimension))
      return Type();
    axis = dimension;
  }
  if (parser.parseComma())
    return Type();

  // Signedness is not part of this integer type; it is carried by the flags, so 'i8' and 'u8'
  // share one storage type and differ in flags and bounds.
  Type storageType = IntegerType::get(context, width);
  // Called only when verification fails, and reports at the start of the whole type because the
  // broken rule may involve several of its parts.
  auto emitError = [&]() { return parser.emitError(typeLoc); };
  if (!axis) {
    double scale = 0;
    int64_t zeroPoint = 0;
    // The closing '>' is consumed before the type is built, so a syntax error is reported ahead of
    // any invariant failure.
    if (parseScaleAndZeroPoint(parser, scale, zeroPoint) || parser.parseGreater())
      return Type();
    return UniformQuantizedType::getChecked(emitError, flags, storageType, expressedType, scale,
                                            zeroPoint, storageTypeMin, storageTypeMax);
  }

  ruda::SmallVector<double, 8> scales;
  ruda::SmallVector<int64_t, 8> zeroPoints;
  // Pushes to both vectors only after a whole entry has parsed, keeping them the same length. For
  // '{0.5:2, 0.25}' they end up as 0.5, 0.25 and 2, 0.
  auto parseOne = [&]() -> ParseResult {
    double scale = 0;
    int64_t zeroPoint = 0;
    if (parseScaleAndZeroPoint(parser, scale, zeroPoint))
      return failure();
    scales.push_back(scale);
    zeroPoints.push_back(zeroPoint);
    return success();
  };
  if (parser.parseCommaSeparatedList(AsmParser::Delimiter::Braces, parseOne) ||
      parser.parseGreater())
    return Type();
  // The vectors are locals; handing them over as views works because the storage copies them when
  // it is constructed.
  return UniformQuantizedPerAxisType::getChecked(emitError, flags, storageType, expressedType,
                                                 scales, zeroPoints, *axis, storageTypeMin,
                                                 storageTypeMax);
}

// The location is saved before the mnemonic is read, so both the unknown-type error and later
// verification errors point at the beginning of the type. A null result signals failure.
Type QuantDialect::parseType(DialectAsmParser &parser) const {
  SMLoc loc = parser.getCurrentLocation();
  StringRef mnemonic;
  if (parser.parseKeyword(&mnemonic))
    return Type();
  if (mnemonic == "uniform")
    return parseUniformType(parser, loc);
  parser.emitError(loc) << "unknown quant type '" << mnemonic << "'";
  return Type();
}

static void printScaleAndZeroPoint(DialectAsmPrinter &printer, double scale, int64_t zeroPoint) {
  printer.printFloat(ruda::APFloat(scale));
  // A zero point of 0 is left out, matching the default in parseScaleAndZeroPoint.
  if (zeroPoint != 0)
    printer << ':' << zeroPoint;
}

// Writes the parts in the order parseUniformType reads them; a change to the syntax has to be made
// in both. A signed 8-bit type over f32 with bounds -127:127 on axis 3 starts as
// 'uniform<i8<-127:127>:f32:3, {'.
void QuantDialect::printType(Type type, DialectAsmPrinter &printer) const {
  auto quantized = ruda::cast<QuantizedType>(type);
  printer << "uniform<" << (quantized.isSigned() ? 'i' : 'u')
          << quantized.getStorageTypeIntegralWidth();
  // Default bounds are omitted because the parser restores them from the width and signedness.
  if (quantized.hasStorageTypeBounds())
    printer << '<' << quantized.getStorageTypeMin() << ':' << quantized.getStorageTypeMax() << '>';
  printer << ':';
  printer.printType(quantized.getExpressedType());
  if (auto uniform = ruda::dyn_cast<UniformQuantizedType>(type)) {
    printer << ", ";
    printScaleAndZeroPoint(printer, uniform.getScale(), uniform.getZeroPoint());
  } else {
    auto perAxis = ruda::cast<UniformQuantizedPerAxisType>(type);
    // The axis is printed even when it is 0, since the parser takes a missing axis to mean the
    // per-tensor form.
    printer << ':' << perAxis.getQuantizedDimension() << ", {";
    ArrayRef<double> scales = perAxis.getScales();
    ArrayRef<int64_t> zeroPoints = perAxis.getZeroPoints();
    // One index serves both arrays, which verifyInvariants requires to be of equal length.
    for (size_t i = 0; i < scales.size(); ++i) {
      if (i)
        printer << ", ";
      printScaleAndZeroPoint(printer, scales[i], zeroPoints[i]);
    }
    printer << '}';
  }
  printer << '>';
}
