// The decomposition of tosa.transpose_conv2d into ordinary TOSA operations
// around a tosa.conv2d.
//
// With every stride 1 the transposed convolution is a convolution with the
// weight reversed along both spatial axes and a padding of kernel − 1 plus
// out_pad on each side. With larger strides the weight is split into sY·sX
// sub-kernels that one stride-1 convolution computes side by side as extra
// output channels; reshapes and a transpose interleave the sub-results into
// the full output grid, a slice and a pad trim or extend the borders as
// out_pad asks, and the bias is added last.
//
// Both patterns first check that the operation is well formed enough for the
// rewrite to be exact: rank-4 input, weight and result, four out_pad values,
// a bias of rank at most 4, static spatial and channel sizes, and a result
// shape that the operation computes from its operands (in 64 bits, declining
// on overflow). Those declines are silent.
#include "tosa-transforms/RewritePatterns.h"

#include "ConvDecomposition.h"
#include "tosa-transforms/TosaShapeKnowledge.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/ImplicitLocOpBuilder.h"
#include "kova/Rewrite/PatternMatch.h"

#include <algorithm>
#include <cstdint>

using namespace kova;
using namespace kova::tosa;

namespace kova::tosa {
namespace {

/// The reshapes of the strided converter: created with the provisional type
/// and narrowed by the operation's own shape inference, as
/// CreateOpAndInferShape does for the other operations.
ReshapeOp createOpAndInferShape(ImplicitLocOpBuilder &builder, Type resultType, Value &input,
                                Value &shape) {
  return CreateOpAndInferShape<ReshapeOp>(builder, resultType, input, shape);
}

}  // namespace
}  // namespace kova::tosa

