// Shape inference of gather, scatter and resize, of the type conversions
// and of the data nodes.
#include "TosaShapeInferenceUtils.h"

#include <limits>

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

/// The value of a one-element (or splat) integer tosa.const defining
/// `value`; nothing otherwise.
std::optional<int64_t> getConstantScalar(Value value) {
  auto constOp = value ? ruda::dyn_cast_if_present<ConstOp>(value.getDefiningOp()) : ConstOp();
  ElementsAttr values = constOp ? constOp.getValues() : ElementsAttr();
  if (!values || (!values.isSplat() && values.getNumElements() != 1))
    return std::nullopt;
  auto elements = values.tryGetValues<ruda::APInt>();
  if (failed(elements) || elements->begin() == elements->end())
    return std::nullopt;
  return (*elements->begin()).getSExtValue();
}

/// values [N, K, C] and indices [N, W] into [N, W * rows, C] (rows
/// unknown when nothing is given).
LogicalResult inferGather(Dims values, Dims indices, std::optional<int64_t> rows, Dims &out) {
  if (failed(requireRank(values, 3)) || failed(requireRank(indices, 2)))
    return failure();
  int64_t batch = values.sizes[0];
  if (failed(refineSize(batch, indices.sizes[0])))
    return failure();
  std::optional<int64_t> width = mulSizes(indices.sizes[1], rows ? *rows : dynamicSize);
  if (!width)
    return failure();
  out = Dims::ofRank(3);
  out.sizes = {batch, *width, values.sizes[2]};
  return success();
}

/// The row count of a row gather: its constant value, which must be at
/// least 1, or unknown.
FailureOr<int64_t> getRowCount(const InferenceInput &input, unsigned index) {
  std::optional<int64_t> rows = getConstantScalar(input.getOperand(index));
  if (!rows)
    return dynamicSize;
  if (*rows < 1)
    return failure();
  return *rows;
}

}  // namespace

LogicalResult kova::tosa::detail::inferShapes(OpTag<GatherOp>, const InferenceInput &input,
                                              Components &results) {
  Dims out;
  if (failed(inferGather(input.getDims(0), input.getDims(1), 1, out)))
    return failure();
  pushDims(results, out, input.getElementType(0));
  return success();
}

// row_gather: row_count consecutive rows from each index.
LogicalResult kova::tosa::detail::inferShapes(OpTag<RowGatherOp>, const InferenceInput &input,
                                              Components &results) {
  FailureOr<int64_t> rows = getRowCount(input, 2);
  Dims out;
  if (failed(rows) || failed(inferGather(input.getDims(0), input.getDims(1), *rows, out)))
    return failure();
  pushDims(results, out, input.getElementType(0));
  return success();
}

// row_gather_block_scaled: the values and, when present, their scales
// [N, K, C / block_size], gathered alike.
LogicalResult kova::tosa::detail::inferShapes(OpTag<RowGatherBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  unsigned numValues = input.getNumOperands() < 2 ? 0 : input.getNumOperands() - 2;
  if (numValues < 1 || numValues > 2)
    return failure();
  FailureOr<int64_t> rows = getRowCount(input, numValues + 1);
  if (failed(rows))
    return failure();
  Dims indices = input.getDims(numValues);
  Dims data;
  if (failed(inferGather(input.getDims(0), indices, *rows, data)))
    return failure();
  if (numValues == 1) {
    pushDims(results, data, input.getElementType(0));
    return success();
  }
  Dims scale;
  if (failed(inferGather(input.getDims(1), indices, *rows, scale)))
    return failure();
  for (size_t i = 0; i < 2; ++i)
    if (failed(refineSize(data.sizes[i], scale.sizes[i])))
      return failure();
  scale.sizes[0] = data.sizes[0];
  scale.sizes[1] = data.sizes[1];
  pushDims(results, data, input.getElementType(0));
  pushDims(results, scale, input.getElementType(1));
  return success();
}

// scatter: values_in [N, K, C] with input [N, W, C] written at indices
// [N, W]: the shape of values_in.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ScatterOp>, const InferenceInput &input,
                                              Components &results) {
  Dims values = input.getDims(0), indices = input.getDims(1), updates = input.getDims(2);
  if (failed(requireRank(values, 3)) || failed(requireRank(indices, 2)) ||
      failed(requireRank(updates, 3)))
    return failure();
  if (failed(refineSize(values.sizes[0], indices.sizes[0])) ||
      failed(refineSize(values.sizes[0], updates.sizes[0])) ||
      failed(refineSize(values.sizes[2], updates.sizes[2])) ||
      failed(refineSize(indices.sizes[1], updates.sizes[1])))
    return failure();
  pushDims(results, values, input.getElementType(0));
  return success();
}

