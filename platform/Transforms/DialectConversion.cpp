// The full-conversion driver: legalises each operation of a region tree in
// pre-order through the conversion patterns, undoing every pattern that
// fails and, when an operation cannot be legalised, the whole conversion.
#include "ConversionRewriterImpl.h"

#include <array>

namespace kova {

//===----------------------------------------------------------------------===//
// ConversionPattern
//===----------------------------------------------------------------------===//

ConversionPattern::~ConversionPattern() = default;

LogicalResult ConversionPattern::matchAndRewrite(Operation *op, PatternRewriter &rewriter) const {
  // Without a conversion there are no remapped operands to give.
  if (!rewriter.isConversionRewriter())
    return failure();
  auto &conversionRewriter = static_cast<ConversionPatternRewriter &>(rewriter);
  detail::ConversionRewriterImpl &impl = conversionRewriter.getImpl();
  impl.currentConverter = typeConverter;
  ruda::SmallVector<Value, 4> operands;
  if (failed(impl.remapValues(op->getOperands(), typeConverter, operands)))
    return failure();
  ruda::SmallVector<ValueRange, 4> ranges;
  ranges.reserve(operands.size());
  for (const Value &operand : operands)
    ranges.push_back(ValueRange(operand));
  return matchAndRewrite(op, ArrayRef<ValueRange>(ranges), conversionRewriter);
}

LogicalResult ConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                                 ConversionPatternRewriter &rewriter) const {
  return failure();
}

LogicalResult ConversionPattern::matchAndRewrite(Operation *op, ArrayRef<ValueRange> operands,
                                                 ConversionPatternRewriter &rewriter) const {
  ruda::SmallVector<Value, 4> oneToOne;
  for (ValueRange range : operands) {
    if (range.size() != 1)
      return failure();
    oneToOne.push_back(range.front());
  }
  return matchAndRewrite(op, ArrayRef<Value>(oneToOne), rewriter);
}

//===----------------------------------------------------------------------===//
// The driver
//===----------------------------------------------------------------------===//

namespace {

class OperationLegalizer {
public:
  OperationLegalizer(const ConversionTarget &target, const FrozenRewritePatternSet &patterns,
                     detail::ConversionRewriterImpl &impl)
      : target(target), patterns(patterns), impl(impl) {}

  /// Makes `op` legal, or fails with the IR as it was.
  LogicalResult legalize(Operation *op);
  bool isLegal(Operation *op) {
    if (!impl.materializations.empty() && impl.materializations.contains(op))
      return true;
    return target.isLegal(op, findRules(op->getName()));
  }

private:
  /// The target's rules for `name`, remembered (the target does not change
  /// during a conversion). A name has two entries, a pair picked by its
  /// address, so that names met together rarely take each other's place.
  const ConversionTarget::NameRules &findRules(OperationName name) {
    const void *key = name.getAsOpaquePointer();
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    RulesEntry *pair = &knownRules[size_t((bits * 0x9e3779b97f4a7c15ull) >> 61) * 2];
    if (pair[0].name == key)
      return pair[0].rules;
    if (pair[1].name == key)
      return pair[1].rules;
    RulesEntry &entry = pair[0].name && !pair[1].name ? pair[1] : pair[0];
    entry = {key, target.findRules(name)};
    return entry.rules;
  }

  LogicalResult applyPattern(Operation *op, const RewritePattern *pattern);
  /// After a pattern succeeded on `op`: the root must be replaced or legal,
  /// and what the pattern created must be legalised in turn.
  LogicalResult legalizePatternResult(Operation *op, size_t checkpoint);

