// What the shape inferences of the TOSA operations share: the view of their
// arguments (operand shapes, inherent attributes read from the properties
// or else the attributes, constant shape operands), dimension arithmetic
// that keeps unknown sizes unknown and refuses overflow, broadcasting, and
// the declarations of the per-class inferences the family files define.
// Internal to libKovaTosaDialect.
#ifndef KOVA_PLATFORM_DIALECTS_TOSA_TOSASHAPEINFERENCEUTILS_H
#define KOVA_PLATFORM_DIALECTS_TOSA_TOSASHAPEINFERENCEUTILS_H

#include "kova/Dialect/Tosa/TosaOps.h"

#include <optional>

namespace kova::tosa::detail {

using Components = ruda::SmallVectorImpl<ShapedTypeComponents>;

inline bool isStaticSize(int64_t size) {
  return size != dynamicSize;
}

/// A shape as an inference works on it: a rank and sizes (dynamicSize where
/// unknown), or no rank.
struct Dims {
  bool ranked = false;
  ruda::SmallVector<int64_t, 6> sizes;

  static Dims unranked() { return Dims(); }
  static Dims ofRank(int64_t rank) {
    Dims d;
    d.ranked = true;
    d.sizes.assign(size_t(rank), dynamicSize);
    return d;
  }
  int64_t rank() const { return int64_t(sizes.size()); }
  /// The size of dimension `index`; dynamicSize when unranked.
  int64_t operator[](int64_t index) const {
    return ranked && index >= 0 && index < rank() ? sizes[size_t(index)] : dynamicSize;
  }
};

/// The arguments of an inference.
class InferenceInput {
public:
  InferenceInput(KovaContext *context, const ValueShapeRange &operands, DictionaryAttr attributes,
                 DictionaryAttr properties, ruda::MutableArrayRef<Region> regions)
      : context(context),
        operands(operands),
        attributes(attributes),
        properties(properties),
        regions(regions) {}

  KovaContext *getContext() const { return context; }
  unsigned getNumOperands() const { return unsigned(operands.size()); }
  Value getOperand(unsigned index) const {
    return index < operands.size() ? operands[index] : Value();
  }
  ruda::MutableArrayRef<Region> getRegions() const { return regions; }

  /// The shape of operand `index`; unranked past the operands.
  Dims getDims(unsigned index) const;
  /// The element type of operand `index`; null when it is not a shaped value.
  Type getElementType(unsigned index) const;

  /// An inherent attribute, from the properties when they hold it, else
  /// from the attributes; null when absent.
  Attribute getAttr(StringRef name) const;
  /// A dense i64 array of exactly `size` values (failure otherwise).
  FailureOr<ArrayRef<int64_t>> getI64Array(StringRef name, size_t size) const;
  /// An integer attribute's signed value.
  FailureOr<int64_t> getInteger(StringRef name) const;
  /// The block size attribute's value.
  FailureOr<int64_t> getBlockSize() const;

