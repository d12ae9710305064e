// The pass "tosa-optional-decompositions": transposed convolutions rewritten
// into ordinary convolutions and 1 × 1 depthwise convolutions into
// multiplications, one function at a time with the greedy driver.
#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/RewritePatterns.h"

#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

using namespace kova;
using namespace kova::tosa;

namespace {

class TosaOptionalDecompositions
    : public impl::TosaOptionalDecompositionsPassBase<TosaOptionalDecompositions> {
public:
  void runOnOperation() override {
    func::FuncOp func = getOperation();
    KovaContext *context = func->getContext();
    RewritePatternSet patterns(context);
    populateTosaDecomposeTransposeConv(context, patterns);
    populateTosaDecomposeDepthwise(context, patterns);
    FrozenRewritePatternSet frozen(std::move(patterns));
    // Every region is processed, also after one failed to converge.
    if (failed(applyPatternsGreedily(func.getOperation(), frozen)))
      markPassFailed();
  }
};

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaOptionalDecompositionsPass, TosaOptionalDecompositions)