// resize: [N, IH, IW, C] into [N, OH, OW, C] with OH = ((IH - 1) * scale_y_n
// - offset_y + border_y) / scale_y_d + 1, exactly, and OW likewise; scale
// is (y_n, y_d, x_n, x_d), offset and border (y, x).
LogicalResult kova::tosa::detail::inferShapes(OpTag<ResizeOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::SmallVector<int64_t, 4> scale;
  ruda::SmallVector<int64_t, 2> offset, border;
  if (failed(input.getShapeValues(1, 4, scale)) || failed(input.getShapeValues(2, 2, offset)) ||
      failed(input.getShapeValues(3, 2, border)))
    return failure();
  Dims in = input.getDims(0);
  if (failed(requireRank(in, 4)))
    return failure();
  Dims out = in;
  for (size_t i = 0; i < 2; ++i) {
    int64_t numerator = scale[2 * i], denominator = scale[2 * i + 1];
    if (numerator <= 0 || denominator <= 0)
      return failure();
    if (!isStaticSize(in.sizes[i + 1]))
      continue;
    std::optional<int64_t> size = mulSizes(in.sizes[i + 1] - 1, numerator);
    if (offset[i] == std::numeric_limits<int64_t>::min())
      return failure();
    if (size)
      size = addSizes(*size, -offset[i]);
    if (size)
      size = addSizes(*size, border[i]);
    if (!size || *size < 0 || *size % denominator != 0)
      return failure();
    out.sizes[i + 1] = *size / denominator + 1;
  }
  pushDims(results, out);
  return success();
}

// cast_from_block_scaled: the data's shape; the scales [..., C / block_size]
// share the others.
LogicalResult kova::tosa::detail::inferShapes(OpTag<CastFromBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  Dims data = input.getDims(0), scale = input.getDims(1);
  FailureOr<int64_t> blockSize = input.getBlockSize();
  if (failed(blockSize) || *blockSize < 1)
    return failure();
  if (data.ranked && scale.ranked) {
    if (data.rank() == 0 || data.rank() != scale.rank())
      return failure();
    for (size_t i = 0; i + 1 < data.sizes.size(); ++i)
      if (failed(refineSize(data.sizes[i], scale.sizes[i])))
        return failure();
    std::optional<int64_t> last = mulSizes(scale.sizes.back(), *blockSize);
    if (!last || failed(refineSize(data.sizes.back(), *last)))
      return failure();
  } else if (!data.ranked && scale.ranked) {
    data = scale;
    std::optional<int64_t> last =
        data.rank() ? mulSizes(data.sizes.back(), *blockSize) : std::nullopt;
    if (!last)
      return failure();
    data.sizes.back() = *last;
  }
  pushDims(results, data);
  return success();
}

// cast_to_block_scaled: the data keeps the input's shape; the scales have
// its last size divided by the block size.
LogicalResult kova::tosa::detail::inferShapes(OpTag<CastToBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  Dims data = input.getDims(0);
  FailureOr<int64_t> blockSize = input.getBlockSize();
  if (failed(blockSize) || *blockSize < 1 || (data.ranked && data.rank() == 0))
    return failure();
  Dims scale = data;
  if (scale.ranked && isStaticSize(scale.sizes.back())) {
    if (scale.sizes.back() % *blockSize != 0)
      return failure();
    scale.sizes.back() /= *blockSize;
  }
  pushDims(results, data);
  pushDims(results, scale);
  return success();
}

// rescale: the input's shape, in the type the result declares.
LogicalResult kova::tosa::detail::inferShapes(OpTag<RescaleOp>, const InferenceInput &input,
                                              Components &results) {
  pushDims(results, input.getDims(0));
  return success();
}

// const: the type of its value.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ConstOp>, const InferenceInput &input,
                                              Components &results) {
  auto values = ruda::dyn_cast_if_present<ElementsAttr>(input.getAttr("values"));
  if (!values)
    return failure();
  results.emplace_back(Type(values.getShapedType()));
  return success();
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<IdentityOp>, const InferenceInput &input,
                                              Components &results) {
  pushDims(results, input.getDims(0), input.getElementType(0));
  return success();
}
