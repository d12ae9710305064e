// Shape inference of the convolutions, pools, matmuls and FFTs. The window
// operations share one output-size rule (windowOutputSize): for each
// spatial dimension, (in - 1 + pads - (kernel - 1) * dilation) / stride + 1,
// a division that must be exact.
#include "TosaShapeInferenceUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

/// The channel count of a convolution's output, narrowed by its bias: a bias
/// of one element broadcasts, any other length must be the channel count.
LogicalResult refineByBias(int64_t &channels, const Dims &bias) {
  if (!bias.ranked)
    return success();
  if (bias.rank() != 1)
    return failure();
  int64_t length = bias.sizes[0];
  if (length == 1)
    return success();
  return refineSize(channels, length);
}

/// Input [N, spatial..., IC] and weight [OC, kernel..., IC] with
/// `numSpatial` spatial dimensions, padded, strided and dilated as given
/// (pad holds a before/after pair per spatial dimension), into
/// [N, out..., OC].
LogicalResult inferConvolution(int64_t numSpatial, Dims in, Dims weight, const Dims &bias,
                               ArrayRef<int64_t> pad, ArrayRef<int64_t> stride,
                               ArrayRef<int64_t> dilation, Components &results) {
  int64_t rank = numSpatial + 2;
  if (failed(requireRank(in, rank)) || failed(requireRank(weight, rank)))
    return failure();
  int64_t inChannels = in.sizes[size_t(rank - 1)];
  if (failed(refineSize(inChannels, weight.sizes[size_t(rank - 1)])))
    return failure();
  Dims out = Dims::ofRank(rank);
  out.sizes[0] = in.sizes[0];
  for (int64_t i = 0; i < numSpatial; ++i) {
    FailureOr<int64_t> size =
        windowOutputSize(in.sizes[size_t(i + 1)], pad[size_t(2 * i)], pad[size_t(2 * i + 1)],
                         weight.sizes[size_t(i + 1)], stride[size_t(i)], dilation[size_t(i)]);
    if (failed(size))
      return failure();
    out.sizes[size_t(i + 1)] = *size;
  }
  out.sizes[size_t(rank - 1)] = weight.sizes[0];
  if (failed(refineByBias(out.sizes[size_t(rank - 1)], bias)))
    return failure();
  pushDims(results, out);
  return success();
}

/// The attribute form of a convolution: pad, stride and dilation.
LogicalResult inferAttributeConvolution(int64_t numSpatial, const InferenceInput &input,
                                        Components &results) {
  auto pad = input.getI64Array("pad", size_t(2 * numSpatial));
  auto stride = input.getI64Array("stride", size_t(numSpatial));
  auto dilation = input.getI64Array("dilation", size_t(numSpatial));
  if (failed(pad) || failed(stride) || failed(dilation))
    return failure();
  return inferConvolution(numSpatial, input.getDims(0), input.getDims(1), input.getDims(2), *pad,
                          *stride, *dilation, results);
}

/// A 2-D pool of input [N, IH, IW, C] into [N, OH, OW, C] of the input's
/// element type.
LogicalResult inferPool(const InferenceInput &input, ArrayRef<int64_t> kernel,
                        ArrayRef<int64_t> stride, ArrayRef<int64_t> pad, Components &results) {
  Dims in = input.getDims(0);
  if (failed(requireRank(in, 4)))
    return failure();
  Dims out = in;
  for (size_t i = 0; i < 2; ++i) {
    FailureOr<int64_t> size =
        windowOutputSize(in.sizes[i + 1], pad[2 * i], pad[2 * i + 1], kernel[i], stride[i], 1);
    if (failed(size))
      return failure();
    out.sizes[i + 1] = *size;
  }
  pushDims(results, out, input.getElementType(0));
  return success();
}

LogicalResult inferAttributePool(const InferenceInput &input, Components &results) {
  auto kernel = input.getI64Array("kernel", 2);
  auto stride = input.getI64Array("stride", 2);
  auto pad = input.getI64Array("pad", 4);
  if (failed(kernel) || failed(stride) || failed(pad))
    return failure();
  return inferPool(input, *kernel, *stride, *pad, results);
}

/// The adaptive form: kernel, stride and pad as shape operands from
/// `firstShape` on.
LogicalResult inferOperandPool(const InferenceInput &input, unsigned firstShape,
                               Components &results) {
  ruda::SmallVector<int64_t, 2> kernel, stride;
  ruda::SmallVector<int64_t, 4> pad;
  if (failed(input.getShapeValues(firstShape, 2, kernel)) ||
      failed(input.getShapeValues(firstShape + 1, 2, stride)) ||
      failed(input.getShapeValues(firstShape + 2, 4, pad)))
    return failure();
  return inferPool(input, kernel, stride, pad, results);
}

}  // namespace

