// The pass "tosa-downgrade-1-1-to-1-0": rewrites the boolean constructs that
// only TOSA 1.1 allows into TOSA 1.0 forms. A cast from bool to f32, a gather
// and a scatter of bool values go through 8-bit integers; a cast from f32 to
// bool becomes logical_not(equal(x, 0.0)), which keeps its meaning (every
// non-zero value, NaN included, gives true).
#include "tosa-transforms/PassesBase.h"

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/TypeUtilities.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

using namespace kova;
using namespace kova::tosa;

namespace {

// The same kind and shape of tensor with 8-bit integer elements.
Type getI8Form(PatternRewriter &rewriter, Type type) {
  // Passing nullopt keeps the shape, so a 4x? tensor of i1 becomes a 4x? tensor of i8. The cast
  // demands a shaped type, which is why each pattern tests its types with isa<ShapedType> before
  // it calls this.
  return ruda::cast<ShapedType>(type).cloneWith(std::nullopt, rewriter.getI8Type());
}

class BoolFp32CastRewrite : public OpRewritePattern<CastOp> {
public:
  using OpRewritePattern<CastOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(CastOp op, PatternRewriter &rewriter) const override {
    static constexpr const char *reason = "expected cast between bool and f32";
    Value input = op.getInput();
    Type resultType = op.getType();
    Type inputElement = getElementTypeOrSelf(input);
    Type resultElement = getElementTypeOrSelf(resultType);
    Type i1 = rewriter.getI1Type();
    Type f32 = rewriter.getF32Type();
    // At most one of the two flags can hold. A cast such as i1 to i8 sets neither and is turned
    // down below, and that is what keeps the casts made by these patterns from being rewritten in
    // turn.
    bool toBool = inputElement == f32 && resultElement == i1;
    bool fromBool = inputElement == i1 && resultElement == f32;
    // The shape test is separate because getElementTypeOrSelf returns a bare scalar type
    // unchanged, so the element tests alone would let a non-tensor result through to the cast in
    // getI8Form.
    if ((!toBool && !fromBool) || !ruda::isa<ShapedType>(resultType))
      return rewriter.notifyMatchFailure(op, reason);
    Location loc = op.getLoc();

    if (fromBool) {
      // 0 and 1 pass exactly through i8.
      auto narrow = CastOp::create(rewriter, loc, getI8Form(rewriter, resultType), input);
      // The intermediate tensor took its shape from the result type, so this second cast changes
      // the element type alone: true becomes 1, then 1.0.
      auto wide = CastOp::create(rewriter, loc, resultType, narrow.getResult());
      rewriter.replaceOp(op, wide->getResults());
      return success();
    }

    // x != 0 as not(x == 0), the zero being a constant of x's rank.
    auto inputType = ruda::dyn_cast<RankedTensorType>(input.getType());
    // Without a known rank the shape of the zero constant cannot be written, so a cast from an
    // unranked tensor is left as it is. This test comes before anything is created, so a refused
    // match leaves the IR untouched.
    if (!inputType)
      return rewriter.notifyMatchFailure(op, reason);
    // TOSA broadcasts dimensions of size 1 but wants operands of equal rank. For x of shape 2x3x4
    // the constant is 1x1x1; for rank 0 the list is empty and the constant is a scalar tensor.
    // Either way it has exactly one element, as the single value given below requires.
    ruda::SmallVector<int64_t, 4> ones(inputType.getRank(), 1);
    auto zeroType = RankedTensorType::get(ones, f32);
    auto zero = ConstOp::create(rewriter, loc, Type(zeroType),
                                ElementsAttr(DenseElementsAttr::get(zeroType, {0.0f})));
    // The result type already has i1 elements, so it serves for both the comparison and its
    // negation. For x = [0.0, -2.5, NaN] the comparison gives [true, false, false] and the
    // negation [false, true, true]; -0.0 compares equal to 0.0 and so gives false.
    auto isZero = EqualOp::create(rewriter, loc, resultType, input, zero.getResult());
    auto notZero = LogicalNotOp::create(rewriter, loc, resultType, isZero.getResult());
    rewriter.replaceOp(op, notZero->getResults());
    return success();
  }
};

// A gather only moves elements, so running it on 0 and 1 held in i8 and casting back yields the
// same booleans. The new gather has i8 values and therefore does not match again.
class BoolGatherRewrite : public OpRewritePattern<GatherOp> {
public:
  using OpRewritePattern<GatherOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(GatherOp op, PatternRewriter &rewriter) const override {
    Value values = op.getValues();
    Value indices = op.getIndices();
    Type resultType = op.getType();
    // Only i32 indices are taken. In the profile table (i8, i32, i8) is legal from 1.0 for P1,
    // while (i8, i64, i8) starts at the 1.1 draft just as (i1, i64, i1) does, so widening the
    // values would gain nothing for i64 indices.
    if (getElementTypeOrSelf(values) != rewriter.getI1Type() ||
        getElementTypeOrSelf(indices) != rewriter.getI32Type() ||
        !ruda::isa<ShapedType>(values.getType()) || !ruda::isa<ShapedType>(resultType))
      return rewriter.notifyMatchFailure(op,
                                         "expected values of bool type and indices of i32 type");
    Type valuesI8 = getI8Form(rewriter, values.getType());
    Type resultI8 = getI8Form(rewriter, resultType);
    Location loc = op.getLoc();
    auto castValues = CastOp::create(rewriter, loc, valuesI8, values);
    auto gather = GatherOp::create(rewriter, loc, resultI8, castValues.getResult(), indices);
    // The cast restores the original result type, so users of the old gather see no type change
    // when it is replaced.
    auto castBack = CastOp::create(rewriter, loc, resultType, gather.getResult());
    rewriter.replaceOp(op, castBack->getResults());
    return success();
  }
};

// Works like the gather rewrite, but the operation has two data operands. The table's tuple (i8,
// i32, i8, i8) needs the initial values, the input and the result all in i8, so both operands are
// widened and the result is narrowed once.
class BoolScatterRewrite : public OpRewritePattern<ScatterOp> {
public:
  using OpRewritePattern<ScatterOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ScatterOp op, PatternRewriter &rewriter) const override {
    Value valuesIn = op.getValuesIn();
    Value indices = op.getIndices();
    Value input = op.getInput();
    Type resultType = op.getType();
    // All three data types must be shaped because each is passed to getI8Form, and each gets its
    // own i8 form since the input's shape may differ from that of the values being updated.
    if (getElementTypeOrSelf(valuesIn) != rewriter.getI1Type() ||
        getElementTypeOrSelf(indices) != rewriter.getI32Type() ||
        !ruda::isa<ShapedType>(valuesIn.getType()) || !ruda::isa<ShapedType>(input.getType()) ||
        !ruda::isa<ShapedType>(resultType))
      return rewriter.notifyMatchFailure(op,
                                         "expected values of bool type and indices of i32 type");
    Type valuesInI8 = getI8Form(rewriter, valuesIn.getType());
    Type inputI8 = getI8Form(rewriter, input.getType());
    Type resultI8 = getI8Form(rewriter, resultType);
    Location loc = op.getLoc();
    auto castValuesIn = CastOp::create(rewriter, loc, valuesInI8, valuesIn);
    auto castInput = CastOp::create(rewriter, loc, inputI8, input);
    auto scatter = ScatterOp::create(rewriter, loc, resultI8, castValuesIn.getResult(), indices,
                                     castInput.getResult());
    // Each result element comes from either the initial values or the input, both holding just 0
    // or 1 here, so the cast back to i1 loses nothing.
    auto castBack = CastOp::create(rewriter, loc, resultType, scatter.getResult());
    rewriter.replaceOp(op, castBack->getResults());
    return success();
  }
};

class TosaDowngrade1p1To1p0Pass
    : public impl::TosaDowngrade1p1To1p0PassBase<TosaDowngrade1p1To1p0Pass> {
public:
  void runOnOperation() override;
};

// The three patterns are independent, and the order in which they are added carries no meaning. An
// operation that they all refuse stays in the function without an error, so success of the pass
// does not show that every 1.1 construct is gone; a gather of booleans with i64 indices, for
// example, remains.
void TosaDowngrade1p1To1p0Pass::runOnOperation() {
  func::FuncOp func = getOperation();
  KovaContext *context = func->getContext();
  RewritePatternSet patterns(context);
  patterns.add<BoolFp32CastRewrite>(context);
  patterns.add<BoolGatherRewrite>(context);
  patterns.add<BoolScatterRewrite>(context);
  FrozenRewritePatternSet frozen(std::move(patterns));

  // Failure here means that the driver did not reach a fixed point, not that some pattern declined
  // to match.
  if (failed(applyPatternsGreedily(func.getOperation(), frozen)))
    markPassFailed();
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaDowngrade1p1To1p0Pass, TosaDowngrade1p1To1p0Pass)
