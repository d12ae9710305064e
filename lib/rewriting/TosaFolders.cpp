// Constant folds of TOSA operations: reductions, transposes and reciprocals
// of constants become new tosa.const operations, computed at compile time.
// Also the typed view of resource-blob constants that the folds read.
#include "tosa-transforms/RewritePatterns.h"

#include "ElementPermutation.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/IndexingUtils.h"
#include "kova/IR/Matchers.h"
#include "kova/Rewrite/PatternMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

using namespace kova;
using namespace kova::tosa;

//===----------------------------------------------------------------------===//
// Resource blobs
//===----------------------------------------------------------------------===//

template <typename T>
std::optional<ruda::ArrayRef<T>> kova::tosa::tryGetDenseResourceValues(ElementsAttr attr) {
  auto resource = ruda::dyn_cast_if_present<DenseResourceElementsAttr>(Attribute(attr));
  if (!resource)
    return std::nullopt;
  AsmResourceBlob *blob = resource.getRawHandle().getBlob();
  if (!blob || !DenseElementsAttr::isValidRawBuffer(attr.getShapedType(), blob->getData()))
    return std::nullopt;
  // The typed view checks alignment (and, for bool, that every byte is 0 or
  // 1); it is built without its element-type test, which is not wanted here.
  return kova::detail::DenseResourceElementsAttrBase<T>(resource.getImpl()).tryGetAsArrayRef();
}

template KOVA_EXPORT std::optional<ruda::ArrayRef<bool>>
    kova::tosa::tryGetDenseResourceValues<bool>(ElementsAttr);
template KOVA_EXPORT std::optional<ruda::ArrayRef<int8_t>>
    kova::tosa::tryGetDenseResourceValues<int8_t>(ElementsAttr);
template KOVA_EXPORT std::optional<ruda::ArrayRef<int16_t>>
    kova::tosa::tryGetDenseResourceValues<int16_t>(ElementsAttr);
template KOVA_EXPORT std::optional<ruda::ArrayRef<int32_t>>
    kova::tosa::tryGetDenseResourceValues<int32_t>(ElementsAttr);
template KOVA_EXPORT std::optional<ruda::ArrayRef<int64_t>>
    kova::tosa::tryGetDenseResourceValues<int64_t>(ElementsAttr);
template KOVA_EXPORT std::optional<ruda::ArrayRef<float>>
    kova::tosa::tryGetDenseResourceValues<float>(ElementsAttr);
// Not exported: the narrowing pass reads f64 resources through it.
template std::optional<ruda::ArrayRef<double>> kova::tosa::tryGetDenseResourceValues<double>(
    ElementsAttr);

//===----------------------------------------------------------------------===//
// Reductions
//===----------------------------------------------------------------------===//

namespace {

/// The combining step of each reduction, on values of the element width.
/// Maximum and minimum compare as the element type reads: unsigned for
/// unsigned integers and i1, signed otherwise.
template <typename Op>
ruda::APInt combine(const ruda::APInt &acc, const ruda::APInt &x, bool isUnsigned) {
  if constexpr (std::is_same_v<Op, ReduceAllOp>) {
    return acc & x;
  } else if constexpr (std::is_same_v<Op, ReduceAnyOp>) {
    return acc | x;
  } else if constexpr (std::is_same_v<Op, ReduceMaxOp>) {
    bool less = isUnsigned ? acc.ult(x) : acc.slt(x);
    return less ? x : acc;
  } else if constexpr (std::is_same_v<Op, ReduceMinOp>) {
    bool lessOrEqual = isUnsigned ? acc.ule(x) : acc.sle(x);
    return lessOrEqual ? acc : x;
  } else if constexpr (std::is_same_v<Op, ReduceProductOp>) {
    return acc * x;
  } else {
    static_assert(std::is_same_v<Op, ReduceSumOp>);
    return acc + x;
  }
}

/// The input shape with the axis set to 1: the only result shape a
/// reduction along `axis` can have.
bool isReducedShape(ArrayRef<int64_t> input, ArrayRef<int64_t> result, size_t axis) {
  if (input.size() != result.size())
    return false;
  for (size_t d = 0; d < input.size(); ++d)
    if (result[d] != (d == axis ? 1 : input[d]))
      return false;
  return true;
}

// reduce(const) => const
template <typename Op>
class ReduceConstantOptimization : public OpRewritePattern<Op> {
public:
  ReduceConstantOptimization(KovaContext *context, bool aggressiveReduceConstant)
      : OpRewritePattern<Op>(context), aggressiveReduceConstant(aggressiveReduceConstant) {}

