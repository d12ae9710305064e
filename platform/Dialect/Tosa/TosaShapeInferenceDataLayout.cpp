// Shape inference of the data-layout operations. Their shape operands are
// read through the defining tosa.const_shape; a -1 in them stands for a
// value not known yet and gives an unknown size (reshape resolves a single
// -1 from the element count instead, where it can).
#include "TosaShapeInferenceUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

/// A shape-operand value: -1 (unknown) or at least `min`.
bool isValidShapeValue(int64_t value, int64_t min) {
  return value == -1 || value >= min;
}

/// The size a shape-operand value gives.
int64_t sizeOf(int64_t value) {
  return value == -1 ? dynamicSize : value;
}

/// The new shape of a reshape of `in` to `values`: a single -1 is resolved
/// from the element count when that is known; a static count must match.
FailureOr<Dims> reshapeTo(const Dims &in, ArrayRef<int64_t> values) {
  Dims out = Dims::ofRank(int64_t(values.size()));
  int64_t known = 1;
  int64_t numUnknown = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!isValidShapeValue(values[i], 0))
      return failure();
    if (values[i] == -1) {
      ++numUnknown;
      continue;
    }
    out.sizes[i] = values[i];
    std::optional<int64_t> product = mulSizes(known, values[i]);
    if (!product)
      return failure();
    known = *product;
  }
  bool staticInput = in.ranked;
  int64_t count = 1;
  for (int64_t size : in.sizes) {
    std::optional<int64_t> product = mulSizes(count, size);
    if (!isStaticSize(size) || !product) {
      staticInput = false;
      break;
    }
    count = *product;
  }
  if (!staticInput)
    return out;
  bool consistent = numUnknown == 0 ? known == count : known == 0 ? count == 0 : count % known == 0;
  if (!consistent)
    return failure();
  if (numUnknown == 1 && known != 0)
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == -1)
        out.sizes[i] = count / known;
  return out;
}

}  // namespace

// concat: the inputs agree on every dimension but `axis`, whose sizes add
// up.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ConcatOp>, const InferenceInput &input,
                                              Components &results) {
  FailureOr<int64_t> axis = input.getInteger("axis");
  unsigned numInputs = input.getNumOperands();
  if (failed(axis) || *axis < 0 || numInputs == 0)
    return failure();
  Type elementType = input.getElementType(0);
  Dims out;
  bool sumKnown = true;
  int64_t sum = 0;
  for (unsigned i = 0; i < numInputs; ++i) {
    Dims in = input.getDims(i);
    if (!in.ranked) {
      sumKnown = false;
      continue;
    }
    if (!out.ranked) {
      if (*axis >= in.rank())
        return failure();
      out = Dims::ofRank(in.rank());
    } else if (in.rank() != out.rank()) {
      return failure();
    }
    for (int64_t d = 0; d < in.rank(); ++d)
      if (d != *axis && failed(refineSize(out.sizes[size_t(d)], in.sizes[size_t(d)])))
        return failure();
    std::optional<int64_t> next = addSizes(sum, in.sizes[size_t(*axis)]);
    if (!next)
      return failure();
    sum = *next;
  }
  if (out.ranked)
    out.sizes[size_t(*axis)] = sumKnown ? sum : dynamicSize;
  pushDims(results, out, elementType);
  return success();
}

// pad: each dimension grows by its (before, after) pair of `padding`.
LogicalResult kova::tosa::detail::inferShapes(OpTag<PadOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::SmallVector<int64_t, 8> padding;
  if (failed(input.getShapeValues(1, padding)) || padding.size() % 2 != 0)
    return failure();
  Dims in = input.getDims(0);
  if (failed(requireRank(in, int64_t(padding.size() / 2))))
    return failure();
  Dims out = in;
  for (size_t i = 0; i < out.sizes.size(); ++i) {
    int64_t before = padding[2 * i], after = padding[2 * i + 1];
    if (!isValidShapeValue(before, 0) || !isValidShapeValue(after, 0))
      return failure();
    std::optional<int64_t> size = addSizes(in.sizes[i], sizeOf(before));
    if (size)
      size = addSizes(*size, sizeOf(after));
    if (!size)
      return failure();
    out.sizes[i] = *size;
  }
  pushDims(results, out, input.getElementType(0));
  return success();
}

