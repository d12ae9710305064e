// Folding single operations: in place, or into existing values and
// constants materialised right before the folded operation.
#include "kova/Transforms/FoldUtils.h"

#include "kova/IR/Dialect.h"

namespace kova {

LogicalResult detail::foldOperationOnce(Operation *op, RewriterBase &rewriter, bool &inPlace) {
  inPlace = false;
  // A constant folds to its own value; refolding it would only churn.
  if (!op->getName().hasFoldHook() || op->hasTrait<OpTrait::ConstantLike>())
    return failure();
  ruda::SmallVector<OpFoldResult, 4> results;
  if (failed(op->fold(results)))
    return failure();
  if (results.empty()) {
    // The hook changed the operation itself.
    inPlace = true;
    rewriter.finalizeOpModification(op);
    return success();
  }
  if (results.size() != op->getNumResults())
    return failure();

  OpBuilder::InsertionGuard guard(rewriter);
  rewriter.setInsertionPoint(op);
  Dialect *dialect = op->getDialect();
  ruda::SmallVector<Value, 4> values;
  ruda::SmallVector<Operation *, 4> constants;
  for (unsigned i = 0, e = op->getNumResults(); i != e; ++i) {
    if (Value value = results[i].dyn_cast<Value>()) {
      values.push_back(value);
      continue;
    }
    Attribute attr = results[i].dyn_cast<Attribute>();
    Type type = op->getResult(i).getType();
    Operation *constant = dialect && attr
                              ? dialect->materializeConstant(rewriter, attr, type, op->getLoc())
                              : nullptr;
    if (!constant || constant->getNumResults() != 1 || constant->getResult(0).getType() != type) {
      // Without every constant the fold cannot be used: take back what was
      // built, newest first.
      if (constant)
        constants.push_back(constant);
      for (Operation *built : ruda::reverse(constants))
        if (built->use_empty())
          rewriter.eraseOp(built);
      return failure();
    }
    constants.push_back(constant);
    values.push_back(constant->getResult(0));
  }
  rewriter.replaceOp(op, values);
  return success();
}

LogicalResult OperationFolder::tryToFold(Operation *op, bool *inPlaceUpdate, int maxIterations) {
  if (inPlaceUpdate)
    *inPlaceUpdate = false;
  IRRewriter rewriter(context, listener);
  bool foldedInPlace = false;
  for (int iteration = 0; iteration < maxIterations; ++iteration) {
    bool inPlace = false;
    if (failed(detail::foldOperationOnce(op, rewriter, inPlace)))
      return success(foldedInPlace);
    if (!inPlace) {
      // The operation is gone, replaced by the folded values.
      if (inPlaceUpdate)
        *inPlaceUpdate = false;
      return success();
    }
    foldedInPlace = true;
    if (inPlaceUpdate)
      *inPlaceUpdate = true;
  }
  return success(foldedInPlace);
}

}  // namespace kova
