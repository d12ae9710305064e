// Patterns, pattern sets and the rewriters that tell a listener about every
// change they make.
#include "kova/Rewrite/PatternMatch.h"

namespace kova {

//===----------------------------------------------------------------------===//
// Pattern, RewritePattern, RewritePatternSet
//===----------------------------------------------------------------------===//

Pattern::Pattern(StringRef rootName, PatternBenefit benefit, KovaContext *context,
                 ArrayRef<StringRef> generatedNames)
    : rootKind(OperationName(rootName, context)), benefit(benefit), context(context) {
  for (StringRef name : generatedNames)
    generatedOps.push_back(OperationName(name, context));
}

// Leaves rootKind without a name. A frozen set files a pattern without a root under its
// any-operation list instead of under one operation name.
Pattern::Pattern(MatchAnyOpTypeTag, PatternBenefit benefit, KovaContext *context,
                 ArrayRef<StringRef> generatedNames)
    : benefit(benefit), context(context) {
  for (StringRef name : generatedNames)
    generatedOps.push_back(OperationName(name, context));
}

RewritePattern::~RewritePattern() = default;
void RewritePattern::anchor() {}

RewritePatternSet::RewritePatternSet(KovaContext *context, std::unique_ptr<RewritePattern> pattern)
    : context(context) {
  patterns.push_back(std::move(pattern));
}

RewritePatternSet::~RewritePatternSet() = default;

// Takes ownership and returns the set itself, so calls can be chained.
RewritePatternSet &RewritePatternSet::add(std::unique_ptr<RewritePattern> pattern) {
  patterns.push_back(std::move(pattern));
  return *this;
}

//===----------------------------------------------------------------------===//
// Listeners
//===----------------------------------------------------------------------===//

RewriterBase::Listener::~Listener() = default;

// The two insertion hooks forward to `listener` directly, while the remaining hooks go through
// getRewriteListener(). Each hook tests its own pointer for null, so forwarding without a target
// does nothing.
void RewriterBase::ForwardingListener::notifyOperationInserted(Operation *op,
                                                               InsertPoint previous) {
  if (listener)
    listener->notifyOperationInserted(op, previous);
}
void RewriterBase::ForwardingListener::notifyBlockInserted(Block *block, Region *previous,
                                                           Region::iterator previousIt) {
  if (listener)
    listener->notifyBlockInserted(block, previous, previousIt);
}
void RewriterBase::ForwardingListener::notifyBlockErased(Block *block) {
  if (Listener *l = getRewriteListener())
    l->notifyBlockErased(block);
}
void RewriterBase::ForwardingListener::notifyOperationModified(Operation *op) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationModified(op);
}
void RewriterBase::ForwardingListener::notifyOperationReplaced(Operation *op,
                                                               ValueRange replacement) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationReplaced(op, replacement);
}
void RewriterBase::ForwardingListener::notifyOperationErased(Operation *op) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationErased(op);
}
void RewriterBase::ForwardingListener::notifyMatchFailure(
    Location loc, ruda::function_ref<void(Diagnostic &)> reasonCallback) {
  if (Listener *l = getRewriteListener())
    l->notifyMatchFailure(loc, reasonCallback);
}

//===----------------------------------------------------------------------===//
// RewriterBase
//===----------------------------------------------------------------------===//

RewriterBase::~RewriterBase() = default;
PatternRewriter::~PatternRewriter() = default;
IRRewriter::~IRRewriter() = default;

// The uses must move before the erasure, since eraseOp asserts that no result is still used. The
// size check ensures that every result gets a replacement.
void RewriterBase::replaceOp(Operation *op, ValueRange newValues) {
  ruda_assert(op->getNumResults() == newValues.size(), "replaceOp needs one new value per result");
  replaceAllOpUsesWith(op, newValues);
  eraseOp(op);
}

void RewriterBase::replaceOp(Operation *op, Operation *newOp) {
  replaceOp(op, ValueRange(newOp->getResults()));
}

// The listener hears of the replacement once for the whole operation, and before any use moves, so
// it can still find the old users through `from`. `to` must not hold more values than `from` has
// results.
void RewriterBase::replaceAllOpUsesWith(Operation *from, ValueRange to) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationReplaced(from, to);
  unsigned i = 0;
  for (Value value : to)
    replaceAllUsesWith(from->getResult(i++), value);
}

// Pairs are handled one after another, not all at once. With from = (a, b) and to = (b, c), the
// users of a first move to b and then on to c.
void RewriterBase::replaceAllUsesWith(ValueRange from, ValueRange to) {
  ruda_assert(from.size() == to.size(), "replaceAllUsesWith needs ranges of one size");
  for (size_t i = 0, e = from.size(); i != e; ++i)
    replaceAllUsesWith(from[i], to[i]);
}

