// What the convolution decompositions check before they build anything: the
// operand and result shapes they rely on, and the zero points as
// compile-time values (with the notice of the first that is missing or
// unsuitable for its operand's element type).
#ifndef LIB_REWRITING_CONVDECOMPOSITION_H
#define LIB_REWRITING_CONVDECOMPOSITION_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/Rewrite/PatternMatch.h"

#include <cstdint>

namespace kova::tosa::detail {

/// Input, weight and result ranked with rank 4, dimensions 1 to 3 of input
/// and result static, the weight static, and the bias ranked with rank at
/// most 4 (and static when `staticBias`). The batch is not looked at.
template <typename ConvOp>
bool hasDecomposableShapes(ConvOp op, bool staticBias) {
  auto inputTy = ruda::dyn_cast<RankedTensorType>(op.getInput().getType());
  auto weightTy = ruda::dyn_cast<RankedTensorType>(op.getWeight().getType());
  auto resultTy = ruda::dyn_cast<RankedTensorType>(op.getOutput().getType());
  auto biasTy = ruda::dyn_cast<RankedTensorType>(op.getBias().getType());
  if (!inputTy || !weightTy || !resultTy || inputTy.getRank() != 4 || weightTy.getRank() != 4 ||
      resultTy.getRank() != 4)
    return false;
  for (int64_t dim = 1; dim < 4; ++dim)
    if (inputTy.getDimSize(dim) == dynamicSize || resultTy.getDimSize(dim) == dynamicSize)
      return false;
  if (!weightTy.hasStaticShape())
    return false;
  return biasTy && biasTy.getRank() <= 4 && (!staticBias || biasTy.hasStaticShape());
}

template <typename ConvOp>
LogicalResult readConvZeroPoints(ConvOp op, PatternRewriter &rewriter, int64_t &inputZp,
                                 int64_t &weightZp) {
  FailureOr<int64_t> maybeInputZp = op.getInputZeroPoint();
  if (failed(maybeInputZp))
    return rewriter.notifyMatchFailure(op, "input zero point cannot be statically determined");
  FailureOr<int64_t> maybeWeightZp = op.getWeightZeroPoint();
  if (failed(maybeWeightZp))
    return rewriter.notifyMatchFailure(op, "weight zero point cannot be statically determined");
  if (failed(op.verifyInputZeroPoint(*maybeInputZp)))
    return rewriter.notifyMatchFailure(op,
                                       "input zero point must be zero for non-int8 integer types");
  if (failed(op.verifyWeightZeroPoint(*maybeWeightZp)))
    return rewriter.notifyMatchFailure(op,
                                       "weight zero point must be zero for non-int8 integer types");
  inputZp = *maybeInputZp;
  weightZp = *maybeWeightZp;
  return success();
}

}  // namespace kova::tosa::detail

#endif  // LIB_REWRITING_CONVDECOMPOSITION_H