  LogicalResult matchAndRewrite(Op op, PatternRewriter &rewriter) const override {
    Value input = op.getInput();
    auto constOp = ruda::dyn_cast_if_present<ConstOp>(input.getDefiningOp());
    if (!constOp)
      return rewriter.notifyMatchFailure(op, "reduce input must be const operation");
    if (!aggressiveReduceConstant && !input.hasOneUse())
      return rewriter.notifyMatchFailure(op, "input operation has more than one user");

    auto resultType = ruda::dyn_cast<ShapedType>(op.getOutput().getType());
    if (!resultType || !resultType.hasRank() || !resultType.hasStaticShape())
      return rewriter.notifyMatchFailure(op, "result type shape is not static");

    uint64_t axis = uint64_t(uint32_t(op.getAxis()));
    ElementsAttr values = constOp.getValues();
    ShapedType inputType = values ? values.getShapedType() : ShapedType();
    if (!inputType || !ruda::isa<IntegerType>(inputType.getElementType()))
      return rewriter.notifyMatchFailure(op, "reduce input currently supported with integer type");

    // What a verified reduction guarantees is checked again, silently, so
    // that no index below leaves its list.
    auto elements = values.tryGetValues<ruda::APInt>();
    if (failed(elements) || !inputType.hasRank() || axis >= uint64_t(inputType.getRank()))
      return failure();
    ArrayRef<int64_t> inputShape = inputType.getShape();
    if (!isReducedShape(inputShape, resultType.getShape(), size_t(axis)) ||
        resultType.getElementType() != inputType.getElementType())
      return failure();
    int64_t inputCount = inputType.getNumElements();
    int64_t resultCount = resultType.getNumElements();
    if (inputCount < 0 || resultCount < 0 || int64_t(elements->size()) != inputCount)
      return failure();
    int64_t axisSize = inputShape[size_t(axis)];
    if (axisSize == 0 && resultCount != 0)
      return failure();

    Type elementType = inputType.getElementType();
    bool isUnsigned = elementType.isUnsignedInteger() || elementType.isInteger(1);
    // Elements along the axis are `step` apart; the lines start in blocks of
    // `step`, one block per `axisSize * step` elements.
    int64_t step = 1;
    for (size_t d = size_t(axis) + 1; d < inputShape.size(); ++d)
      step *= inputShape[d];
    auto reduceLine = [&](int64_t base) {
      ruda::APInt acc = (*elements)[base];
      for (int64_t k = 1; k < axisSize; ++k)
        acc = combine<Op>(acc, (*elements)[base + k * step], isUnsigned);
      return acc;
    };

    DenseElementsAttr folded;
    if (values.isSplat() && resultCount != 0) {
      // Every line holds the same values: one line gives every result.
      ruda::APInt line = reduceLine(0);
      folded = DenseElementsAttr::get(resultType, ArrayRef<ruda::APInt>(line));
    } else {
      std::vector<ruda::APInt> results;
      results.reserve(size_t(resultCount));
      for (int64_t r = 0; r < resultCount; ++r) {
        int64_t outer = r / step, inner = r % step;
        results.push_back(reduceLine(outer * axisSize * step + inner));
      }
      folded = DenseElementsAttr::get(resultType, results);
    }
    if (!folded)
      return failure();
    rewriter.replaceOpWithNewOp<ConstOp>(op, Type(resultType), ElementsAttr(folded));
    return success();
  }

private:
  bool aggressiveReduceConstant;
};

}  // namespace