// Each accepted operand gets its own start and finalize pair, so an operation that uses `from` in
// two accepted operands is reported as modified twice. Rejected operands cause no notification.
void RewriterBase::replaceUsesWithIf(Value from, Value to,
                                     ruda::function_ref<bool(OpOperand &)> shouldReplace) {
  // The next use is read before the current one leaves the list.
  for (OpOperand *use = from.getFirstUse(); use;) {
    OpOperand *next = use->getNextOperandUsingThisValue();
    if (shouldReplace(*use)) {
      Operation *user = use->getOwner();
      startOpModification(user);
      use->set(to);
      finalizeOpModification(user);
    }
    use = next;
  }
}

namespace {
/// Tells `listener` of the erasure of everything inside `op` and then of
/// `op`: last region, block and operation first, nested ones before their
/// parent, so a listener that tracks operands sees users leave before the
/// operations they use.
void notifyErasedTree(RewriterBase::Listener *listener, Operation *op) {
  // This only notifies and deletes nothing. For an op with one block holding x and then y, the
  // calls come in the order y, x, block, op.
  for (Region &region : ruda::reverse(op->getRegions())) {
    for (Block &block : ruda::make_range(region.rbegin(), region.rend())) {
      for (Operation &nested : ruda::make_range(block.rbegin(), block.rend()))
        notifyErasedTree(listener, &nested);
      listener->notifyBlockErased(&block);
    }
  }
  listener->notifyOperationErased(op);
}
}  // namespace

// The tree is walked while it is still intact, because the listener receives pointers that dangle
// after op->erase(). Without a listener the walk is skipped.
void RewriterBase::eraseOp(Operation *op) {
  ruda_assert(op->use_empty(), "erasing an operation whose results still have uses");
  if (Listener *l = getRewriteListener())
    notifyErasedTree(l, op);
  op->erase();
}

// Operations are reported last to first, then the block itself, and only then is anything
// destroyed.
void RewriterBase::eraseBlock(Block *block) {
  if (Listener *l = getRewriteListener()) {
    for (Operation &nested : ruda::make_range(block->rbegin(), block->rend()))
      notifyErasedTree(l, &nested);
    l->notifyBlockErased(block);
  }
  block->erase();
}

void RewriterBase::finalizeOpModification(Operation *op) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationModified(op);
}

// With no one to inform, the whole block list moves in one splice. `before` must be a position in
// `parent`, and `region` ends up empty either way.
void RewriterBase::inlineRegionBefore(Region &region, Region &parent, Region::iterator before) {
  if (!listener) {
    parent.getBlocks().splice(before, region.getBlocks());
    return;
  }
  // Taking the front block each time and placing it before the same fixed position keeps the
  // order: A, B inlined before C gives A, B, C.
  while (!region.empty()) {
    Block *block = &region.front();
    parent.getBlocks().splice(before, region.getBlocks(), region.begin());
    // After the splice, region.begin() is the block that followed the moved one, or the end when
    // none is left, so it marks where the block came from.
    listener->notifyBlockInserted(block, &region, region.begin());
  }
}

// `before` must already belong to a region, which becomes the destination.
void RewriterBase::inlineRegionBefore(Region &region, Block *before) {
  inlineRegionBefore(region, *before->getParent(), Region::iterator(before));
}

namespace {
// Gives the position just after `op`, or an empty InsertPoint for an operation that is in no
// block.
OpBuilder::InsertPoint positionOf(Operation *op) {
  if (!op->getBlock())
    return OpBuilder::InsertPoint();
  return OpBuilder::InsertPoint(op->getBlock(), ++Block::iterator(op));
}
}  // namespace

void RewriterBase::moveOpBefore(Operation *op, Operation *existingOp) {
  // The old position has to be read before the move, because afterwards the neighbours of `op` are
  // those of its new place.
  InsertPoint previous = positionOf(op);
  op->moveBefore(existingOp);
  // A move is reported as an insertion, and `previous` tells the listener where the operation
  // stood before.
  if (listener)
    listener->notifyOperationInserted(op, previous);
}

void RewriterBase::moveOpAfter(Operation *op, Operation *existingOp) {
  // As in moveOpBefore, the old position is recorded first.
  InsertPoint previous = positionOf(op);
  op->moveAfter(existingOp);
  if (listener)
    listener->notifyOperationInserted(op, previous);
}

LogicalResult RewriterBase::notifyMatchFailure(Location loc, StringRef reason) {
  // `reason` is captured by reference and only written when the listener runs the callback, so the
  // callback must not be kept beyond this call.
  if (Listener *l = getRewriteListener())
    l->notifyMatchFailure(loc, [&](Diagnostic &diag) { diag << reason; });
  // Fails whether or not anyone listens, so a pattern can return the result of this call directly.
  return failure();
}

}  // namespace kova