namespace {

bool isStaticDim(int64_t size) {
  return size != ShapedType::kDynamic;
}

bool isStaticTensor(Type type) {
  auto ranked = ruda::dyn_cast<RankedTensorType>(type);
  return ranked && ranked.hasStaticShape();
}

/// (in − 1)·stride + padBefore + padAfter + kernel, false on overflow.
bool transposedSize(int64_t in, int64_t stride, int64_t padBefore, int64_t padAfter, int64_t kernel,
                    int64_t &out) {
  int64_t scaled;
  if (__builtin_mul_overflow(in - 1, stride, &scaled))
    return false;
  return !__builtin_add_overflow(scaled, padBefore, &out) &&
         !__builtin_add_overflow(out, padAfter, &out) && !__builtin_add_overflow(out, kernel, &out);
}

/// The checks both converters make before anything is created: the ranks,
/// the static sizes, the attribute lengths and the result shape that the
/// operation computes. (sY, sX) are the strides.
bool isDecomposable(TransposeConv2DOp op, int64_t sY, int64_t sX) {
  if (!kova::tosa::detail::hasDecomposableShapes(op, /*staticBias=*/true))
    return false;
  auto inputTy = ruda::cast<RankedTensorType>(op.getInput().getType());
  auto weightTy = ruda::cast<RankedTensorType>(op.getWeight().getType());
  auto resultTy = ruda::cast<RankedTensorType>(op.getOutput().getType());

  ArrayRef<int64_t> outPad = op.getOutPad();
  if (outPad.size() != 4)
    return false;
  int64_t oc = weightTy.getDimSize(0), kh = weightTy.getDimSize(1), kw = weightTy.getDimSize(2);
  if (outPad[0] <= -kh || outPad[1] <= -kh || outPad[2] <= -kw || outPad[3] <= -kw)
    return false;
  int64_t oh, ow;
  if (!transposedSize(inputTy.getDimSize(1), sY, outPad[0], outPad[1], kh, oh) ||
      !transposedSize(inputTy.getDimSize(2), sX, outPad[2], outPad[3], kw, ow))
    return false;
  return resultTy.getDimSize(1) == oh && resultTy.getDimSize(2) == ow &&
         resultTy.getDimSize(3) == oc;
}

class TransposeConvNonStridedConverter : public OpRewritePattern<TransposeConv2DOp> {
public:
  using OpRewritePattern<TransposeConv2DOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(TransposeConv2DOp op, PatternRewriter &rewriter) const override {
    Value input = op.getInput();
    Value weight = op.getWeight();
    Value bias = op.getBias();
    ArrayRef<int64_t> stride = op.getStride();
    if (std::any_of(stride.begin(), stride.end(), [](int64_t s) { return s != 1; }))
      return failure();
    if (!isDecomposable(op, 1, 1))
      return failure();

    auto weightTy = ruda::cast<RankedTensorType>(weight.getType());
    ArrayRef<int64_t> outPad = op.getOutPad();
    int64_t kh = weightTy.getDimSize(1), kw = weightTy.getDimSize(2);
    int64_t convPad[4] = {outPad[0] + kh - 1, outPad[1] + kh - 1, outPad[2] + kw - 1,
                          outPad[3] + kw - 1};

    Location loc = op.getLoc();
    auto reverse1 = ReverseOp::create(rewriter, loc, Type(weightTy), weight, int32_t(1));
    auto reverse2 =
        ReverseOp::create(rewriter, loc, Type(weightTy), reverse1.getOutput(), int32_t(2));
    int64_t dilation[2] = {1, 1};
    auto conv =
        Conv2DOp::create(rewriter, loc, op.getOutput().getType(), input, reverse2.getOutput(), bias,
                         op->getOperand(3), op->getOperand(4), ArrayRef<int64_t>(convPad), stride,
                         ArrayRef<int64_t>(dilation), op.getAccType(), false);
    rewriter.replaceOp(op, conv.getOperation());
    return success();
  }
};

class TransposeConvStridedConverter : public OpRewritePattern<TransposeConv2DOp> {
public:
  using OpRewritePattern<TransposeConv2DOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(TransposeConv2DOp op, PatternRewriter &rewriter) const override {
    Location loc = op.getLoc();
    Value input = op.getInput();
    Value weight = op.getWeight();
    Value bias = op.getBias();
    ArrayRef<int64_t> stride = op.getStride();
    if (std::all_of(stride.begin(), stride.end(), [](int64_t s) { return s == 1; }))
      return failure();
    // The strides are divided by below; the verifier keeps them at 1 or more.
    if (stride.size() != 2 || stride[0] < 1 || stride[1] < 1)
      return failure();
    int64_t sY = stride[0], sX = stride[1];
    if (!isDecomposable(op, sY, sX))
      return failure();

    auto inputTy = ruda::cast<RankedTensorType>(input.getType());
    auto weightTy = ruda::cast<RankedTensorType>(weight.getType());
    auto biasTy = ruda::cast<RankedTensorType>(bias.getType());
    auto resultTy = ruda::cast<RankedTensorType>(op.getOutput().getType());
    // The shapes of the reshapes are built from the batch.
    if (!isStaticDim(inputTy.getDimSize(0)))
      return failure();
    Type inET = inputTy.getElementType(), wET = weightTy.getElementType();
    Type bET = biasTy.getElementType(), rET = resultTy.getElementType();
    if (!inET.isIntOrFloat() || !wET.isIntOrFloat() || !bET.isIntOrFloat())
      return failure();

    ArrayRef<int64_t> outPad = op.getOutPad();
    int64_t n = inputTy.getDimSize(0);
    int64_t oc = weightTy.getDimSize(0), kh = weightTy.getDimSize(1);
    int64_t kw = weightTy.getDimSize(2), ic = weightTy.getDimSize(3);
    int64_t oh = resultTy.getDimSize(1), ow = resultTy.getDimSize(2);

    int64_t padH = kh % sY == 0 ? 0 : sY - kh % sY;
    int64_t padW = kw % sX == 0 ? 0 : sX - kw % sX;
    Value weightPadding = getTosaConstShape(rewriter, loc, {0, 0, 0, padH, 0, padW, 0, 0});

    int64_t inputZp, weightZp;
    if (failed(kova::tosa::detail::readConvZeroPoints(op, rewriter, inputZp, weightZp)))
      return failure();

    Value inputPadConst = createPadConstTensor(rewriter, loc, input, int32_t(inputZp));
    Value weightPadConst = createPadConstTensor(rewriter, loc, weight, int32_t(weightZp));

    ImplicitLocOpBuilder builder(loc, rewriter);
    auto unranked = [](Type elementType) -> Type { return UnrankedTensorType::get(elementType); };
    auto dims = [](Value value) {
      return ruda::cast<RankedTensorType>(value.getType()).getShape();
    };

    // Row 1: the weight padded up to a multiple of the strides.
    Value row = CreateOpAndInferShape<PadOp>(builder, unranked(wET), weight, weightPadding,
                                             static_cast<const Value &>(weightPadConst))
                    .getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    int64_t khP = dims(row)[1], kwP = dims(row)[2];

    // Rows 2 to 4: the sub-kernels as output channels.
    Value shape = getTosaConstShape(rewriter, loc, {oc, khP / sY, sY, kwP / sX, sX, ic});
    row = createOpAndInferShape(builder, unranked(wET), row, shape).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    DenseI32ArrayAttr perms = rewriter.getDenseI32ArrayAttr({2, 4, 0, 1, 3, 5});
    row = CreateOpAndInferShape<TransposeOp>(builder, unranked(wET), row, perms).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    shape = getTosaConstShape(rewriter, loc, {oc * sY * sX, khP / sY, kwP / sX, ic});
    row = createOpAndInferShape(builder, unranked(wET), row, shape).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    int64_t subKh = dims(row)[1], subKw = dims(row)[2];

    // Rows 5 and 6: each sub-kernel reversed along both spatial axes.
    IntegerAttr axis1 = rewriter.getI32IntegerAttr(1);
    row = CreateOpAndInferShape<ReverseOp>(builder, unranked(wET), row, axis1).getOutput();
    IntegerAttr axis2 = rewriter.getI32IntegerAttr(2);
    row = CreateOpAndInferShape<ReverseOp>(builder, unranked(wET), row, axis2).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    Value subKernels = row;

    // Row 7: the input padded by the sub-kernel size less one on each side.
    Value inputPadding =
        getTosaConstShape(rewriter, loc, {0, 0, subKh - 1, subKh - 1, subKw - 1, subKw - 1, 0, 0});
    Value paddedInput = CreateOpAndInferShape<PadOp>(builder, unranked(inET), input, inputPadding,
                                                     static_cast<const Value &>(inputPadConst))
                            .getOutput();
    if (!isStaticTensor(paddedInput.getType()))
      return failure();

    // Row 8: a zero bias for every sub-kernel channel.
    auto zeroBiasTy = RankedTensorType::get({oc * sY * sX}, bET);
    auto zeroBias = ConstOp::create(
        rewriter, loc, Type(zeroBiasTy),
        ElementsAttr(DenseElementsAttr::get(
            zeroBiasTy, ArrayRef<Attribute>(Attribute(rewriter.getZeroAttr(bET))))));

    // Row 9.
    std::optional<Value> inputZpTensor =
        createZeroPointTensor(rewriter, loc, paddedInput.getType(), inputZp);
    std::optional<Value> weightZpTensor =
        createZeroPointTensor(rewriter, loc, subKernels.getType(), weightZp);
    if (!inputZpTensor || !weightZpTensor)
      return rewriter.notifyMatchFailure(op, "fail to create a const zero point tensor");

    // Row 10: one stride-1 convolution computes every sub-kernel.
    DenseI64ArrayAttr convPad = rewriter.getDenseI64ArrayAttr({0, 0, 0, 0});
    DenseI64ArrayAttr convStride = rewriter.getDenseI64ArrayAttr({1, 1});
    DenseI64ArrayAttr convDilation = rewriter.getDenseI64ArrayAttr({1, 1});
    Type accType = op.getAccType();
    Value conv = CreateOpAndInferShape<Conv2DOp>(builder, unranked(rET), paddedInput, subKernels,
                                                 zeroBias, *inputZpTensor, *weightZpTensor, convPad,
                                                 convStride, convDilation, accType)
                     .getOutput();
    if (!isStaticTensor(conv.getType()))
      return failure();
    int64_t ch = dims(conv)[1], cw = dims(conv)[2];
    Type convET = ruda::cast<ShapedType>(conv.getType()).getElementType();

    // Rows 11 to 13: the sub-results interleaved into the output grid.
    shape = getTosaConstShape(rewriter, loc, {n, ch, cw, sY, sX, oc});
    row = createOpAndInferShape(builder, unranked(rET), conv, shape).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    DenseI32ArrayAttr interleave = rewriter.getDenseI32ArrayAttr({0, 1, 3, 2, 4, 5});
    row =
        CreateOpAndInferShape<TransposeOp>(builder, unranked(convET), row, interleave).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();
    shape = getTosaConstShape(rewriter, loc, {n, ch * sY, cw * sX, oc});
    row = createOpAndInferShape(builder, unranked(rET), row, shape).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();

    // Row 14: a negative top or left out_pad cut away, and whatever lies
    // beyond the result.
    int64_t sliceTop = std::max<int64_t>(-outPad[0], 0);
    int64_t sliceLeft = std::max<int64_t>(-outPad[2], 0);
    int64_t padTop = std::max<int64_t>(outPad[0], 0);
    int64_t padLeft = std::max<int64_t>(outPad[2], 0);
    int64_t sizeH = std::min(oh - padTop, ch * sY - sliceTop);
    int64_t sizeW = std::min(ow - padLeft, cw * sX - sliceLeft);
    Value start = getTosaConstShape(rewriter, loc, {0, sliceTop, sliceLeft, 0});
    Value size = getTosaConstShape(rewriter, loc, {n, sizeH, sizeW, oc});
    row = CreateOpAndInferShape<SliceOp>(builder, unranked(rET), row, start, size).getOutput();
    if (!isStaticTensor(row.getType()))
      return failure();

    // Row 15: a positive top or left out_pad added back, the bottom and
    // right brought up to the result.
    Value resultPadding = getTosaConstShape(
        rewriter, loc, {0, 0, padTop, oh - padTop - sizeH, padLeft, ow - padLeft - sizeW, 0, 0});
    auto sliced = ruda::cast<kova::detail::TypedValue<TensorType>>(row);
    Value padded =
        CreateOpAndInferShape<PadOp>(builder, unranked(rET), sliced, resultPadding).getOutput();
    if (!isStaticTensor(padded.getType()))
      return failure();

    Value biasValue = bias;
    if (failed(EqualizeRanks(rewriter, loc, padded, biasValue)))
      return failure();
    auto add = AddOp::create(rewriter, loc, Type(resultTy), padded, biasValue);
    rewriter.replaceOp(op, add.getOperation());
    return success();
  }
};

}  // namespace

void kova::tosa::populateTosaDecomposeTransposeConv(KovaContext *context,
                                                    RewritePatternSet &patterns) {
  patterns.add<TransposeConvNonStridedConverter>(context);
  patterns.add<TransposeConvStridedConverter>(context);
}