void kova::tosa::populateTosaConstantReduction(KovaContext *context, RewritePatternSet &patterns,
                                               bool aggressiveReduceConstant) {
  patterns.add<ReduceConstantOptimization<ReduceAllOp>>(context, aggressiveReduceConstant);
  patterns.add<ReduceConstantOptimization<ReduceAnyOp>>(context, aggressiveReduceConstant);
  patterns.add<ReduceConstantOptimization<ReduceMaxOp>>(context, aggressiveReduceConstant);
  patterns.add<ReduceConstantOptimization<ReduceMinOp>>(context, aggressiveReduceConstant);
  patterns.add<ReduceConstantOptimization<ReduceProductOp>>(context, aggressiveReduceConstant);
  patterns.add<ReduceConstantOptimization<ReduceSumOp>>(context, aggressiveReduceConstant);
}

//===----------------------------------------------------------------------===//
// Transposes
//===----------------------------------------------------------------------===//

namespace {

/// One dimension of a permuted copy, in output order: its size and the
/// distance between neighbouring elements in the source and the output.
struct CopyDim {
  int64_t size, srcStride, dstStride;
};

/// Steps the odometer `index` over `dims`, last dimension fastest, moving
/// both offsets along; false once it has gone round.
bool advance(ArrayRef<CopyDim> dims, ruda::SmallVectorImpl<int64_t> &index, int64_t &srcAt,
             int64_t &dstAt) {
  for (size_t d = dims.size(); d-- > 0;) {
    srcAt += dims[d].srcStride;
    dstAt += dims[d].dstStride;
    if (++index[d] < dims[d].size)
      return true;
    srcAt -= dims[d].srcStride * dims[d].size;
    dstAt -= dims[d].dstStride * dims[d].size;
    index[d] = 0;
  }
  return false;
}

/// Copies `dims`' elements from `src` to `dst`, both addressed in elements
/// of `Word`. The outer dimensions are walked as an odometer; the two that
/// are contiguous in the output and in the source are visited in square
/// tiles, so each cache line read or written is used whole.
template <typename Word>
void permuteWords(const Word *src, Word *dst, ruda::SmallVectorImpl<CopyDim> &dims) {
  if (dims.empty()) {
    *dst = *src;
    return;
  }
  // The output is row-major, so its last dimension has stride 1.
  size_t a = dims.size() - 1;
  if (a == 0) {
    for (int64_t c = 0; c < dims[0].size; ++c)
      dst[c] = src[c * dims[0].srcStride];
    return;
  }
  if (dims[a].srcStride == 1) {
    // Runs that are contiguous on both sides.
    int64_t run = dims[a].size;
    dims.pop_back();
    ruda::SmallVector<int64_t, 6> index(dims.size(), 0);
    int64_t srcAt = 0, dstAt = 0;
    while (true) {
      std::memcpy(dst + dstAt, src + srcAt, size_t(run) * sizeof(Word));
      if (!advance(dims, index, srcAt, dstAt))
        return;
    }
  }
  // The dimension contiguous in the source is the one of smallest stride.
  size_t b = 0;
  for (size_t d = 1; d < a; ++d)
    if (dims[d].srcStride < dims[b].srcStride)
      b = d;
  CopyDim rows = dims[b], cols = dims[a];
  ruda::SmallVector<CopyDim, 6> outer;
  for (size_t d = 0; d < dims.size(); ++d)
    if (d != a && d != b)
      outer.push_back(dims[d]);
  // A tile is read into a buffer of at most 16 KiB in runs contiguous in the
  // source, and written out in runs contiguous in the output; strides that
  // are powers of two would otherwise make every read of a tile miss.
  constexpr int64_t tile = sizeof(Word) >= 8 ? 32 : 64;
  Word buffer[tile * tile];
  ruda::SmallVector<int64_t, 6> index(outer.size(), 0);
  int64_t srcBase = 0, dstBase = 0;
  while (true) {
    for (int64_t r0 = 0; r0 < rows.size; r0 += tile) {
      int64_t rowCount = std::min(tile, rows.size - r0);
      for (int64_t c0 = 0; c0 < cols.size; c0 += tile) {
        int64_t colCount = std::min(tile, cols.size - c0);
        const Word *from = src + srcBase + r0 * rows.srcStride + c0 * cols.srcStride;
        for (int64_t c = 0; c < colCount; ++c) {
          if (rows.srcStride == 1) {
            std::memcpy(buffer + c * tile, from + c * cols.srcStride,
                        size_t(rowCount) * sizeof(Word));
            continue;
          }
          for (int64_t r = 0; r < rowCount; ++r)
            buffer[c * tile + r] = from[c * cols.srcStride + r * rows.srcStride];
        }
        Word *to = dst + dstBase + r0 * rows.dstStride + c0;
        for (int64_t r = 0; r < rowCount; ++r)
          for (int64_t c = 0; c < colCount; ++c)
            to[r * rows.dstStride + c] = buffer[c * tile + r];
      }
    }
    if (!advance(outer, index, srcBase, dstBase))
      return;
  }
}

}  // namespace