  const ConversionTarget &target;
  const FrozenRewritePatternSet &patterns;
  detail::ConversionRewriterImpl &impl;
  /// The patterns being applied, innermost last: none is applied again to
  /// what it built.
  ruda::SmallVector<const RewritePattern *, 4> active;
  struct RulesEntry {
    const void *name = nullptr;
    ConversionTarget::NameRules rules;
  };
  std::array<RulesEntry, 16> knownRules;
};

LogicalResult OperationLegalizer::legalize(Operation *op) {
  if (isLegal(op))
    return success();
  for (const RewritePattern *pattern : patterns.getOpSpecificPatterns(op->getName()))
    if (succeeded(applyPattern(op, pattern)))
      return success();
  for (const RewritePattern *pattern : patterns.getMatchAnyOpPatterns())
    if (succeeded(applyPattern(op, pattern)))
      return success();
  return failure();
}

LogicalResult OperationLegalizer::applyPattern(Operation *op, const RewritePattern *pattern) {
  if (ruda::is_contained(active, pattern))
    return failure();
  size_t checkpoint = impl.log.size();
  const TypeConverter *savedConverter = impl.currentConverter;
  Operation *savedRoot = impl.currentRoot;
  impl.currentConverter = nullptr;
  impl.currentRoot = op;
  OpBuilder::InsertionGuard guard(impl.rewriter);
  impl.rewriter.setInsertionPoint(op);
  active.push_back(pattern);
  bool applied = succeeded(pattern->matchAndRewrite(op, impl.rewriter)) &&
                 succeeded(legalizePatternResult(op, checkpoint));
  active.pop_back();
  impl.currentConverter = savedConverter;
  impl.currentRoot = savedRoot;
  if (applied)
    return success();
  impl.undoTo(checkpoint);
  return failure();
}

LogicalResult OperationLegalizer::legalizePatternResult(Operation *op, size_t checkpoint) {
  // A success that left the root in place and still illegal does not count.
  bool replaced = false;
  for (size_t i = checkpoint, e = impl.log.size(); i != e && !replaced; ++i)
    replaced = detail::ConversionRewriterImpl::getReplacedOperation(*impl.log[i]) == op;
  if (!replaced && !isLegal(op))
    return failure();
  ruda::SmallVector<Operation *, 8> created;
  for (size_t i = checkpoint, e = impl.log.size(); i != e; ++i) {
    bool materialization = false;
    if (Operation *createdOp =
            detail::ConversionRewriterImpl::getCreatedOperation(*impl.log[i], materialization))
      if (!materialization)
        created.push_back(createdOp);
  }
  for (Operation *createdOp : created) {
    // Operations the pattern built may have been replaced since.
    if (!impl.isLiveBeforeItsTurn(createdOp))
      continue;
    if (failed(legalize(createdOp)))
      return failure();
  }
  return success();
}

}  // namespace

LogicalResult applyFullConversion(Operation *op, const ConversionTarget &target,
                                  const FrozenRewritePatternSet &patterns,
                                  ConversionConfig config) {
  detail::ConversionRewriterImpl impl(op->getContext(), op, config);
  OperationLegalizer legalizer(target, patterns, impl);

  // Everything is collected before anything changes.
  std::vector<Operation *> toConvert;
  op->walk<WalkOrder::PreOrder>([&](Operation *nested) { toConvert.push_back(nested); });
  impl.reserve(toConvert.size());

  Operation *failedOp = nullptr;
  for (Operation *current : toConvert) {
    if (!impl.isLiveBeforeItsTurn(current))
      continue;
    if (failed(legalizer.legalize(current))) {
      failedOp = current;
      break;
    }
  }
  if (!failedOp)
    (void)impl.finalizeUses(failedOp);
  if (!failedOp) {
    // What changed in place after it was legalised must still be legal; the
    // driver's materialisations are exempt.
    for (detail::IRRewrite *entry : impl.log) {
      Operation *modified = detail::ConversionRewriterImpl::getModifiedOperation(*entry);
      if (modified && impl.isLive(modified) && !legalizer.isLegal(modified)) {
        failedOp = modified;
        break;
      }
    }
  }
  if (failedOp) {
    Location loc = failedOp->getLoc();
    std::string name = failedOp->getName().getStringRef().str();
    impl.undoTo(0);
    emitError(loc) << "failed to legalize operation '" << name << "'";
    return failure();
  }
  impl.commit();
  return success();
}

}  // namespace kova
