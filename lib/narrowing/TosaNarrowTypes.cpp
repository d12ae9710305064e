// The passes "tosa-narrow-i64-to-i32" and "tosa-narrow-f64-to-f32": a full
// conversion of a function that turns 64-bit integer types into i32, or f64
// into f32, in its TOSA operations. Without "aggressive-rewrite" only a fixed
// list of operations is narrowed, each refusing when a value could change;
// with it every TOSA operation is rebuilt and attribute values saturate or
// round. Without "convert-function-boundaries" the signature stays and casts
// bridge the wide arguments and results.
#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/RewritePatterns.h"

#include "kova/Dialect/Func/Transforms/FuncConversions.h"
#include "kova/Dialect/Tosa/TosaInterfaces.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/Transforms/DialectConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

// The double view of a resource constant, instantiated inside the library
// only (lib/rewriting/TosaFolders.cpp).
extern template std::optional<ruda::ArrayRef<double>> kova::tosa::tryGetDenseResourceValues<double>(
    kova::ElementsAttr);

using namespace kova;
using namespace kova::tosa;

namespace {

enum class TosaNarrowKind { Int64ToInt32 = 0, Float64ToFloat32 = 1 };

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

/// Whether `type` is the wide scalar type of the kind.
template <TosaNarrowKind Kind>
bool isWideScalar(Type type) {
  if constexpr (Kind == TosaNarrowKind::Int64ToInt32)
    return ruda::isa<IntegerType>(type) && type.isInteger(64);
  else
    return type.isF64();
}

/// Whether `type`, or its element type when it is shaped, is the wide type.
template <TosaNarrowKind Kind>
bool typeNeedsConversion(Type type) {
  Type element = type;
  if (auto shaped = ruda::dyn_cast<ShapedType>(type))
    element = shaped.getElementType();
  if constexpr (Kind == TosaNarrowKind::Float64ToFloat32)
    if (ruda::isa<IntegerType>(element))
      return false;
  return isWideScalar<Kind>(element);
}

//===----------------------------------------------------------------------===//
// Value rules
//===----------------------------------------------------------------------===//

/// A 64-bit value of a type with `isUnsigned` signedness narrowed to `width`
/// bits: exactly when it fits, saturated when aggressive. Unsigned values
/// are read as unsigned, so one with the top bit set is large, not negative.
std::optional<ruda::APInt> convertIntegerConstant(IntegerType type, const ruda::APInt &value,
                                                  bool aggressive, bool isUnsigned = false) {
  unsigned width = type.getWidth();
  if (isUnsigned && value.getBitWidth() > width) {
    ruda::APInt max = ruda::APInt::getSignedMaxValue(width).zext(value.getBitWidth());
    if (value.ugt(max)) {
      if (!aggressive)
        return std::nullopt;
      return ruda::APInt::getSignedMaxValue(width);
    }
    return value.trunc(width);
  }
  if (aggressive)
    return value.truncSSat(width);
  unsigned bitWidth = value.getBitWidth();
  unsigned significant =
      bitWidth - (value.isNegative() ? value.countLeadingOnes() : value.countLeadingZeros()) + 1;
  if (significant > width)
    return std::nullopt;
  return value.sextOrTrunc(width);
}

/// `value` in the semantics of `type`: exactly, or rounded when aggressive.
std::optional<ruda::APFloat> convertFloatConstant(FloatType type, const ruda::APFloat &value,
                                                  bool aggressive) {
  ruda::APFloat copy = value;
  bool losesInfo = false;
  (void)copy.convert(type.getFloatSemantics(), ruda::RoundingMode::NearestTiesToEven, &losesInfo);
  if (losesInfo && !aggressive)
    return std::nullopt;
  return copy;
}

bool isUnsignedType(Type type) {
  auto integer = ruda::dyn_cast<IntegerType>(type);
  return integer && integer.isUnsigned();
}

template <TosaNarrowKind Kind>
FailureOr<Attribute> tryConvertScalarAttribute(Attribute attr, bool aggressive) {
  if constexpr (Kind == TosaNarrowKind::Int64ToInt32) {
    auto intAttr = ruda::dyn_cast_if_present<IntegerAttr>(attr);
    if (!intAttr)
      return attr;
    auto type = ruda::dyn_cast<IntegerType>(intAttr.getType());
    if (!type || type.getWidth() != 64)
      return attr;
    auto narrow = IntegerType::get(attr.getContext(), 32, IntegerType::Signless);
    std::optional<ruda::APInt> value =
        convertIntegerConstant(narrow, intAttr.getValue(), aggressive, type.isUnsigned());
    if (!value)
      return failure();
    return Attribute(IntegerAttr::get(narrow, *value));
  } else {
    auto floatAttr = ruda::dyn_cast_if_present<FloatAttr>(attr);
    if (!floatAttr)
      return attr;
    auto type = ruda::dyn_cast<FloatType>(floatAttr.getType());
    if (!type || !floatAttr.getType().isF64())
      return attr;
    auto narrow = ruda::cast<FloatType>(Float32Type::get(attr.getContext()));
    std::optional<ruda::APFloat> value =
        convertFloatConstant(narrow, floatAttr.getValue(), aggressive);
    if (!value)
      return failure();
    return Attribute(FloatAttr::get(narrow, *value));
  }
}

/// The converted shaped type of `type`, or null.
ShapedType convertShaped(ShapedType type, const TypeConverter &converter) {
  return ruda::dyn_cast_if_present<ShapedType>(converter.convertType(type));
}

/// How the values of a constant are read and judged.
struct HostValueRule {
  /// Integers: the 64-bit values are unsigned.
  bool isUnsigned = false;
  /// Floats: a NaN is judged by the APFloat conversion, which keeps its
  /// payload when it fits (dense constants), rather than by the round trip,
  /// in which a NaN never equals itself and is refused (resources).
  bool nanAsAPFloat = false;
};

/// The value rules on host data: the kind's wide and narrow C++ types and
/// a loop that narrows a run of values in one pass. The results are those of
/// convertIntegerConstant and convertFloatConstant, apart from the NaN rule
/// of resources.
template <TosaNarrowKind Kind>
struct HostValues;

template <>
struct HostValues<TosaNarrowKind::Int64ToInt32> {
  using Wide = int64_t;
  using Narrow = int32_t;