void kova::tosa::impl::permuteElements(const char *src, char *dst, size_t elementBytes,
                                       ArrayRef<int64_t> inputShape, ArrayRef<int64_t> perm) {
  ruda::SmallVector<int64_t> inputStrides = computeSuffixProduct(inputShape);
  ruda::SmallVector<int64_t, 6> outputShape;
  for (int64_t p : perm)
    outputShape.push_back(inputShape[size_t(p)]);
  ruda::SmallVector<int64_t> outputStrides = computeSuffixProduct(outputShape);
  // Dimensions of size 1 move nothing; neighbours that are contiguous in
  // the source as in the output merge into one.
  ruda::SmallVector<CopyDim, 6> dims;
  for (size_t j = 0; j < perm.size(); ++j) {
    CopyDim dim{outputShape[j], inputStrides[size_t(perm[j])], outputStrides[j]};
    if (dim.size == 1)
      continue;
    if (!dims.empty() && dims.back().srcStride == dim.srcStride * dim.size) {
      dims.back() = {dims.back().size * dim.size, dim.srcStride, dim.dstStride};
      continue;
    }
    dims.push_back(dim);
  }
  switch (elementBytes) {
    case 1:
      return permuteWords(reinterpret_cast<const uint8_t *>(src), reinterpret_cast<uint8_t *>(dst),
                          dims);
    case 2:
      return permuteWords(reinterpret_cast<const uint16_t *>(src),
                          reinterpret_cast<uint16_t *>(dst), dims);
    case 4:
      return permuteWords(reinterpret_cast<const uint32_t *>(src),
                          reinterpret_cast<uint32_t *>(dst), dims);
    default:
      return permuteWords(reinterpret_cast<const uint64_t *>(src),
                          reinterpret_cast<uint64_t *>(dst), dims);
  }
}

