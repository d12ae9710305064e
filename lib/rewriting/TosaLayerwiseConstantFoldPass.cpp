// The pass "tosa-layerwise-constant-fold": folds TOSA operations on constant
// tensors (reciprocals, transposes, reductions) into new constants, together
// with the dialect's canonicalizations, in one greedy run per region, so that
// one fold's constant feeds the next.
#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/RewritePatterns.h"

#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

using namespace kova;
using namespace kova::tosa;

namespace {

// Keeps no state between functions: the class adds no fields, and each run builds its own pattern
// set.
class TosaLayerwiseConstantFoldPass
    : public impl::TosaLayerwiseConstantFoldPassBase<TosaLayerwiseConstantFoldPass> {
public:
  void runOnOperation() override;
};

void TosaLayerwiseConstantFoldPass::runOnOperation() {
  func::FuncOp func = getOperation();
  KovaContext *context = func->getContext();
  RewritePatternSet patterns(context);
  populateTosaFoldConstantReciprocalPatterns(context, patterns);
  populateTosaFoldConstantTransposePatterns(context, patterns);
  // The setting aggressiveReduceConstant is inherited from the base class; of the three fold
  // groups, only the reductions take it.
  populateTosaConstantReduction(context, patterns, aggressiveReduceConstant);
  // Canonicalizations are registered operation by operation, so another operation's patterns join
  // the run only if it gets its own line here. These calls take the pattern set first and the
  // context second, the reverse of the populate functions above.
  AvgPool2dAdaptiveOp::getCanonicalizationPatterns(patterns, context);
  AvgPool2dOp::getCanonicalizationPatterns(patterns, context);
  CastOp::getCanonicalizationPatterns(patterns, context);
  CastToBlockScaledOp::getCanonicalizationPatterns(patterns, context);
  ClampOp::getCanonicalizationPatterns(patterns, context);
  ConcatOp::getCanonicalizationPatterns(patterns, context);
  Conv2DOp::getCanonicalizationPatterns(patterns, context);
  DepthwiseConv2DOp::getCanonicalizationPatterns(patterns, context);
  MaxPool2dAdaptiveOp::getCanonicalizationPatterns(patterns, context);
  MaxPool2dOp::getCanonicalizationPatterns(patterns, context);
  RowGatherOp::getCanonicalizationPatterns(patterns, context);
  SelectOp::getCanonicalizationPatterns(patterns, context);
  SliceOp::getCanonicalizationPatterns(patterns, context);
  TransposeOp::getCanonicalizationPatterns(patterns, context);
  // The set is moved from here, so every pattern has to be added before this line.
  FrozenRewritePatternSet frozen(std::move(patterns));

  // The driver reports failure when it does not converge; rewrites it has already made are not
  // rolled back here, so a failed pass can leave the function partly folded.
  if (failed(applyPatternsGreedily(func.getOperation(), frozen)))
    markPassFailed();
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaLayerwiseConstantFoldPass, TosaLayerwiseConstantFoldPass)
