// Canonicalization patterns of the TOSA operations, registered per
// operation class through getCanonicalizationPatterns. Each removes an
// operation that does nothing or merges two into one; a replacement by an
// existing value happens only when that value has exactly the result's
// type, so no rewrite changes a type a user sees. Every pattern's result is
// one of its own fixed points, so the sets converge. Classes without
// patterns register none.
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/Rewrite/PatternMatch.h"

using namespace kova;
using namespace kova::tosa;

namespace {

/// The operation defining `value`, null for a block argument or no value.
Operation *definingOp(Value value) {
  return value ? value.getDefiningOp() : nullptr;
}

/// Replaces `op` by `value` when their types agree exactly.
LogicalResult replaceWithValue(PatternRewriter &rewriter, Operation *op, Value value) {
  if (!value || op->getNumResults() != 1 || value.getType() != op->getResult(0).getType())
    return rewriter.notifyMatchFailure(op, "the replacement's type differs from the result's");
  rewriter.replaceOp(op, ValueRange(value));
  return success();
}

//===----------------------------------------------------------------------===//
// tosa.transpose
//===----------------------------------------------------------------------===//

bool isPermutation(ArrayRef<int32_t> perms) {
  ruda::SmallVector<bool, 6> seen(perms.size(), false);
  for (int32_t p : perms) {
    if (p < 0 || size_t(p) >= perms.size() || seen[size_t(p)])
      return false;
    seen[size_t(p)] = true;
  }
  return true;
}

// transpose(x, [0, 1, ..., n-1]) => x
struct FoldIdentityTranspose : public OpRewritePattern<TransposeOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(TransposeOp op, PatternRewriter &rewriter) const override {
    ArrayRef<int32_t> perms = op.getPerms();
    for (size_t i = 0; i < perms.size(); ++i)
      if (perms[i] != int32_t(i))
        return rewriter.notifyMatchFailure(op, "the permutation is not the identity");
    return replaceWithValue(rewriter, op, op.getInput1());
  }
};

// transpose(transpose(x, inner), outer) => transpose(x, inner[outer[i]])
struct ComposeTransposes : public OpRewritePattern<TransposeOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(TransposeOp op, PatternRewriter &rewriter) const override {
    auto inner = ruda::dyn_cast_if_present<TransposeOp>(definingOp(op.getInput1()));
    if (!inner)
      return rewriter.notifyMatchFailure(op, "the input is not a transpose");
    ArrayRef<int32_t> outerPerms = op.getPerms();
    ArrayRef<int32_t> innerPerms = inner.getPerms();
    if (outerPerms.size() != innerPerms.size() || !isPermutation(outerPerms) ||
        !isPermutation(innerPerms))
      return rewriter.notifyMatchFailure(op, "the permutations do not compose");
    // Output dimension i is the inner result's outer[i], which is the
    // original input's inner[outer[i]].
    ruda::SmallVector<int32_t, 6> perms;
    for (int32_t p : outerPerms)
      perms.push_back(innerPerms[size_t(p)]);
    rewriter.replaceOpWithNewOp<TransposeOp>(op, op.getType(), inner.getInput1(),
                                             ArrayRef<int32_t>(perms));
    return success();
  }
};

//===----------------------------------------------------------------------===//
// tosa.slice, tosa.concat, tosa.cast, tosa.select
//===----------------------------------------------------------------------===//

// slice(x, start = 0..., size = shape(x)) => x
struct FoldWholeSlice : public OpRewritePattern<SliceOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(SliceOp op, PatternRewriter &rewriter) const override {
    auto inputType = ruda::dyn_cast<RankedTensorType>(op.getInput1().getType());
    if (!inputType || !inputType.hasStaticShape())
      return rewriter.notifyMatchFailure(op, "the input's shape is not static");
    ruda::SmallVector<int64_t, 6> start, size;
    if (!getConstShapeValues(definingOp(op.getStart()), start) ||
        !getConstShapeValues(definingOp(op.getSize()), size))
      return rewriter.notifyMatchFailure(op, "start or size is not a constant shape");
    ArrayRef<int64_t> shape = inputType.getShape();
    if (start.size() != shape.size() || size.size() != shape.size())
      return rewriter.notifyMatchFailure(op, "start or size does not match the input's rank");
    for (size_t i = 0; i < shape.size(); ++i)
      if (start[i] != 0 || size[i] != shape[i])
        return rewriter.notifyMatchFailure(op, "the slice is not the whole input");
    return replaceWithValue(rewriter, op, op.getInput1());
  }
};

