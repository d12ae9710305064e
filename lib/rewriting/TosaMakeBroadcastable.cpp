// The pass "tosa-make-broadcastable": where two operands of a TOSA
// elementwise operation differ in rank, the lower-ranked one is reshaped up
// to the higher rank (1s prepended) and the operation rebuilt on the aligned
// operands, so that broadcasting is explicit.
#include "tosa-transforms/PassesBase.h"

#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <type_traits>

using namespace kova;
using namespace kova::tosa;

namespace {

class TosaMakeBroadcastable : public impl::TosaMakeBroadcastablePassBase<TosaMakeBroadcastable> {
public:
  void runOnOperation() override;
};

/// Aligns the ranks of `input1` and `input2` to `outputType`'s. On failure
/// both are unchanged and a notice has been posted; what EqualizeRanks
/// built stays in place, without users. EqualizeRanks fails only on an
/// unranked value, which the first check excludes.
LogicalResult reshapeLowerToHigher(PatternRewriter &rewriter, Location loc,
                                   RankedTensorType outputType, Value &input1, Value &input2) {
  auto input1Type = ruda::dyn_cast<RankedTensorType>(input1.getType());
  auto input2Type = ruda::dyn_cast<RankedTensorType>(input2.getType());
  if (!input1Type || !input2Type)
    return rewriter.notifyMatchFailure(loc, "input not a ranked tensor");
  if (input1Type.getRank() == input2Type.getRank())
    return rewriter.notifyMatchFailure(loc, "cannot rewrite as its already correct");

  Value input1Copy = input1, input2Copy = input2;
  if (failed(EqualizeRanks(rewriter, loc, input1Copy, input2Copy)))
    return rewriter.notifyMatchFailure(loc, "failed to reshape inputs");

  int64_t rank = outputType.getRank();
  if (ruda::cast<RankedTensorType>(input1Copy.getType()).getRank() != rank ||
      ruda::cast<RankedTensorType>(input2Copy.getType()).getRank() != rank)
    return rewriter.notifyMatchFailure(
        loc, "the reshaped type doesn't agrees with the ranked output type");

  input1 = input1Copy;
  input2 = input2Copy;
  return success();
}

// op(rank m, rank n) => op(reshape to max(m, n), reshape to max(m, n))
template <typename Op>
class ConvertTosaOp : public OpRewritePattern<Op> {
public:
  using OpRewritePattern<Op>::OpRewritePattern;

  LogicalResult matchAndRewrite(Op op, PatternRewriter &rewriter) const override {
    Value input1 = op.getInput1(), input2 = op.getInput2();
    auto outputType = ruda::dyn_cast<RankedTensorType>(op.getOutput().getType());
    if (!outputType)
      return failure();
    Location loc = op.getLoc();
    if (failed(reshapeLowerToHigher(rewriter, loc, outputType, input1, input2)))
      return failure();

    Op newOp;
    if constexpr (std::is_same_v<Op, MulOp>)
      // The shift is a rank-1 operand of its own: not aligned.
      newOp = Op::create(rewriter, loc, Type(outputType), input1, input2, op.getShift());
    else if constexpr (std::is_same_v<Op, MaximumOp> || std::is_same_v<Op, MinimumOp>)
      // The NaN mode as it is; absent stays absent.
      newOp = Op::create(rewriter, loc, Type(outputType), input1, input2, op.getNanModeAttr());
    else if constexpr (std::is_same_v<Op, ArithmeticRightShiftOp>)
      newOp = Op::create(rewriter, loc, Type(outputType), input1, input2, op.getRound());
    else
      newOp = Op::create(rewriter, loc, Type(outputType), input1, input2);
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

// select(rank l, rank m, rank n) => select of the three at one rank
template <>
class ConvertTosaOp<SelectOp> : public OpRewritePattern<SelectOp> {
public:
  using OpRewritePattern<SelectOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(SelectOp op, PatternRewriter &rewriter) const override {
    Value pred = op.getInput1(), onTrue = op.getInput2(), onFalse = op.getInput3();
    Location loc = op.getLoc();
    auto outputType = ruda::dyn_cast<RankedTensorType>(op.getOutput().getType());
    if (!outputType)
      return rewriter.notifyMatchFailure(loc, "output not a ranked tensor");

    // All three pairs are tried, each on what the ones before it left.
    bool reshaped = succeeded(reshapeLowerToHigher(rewriter, loc, outputType, pred, onTrue));
    reshaped |= succeeded(reshapeLowerToHigher(rewriter, loc, outputType, pred, onFalse));
    reshaped |= succeeded(reshapeLowerToHigher(rewriter, loc, outputType, onTrue, onFalse));
    if (!reshaped)
      return rewriter.notifyMatchFailure(
          loc, "cannot rewrite as the rank of all operands is already aligned");

    auto rankOf = [](Value value) -> int64_t {
      auto type = ruda::dyn_cast<RankedTensorType>(value.getType());
      return type ? type.getRank() : -1;
    };
    int64_t predRank = rankOf(pred), onTrueRank = rankOf(onTrue), onFalseRank = rankOf(onFalse);
    if (predRank < 0 || onTrueRank < 0 || onFalseRank < 0 || predRank != onTrueRank ||
        onTrueRank != onFalseRank || predRank != outputType.getRank())
      return rewriter.notifyMatchFailure(loc, "not all ranks are aligned with each other");

    auto newOp = SelectOp::create(rewriter, loc, Type(outputType), pred, onTrue, onFalse);
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

void TosaMakeBroadcastable::runOnOperation() {
  func::FuncOp func = getOperation();
  KovaContext *context = func->getContext();
  RewritePatternSet patterns(context);
  patterns.add<ConvertTosaOp<BitwiseAndOp>, ConvertTosaOp<BitwiseOrOp>, ConvertTosaOp<BitwiseXorOp>,
               ConvertTosaOp<AddOp>, ConvertTosaOp<SubOp>, ConvertTosaOp<MulOp>,
               ConvertTosaOp<IntDivOp>, ConvertTosaOp<MaximumOp>, ConvertTosaOp<MinimumOp>,
               ConvertTosaOp<EqualOp>, ConvertTosaOp<GreaterOp>, ConvertTosaOp<GreaterEqualOp>,
               ConvertTosaOp<LogicalLeftShiftOp>, ConvertTosaOp<ArithmeticRightShiftOp>,
               ConvertTosaOp<LogicalRightShiftOp>, ConvertTosaOp<LogicalAndOp>,
               ConvertTosaOp<LogicalOrOp>, ConvertTosaOp<LogicalXorOp>, ConvertTosaOp<SelectOp>,
               ConvertTosaOp<PowOp>>(context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  // Rank alignment never fails the pass: whether the driver converged is
  // not looked at.
  (void)applyPatternsGreedily(func.getOperation(), frozen);
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaMakeBroadcastablePass, TosaMakeBroadcastable)