LogicalResult kova::tosa::detail::inferShapes(OpTag<Conv2DOp>, const InferenceInput &input,
                                              Components &results) {
  return inferAttributeConvolution(2, input, results);
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<Conv3DOp>, const InferenceInput &input,
                                              Components &results) {
  return inferAttributeConvolution(3, input, results);
}

// conv2d_block_scaled: input_data [N, IH, IW, IC] and weight_data
// [OC, KH, KW, IC] with their scales [..., IC / block_size], pad, stride and
// dilation as shape operands.
LogicalResult kova::tosa::detail::inferShapes(OpTag<Conv2DBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  ruda::SmallVector<int64_t, 4> pad;
  ruda::SmallVector<int64_t, 2> stride, dilation;
  if (failed(input.getShapeValues(5, 4, pad)) || failed(input.getShapeValues(6, 2, stride)) ||
      failed(input.getShapeValues(7, 2, dilation)))
    return failure();
  Dims in = input.getDims(0), inScale = input.getDims(1);
  Dims weight = input.getDims(2), weightScale = input.getDims(3);
  if (failed(requireRank(in, 4)) || failed(requireRank(inScale, 4)) ||
      failed(requireRank(weight, 4)) || failed(requireRank(weightScale, 4)))
    return failure();
  // The scales share every dimension with their data but the last.
  for (size_t i = 0; i < 3; ++i)
    if (failed(refineSize(in.sizes[i], inScale.sizes[i])) ||
        failed(refineSize(weight.sizes[i], weightScale.sizes[i])))
      return failure();
  return inferConvolution(2, in, weight, input.getDims(4), pad, stride, dilation, results);
}

// depthwise_conv2d: input [N, IH, IW, C] and weight [KH, KW, C, M] into
// [N, OH, OW, C * M].
LogicalResult kova::tosa::detail::inferShapes(OpTag<DepthwiseConv2DOp>, const InferenceInput &input,
                                              Components &results) {
  auto pad = input.getI64Array("pad", 4);
  auto stride = input.getI64Array("stride", 2);
  auto dilation = input.getI64Array("dilation", 2);
  if (failed(pad) || failed(stride) || failed(dilation))
    return failure();
  Dims in = input.getDims(0), weight = input.getDims(1);
  if (failed(requireRank(in, 4)) || failed(requireRank(weight, 4)))
    return failure();
  int64_t channels = in.sizes[3];
  if (failed(refineSize(channels, weight.sizes[2])))
    return failure();
  Dims out = Dims::ofRank(4);
  out.sizes[0] = in.sizes[0];
  for (size_t i = 0; i < 2; ++i) {
    FailureOr<int64_t> size = windowOutputSize(in.sizes[i + 1], (*pad)[2 * i], (*pad)[2 * i + 1],
                                               weight.sizes[i], (*stride)[i], (*dilation)[i]);
    if (failed(size))
      return failure();
    out.sizes[i + 1] = *size;
  }
  std::optional<int64_t> outChannels = mulSizes(channels, weight.sizes[3]);
  if (!outChannels)
    return failure();
  out.sizes[3] = *outChannels;
  if (failed(refineByBias(out.sizes[3], input.getDims(2))))
    return failure();
  pushDims(results, out);
  return success();
}

// transpose_conv2d: input [N, IH, IW, IC] and weight [OC, KH, KW, IC] into
// [N, OH, OW, OC] with OH = (IH - 1) * stride_y + out_pad_top +
// out_pad_bottom + KH, and OW likewise.
LogicalResult kova::tosa::detail::inferShapes(OpTag<TransposeConv2DOp>, const InferenceInput &input,
                                              Components &results) {
  auto outPad = input.getI64Array("out_pad", 4);
  auto stride = input.getI64Array("stride", 2);
  if (failed(outPad) || failed(stride))
    return failure();
  Dims in = input.getDims(0), weight = input.getDims(1);
  if (failed(requireRank(in, 4)) || failed(requireRank(weight, 4)))
    return failure();
  int64_t inChannels = in.sizes[3];
  if (failed(refineSize(inChannels, weight.sizes[3])))
    return failure();
  Dims out = Dims::ofRank(4);
  out.sizes[0] = in.sizes[0];
  for (size_t i = 0; i < 2; ++i) {
    if ((*stride)[i] < 1)
      return failure();
    int64_t inSize = in.sizes[i + 1], kernel = weight.sizes[i + 1];
    if (!isStaticSize(inSize) || !isStaticSize(kernel))
      continue;
    std::optional<int64_t> size = mulSizes(inSize - 1, (*stride)[i]);
    if (size)
      size = addSizes(*size, (*outPad)[2 * i]);
    if (size)
      size = addSizes(*size, (*outPad)[2 * i + 1]);
    if (size)
      size = addSizes(*size, kernel);
    if (!size || *size < 1)
      return failure();
    out.sizes[i + 1] = *size;
  }
  out.sizes[3] = weight.sizes[0];
  if (failed(refineByBias(out.sizes[3], input.getDims(2))))
    return failure();
  pushDims(results, out);
  return success();
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<AvgPool2dOp>, const InferenceInput &input,
                                              Components &results) {
  return inferAttributePool(input, results);
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<MaxPool2dOp>, const InferenceInput &input,
                                              Components &results) {
  return inferAttributePool(input, results);
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<AvgPool2dAdaptiveOp>,
                                              const InferenceInput &input, Components &results) {
  return inferOperandPool(input, 3, results);
}