// concat(x) => x
struct FoldSingleInputConcat : public OpRewritePattern<ConcatOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(ConcatOp op, PatternRewriter &rewriter) const override {
    OperandRange inputs = op.getInput1();
    if (inputs.size() != 1)
      return rewriter.notifyMatchFailure(op, "the concat has more than one input");
    return replaceWithValue(rewriter, op, inputs[0]);
  }
};

// cast(x : T) : T => x
struct FoldNoOpCast : public OpRewritePattern<CastOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(CastOp op, PatternRewriter &rewriter) const override {
    return replaceWithValue(rewriter, op, op.getInput());
  }
};

// select(c, x, x) => x
struct FoldSelectSameBranches : public OpRewritePattern<SelectOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(SelectOp op, PatternRewriter &rewriter) const override {
    if (op.getInput2() != op.getInput3())
      return rewriter.notifyMatchFailure(op, "the branches are different values");
    return replaceWithValue(rewriter, op, op.getInput2());
  }
};

//===----------------------------------------------------------------------===//
// tosa.clamp
//===----------------------------------------------------------------------===//

/// -1, 0 or 1 as `a` is below, equal to or above `b`: two integer bounds
/// (unsigned for an unsigned type) or two float bounds; nothing for bounds
/// of different kinds or a NaN.
std::optional<int> compareBounds(Attribute a, Attribute b) {
  auto intA = ruda::dyn_cast_if_present<IntegerAttr>(a);
  auto intB = ruda::dyn_cast_if_present<IntegerAttr>(b);
  if (intA && intB) {
    if (intA.getType() != intB.getType())
      return std::nullopt;
    if (intA.getType().isUnsignedInteger()) {
      uint64_t x = intA.getUInt(), y = intB.getUInt();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    int64_t x = intA.getInt(), y = intB.getInt();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  auto floatA = ruda::dyn_cast_if_present<FloatAttr>(a);
  auto floatB = ruda::dyn_cast_if_present<FloatAttr>(b);
  if (floatA && floatB) {
    switch (floatA.getValue().compare(floatB.getValue())) {
      case ruda::APFloat::cmpLessThan:
        return -1;
      case ruda::APFloat::cmpEqual:
        return 0;
      case ruda::APFloat::cmpGreaterThan:
        return 1;
      case ruda::APFloat::cmpUnordered:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// clamp(clamp(x, lo1, hi1), lo2, hi2) => clamp(x, max(lo1, lo2), min(hi1, hi2))
// when both propagate NaNs alike and the ranges overlap. A NaN comes out of
// either chain as NaN (PROPAGATE) or as the lower bound of the merged range
// (IGNORE: the inner clamp gives lo1, which the outer one lifts to lo2 when
// lo2 is higher).
struct MergeClamps : public OpRewritePattern<ClampOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(ClampOp op, PatternRewriter &rewriter) const override {
    auto inner = ruda::dyn_cast_if_present<ClampOp>(definingOp(op.getInput()));
    if (!inner)
      return rewriter.notifyMatchFailure(op, "the input is not a clamp");
    if (inner.getNanMode() != op.getNanMode())
      return rewriter.notifyMatchFailure(op, "the clamps propagate NaNs differently");
    std::optional<int> lows = compareBounds(inner.getMinVal(), op.getMinVal());
    std::optional<int> highs = compareBounds(inner.getMaxVal(), op.getMaxVal());
    if (!lows || !highs)
      return rewriter.notifyMatchFailure(op, "the bounds cannot be compared");
    Attribute low = *lows >= 0 ? inner.getMinVal() : op.getMinVal();
    Attribute high = *highs <= 0 ? inner.getMaxVal() : op.getMaxVal();
    std::optional<int> range = compareBounds(low, high);
    if (!range || *range > 0)
      return rewriter.notifyMatchFailure(op, "the ranges do not overlap");
    rewriter.replaceOpWithNewOp<ClampOp>(op, op.getType(), inner.getInput(), low, high,
                                         op.getNanModeAttr());
    return success();
  }
};

//===----------------------------------------------------------------------===//
// tosa.max_pool2d, tosa.avg_pool2d
//===----------------------------------------------------------------------===//

/// A 1x1 window moved by 1 without padding: every output element is its
/// input element.
template <typename PoolOp>
LogicalResult matchIdentityWindow(PoolOp op, PatternRewriter &rewriter) {
  ArrayRef<int64_t> kernel = op.getKernel(), stride = op.getStride(), pad = op.getPad();
  auto all = [](ArrayRef<int64_t> values, size_t size, int64_t value) {
    if (values.size() != size)
      return false;
    for (int64_t v : values)
      if (v != value)
        return false;
    return true;
  };
  if (!all(kernel, 2, 1) || !all(stride, 2, 1) || !all(pad, 4, 0))
    return rewriter.notifyMatchFailure(op, "the window is not 1x1, stride 1, unpadded");
  return success();
}

/// Whether `value` is defined by a tosa.const holding zeros only.
bool isZeroConstant(Value value) {
  auto constOp = ruda::dyn_cast_if_present<ConstOp>(definingOp(value));
  ElementsAttr values = constOp ? constOp.getValues() : ElementsAttr();
  if (!values)
    return false;
  if (auto ints = values.tryGetValues<ruda::APInt>(); succeeded(ints)) {
    for (const ruda::APInt &v : *ints)
      if (v.getZExtValue() != 0)
        return false;
    return true;
  }
  if (auto floats = values.tryGetValues<ruda::APFloat>(); succeeded(floats)) {
    for (const ruda::APFloat &v : *floats)
      if (!v.isZero())
        return false;
    return true;
  }
  return false;
}

// max_pool2d(x, kernel = 1x1, stride = 1, pad = 0) => x
struct FoldIdentityMaxPool : public OpRewritePattern<MaxPool2dOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(MaxPool2dOp op, PatternRewriter &rewriter) const override {
    if (failed(matchIdentityWindow(op, rewriter)))
      return failure();
    return replaceWithValue(rewriter, op, op.getInput());
  }
};

// avg_pool2d(x, zero points 0, kernel = 1x1, stride = 1, pad = 0) => x
struct FoldIdentityAvgPool : public OpRewritePattern<AvgPool2dOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(AvgPool2dOp op, PatternRewriter &rewriter) const override {
    if (failed(matchIdentityWindow(op, rewriter)))
      return failure();
    if (!isZeroConstant(op.getInputZp()) || !isZeroConstant(op.getOutputZp()))
      return rewriter.notifyMatchFailure(op, "a zero point is not a constant zero");
    return replaceWithValue(rewriter, op, op.getInput());
  }
};

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

template <typename OpT>
void addPatterns(RewritePatternSet &, KovaContext *) {}

template <>
void addPatterns<TransposeOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldIdentityTranspose, ComposeTransposes>(context);
}
template <>
void addPatterns<SliceOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldWholeSlice>(context);
}
template <>
void addPatterns<ConcatOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldSingleInputConcat>(context);
}
template <>
void addPatterns<CastOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldNoOpCast>(context);
}
template <>
void addPatterns<ClampOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<MergeClamps>(context);
}
template <>
void addPatterns<SelectOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldSelectSameBranches>(context);
}
template <>
void addPatterns<MaxPool2dOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldIdentityMaxPool>(context);
}
template <>
void addPatterns<AvgPool2dOp>(RewritePatternSet &results, KovaContext *context) {
  results.add<FoldIdentityAvgPool>(context);
}

}  // namespace

#define TOSA_OP(Class, ...)                                                                   \
  void Class::getCanonicalizationPatterns(RewritePatternSet &results, KovaContext *context) { \
    addPatterns<Class>(results, context);                                                     \
  }
#include "kova/Dialect/Tosa/TosaOps.def"