  /// Narrows `in` into `out`, saturating; whether every value fitted.
  static bool narrow(const int64_t *__restrict in, int32_t *__restrict out, size_t count,
                     HostValueRule rule) {
    bool isUnsigned = rule.isUnsigned;
    // First the plain truncation, which is all that fitting values need. An
    // unsigned value fits when it is below 2^31; a signed one when, moved up
    // by 2^31, it is below 2^32.
    uint64_t outside = 0;
    uint64_t bias = isUnsigned ? 0 : uint64_t(1) << 31;
    unsigned shift = isUnsigned ? 31 : 32;
    for (size_t i = 0; i < count; ++i) {
      uint64_t value = uint64_t(in[i]);
      outside |= (value + bias) >> shift;
      out[i] = int32_t(value);
    }
    if (outside == 0)
      return true;
    for (size_t i = 0; i < count; ++i) {
      int64_t value = in[i];
      if (isUnsigned)
        out[i] = int32_t(std::min(uint64_t(value), uint64_t(kInt32Max)));
      else
        out[i] = int32_t(std::clamp(value, kInt32Min, kInt32Max));
    }
    return false;
  }
};

template <>
struct HostValues<TosaNarrowKind::Float64ToFloat32> {
  using Wide = double;
  using Narrow = float;

  /// Narrows `in` into `out`, rounding to nearest even; whether every value
  /// was exact.
  static bool narrow(const double *__restrict in, float *__restrict out, size_t count,
                     HostValueRule rule) {
    bool exact = true;
    bool anyNaN = false;
    for (size_t i = 0; i < count; ++i) {
      double value = in[i];
      float narrow = static_cast<float>(value);
      anyNaN |= value != value;
      exact &= static_cast<double>(narrow) == value;
      out[i] = narrow;
    }
    if (!anyNaN || !rule.nanAsAPFloat)
      return exact;
    exact = true;
    for (size_t i = 0; i < count; ++i) {
      double value = in[i];
      if (value == value) {
        exact &= static_cast<double>(out[i]) == value;
        continue;
      }
      bool losesInfo = false;
      ruda::APFloat converted(value);
      (void)converted.convert(ruda::APFloat::IEEEsingle(), ruda::RoundingMode::NearestTiesToEven,
                              &losesInfo);
      exact &= !losesInfo;
      uint32_t bits = uint32_t(converted.bitcastToAPInt().getZExtValue());
      std::memcpy(&out[i], &bits, sizeof(bits));
    }
    return exact;
  }
};

/// Narrows `values` into `out` (as many elements); false as soon as a block
/// holds a value that would change, unless aggressive.
template <TosaNarrowKind Kind>
bool narrowHostValues(ArrayRef<typename HostValues<Kind>::Wide> values,
                      typename HostValues<Kind>::Narrow *out, bool aggressive, HostValueRule rule) {
  // Blocks small enough to stop soon after a value that does not fit, large
  // enough to keep the loop's checks out of the way.
  constexpr size_t kBlock = 4096;
  for (size_t begin = 0; begin < values.size(); begin += kBlock) {
    size_t count = std::min(kBlock, values.size() - begin);
    bool exact = HostValues<Kind>::narrow(values.data() + begin, out + begin, count, rule);
    if (!exact && !aggressive)
      return false;
  }
  return true;
}

/// Whether `type` is the narrow element type of the kind, which the host
/// loops write: i32 or f32.
template <TosaNarrowKind Kind>
bool isNarrowScalar(Type type) {
  if constexpr (Kind == TosaNarrowKind::Int64ToInt32)
    return ruda::isa<IntegerType>(type) && type.isInteger(32);
  else
    return type.isF32();
}

/// A dense constant of the wide element type narrowed in one pass over its
/// storage, which holds the values in host order (one value for a splat).
template <TosaNarrowKind Kind>
FailureOr<Attribute> narrowDenseElements(ShapedType type, DenseElementsAttr attr,
                                         const TypeConverter &converter, bool aggressive) {
  using Wide = typename HostValues<Kind>::Wide;
  using Narrow = typename HostValues<Kind>::Narrow;
  if (!isWideScalar<Kind>(type.getElementType()))
    return Attribute(attr);
  ShapedType converted = convertShaped(type, converter);
  if (!converted || !isNarrowScalar<Kind>(converted.getElementType()) ||
      !isWideScalar<Kind>(attr.getElementType()))
    return failure();
  ArrayRef<char> raw = attr.getRawData();
  size_t count = raw.size() / sizeof(Wide);
  // The storage is aligned for any element type.
  ArrayRef<Wide> values(reinterpret_cast<const Wide *>(raw.data()), count);
  DenseElementsAttr::OwnedRawBuffer buffer(count * sizeof(Narrow));
  HostValueRule rule{isUnsignedType(type.getElementType()), /*nanAsAPFloat=*/true};
  if (!narrowHostValues<Kind>(values, reinterpret_cast<Narrow *>(buffer.data()), aggressive, rule))
    return failure();
  DenseElementsAttr narrowed =
      DenseElementsAttr::getFromOwnedRawBuffer(converted, std::move(buffer));
  if (!narrowed)
    return failure();
  return Attribute(narrowed);
}

template <TosaNarrowKind Kind>
FailureOr<Attribute> convertDenseIntElementsAttr(ShapedType type, DenseIntElementsAttr attr,
                                                 const TypeConverter &converter, bool aggressive) {
  static_assert(Kind == TosaNarrowKind::Int64ToInt32);
  return narrowDenseElements<Kind>(type, attr, converter, aggressive);
}

template <TosaNarrowKind Kind>
FailureOr<Attribute> convertDenseFPElementsAttr(ShapedType type, DenseFPElementsAttr attr,
                                                const TypeConverter &converter, bool aggressive) {
  static_assert(Kind == TosaNarrowKind::Float64ToFloat32);
  return narrowDenseElements<Kind>(type, attr, converter, aggressive);
}

template <TosaNarrowKind Kind>
FailureOr<Attribute> convertDenseResourceElementsAttr(ShapedType type,
                                                      DenseResourceElementsAttr attr,
                                                      const TypeConverter &converter,
                                                      bool aggressive) {
  using Wide = typename HostValues<Kind>::Wide;
  using Narrow = typename HostValues<Kind>::Narrow;
  if (!kova::detail::DenseResourceElementsAttrBase<Wide>::classof(attr))
    return Attribute(attr);
  ShapedType converted = convertShaped(type, converter);
  if (!converted)
    return failure();
  std::optional<ArrayRef<Wide>> values = tryGetDenseResourceValues<Wide>(attr);
  if (!values)
    return failure();

  AsmResourceBlob blob =
      HeapAsmResourceBlob::allocate(values->size() * sizeof(Narrow), alignof(Narrow), true);
  auto *out = reinterpret_cast<Narrow *>(blob.getMutableData().data());
  HostValueRule rule{isUnsignedType(attr.getElementType()), /*nanAsAPFloat=*/false};
  if (!narrowHostValues<Kind>(*values, out, aggressive, rule))
    return failure();

  // The narrowed data goes under a fresh key: the old blob may be used
  // elsewhere, with its own 64-bit type, and stays as it is.
  KovaContext *context = attr.getContext();
  context->getOrLoadDialect("builtin");
  auto &manager = DenseResourceElementsHandle::getManagerInterface(context);
  std::string key = attr.getRawHandle().getKey().str() + "_narrowed";
  DenseResourceElementsHandle handle = manager.insert(key, std::move(blob));
  return Attribute(DenseResourceElementsAttr::get(converted, handle));
}

TypeConverter::AttributeConversionResult toResult(FailureOr<Attribute> converted) {
  if (failed(converted))
    return TypeConverter::AttributeConversionResult::abort();
  return TypeConverter::AttributeConversionResult::result(*converted);
}

//===----------------------------------------------------------------------===//
// Generic rebuild
//===----------------------------------------------------------------------===//

template <TosaNarrowKind Kind>
LogicalResult convertGenericOp(Operation *op, ValueRange operands,
                               ConversionPatternRewriter &rewriter, const TypeConverter *converter,
                               bool aggressive) {
  ruda::SmallVector<Type, 4> resultTypes;
  if (failed(converter->convertTypes(op->getResultTypes(), resultTypes)))
    return failure();

  ruda::SmallVector<Block *, 2> successors(op->getSuccessors().begin(), op->getSuccessors().end());
  OperationState state(op->getLoc(), op->getName(), operands, resultTypes, {}, successors);
  for (const NamedAttribute &named : op->getAttrDictionary().getValue()) {
    Attribute value = named.getValue();
    // An attribute tied to a type that needs converting goes through the
    // converter's type-attribute rules; `reason` is posted when they refuse.
    auto convertTypedValue = [&](Type type, const char *reason) -> LogicalResult {
      if (!typeNeedsConversion<Kind>(type))
        return success();
      std::optional<Attribute> converted = converter->convertTypeAttribute(type, value);
      if (!converted)
        return rewriter.notifyMatchFailure(op, reason);
      value = *converted;
      return success();
    };
    if (ruda::isa<IntegerAttr, FloatAttr>(value)) {
      FailureOr<Attribute> converted = tryConvertScalarAttribute<Kind>(value, aggressive);
      if (failed(converted))
        return rewriter.notifyMatchFailure(
            op,
            "Scalar attribute narrowing would lose precision; enable aggressive rewrite to "
            "override.");
      value = *converted;
    } else if (auto typeAttr = ruda::dyn_cast<TypeAttr>(value)) {
      if (failed(convertTypedValue(typeAttr.getValue(), "Failed to convert type attribute.")))
        return failure();
    } else if (auto dense = ruda::dyn_cast<DenseElementsAttr>(value)) {
      if (failed(convertTypedValue(dense.getType(),
                                   "Failed to convert dense elements attribute without precision "
                                   "loss; enable aggressive rewrite to override.")))
        return failure();
    } else if (auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(value)) {
      if (failed(convertTypedValue(resource.getType(),
                                   "Failed to convert dense resource elements attribute without "
                                   "precision loss; enable aggressive rewrite to override.")))
        return failure();
    }
    state.attributes.push_back(NamedAttribute(named.getName(), value));
  }

  // The new operation exists before the regions move into it, so that a
  // failing block conversion leaves the driver a change it can undo.
  for (unsigned i = 0, e = op->getNumRegions(); i < e; ++i)
    state.addRegion();
  Operation *newOp = rewriter.create(state);
  for (auto [oldRegion, newRegion] : ruda::zip(op->getRegions(), newOp->getRegions())) {
    rewriter.inlineRegionBefore(oldRegion, newRegion, newRegion.end());
    if (failed(rewriter.convertRegionTypes(&newRegion, *converter)))
      return failure();
  }
  rewriter.replaceOp(op, newOp->getResults());
  return success();
}

template <TosaNarrowKind Kind>
class ConvertGenericOp : public ConversionPattern {
public:
  ConvertGenericOp(const TypeConverter &converter, KovaContext *context, bool aggressive)
      : ConversionPattern(converter, MatchAnyOpTypeTag(), 0, context), aggressive(aggressive) {}

  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    if (!ruda::isa<TosaOp>(op))
      return rewriter.notifyMatchFailure(
          op, "Support for operations other than TOSA has not been implemented.");
    return convertGenericOp<Kind>(op, ValueRange(operands), rewriter, getTypeConverter(),
                                  aggressive);
  }

private:
  bool aggressive;
};