namespace {

/// The folded value of a transpose: `raw` holds the input's elements in the
/// storage format of `outputType`'s element type, all of them or one (a
/// splat).
DenseElementsAttr transposeType(ArrayRef<char> raw, ShapedType inputType, ShapedType outputType,
                                ArrayRef<int64_t> perm) {
  int64_t count = inputType.getNumElements();
  size_t elementBytes = DenseElementsAttr::getElementStorageBytes(outputType.getElementType());
  if (elementBytes == 0)
    return DenseElementsAttr();
  if (count == 0)
    return DenseElementsAttr::getFromRawBuffer(outputType, {});
  if (raw.size() == elementBytes)
    return DenseElementsAttr::getFromRawBuffer(outputType, raw);
  if (elementBytes > 8 || raw.size() != size_t(count) * elementBytes)
    return DenseElementsAttr();
  // Written whole by the permutation, then taken over by the attribute.
  DenseElementsAttr::OwnedRawBuffer output(raw.size());
  impl::permuteElements(raw.data(), output.data(), elementBytes, inputType.getShape(), perm);
  return DenseElementsAttr::getFromOwnedRawBuffer(outputType, std::move(output));
}

/// The input's values as raw storage of one of the value kinds the fold
/// reads, tried in order: for a dense attribute bool, int8_t, int16_t,
/// int32_t, int64_t, float, then any float format; for a resource
/// attribute the blob of an i1, i8, i16, i32, i64 or f32 tensor. None when
/// no kind applies.
std::optional<ArrayRef<char>> getTransposableData(ElementsAttr values) {
  if (auto dense = ruda::dyn_cast<DenseElementsAttr>(Attribute(values))) {
    bool readable =
        succeeded(dense.tryGetValues<bool>()) || succeeded(dense.tryGetValues<int8_t>()) ||
        succeeded(dense.tryGetValues<int16_t>()) || succeeded(dense.tryGetValues<int32_t>()) ||
        succeeded(dense.tryGetValues<int64_t>()) || succeeded(dense.tryGetValues<float>()) ||
        succeeded(dense.tryGetValues<ruda::APFloat>());
    if (!readable)
      return std::nullopt;
    return dense.getRawData();
  }
  if (!ruda::isa<DenseResourceElementsAttr>(Attribute(values)))
    return std::nullopt;
  Type elementType = values.getElementType();
  auto bytesOf = [](auto view) {
    return ArrayRef<char>(reinterpret_cast<const char *>(view.data()),
                          view.size() * sizeof(*view.data()));
  };
  if (auto view = tryGetDenseResourceValues<bool>(values); view && elementType.isInteger(1))
    return bytesOf(*view);
  if (auto view = tryGetDenseResourceValues<int8_t>(values); view && elementType.isInteger(8))
    return bytesOf(*view);
  if (auto view = tryGetDenseResourceValues<int16_t>(values); view && elementType.isInteger(16))
    return bytesOf(*view);
  if (auto view = tryGetDenseResourceValues<int32_t>(values); view && elementType.isInteger(32))
    return bytesOf(*view);
  if (auto view = tryGetDenseResourceValues<int64_t>(values); view && elementType.isInteger(64))
    return bytesOf(*view);
  if (auto view = tryGetDenseResourceValues<float>(values); view && elementType.isF32())
    return bytesOf(*view);
  return std::nullopt;
}

// transpose(const) => const
class TosaFoldConstantTranspose : public OpRewritePattern<TransposeOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(TransposeOp op, PatternRewriter &rewriter) const override {
    auto outputType = ruda::dyn_cast<ShapedType>(op.getOutput().getType());
    if (!outputType || !outputType.hasRank() || !outputType.hasStaticShape())
      return failure();
    if (!outputType.getElementType().isIntOrIndexOrFloat())
      return failure();
    Value input = op.getInput1();
    ElementsAttr values;
    if (!matchPattern(input, m_Constant(&values)))
      return failure();
    if (!input.getDefiningOp()->hasOneUse())
      return failure();

    // What a verified transpose guarantees is checked again, silently, so
    // that the permutation never leaves its lists.
    auto inputType = ruda::dyn_cast<RankedTensorType>(input.getType());
    if (!inputType || !inputType.hasStaticShape() ||
        inputType.getElementType() != outputType.getElementType() ||
        values.getShapedType().getNumElements() != inputType.getNumElements())
      return failure();
    ArrayRef<int32_t> perms32 = op.getPerms();
    ruda::SmallVector<int64_t, 6> perms(perms32.begin(), perms32.end());
    if (int64_t(perms.size()) != inputType.getRank() || !isPermutationVector(perms))
      return failure();
    for (size_t j = 0; j < perms.size(); ++j)
      if (outputType.getDimSize(unsigned(j)) != inputType.getDimSize(unsigned(perms[j])))
        return failure();

