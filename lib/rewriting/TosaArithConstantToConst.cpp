// The pass "tosa-arith-const-to-tosa-const": every arith.constant whose
// result is a statically shaped tensor of an element type TOSA holds
// becomes a tosa.const of the same type and the same value attribute.
#include "tosa-transforms/PassesBase.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tosa/TosaTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

using namespace kova;
using namespace kova::tosa;

namespace {

/// Whether a tosa.const can hold elements of `type`: floats, signless and
/// unsigned integers, quantized types and mxint8.
bool isConvertibleElementType(Type type) {
  if (ruda::isa<FloatType>(type))
    return true;
  if (auto integer = ruda::dyn_cast<IntegerType>(type))
    return !integer.isSigned();
  return ruda::isa<quant::QuantizedType>(type) || ruda::isa<mxint8Type>(type);
}

// The cast yields null for scalars, vectors and unranked tensors, so the shape is queried only on
// a ranked tensor. tensor<4xf32> passes, tensor<?xf32> does not.
bool isStaticRankedTensor(Type type) {
  auto ranked = ruda::dyn_cast<RankedTensorType>(type);
  return ranked && ranked.hasStaticShape();
}

// Every check comes before the first change, so a declined constant leaves the IR untouched. A
// rewritten one is no longer an arith.constant, so the pattern cannot match its own output.
class ArithConstantToTosaConst : public OpRewritePattern<arith::ConstantOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(arith::ConstantOp op, PatternRewriter &rewriter) const override {
    Type resultType = op->getResult(0).getType();
    // The order matters: the unconditional cast in the second test relies on the first having
    // established a ranked tensor.
    if (!isStaticRankedTensor(resultType) ||
        !isConvertibleElementType(ruda::cast<RankedTensorType>(resultType).getElementType()))
      return failure();
    auto values = ruda::dyn_cast_if_present<ElementsAttr>(Attribute(op.getValueAttr()));
    // The new operation takes its type from the result and its data from the attribute, so the two
    // types must be identical, not merely equal in shape.
    if (!values || !isStaticRankedTensor(values.getType()) || Type(values.getType()) != resultType)
      return failure();
    auto constant = ConstOp::create(rewriter, op->getLoc(), resultType, values);
    rewriter.replaceOp(op, constant->getResults());
    return success();
  }
};

class TosaArithConstantToTosaConstPass
    : public impl::TosaArithConstantToTosaConstPassBase<TosaArithConstantToTosaConstPass> {
public:
  // The rewrite creates tosa.const operations in functions that may hold none yet, so the dialect
  // has to be loaded before the pass runs.
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<arith::ArithDialect>();
    registry.insert<TosaDialect>();
  }
  void runOnOperation() override;
};

void TosaArithConstantToTosaConstPass::runOnOperation() {
  func::FuncOp func = getOperation();
  RewritePatternSet patterns(func->getContext());
  patterns.add<ArithConstantToTosaConst>(func->getContext());
  FrozenRewritePatternSet frozen(std::move(patterns));
  // Constants the pattern declines do not fail the pass; failure here means that the greedy driver
  // did not converge.
  if (failed(applyPatternsGreedily(func.getOperation(), frozen)))
    markPassFailed();
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaArithConstantToTosaConstPass, TosaArithConstantToTosaConstPass)