// reshape: the shape operand, a single -1 resolved.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ReshapeOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::SmallVector<int64_t, 6> values;
  if (failed(input.getShapeValues(1, values)))
    return failure();
  FailureOr<Dims> out = reshapeTo(input.getDims(0), values);
  if (failed(out))
    return failure();
  pushDims(results, *out, input.getElementType(0));
  return success();
}

// reshape_block_scaled: the values take new_value_shape; their scales, when
// present, the same shape with the last size divided by the block size.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ReshapeBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  unsigned numInputs = input.getNumOperands() - 1;
  FailureOr<int64_t> blockSize = input.getBlockSize();
  ruda::SmallVector<int64_t, 6> values;
  if (numInputs < 1 || numInputs > 2 || failed(blockSize) || *blockSize < 1 ||
      failed(input.getShapeValues(numInputs, values)) || values.empty())
    return failure();
  FailureOr<Dims> data = reshapeTo(input.getDims(0), values);
  if (failed(data))
    return failure();
  pushDims(results, *data, input.getElementType(0));
  if (numInputs == 2) {
    Dims scale = *data;
    int64_t &last = scale.sizes.back();
    if (isStaticSize(last)) {
      if (last % *blockSize != 0)
        return failure();
      last /= *blockSize;
    }
    pushDims(results, scale, input.getElementType(1));
  }
  return success();
}

// reverse: the input's shape; `axis` one of its dimensions.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ReverseOp>, const InferenceInput &input,
                                              Components &results) {
  FailureOr<int64_t> axis = input.getInteger("axis");
  Dims in = input.getDims(0);
  if (failed(axis) || *axis < 0 || (in.ranked && *axis >= in.rank()))
    return failure();
  pushDims(results, in, input.getElementType(0));
  return success();
}

// slice: `size` elements from `start` in each dimension, within the input.
LogicalResult kova::tosa::detail::inferShapes(OpTag<SliceOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::SmallVector<int64_t, 6> start, size;
  if (failed(input.getShapeValues(1, start)) || failed(input.getShapeValues(2, size)) ||
      start.size() != size.size())
    return failure();
  Dims in = input.getDims(0);
  if (failed(requireRank(in, int64_t(start.size()))))
    return failure();
  Dims out = Dims::ofRank(in.rank());
  for (size_t i = 0; i < start.size(); ++i) {
    if (!isValidShapeValue(start[i], 0) || !isValidShapeValue(size[i], 1))
      return failure();
    if (start[i] != -1 && size[i] != -1 && isStaticSize(in.sizes[i])) {
      std::optional<int64_t> end = addSizes(start[i], size[i]);
      if (!end || *end > in.sizes[i])
        return failure();
    }
    out.sizes[i] = sizeOf(size[i]);
  }
  pushDims(results, out, input.getElementType(0));
  return success();
}

// tile: each dimension times its multiple.
LogicalResult kova::tosa::detail::inferShapes(OpTag<TileOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::SmallVector<int64_t, 6> multiples;
  if (failed(input.getShapeValues(1, multiples)))
    return failure();
  Dims in = input.getDims(0);
  if (failed(requireRank(in, int64_t(multiples.size()))))
    return failure();
  Dims out = in;
  for (size_t i = 0; i < multiples.size(); ++i) {
    if (!isValidShapeValue(multiples[i], 0))
      return failure();
    std::optional<int64_t> size = mulSizes(in.sizes[i], sizeOf(multiples[i]));
    if (!size)
      return failure();
    out.sizes[i] = *size;
  }
  pushDims(results, out, input.getElementType(0));
  return success();
}

// transpose: output dimension i is input dimension perms[i].
LogicalResult kova::tosa::detail::inferShapes(OpTag<TransposeOp>, const InferenceInput &input,
                                              Components &results) {
  auto permsAttr = ruda::dyn_cast_if_present<DenseI32ArrayAttr>(input.getAttr("perms"));
  if (!permsAttr)
    return failure();
  ArrayRef<int32_t> perms = permsAttr.asArrayRef();
  Dims in = input.getDims(0);
  if (failed(requireRank(in, int64_t(perms.size()))))
    return failure();
  ruda::SmallVector<bool, 6> used(perms.size(), false);
  Dims out = Dims::ofRank(in.rank());
  for (size_t i = 0; i < perms.size(); ++i) {
    int32_t p = perms[i];
    if (p < 0 || size_t(p) >= perms.size() || used[size_t(p)])
      return failure();
    used[size_t(p)] = true;
    out.sizes[i] = in.sizes[size_t(p)];
  }
  pushDims(results, out, input.getElementType(0));
  return success();
}
