// The decomposition of a 1 × 1, stride-1 tosa.depthwise_conv2d into a
// broadcasting tosa.mul: with such a kernel every output element is one
// input element times one weight element plus the bias. The input is
// reshaped to [N, H, W, IC, 1] so that it broadcasts against the weight
// [1, 1, IC, M]; casts to the result's element type, zero-point
// subtractions and the padding come before the multiplication, a reshape
// to the result shape and the addition of the bias after it.
//
// The pattern declines silently unless input, weight and result are rank-4
// tensors with static sizes (the batch included: the reshapes are built
// from it), the bias has rank at most 4, pad holds four values, and the
// result shape is what the operation computes: [N, H + top + bottom,
// W + left + right, IC·M] with weight dimension 2 equal to IC, in 64 bits
// without overflow.
#include "tosa-transforms/RewritePatterns.h"

#include "ConvDecomposition.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/Rewrite/PatternMatch.h"

#include <algorithm>
#include <cstdint>

using namespace kova;
using namespace kova::tosa;

namespace {

bool isStaticDim(int64_t size) {
  return size != ShapedType::kDynamic;
}

/// The result shape the operation computes, compared with its result type.
bool hasComputedResultShape(DepthwiseConv2DOp op) {
  auto inputTy = ruda::cast<RankedTensorType>(op.getInput().getType());
  auto weightTy = ruda::cast<RankedTensorType>(op.getWeight().getType());
  auto resultTy = ruda::cast<RankedTensorType>(op.getOutput().getType());
  ArrayRef<int64_t> pad = op.getPad();
  if (pad.size() != 4)
    return false;
  int64_t ic = inputTy.getDimSize(3);
  if (weightTy.getDimSize(2) != ic)
    return false;
  int64_t oh, ow, channels;
  if (__builtin_add_overflow(inputTy.getDimSize(1), pad[0], &oh) ||
      __builtin_add_overflow(oh, pad[1], &oh) ||
      __builtin_add_overflow(inputTy.getDimSize(2), pad[2], &ow) ||
      __builtin_add_overflow(ow, pad[3], &ow) ||
      __builtin_mul_overflow(ic, weightTy.getDimSize(3), &channels))
    return false;
  return resultTy.getDimSize(0) == inputTy.getDimSize(0) && resultTy.getDimSize(1) == oh &&
         resultTy.getDimSize(2) == ow && resultTy.getDimSize(3) == channels;
}

class DepthwiseConv2DIsMul : public OpRewritePattern<DepthwiseConv2DOp> {
public:
  using OpRewritePattern<DepthwiseConv2DOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(DepthwiseConv2DOp op, PatternRewriter &rewriter) const override {
    Value input = op.getInput();
    Value weight = op.getWeight();
    if (!kova::tosa::detail::hasDecomposableShapes(op, /*staticBias=*/false))
      return failure();
    auto inputTy = ruda::cast<RankedTensorType>(input.getType());
    auto weightTy = ruda::cast<RankedTensorType>(weight.getType());
    auto resultTy = ruda::cast<RankedTensorType>(op.getOutput().getType());
    // The reshapes are built from the batch.
    if (!isStaticDim(inputTy.getDimSize(0)))
      return failure();

    ArrayRef<int64_t> stride = op.getStride();
    if (std::any_of(stride.begin(), stride.end(), [](int64_t s) { return s != 1; }))
      return failure();
    if (weightTy.getDimSize(0) != 1 || weightTy.getDimSize(1) != 1)
      return failure();
    if (!hasComputedResultShape(op))
      return failure();

    Type inET = inputTy.getElementType(), wET = weightTy.getElementType();
    Type rET = resultTy.getElementType();
    if (!inET.isIntOrFloat() || !wET.isIntOrFloat() || !rET.isIntOrFloat())
      return rewriter.notifyMatchFailure(op, "unsupported type");

    int64_t inputZp, weightZp;
    if (failed(kova::tosa::detail::readConvZeroPoints(op, rewriter, inputZp, weightZp)))
      return failure();
    // A zero point is subtracted as a constant of the element type after
    // the casts, which only an integer type can hold.
    if ((inputZp != 0 || weightZp != 0) && !rET.isInteger())
      return failure();

    Location loc = op.getLoc();
    ArrayRef<int64_t> inShape = inputTy.getShape();
    int64_t reshapedDims[5] = {inShape[0], inShape[1], inShape[2], inShape[3], 1};
    auto reshapedTy = RankedTensorType::get(reshapedDims, inET);
    Value shape = getTosaConstShape(rewriter, loc, reshapedDims);
    input = ReshapeOp::create(rewriter, loc, Type(reshapedTy), input, shape).getOutput();

    if (inET != rET)
      input = CastOp::create(rewriter, loc, Type(RankedTensorType::get(reshapedDims, rET)), input)
                  .getOutput();
    if (wET != rET)
      weight = CastOp::create(rewriter, loc, Type(RankedTensorType::get(weightTy.getShape(), rET)),
                              weight)
                   .getOutput();

    auto subtractZeroPoint = [&](Value value, int64_t zeroPoint) -> Value {
      if (zeroPoint == 0)
        return value;
      auto valueTy = ruda::cast<RankedTensorType>(value.getType());
      Type elementType = valueTy.getElementType();
      ruda::SmallVector<int64_t, 5> ones(valueTy.getRank(), 1);
      auto zpTy = RankedTensorType::get(ones, elementType);
      Attribute zp = rewriter.getIntegerAttr(elementType, zeroPoint);
      auto zpConst =
          ConstOp::create(rewriter, loc, Type(zpTy),
                          ElementsAttr(DenseElementsAttr::get(zpTy, ArrayRef<Attribute>(zp))));
      return SubOp::create(rewriter, loc, value.getType(), value, zpConst.getOutput()).getOutput();
    };
    if (inputZp != 0 || weightZp != 0) {
      input = subtractZeroPoint(input, inputZp);
      weight = subtractZeroPoint(weight, weightZp);
    }

    ArrayRef<int64_t> pad = op.getPad();
    int64_t padding[10] = {0, 0, pad[0], pad[1], pad[2], pad[3], 0, 0, 0, 0};
    if (std::any_of(std::begin(padding), std::end(padding), [](int64_t p) { return p != 0; })) {
      ruda::SmallVector<int64_t, 5> paddedDims(
          ruda::cast<RankedTensorType>(input.getType()).getShape());
      for (size_t dim = 0; dim < paddedDims.size(); ++dim)
        if (isStaticDim(paddedDims[dim]))
          paddedDims[dim] += padding[2 * dim] + padding[2 * dim + 1];
      Value paddingValue = getTosaConstShape(rewriter, loc, padding);
      auto padConstTy = RankedTensorType::get({1}, rET);
      auto padConst = ConstOp::create(
          rewriter, loc, Type(padConstTy),
          ElementsAttr(DenseElementsAttr::get(
              padConstTy, ArrayRef<Attribute>(Attribute(rewriter.getZeroAttr(rET))))));
      input = PadOp::create(rewriter, loc, Type(RankedTensorType::get(paddedDims, rET)), input,
                            paddingValue, padConst.getOutput())
                  .getOutput();
    }

    ArrayRef<int64_t> current = ruda::cast<RankedTensorType>(input.getType()).getShape();
    int64_t productDims[5] = {current[0], current[1], current[2], current[3],
                              weightTy.getDimSize(3)};
    auto productTy = RankedTensorType::get(productDims, rET);

    if (failed(EqualizeRanks(rewriter, loc, input, weight)))
      return failure();
    auto shiftTy = RankedTensorType::get({1}, rewriter.getIntegerType(8));
    auto shift = ConstOp::create(rewriter, loc, Type(shiftTy),
                                 ElementsAttr(DenseElementsAttr::get(
                                     shiftTy, ArrayRef<Attribute>(Attribute(rewriter.getIntegerAttr(
                                                  rewriter.getIntegerType(8), int64_t(0)))))));
    auto mul = MulOp::create(rewriter, loc, Type(productTy), input, weight, shift.getOutput());

    auto outputTy = RankedTensorType::get(resultTy.getShape(), rET);
    Value outShape = getTosaConstShape(rewriter, loc, resultTy.getShape());
    Value product =
        ReshapeOp::create(rewriter, loc, Type(outputTy), mul.getOutput(), outShape).getOutput();

    Value bias = op.getBias();
    if (failed(EqualizeRanks(rewriter, loc, product, bias)))
      return failure();
    auto add = AddOp::create(rewriter, loc, Type(outputTy), product, bias);
    rewriter.replaceOp(op, add.getOperation());
    return success();
  }
};

}  // namespace

void kova::tosa::populateTosaDecomposeDepthwise(KovaContext *context, RewritePatternSet &patterns) {
  patterns.add<DepthwiseConv2DIsMul>(context);
}