LogicalResult kova::tosa::detail::inferShapes(OpTag<MaxPool2dAdaptiveOp>,
                                              const InferenceInput &input, Components &results) {
  return inferOperandPool(input, 1, results);
}

// matmul: A [N, H, C] times B [N, C, W] into [N, H, W].
LogicalResult kova::tosa::detail::inferShapes(OpTag<MatMulOp>, const InferenceInput &input,
                                              Components &results) {
  Dims a = input.getDims(0), b = input.getDims(1);
  if (failed(requireRank(a, 3)) || failed(requireRank(b, 3)))
    return failure();
  int64_t batch = a.sizes[0], inner = a.sizes[2];
  if (failed(refineSize(batch, b.sizes[0])) || failed(refineSize(inner, b.sizes[1])))
    return failure();
  Dims out = Dims::ofRank(3);
  out.sizes = {batch, a.sizes[1], b.sizes[2]};
  pushDims(results, out);
  return success();
}

// matmul_t_block_scaled: A_data [N, H, C] times the transposed B_data
// [D, W, C] (D is N or 1) into [N, H, W]; the scales [..., C / block_size]
// share the other dimensions with their data.
LogicalResult kova::tosa::detail::inferShapes(OpTag<MatmulTBlockScaledOp>,
                                              const InferenceInput &input, Components &results) {
  Dims a = input.getDims(0), aScale = input.getDims(1);
  Dims b = input.getDims(2), bScale = input.getDims(3);
  if (failed(requireRank(a, 3)) || failed(requireRank(aScale, 3)) || failed(requireRank(b, 3)) ||
      failed(requireRank(bScale, 3)))
    return failure();
  for (size_t i = 0; i < 2; ++i)
    if (failed(refineSize(a.sizes[i], aScale.sizes[i])) ||
        failed(refineSize(b.sizes[i], bScale.sizes[i])))
      return failure();
  int64_t batch = a.sizes[0], inner = a.sizes[2];
  if (failed(refineSize(inner, b.sizes[2])))
    return failure();
  if (b.sizes[0] != 1 && failed(refineSize(batch, b.sizes[0])))
    return failure();
  Dims out = Dims::ofRank(3);
  out.sizes = {batch, a.sizes[1], b.sizes[1]};
  pushDims(results, out);
  return success();
}

// fft2d: two results of the shape [N, H, W] both inputs share.
LogicalResult kova::tosa::detail::inferShapes(OpTag<FFT2dOp>, const InferenceInput &input,
                                              Components &results) {
  Dims real = input.getDims(0), imag = input.getDims(1);
  if (failed(requireRank(real, 3)) || failed(requireRank(imag, 3)))
    return failure();
  for (size_t i = 0; i < 3; ++i)
    if (failed(refineSize(real.sizes[i], imag.sizes[i])))
      return failure();
  pushDims(results, real, input.getElementType(0));
  pushDims(results, real, input.getElementType(0));
  return success();
}

// rfft2d: [N, H, W] into two results [N, H, W / 2 + 1].
LogicalResult kova::tosa::detail::inferShapes(OpTag<RFFT2dOp>, const InferenceInput &input,
                                              Components &results) {
  Dims in = input.getDims(0);
  if (failed(requireRank(in, 3)))
    return failure();
  Dims out = in;
  if (isStaticSize(in.sizes[2]))
    out.sizes[2] = in.sizes[2] / 2 + 1;
  pushDims(results, out, input.getElementType(0));
  pushDims(results, out, input.getElementType(0));
  return success();
}