//===----------------------------------------------------------------------===//
// Typed patterns
//===----------------------------------------------------------------------===//

template <typename Op, TosaNarrowKind Kind>
class ConvertTypedOp : public OpConversionPattern<Op> {
public:
  using OpConversionPattern<Op>::OpConversionPattern;
  using typename OpConversionPattern<Op>::OpAdaptor;

  LogicalResult matchAndRewrite(Op op, OpAdaptor adaptor,
                                ConversionPatternRewriter &rewriter) const override {
    return convertGenericOp<Kind>(op.getOperation(), adaptor.getOperands(), rewriter,
                                  this->getTypeConverter(), false);
  }
};

class ConvertArgMaxOpWithBoundsChecking : public OpConversionPattern<ArgMaxOp> {
public:
  using OpConversionPattern::OpConversionPattern;

  LogicalResult matchAndRewrite(ArgMaxOp op, OpAdaptor adaptor,
                                ConversionPatternRewriter &rewriter) const override {
    uint32_t axis = uint32_t(op.getAxis());
    auto inputType = ruda::dyn_cast<ShapedType>(adaptor.getInput().getType());
    if (!inputType || !inputType.hasRank() || axis >= uint64_t(inputType.getRank()) ||
        inputType.getShape()[axis] == ShapedType::kDynamic)
      return rewriter.notifyMatchFailure(op,
                                         "Requires a static axis dimension for bounds checking.");
    if (inputType.getShape()[axis] >= kInt32Max)
      return rewriter.notifyMatchFailure(op, "Axis dimension is too large to narrow safely.");
    Type resultType = getTypeConverter()->convertType(op.getOutput().getType());
    // The rebuilt operation keeps the NaN mode of the matched one.
    auto newOp = ArgMaxOp::create(rewriter, op.getLoc(), resultType, adaptor.getInput(),
                                  int32_t(axis), op.getNanModeAttr());
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

template <TosaNarrowKind Kind>
class ConvertClampOpWithBoundsChecking : public OpConversionPattern<ClampOp> {
public:
  using OpConversionPattern::OpConversionPattern;

  LogicalResult matchAndRewrite(ClampOp op, OpAdaptor adaptor,
                                ConversionPatternRewriter &rewriter) const override {
    auto minAttr = ruda::dyn_cast_if_present<IntegerAttr>(op.getMinValAttr());
    auto maxAttr = ruda::dyn_cast_if_present<IntegerAttr>(op.getMaxValAttr());
    if (!minAttr || !maxAttr)
      return rewriter.notifyMatchFailure(op, "Clamp attributes must be integer constants.");
    // Both bounds against both ends; unsigned bounds read as unsigned.
    auto inRange = [](IntegerAttr bound) {
      if (isUnsignedType(bound.getType()))
        return bound.getValue().getZExtValue() <= uint64_t(kInt32Max);
      int64_t value = bound.getInt();
      return value >= kInt32Min && value <= kInt32Max;
    };
    if (!inRange(minAttr) || !inRange(maxAttr))
      return rewriter.notifyMatchFailure(
          op, "Clamp bounds exceed int32 range. Narrowing may lose data.");
    auto resultType =
        ruda::dyn_cast_if_present<ShapedType>(getTypeConverter()->convertType(op.getType()));
    if (!resultType)
      return failure();
    auto elementType = ruda::dyn_cast<IntegerType>(resultType.getElementType());
    if (!elementType)
      return failure();
    auto lower = IntegerAttr::get(elementType, int64_t(minAttr.getValue().getZExtValue()));
    auto upper = IntegerAttr::get(elementType, int64_t(maxAttr.getValue().getZExtValue()));
    if (!isUnsignedType(minAttr.getType()))
      lower = IntegerAttr::get(elementType, minAttr.getInt());
    if (!isUnsignedType(maxAttr.getType()))
      upper = IntegerAttr::get(elementType, maxAttr.getInt());
    auto newOp = ClampOp::create(rewriter, op.getLoc(), Type(resultType), adaptor.getInput(),
                                 Attribute(lower), Attribute(upper), op.getNanModeAttr());
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

/// Whether a float type holds values outside the signed 32-bit range.
bool exceedsInt32Range(Type type) {
  return type.isF32() || type.isF64() || ruda::isa<BFloat16Type, Float8E8M0FNUType>(type);
}

template <TosaNarrowKind Kind>
class ConvertCastOpWithBoundsChecking : public OpConversionPattern<CastOp> {
public:
  using OpConversionPattern::OpConversionPattern;

  LogicalResult matchAndRewrite(CastOp op, OpAdaptor adaptor,
                                ConversionPatternRewriter &rewriter) const override {
    auto inputType = ruda::dyn_cast<ShapedType>(adaptor.getInput().getType());
    auto outputType = ruda::dyn_cast<ShapedType>(op.getOutput().getType());
    if (!inputType || !outputType)
      return failure();
    Type inElement = inputType.getElementType();
    Type outElement = outputType.getElementType();
    bool narrowing = false;
    if constexpr (Kind == TosaNarrowKind::Int64ToInt32) {
      auto inInt = ruda::dyn_cast<IntegerType>(inElement);
      auto outInt = ruda::dyn_cast<IntegerType>(outElement);
      if (inInt && outInt && inInt.getWidth() > outInt.getWidth())
        narrowing = true;
      // A float cast to a 64-bit integer would saturate at 32 bits instead.
      if (ruda::isa<FloatType>(inElement) && isWideScalar<Kind>(outElement) &&
          exceedsInt32Range(inElement))
        narrowing = true;
    } else {
      if (ruda::isa<FloatType>(inElement) && ruda::isa<FloatType>(outElement) &&
          inElement.getIntOrFloatBitWidth() > outElement.getIntOrFloatBitWidth())
        narrowing = true;
      // An integer of more than 24 bits is not exact in f32.
      auto inInt = ruda::dyn_cast<IntegerType>(inElement);
      if (inInt && inInt.getWidth() > 24 && isWideScalar<Kind>(outElement))
        narrowing = true;
    }
    if (narrowing)
      return rewriter.notifyMatchFailure(op, "Narrowing cast may lead to data loss.");
    Type resultType = getTypeConverter()->convertType(op.getOutput().getType());
    auto newOp = CastOp::create(rewriter, op.getLoc(), resultType, adaptor.getInput());
    if (BoolAttr inputUnsigned = op.getInputUnsignedAttr())
      newOp->setAttr("input_unsigned", inputUnsigned);
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

//===----------------------------------------------------------------------===//
// The run
//===----------------------------------------------------------------------===//

template <TosaNarrowKind Kind>
LogicalResult runTosaNarrowing(Operation *operation, bool aggressive, bool convertBoundaries) {
  KovaContext *context = operation->getLoc().getContext();

  TypeConverter converter;
  converter.registerConversion([](Type type) { return type; });
  converter.registerConversion([](IntegerType type) -> Type {
    if constexpr (Kind == TosaNarrowKind::Int64ToInt32)
      if (type.getWidth() == 64)
        return IntegerType::get(type.getContext(), 32, IntegerType::Signless);
    return type;
  });
  converter.registerConversion([](FloatType type) -> Type {
    if constexpr (Kind == TosaNarrowKind::Float64ToFloat32)
      if (type.isF64())
        return Float32Type::get(type.getContext());
    return type;
  });
  converter.registerConversion([&converter](RankedTensorType type) -> Type {
    Type element = type.getElementType();
    if (!typeNeedsConversion<Kind>(element))
      return type;
    Type converted = converter.convertType(element);
    if (!converted || converted == element)
      return type;
    return RankedTensorType::get(type.getShape(), converted, type.getEncoding());
  });
  converter.registerConversion([&converter](UnrankedTensorType type) -> Type {
    Type element = type.getElementType();
    if (!typeNeedsConversion<Kind>(element))
      return type;
    Type converted = converter.convertType(element);
    if (!converted || converted == element)
      return type;
    return UnrankedTensorType::get(converted);
  });

  auto materialize = [](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
    if (inputs.size() != 1)
      return Value();
    return CastOp::create(builder, loc, type, inputs.front()).getResult();
  };
  converter.addSourceMaterialization(materialize);
  converter.addTargetMaterialization(materialize);

  converter.registerTypeAttributeConversion(
      [&converter, aggressive](ShapedType type, DenseResourceElementsAttr attr) {
        return toResult(convertDenseResourceElementsAttr<Kind>(type, attr, converter, aggressive));
      });
  if constexpr (Kind == TosaNarrowKind::Int64ToInt32) {
    converter.registerTypeAttributeConversion([aggressive](IntegerType, IntegerAttr attr) {
      return toResult(tryConvertScalarAttribute<Kind>(attr, aggressive));
    });
    converter.registerTypeAttributeConversion(
        [&converter, aggressive](ShapedType type, DenseIntElementsAttr attr) {
          return toResult(convertDenseIntElementsAttr<Kind>(type, attr, converter, aggressive));
        });
  } else {
    converter.registerTypeAttributeConversion([aggressive](FloatType, FloatAttr attr) {
      return toResult(tryConvertScalarAttribute<Kind>(attr, aggressive));
    });
    converter.registerTypeAttributeConversion(
        [&converter, aggressive](ShapedType type, DenseFPElementsAttr attr) {
          return toResult(convertDenseFPElementsAttr<Kind>(type, attr, converter, aggressive));
        });
  }

  using Action = ConversionTarget::LegalizationAction;
  ConversionTarget target(*context);
  target.setDialectAction({"tosa"}, Action::Dynamic);
  target.setLegalityCallback({"tosa"}, [&converter](Operation *op) {
    return converter.isLegal(op->getResultTypes()) && converter.isLegal(op->getOperandTypes());
  });
  if (convertBoundaries) {
    target.addDynamicallyLegalOp("func.func", [&converter](Operation *op) {
      auto func = ruda::cast<func::FuncOp>(op);
      return converter.isSignatureLegal(func.getFunctionType()) &&
             converter.isLegal(func.getBody());
    });
    target.addDynamicallyLegalOp("func.return", [](Operation *op) {
      Operation *parent = op->getParentOp();
      while (parent && !ruda::isa<func::FuncOp>(parent))
        parent = parent->getParentOp();
      // A return outside any function has no signature to match.
      if (!parent)
        return true;
      ArrayRef<Type> results = ruda::cast<func::FuncOp>(parent).getFunctionType().getResults();
      TypeRange operands = op->getOperandTypes();
      if (operands.size() != results.size())
        return false;
      for (size_t i = 0; i < results.size(); ++i)
        if (operands[i] != results[i])
          return false;
      return true;
    });
  } else {
    target.addDynamicallyLegalOp("func.func", [](Operation *) { return true; });
    target.addDynamicallyLegalOp("func.return", [](Operation *) { return true; });
  }

  RewritePatternSet patterns(context);
  if (convertBoundaries) {
    populateFunctionOpInterfaceTypeConversionPattern("func.func", patterns, converter, 1);
    populateReturnOpTypeConversionPattern(patterns, converter, 1);
  }
  if (aggressive) {
    patterns.add<ConvertGenericOp<Kind>>(converter, context, true);
  } else {
    if constexpr (Kind == TosaNarrowKind::Int64ToInt32)
      patterns.add<ConvertArgMaxOpWithBoundsChecking, ConvertClampOpWithBoundsChecking<Kind>>(
          converter, context);
    patterns.add<ConvertTypedOp<ConstOp, Kind>, ConvertTypedOp<ConcatOp, Kind>,
                 ConvertTypedOp<PadOp, Kind>, ConvertTypedOp<ReshapeOp, Kind>,
                 ConvertTypedOp<ReverseOp, Kind>, ConvertTypedOp<SliceOp, Kind>,
                 ConvertTypedOp<TileOp, Kind>, ConvertTypedOp<TransposeOp, Kind>,
                 ConvertTypedOp<IdentityOp, Kind>, ConvertCastOpWithBoundsChecking<Kind>,
                 ConvertTypedOp<IfOp, Kind>, ConvertTypedOp<WhileOp, Kind>,
                 ConvertTypedOp<YieldOp, Kind>>(converter, context);
  }

  FrozenRewritePatternSet frozen(std::move(patterns));
  return applyFullConversion(operation, target, frozen, ConversionConfig());
}

class TosaNarrowI64ToI32 : public impl::TosaNarrowI64ToI32PassBase<TosaNarrowI64ToI32> {
public:
  void runOnOperation() override {
    if (failed(runTosaNarrowing<TosaNarrowKind::Int64ToInt32>(getOperation(), aggressiveRewrite,
                                                              convertFunctionBoundaries)))
      markPassFailed();
  }
};

class TosaNarrowF64ToF32 : public impl::TosaNarrowF64ToF32PassBase<TosaNarrowF64ToF32> {
public:
  void runOnOperation() override {
    if (failed(runTosaNarrowing<TosaNarrowKind::Float64ToFloat32>(getOperation(), aggressiveRewrite,
                                                                  convertFunctionBoundaries)))
      markPassFailed();
  }
};

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaNarrowI64ToI32Pass, TosaNarrowI64ToI32)
TOSA_PASS_CONSTRUCTORS(TosaNarrowF64ToF32Pass, TosaNarrowF64ToF32)