    std::optional<ArrayRef<char>> data = getTransposableData(values);
    DenseElementsAttr folded =
        data ? transposeType(*data, inputType, outputType, perms) : DenseElementsAttr();
    if (!folded)
      return rewriter.notifyMatchFailure(op, "unsupported attribute or element type");
    rewriter.replaceOpWithNewOp<ConstOp>(op, Type(outputType), ElementsAttr(folded));
    return success();
  }
};

}  // namespace

void kova::tosa::populateTosaFoldConstantTransposePatterns(KovaContext *context,
                                                           RewritePatternSet &patterns) {
  patterns.add<TosaFoldConstantTranspose>(context);
}

//===----------------------------------------------------------------------===//
// Reciprocals
//===----------------------------------------------------------------------===//

namespace {

// One division in double, rounded once to a format of at most 24
// significand bits, gives the correctly rounded quotient of that format (a
// double holds more than twice its bits plus two); rounding to f32 first and
// then to bf16 or f16 is such a rounding twice over, so it is exact too. For
// f64 the division in double is the correctly rounded quotient itself.

float bitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t floatToBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

/// A finite f16 value as a float (exact).
float halfToFloat(uint16_t h) {
  uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  if (exponent == 0)  // subnormal: mantissa * 2^-24
    return bitsToFloat(floatToBits(float(mantissa) * 0x1p-24f) | sign);
  return bitsToFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

/// A finite float rounded to f16, to nearest, ties to even.
uint16_t floatToHalf(float f) {
  uint32_t bits = floatToBits(f);
  uint16_t sign = uint16_t((bits >> 16) & 0x8000);
  bits &= 0x7FFFFFFF;
  if (bits >= 0x477FF000)  // at least 65520: beyond the largest value by half an ulp
    return sign | 0x7C00;
  if (bits >= 0x38800000) {  // normal in f16: rebias and round away 13 bits
    bits -= 112u << 23;
    return sign | uint16_t((bits + 0x0FFF + ((bits >> 13) & 1)) >> 13);
  }
  if (bits <= 0x33000000)  // at most 2^-25: rounds to zero (the tie to even)
    return sign;
  // Subnormal in f16: units of 2^-24.
  uint32_t exponent = bits >> 23, mantissa = (bits & 0x7FFFFF) | 0x800000;
  uint32_t shift = 126 - exponent;
  uint32_t units = mantissa >> shift, rest = mantissa & ((1u << shift) - 1),
           half = 1u << (shift - 1);
  if (rest > half || (rest == half && (units & 1)))
    ++units;
  return sign | uint16_t(units);
}

/// A finite float rounded to bf16, to nearest, ties to even (an overflow
/// carries into the exponent and gives infinity).
uint16_t floatToBFloat(float f) {
  uint32_t bits = floatToBits(f);
  return uint16_t((bits + 0x7FFF + ((bits >> 16) & 1)) >> 16);
}

/// The reciprocal of every f16 (or, with `isBFloat`, bf16) element of
/// `input` into `output`: zeros, infinities and NaNs through
/// `ReciprocalOp::calcOneElement`, the others through one division in
/// double.
void reciprocalHalves(const uint16_t *input, uint16_t *output, size_t count, bool isBFloat,
                      const ruda::fltSemantics &semantics) {
  uint16_t exponentMask = isBFloat ? 0x7F80 : 0x7C00;
  for (size_t i = 0; i < count; ++i) {
    uint16_t bits = input[i];
    if ((bits & 0x7FFF) == 0 || (bits & exponentMask) == exponentMask) {
      ruda::APFloat value(semantics, ruda::APInt(16, bits));
      output[i] = uint16_t(ReciprocalOp::calcOneElement(value).bitcastToAPInt().getZExtValue());
      continue;
    }
    float x = isBFloat ? bitsToFloat(uint32_t(bits) << 16) : halfToFloat(bits);
    float quotient = float(1.0 / double(x));
    output[i] = isBFloat ? floatToBFloat(quotient) : floatToHalf(quotient);
  }
}

/// The reciprocal of every element of the non-splat `values` without the
/// element function, for f16, bf16, f32 and f64; null for other formats.
DenseElementsAttr reciprocalFast(DenseElementsAttr values) {
  Type elementType = values.getElementType();
  if (!elementType.isF16() && !elementType.isBF16() && !elementType.isF32() && !elementType.isF64())
    return DenseElementsAttr();
  ArrayRef<char> raw = values.getRawData();
  size_t count = raw.size() / values.getElementStorageBytes();
  DenseElementsAttr::OwnedRawBuffer output(raw.size());
  if (elementType.isF32()) {
    // IEEE division in double gives what the element function gives for
    // every f32 input, zeros, infinities and NaNs included, so the loop has
    // no branch.
    const float *in = reinterpret_cast<const float *>(raw.data());
    float *out = reinterpret_cast<float *>(output.data());
    for (size_t i = 0; i < count; ++i)
      out[i] = float(1.0 / double(in[i]));
  } else if (elementType.isF64()) {
    const double *in = reinterpret_cast<const double *>(raw.data());
    double *out = reinterpret_cast<double *>(output.data());
    for (size_t i = 0; i < count; ++i)
      out[i] = 1.0 / in[i];
  } else {
    reciprocalHalves(reinterpret_cast<const uint16_t *>(raw.data()),
                     reinterpret_cast<uint16_t *>(output.data()), count, elementType.isBF16(),
                     ruda::cast<FloatType>(elementType).getFloatSemantics());
  }
  return DenseElementsAttr::getFromOwnedRawBuffer(values.getType(), std::move(output));
}

// reciprocal(const) => const
class TosaFoldConstantReciprocal : public OpRewritePattern<ReciprocalOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ReciprocalOp op, PatternRewriter &rewriter) const override {
    Value input = op.getInput1();
    auto inputType = ruda::dyn_cast<TensorType>(input.getType());
    if (!inputType || !ruda::isa<FloatType>(inputType.getElementType()))
      return rewriter.notifyMatchFailure(
          op, "Unexpected input tensor type: the TOSA spec only allows floats");
    DenseElementsAttr values;
    if (!matchPattern(input, m_Constant(&values)))
      return rewriter.notifyMatchFailure(op, "Non-const or non-dense input tensor");
    if (!ruda::isa<ConstOp>(input.getDefiningOp()))
      return rewriter.notifyMatchFailure(
          op, "The reciprocal can only be folded if it operates on a TOSA constant");
    if (!values.isSplat() && !input.hasOneUse())
      return rewriter.notifyMatchFailure(
          op, "Currently, reciprocals will only be folded if the input tensor has a single user");
    if (input.getType() != op.getOutput().getType())
      return rewriter.notifyMatchFailure(op,
                                         "input tensor and reciprocal output have different type");

    // A constant whose values are not floats (which its verifier excludes)
    // is left alone.
    auto floats = values.tryGetFloatValues();
    if (failed(floats))
      return failure();
    DenseElementsAttr folded;
    if (values.isSplat()) {
      ruda::APFloat one = ReciprocalOp::calcOneElement(values.getSplatValue<ruda::APFloat>());
      folded = DenseElementsAttr::get(values.getType(), ArrayRef<ruda::APFloat>(one));
    } else if (!(folded = reciprocalFast(values))) {
      std::vector<ruda::APFloat> results;
      results.reserve(size_t(values.getNumElements()));
      for (const ruda::APFloat &x : *floats)
        results.push_back(ReciprocalOp::calcOneElement(x));
      folded = DenseElementsAttr::get(values.getType(), results);
    }
    if (!folded)
      return failure();
    rewriter.replaceOpWithNewOp<ConstOp>(op, Type(folded.getType()), ElementsAttr(folded));
    return success();
  }
};

}  // namespace

void kova::tosa::populateTosaFoldConstantReciprocalPatterns(KovaContext *context,
                                                            RewritePatternSet &patterns) {
  patterns.add<TosaFoldConstantReciprocal>(context);
}