  /// The values operand `index` holds as a shape: those of its defining
  /// tosa.const_shape, or what the range gives for it. Failure when it is
  /// not a known constant.
  LogicalResult getShapeValues(unsigned index, ruda::SmallVectorImpl<int64_t> &values) const;
  /// The same, also failing unless there are exactly `size` values.
  LogicalResult getShapeValues(unsigned index, size_t size,
                               ruda::SmallVectorImpl<int64_t> &values) const;

private:
  KovaContext *context;
  const ValueShapeRange &operands;
  DictionaryAttr attributes;
  DictionaryAttr properties;
  ruda::MutableArrayRef<Region> regions;
};

//===----------------------------------------------------------------------===//
// Results
//===----------------------------------------------------------------------===//

inline void pushDims(Components &results, const Dims &dims, Type elementType = Type()) {
  if (dims.ranked)
    results.emplace_back(ArrayRef<int64_t>(dims.sizes), elementType);
  else
    results.emplace_back(elementType);
}

//===----------------------------------------------------------------------===//
// Dimension arithmetic
//===----------------------------------------------------------------------===//

/// a + b, a * b: dynamicSize when either is; nothing on overflow.
std::optional<int64_t> addSizes(int64_t a, int64_t b);
std::optional<int64_t> mulSizes(int64_t a, int64_t b);

/// Narrows `size` by `other`, two views of one dimension: an unknown size
/// takes the other; two static sizes must be equal.
LogicalResult refineSize(int64_t &size, int64_t other);

/// Requires `dims` to be unranked or of rank `rank`; an unranked shape
/// becomes ranked with unknown sizes.
LogicalResult requireRank(Dims &dims, int64_t rank);

/// The output size of a sliding window: (in + padBefore + padAfter -
/// ((kernel - 1) * dilation + 1)) / stride + 1, which must divide exactly
/// and be at least 1. Unknown when `in` or `kernel` is; failure for a
/// stride or dilation below 1, a negative padding, an inexact division or
/// an overflow.
FailureOr<int64_t> windowOutputSize(int64_t in, int64_t padBefore, int64_t padAfter, int64_t kernel,
                                    int64_t stride, int64_t dilation);

/// The broadcast of several shapes, aligned at their trailing dimensions
/// (a lower rank reads as if padded with leading 1s): per dimension the
/// size that is not 1, which all static sizes other than 1 must share.
/// Unranked when any input is.
LogicalResult broadcastShapes(ArrayRef<Dims> shapes, Dims &result);

//===----------------------------------------------------------------------===//
// Per-class inferences
//===----------------------------------------------------------------------===//

/// Selects the inference of one operation class.
template <typename OpT>
struct OpTag {};

#define TOSA_INFER_DECL(Class) \
  LogicalResult inferShapes(OpTag<Class>, const InferenceInput &input, Components &results);

// Elementwise operations (TosaElementwiseOperator) share one inference in
// TosaShapeInference.cpp. The others, by family:

// TosaShapeInferenceElementwise.cpp: operands that broadcast or keep their
// shape, reductions, argmax.
TOSA_INFER_DECL(MulOp)
TOSA_INFER_DECL(NegateOp)
TOSA_INFER_DECL(TableOp)
TOSA_INFER_DECL(ArgMaxOp)
TOSA_INFER_DECL(ReduceAllOp)
TOSA_INFER_DECL(ReduceAnyOp)
TOSA_INFER_DECL(ReduceMaxOp)
TOSA_INFER_DECL(ReduceMinOp)
TOSA_INFER_DECL(ReduceProductOp)
TOSA_INFER_DECL(ReduceSumOp)

// TosaShapeInferenceConv.cpp: convolutions, pools, matmuls, FFTs.
TOSA_INFER_DECL(Conv2DOp)
TOSA_INFER_DECL(Conv2DBlockScaledOp)
TOSA_INFER_DECL(Conv3DOp)
TOSA_INFER_DECL(DepthwiseConv2DOp)
TOSA_INFER_DECL(TransposeConv2DOp)
TOSA_INFER_DECL(AvgPool2dOp)
TOSA_INFER_DECL(AvgPool2dAdaptiveOp)
TOSA_INFER_DECL(MaxPool2dOp)
TOSA_INFER_DECL(MaxPool2dAdaptiveOp)
TOSA_INFER_DECL(MatMulOp)
TOSA_INFER_DECL(MatmulTBlockScaledOp)
TOSA_INFER_DECL(FFT2dOp)
TOSA_INFER_DECL(RFFT2dOp)

// TosaShapeInferenceDataLayout.cpp.
TOSA_INFER_DECL(ConcatOp)
TOSA_INFER_DECL(PadOp)
TOSA_INFER_DECL(ReshapeOp)
TOSA_INFER_DECL(ReshapeBlockScaledOp)
TOSA_INFER_DECL(ReverseOp)
TOSA_INFER_DECL(SliceOp)
TOSA_INFER_DECL(TileOp)
TOSA_INFER_DECL(TransposeOp)

// TosaShapeInferenceGather.cpp: gather, scatter, resize, conversions and
// data nodes.
TOSA_INFER_DECL(GatherOp)
TOSA_INFER_DECL(RowGatherOp)
TOSA_INFER_DECL(RowGatherBlockScaledOp)
TOSA_INFER_DECL(ScatterOp)
TOSA_INFER_DECL(ResizeOp)
TOSA_INFER_DECL(CastFromBlockScaledOp)
TOSA_INFER_DECL(CastToBlockScaledOp)
TOSA_INFER_DECL(RescaleOp)
TOSA_INFER_DECL(ConstOp)
TOSA_INFER_DECL(IdentityOp)

// TosaShapeInferenceControlFlow.cpp.
TOSA_INFER_DECL(IfOp)
TOSA_INFER_DECL(WhileOp)

#undef TOSA_INFER_DECL

}  // namespace kova::tosa::detail

#endif  // KOVA_PLATFORM_DIALECTS_TOSA_TOSASHAPEINFERENCEUTILS_H
