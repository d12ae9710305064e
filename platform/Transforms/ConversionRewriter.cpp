// The conversion rewriter and its undo log: every change is applied to the
// IR at once (replacements excepted, which are recorded in a value mapping
// until the conversion commits) and logged with what it takes to undo it.
#include "ConversionRewriterImpl.h"

namespace kova {
namespace detail {

// Log entries are destroyed by calling this destructor explicitly, not with delete, in undoTo,
// commit and the destructor of the impl; some of them hold SmallVectors that need it.
IRRewrite::~IRRewrite() = default;

namespace {

// Gives the anchor that undo entries use to find a block's old place; null stands for the end of
// the region. The block must be in a region, and the call must come before the block is taken out.
Block *nextBlockOf(Block *block) {
  Region *region = block->getParent();
  auto it = std::next(Region::iterator(block));
  return it == region->end() ? nullptr : &*it;
}

Operation *nextOpOf(Operation *op) {
  auto it = std::next(Block::iterator(op));
  return it == op->getBlock()->end() ? nullptr : &*it;
}

void insertBlock(Region *region, Block *next, Block *block) {
  region->getBlocks().insert(next ? Region::iterator(next) : region->end(), block);
}

//===----------------------------------------------------------------------===//
// The logged changes
//===----------------------------------------------------------------------===//

/// An operation was inserted. Undo erases it, after taking out what it
/// holds but does not own: blocks that other entries move back, and
/// operations that were there before it (their own entries deal with them).
class CreateOperationRewrite : public IRRewrite {
public:
  CreateOperationRewrite(Operation *op, bool materialization)
      : IRRewrite(Kind::CreateOperation), op(op), materialization(materialization) {}
  Operation *getOperation() const { return op; }
  bool isMaterialization() const { return materialization; }

  void undo(ConversionRewriterImpl &impl) override {
    // The cast caches must drop this operation, or a later lookup in targetCasts would hand out a
    // result of an erased operation.
    if (materialization) {
      impl.materializations.erase(op);
      impl.forgetTargetMaterialization(op);
    }
    for (Region &region : op->getRegions()) {
      for (Block &block : ruda::make_early_inc_range(region)) {
        // A tracked block was moved in, or converted, by an entry that is still in the log. This
        // happens when a pattern fills the regions of a detached operation and inserts it
        // afterwards: undo then meets the insertion first. The block is only detached here, and
        // its own entry puts it back.
        if (impl.trackedBlocks.contains(&block)) {
          region.getBlocks().remove(&block);
          continue;
        }
        // Taken out rather than destroyed with the block; the entries that created or moved them
        // are undone later and still point at them.
        for (Operation &nested : ruda::make_early_inc_range(block))
          nested.remove();
      }
    }
    ruda_assert(op->use_empty(), "undoing the creation of an operation that is still used");
    op->erase();
  }

private:
  Operation *op;
  bool materialization;
};

/// An operation was replaced (or erased: no values). It stays in the IR,
/// ignored, until the conversion commits.
class ReplaceOperationRewrite : public IRRewrite {
public:
  // The converter is kept for finalizeUses, which needs it to build a cast back to the old result
  // type.
  ReplaceOperationRewrite(Operation *op, const TypeConverter *converter, bool erased)
      : IRRewrite(erased ? Kind::EraseOperation : Kind::ReplaceOperation),
        op(op),
        converter(converter) {}
  Operation *getOperation() const { return op; }
  const TypeConverter *getConverter() const { return converter; }

  void undo(ConversionRewriterImpl &impl) override {
    impl.ignored.erase(op);
    if (op == impl.root)
      impl.rootIgnored = false;
    for (Value result : op->getResults())
      impl.mapping.erase(result);
  }

private:
  Operation *op;
  const TypeConverter *converter;
};

/// An operation is about to change in place: a snapshot of everything a
/// modification may touch besides its regions.
class ModifyOperationRewrite : public IRRewrite {
public:
  // The snapshot is taken on construction, so the entry must be pushed before the operation is
  // changed.
  explicit ModifyOperationRewrite(Operation *op)
      : IRRewrite(Kind::ModifyOperation),
        op(op),
        loc(op->getLoc()),
        inherent(op->getInherentAttrDictionary()),
        discardable(op->getDiscardableAttrDictionary()),
        operands(op->getOperands().begin(), op->getOperands().end()) {
    for (Block *successor : op->getSuccessors())
      successors.push_back(successor);
    for (Value result : op->getResults())
      resultTypes.push_back(result.getType());
  }
  Operation *getOperation() const { return op; }

  void undo(ConversionRewriterImpl &) override { restore(); }
  // Separate from undo so that cancelOpModification can apply the snapshot while the entry stays
  // in the log. Restoring twice gives the same state.
  void restore() {
    op->setLoc(loc);
    op->setAttrDictionaries(inherent, discardable);
    op->setOperands(ValueRange(operands));
    for (unsigned i = 0, e = op->getNumSuccessors(); i != e && i < successors.size(); ++i)
      op->setSuccessor(successors[i], i);
    for (unsigned i = 0, e = op->getNumResults(); i != e && i < resultTypes.size(); ++i)
      op->getResult(i).setType(resultTypes[i]);
  }

private:
  Operation *op;
  Location loc;
  DictionaryAttr inherent;
  DictionaryAttr discardable;
  ruda::SmallVector<Value, 4> operands;
  ruda::SmallVector<Block *, 1> successors;
  ruda::SmallVector<Type, 2> resultTypes;
};

/// An operation moved; undo puts it back before the operation that
/// followed it (or at the end of its block).
class MoveOperationRewrite : public IRRewrite {
public:
  MoveOperationRewrite(Operation *op, Block *block, Operation *next)
      : IRRewrite(Kind::MoveOperation), op(op), block(block), next(next) {}
  void undo(ConversionRewriterImpl &) override {
    // `next` is a valid anchor: later changes have been undone by now, so it is back where it
    // stood when the move was logged.
    if (next)
      op->moveBefore(next);
    else
      op->moveBefore(block, block->end());
  }

private:
  Operation *op;
  Block *block;
  Operation *next;
};

/// One operand of an operation was changed.
class SetOperandRewrite : public IRRewrite {
public:
  SetOperandRewrite(Operation *owner, unsigned index, Value previous)
      : IRRewrite(Kind::SetOperand), owner(owner), index(index), previous(previous) {}
  void undo(ConversionRewriterImpl &) override { owner->setOperand(index, previous); }

private:
  Operation *owner;
  unsigned index;
  Value previous;
};

/// A block moved out of `region`; undo puts it back before `next`.
class MoveBlockRewrite : public IRRewrite {
public:
  MoveBlockRewrite(Block *block, Region *region, Block *next)
      : IRRewrite(Kind::MoveBlock), block(block), region(region), next(next) {}
  void undo(ConversionRewriterImpl &impl) override {
    // The block may have no parent, when undoing the creation of the operation around it has
    // already detached it.
    if (Region *current = block->getParent())
      current->getBlocks().remove(block);
    insertBlock(region, next, block);
    impl.untrackBlock(block);
  }

private:
  Block *block;
  Region *region;
  Block *next;
};

/// A block was replaced by one with converted argument types: the new block
/// took its place and its operations; the old block is kept, detached,
/// until the conversion commits or this is undone.
class ConvertBlockRewrite : public IRRewrite {
public:
  ConvertBlockRewrite(Block *oldBlock, Block *newBlock, const TypeConverter *converter,
                      ruda::SmallVector<std::pair<Operation *, unsigned>, 2> &&predecessors)
      : IRRewrite(Kind::ConvertBlock),
        oldBlock(oldBlock),
        newBlock(newBlock),
        converter(converter),
        predecessors(std::move(predecessors)) {}
  Block *getOldBlock() const { return oldBlock; }
  Block *getNewBlock() const { return newBlock; }
  const TypeConverter *getConverter() const { return converter; }

  // The old block goes in front of the new one while that still marks the position. Operations and
  // recorded branches then move back, so that newBlock is empty when it is deleted.
  void undo(ConversionRewriterImpl &impl) override {
    for (BlockArgument arg : oldBlock->getArguments())
      impl.mapping.erase(arg);
    // Null if newBlock is detached, for instance by undoing the creation of the operation around
    // it. The old block then stays detached too, until an earlier MoveBlockRewrite puts it into
    // its region.
    Region *region = newBlock->getParent();
    if (region)
      region->getBlocks().insert(Region::iterator(newBlock), oldBlock);
    oldBlock->getOperations().splice(oldBlock->end(), newBlock->getOperations());
    for (auto &[terminator, index] : predecessors)
      terminator->setSuccessor(oldBlock, index);
    if (region)
      region->getBlocks().remove(newBlock);
    impl.untrackBlock(newBlock);
    delete newBlock;
  }

private:
  Block *oldBlock;
  Block *newBlock;
  const TypeConverter *converter;
  ruda::SmallVector<std::pair<Operation *, unsigned>, 2> predecessors;
};

/// A block was erased: it is kept, detached, until the conversion commits.
class EraseBlockRewrite : public IRRewrite {
public:
  EraseBlockRewrite(Block *block, Region *region, Block *next)
      : IRRewrite(Kind::EraseBlock), block(block), region(region), next(next) {}
  Block *getBlock() const { return block; }
  // The operations inside never left the block, so putting it back restores them with it.
  void undo(ConversionRewriterImpl &) override { insertBlock(region, next, block); }

private:
  Block *block;
  Region *region;
  Block *next;
};

}  // namespace

//===----------------------------------------------------------------------===//
// ConversionRewriterImpl
//===----------------------------------------------------------------------===//

ConversionRewriterImpl::ConversionRewriterImpl(KovaContext *context, Operation *root,
                                               const ConversionConfig &config)
    : root(root), rewriter(context, *this) {
  rootTop = root;
  while (Operation *parent = rootTop->getParentOp())
    rootTop = parent;
  userListener = config.listener;
  if (!userListener)
    userListener = RewriterBase::Listener::getIfRewriteListener(context->getRewriteListener());
}

// Releases the entries without undoing them: changes still in the log stay in the IR. After commit
// or undoTo(0) the log is empty.
ConversionRewriterImpl::~ConversionRewriterImpl() {
  for (IRRewrite *entry : log)
    entry->~IRRewrite();
}

// Walks up the parents until the answer is known. An operation is not live if it or an enclosing
// operation up to the root was replaced, or if the chain ends early because a block was detached.
// finalizeUses rewires live users only.
bool ConversionRewriterImpl::isLive(Operation *op) const {
  Operation *current = op;
  while (true) {
    // Nothing above the root changes during the conversion.
    if (current == root)
      return !rootIgnored && (root == rootTop || root->getBlock());
    if (ignored.contains(current))
      return false;
    Operation *parent = current->getParentOp();
    if (!parent)
      break;
    current = parent;
  }
  // Operations in detached blocks, or not inserted anywhere, are not part
  // of the IR being converted.
  return current == rootTop && (current == op || op->getBlock());
}

// Follows the mapping to its end. With a mapped to b and b to c, a gives c; a value with no entry
// gives itself. Erased results map to null, so a null result means there is no value to use
// instead.
Value ConversionRewriterImpl::lookupLatest(Value value) const {
  // Replacement chains are short: each link is one pattern application.
  while (value) {
    auto it = mapping.find(value);
    if (it == mapping.end())
      return value;
    value = it->getSecond();
  }
  return value;
}

// Rolls back the newest changes first, since an entry relies on the IR being as it was right after
// its own change. Undo changes the IR directly rather than through the rewriter, so nothing new is
// logged. A checkpoint is an earlier log.size(); 0 rolls back everything.
void ConversionRewriterImpl::undoTo(size_t checkpoint) {
  while (log.size() > checkpoint) {
    IRRewrite *entry = log.back();
    log.pop_back();
    entry->undo(*this);
    entry->~IRRewrite();
  }
}

void ConversionRewriterImpl::untrackBlock(Block *block) {
  auto it = trackedBlocks.find(block);
  if (it == trackedBlocks.end())
    return;
  // Counted because one block can have several entries: inlined twice, it has count 2 and stays
  // tracked until both moves are undone.
  if (--it->getSecond() == 0)
    trackedBlocks.erase(block);
}

// The IR keeps the old results and their users for now; the replacement lives in `mapping` and
// `ignored`, and finalizeUses redirects the users later. newValues must be empty or hold one value
// per result.
void ConversionRewriterImpl::notifyReplace(Operation *op, ValueRange newValues) {
  bool first = ignored.insert(op).second;
  ruda_assert(first, "replacing an operation twice");
  foreignReplacements += op != currentRoot;
  rootIgnored |= op == root;
  unsigned i = 0;
  for (Value result : op->getResults())
    mapping[result] = newValues.empty() ? Value() : newValues[i++];
  push<ReplaceOperationRewrite>(op, currentConverter, /*erased=*/false);
}

// An erasure maps the results to null. Uses may still exist at this point; finalizeUses fails if a
// live one remains at the end.
void ConversionRewriterImpl::notifyErase(Operation *op) {
  bool first = ignored.insert(op).second;
  ruda_assert(first, "erasing an operation twice");
  foreignReplacements += op != currentRoot;
  rootIgnored |= op == root;
  for (Value result : op->getResults())
    mapping[result] = Value();
  push<ReplaceOperationRewrite>(op, currentConverter, /*erased=*/true);
}

// Reads the operand's current value, so it must be called before the change.
void ConversionRewriterImpl::logOperandChange(Operation *owner, unsigned index) {
  push<SetOperandRewrite>(owner, index, owner->getOperand(index));
}

// materializationKeys leads from the cast operation back to the value it casts, which is the key
// in targetCasts. Only entries produced by op go; casts of the same value to other types stay.
// Operations that are not a cached result have no key and are left alone.
void ConversionRewriterImpl::forgetTargetMaterialization(Operation *op) {
  auto it = materializationKeys.find(op);
  if (it == materializationKeys.end())
    return;
  Value key = it->getSecond();
  materializationKeys.erase(op);
  auto cached = targetCasts.find(key);
  if (cached == targetCasts.end())
    return;
  ruda::erase_if(cached->getSecond(), [&](const std::pair<Type, Value> &entry) {
    return entry.second.getDefiningOp() == op;
  });
}

// Yields one value per operand, in order, with null operands kept as null so that positions agree.
// It fails for an erased operand, a type that does not convert or a cast that cannot be built;
// results may then be partly filled.
LogicalResult ConversionRewriterImpl::remapValues(ValueRange operands,
                                                  const TypeConverter *converter,
                                                  ruda::SmallVectorImpl<Value> &results) {
  for (Value operand : operands) {
    if (!operand) {
      results.push_back(Value());
      continue;
    }
    Value latest = lookupLatest(operand);
    if (!latest)
      return failure();
    if (!converter) {
      results.push_back(latest);
      continue;
    }
    // The wanted type comes from the original operand, not from its replacement. If an operand of
    // type A was replaced by a value of type C and A converts to B, the cast goes from C to B; if
    // C equals B, no cast is needed.
    Type desired = converter->convertType(operand.getType());
    if (!desired)
      return failure();
    if (latest.getType() == desired) {
      results.push_back(latest);
      continue;
    }
    Value cast = getOrBuildTargetMaterialization(latest, desired, operand.getType(), *converter);
    if (!cast)
      return failure();
    results.push_back(cast);
  }
  return success();
}

Value ConversionRewriterImpl::getOrBuildTargetMaterialization(Value value, Type type,
                                                              Type originalType,
                                                              const TypeConverter &converter) {
  // Users that need the same value in the same type share one cast.
  auto cached = targetCasts.find(value);
  if (cached != targetCasts.end())
    for (const auto &[castType, cast] : cached->getSecond())
      if (castType == type)
        return cast;

  OpBuilder::InsertionGuard guard(rewriter);
  // Right after the definition, so the cast also dominates later users that get it from the cache.
  rewriter.setInsertionPointAfterValue(value);
  size_t checkpoint = log.size();
  // notifyOperationInserted reads this flag to mark what the converter builds as materializations.
  buildingMaterialization = true;
  Value input = value;
  Value result =
      converter.materializeTargetConversion(rewriter, value.getLoc(), type, input, originalType);
  buildingMaterialization = false;
  if (!result) {
    // The converter may have built operations before giving up; they are removed again.
    undoTo(checkpoint);
    return Value();
  }
  if (Operation *def = result.getDefiningOp())
    materializationKeys[def] = value;
  targetCasts[value].push_back({type, result});
  return result;
}

// Makes live users see the final values and collects in deadOps what commit erases. On failure,
// failedOp is a live user that could not be served. Operand changes made so far are logged, so
// undoTo can take them back.
LogicalResult ConversionRewriterImpl::finalizeUses(Operation *&failedOp) {
  deadOps.clear();
  // Rewires the live uses of `from` to its latest replacement, through one
  // source materialisation back to `from`'s type when the types differ.
  auto rewire = [&](Value from, const TypeConverter *converter) -> LogicalResult {
    // Collected first, because setOperand changes the use list being walked.
    ruda::SmallVector<std::pair<Operation *, unsigned>, 4> uses;
    for (OpOperand &use : from.getUses())
      if (isLive(use.getOwner()))
        uses.push_back({use.getOwner(), use.getOperandNumber()});
    // No cast is built for a value without live users, and an erased value is then no error.
    if (uses.empty())
      return success();
    Value latest = lookupLatest(from);
    if (latest && latest.getType() != from.getType()) {
      Value bridged;
      if (converter) {
        OpBuilder::InsertionGuard guard(rewriter);
        rewriter.setInsertionPointAfterValue(latest);
        buildingMaterialization = true;
        bridged =
            converter->materializeSourceConversion(rewriter, from.getLoc(), from.getType(), latest);
        buildingMaterialization = false;
      }
      latest = bridged;
    }
    // Null covers three cases: the value was erased, no converter was recorded for a needed cast,
    // or the converter could not build it.
    if (!latest) {
      failedOp = uses.front().first;
      return failure();
    }
    for (auto &[owner, index] : uses) {
      logOperandChange(owner, index);
      owner->setOperand(index, latest);
    }
    return success();
  };

  // The log grows while materialisations are built; only the entries of
  // the conversion proper are visited.
  size_t end = log.size();
  for (size_t i = 0; i != end; ++i) {
    IRRewrite *entry = log[i];
    switch (entry->getKind()) {
      case IRRewrite::Kind::ReplaceOperation:
      case IRRewrite::Kind::EraseOperation: {
        auto *replace = static_cast<ReplaceOperationRewrite *>(entry);
        Operation *op = replace->getOperation();
        for (Value result : op->getResults())
          if (failed(rewire(result, replace->getConverter())))
            return failure();
        // The outermost replaced operations are erased when the conversion
        // commits (the others go with them).
        bool outermost = true;
        // Walks up to find an enclosing replaced operation. For the root that state comes from
        // rootIgnored, and the walk stops there. If A contains B and both were replaced, only A
        // goes into deadOps, so B is not erased twice.
        for (Operation *parent = op->getParentOp(); parent; parent = parent->getParentOp()) {
          if (parent == root) {
            outermost = !rootIgnored;
            break;
          }
          if (ignored.contains(parent)) {
            outermost = false;
            break;
          }
        }
        if (outermost)
          deadOps.push_back(op);
        break;
      }
      case IRRewrite::Kind::ConvertBlock: {
        auto *convert = static_cast<ConvertBlockRewrite *>(entry);
        for (BlockArgument arg : convert->getOldBlock()->getArguments())
          if (failed(rewire(arg, convert->getConverter())))
            return failure();
        break;
      }
      default:
        break;
    }
  }
  return success();
}

// Requires a successful finalizeUses, which filled deadOps and left no live user on a replaced
// value. After this, the changes cannot be undone.
void ConversionRewriterImpl::commit() {
  // Tell the user's listener about the net changes first, while every
  // operation still exists.
  if (userListener) {
    ruda::DenseSet<Operation *> modified;
    for (IRRewrite *entry : log) {
      switch (entry->getKind()) {
        case IRRewrite::Kind::CreateOperation: {
          Operation *op = static_cast<CreateOperationRewrite *>(entry)->getOperation();
          if (isLive(op))
            userListener->notifyOperationInserted(op, OpBuilder::InsertPoint());
          break;
        }
        case IRRewrite::Kind::ModifyOperation: {
          Operation *op = static_cast<ModifyOperationRewrite *>(entry)->getOperation();
          if (isLive(op) && modified.insert(op).second)
            userListener->notifyOperationModified(op);
          break;
        }
        case IRRewrite::Kind::ReplaceOperation: {
          Operation *op = static_cast<ReplaceOperationRewrite *>(entry)->getOperation();
          ruda::SmallVector<Value, 4> values;
          // The final values are passed, not the ones given to replaceOp, which may have been
          // replaced in turn.
          for (Value result : op->getResults())
            values.push_back(lookupLatest(result));
          userListener->notifyOperationReplaced(op, values);
          userListener->notifyOperationErased(op);
          break;
        }
        case IRRewrite::Kind::EraseOperation:
          userListener->notifyOperationErased(
              static_cast<ReplaceOperationRewrite *>(entry)->getOperation());
          break;
        default:
          break;
      }
    }
  }

  // Erase the replaced operations that finalizeUses found outermost, and
  // the blocks that erasures and conversions left behind. The results of
  // those operations have no live users left; the uses among them are
  // dropped as they go.
  ruda::SmallVector<Block *, 4> erasedBlocks;
  ruda::SmallVector<Block *, 4> oldBlocks;
  for (IRRewrite *entry : log) {
    if (entry->getKind() == IRRewrite::Kind::EraseBlock)
      erasedBlocks.push_back(static_cast<EraseBlockRewrite *>(entry)->getBlock());
    else if (entry->getKind() == IRRewrite::Kind::ConvertBlock)
      oldBlocks.push_back(static_cast<ConvertBlockRewrite *>(entry)->getOldBlock());
  }
  // Later operations use earlier ones, so the last go first.
  for (Operation *op : ruda::reverse(deadOps)) {
    // Other dead operations or blocks may still use the results, and those uses have to go before
    // the erasure.
    op->dropAllUses();
    op->erase();
  }
  for (Block *block : erasedBlocks) {
    block->dropAllDefinedValueUses();
    delete block;
  }
  for (Block *block : oldBlocks) {
    block->dropAllDefinedValueUses();
    delete block;
  }
  for (IRRewrite *entry : log)
    entry->~IRRewrite();
  log.clear();
}

// Called for insertions made through the rewriter. A set `previous` means the operation already
// had a place, so undo must move it back rather than erase it.
void ConversionRewriterImpl::notifyOperationInserted(Operation *op,
                                                     OpBuilder::InsertPoint previous) {
  if (previous.isSet()) {
    // A move made by the builder itself.
    Block *block = previous.getBlock();
    Operation *next = previous.getPoint() == block->end() ? nullptr : &*previous.getPoint();
    push<MoveOperationRewrite>(op, block, next);
    return;
  }
  if (buildingMaterialization)
    materializations.insert(op);
  push<CreateOperationRewrite>(op, buildingMaterialization);
}

// Passed on at once, whereas the other notifications wait for commit, so failures are reported
// even if the conversion is rolled back.
void ConversionRewriterImpl::notifyMatchFailure(
    Location loc, ruda::function_ref<void(Diagnostic &)> reasonCallback) {
  if (userListener)
    userListener->notifyMatchFailure(loc, reasonCallback);
}

// The entry classes are in an anonymous namespace, so code elsewhere reads entries through
// accessors like this one. Null means another kind of entry, and `materialization` is then left
// untouched.
Operation *ConversionRewriterImpl::getCreatedOperation(const IRRewrite &entry,
                                                       bool &materialization) {
  if (entry.getKind() != IRRewrite::Kind::CreateOperation)
    return nullptr;
  auto &create = static_cast<const CreateOperationRewrite &>(entry);
  materialization = create.isMaterialization();
  return create.getOperation();
}

Operation *ConversionRewriterImpl::getReplacedOperation(const IRRewrite &entry) {
  if (entry.getKind() != IRRewrite::Kind::ReplaceOperation &&
      entry.getKind() != IRRewrite::Kind::EraseOperation)
    return nullptr;
  return static_cast<const ReplaceOperationRewrite &>(entry).getOperation();
}

Operation *ConversionRewriterImpl::getModifiedOperation(const IRRewrite &entry) {
  if (entry.getKind() != IRRewrite::Kind::ModifyOperation)
    return nullptr;
  return static_cast<const ModifyOperationRewrite &>(entry).getOperation();
}

}  // namespace detail

//===----------------------------------------------------------------------===//
// ConversionPatternRewriter
//===----------------------------------------------------------------------===//

ConversionPatternRewriter::ConversionPatternRewriter(KovaContext *context,
                                                     detail::ConversionRewriterImpl &impl)
    : PatternRewriter(ConversionTag(), context), impl(&impl) {
  setListener(&impl);
}

ConversionPatternRewriter::~ConversionPatternRewriter() = default;

// Existing users keep the old results as operands until the conversion is finalized;
// getRemappedValue gives the new ones meanwhile.
void ConversionPatternRewriter::replaceOp(Operation *op, ValueRange newValues) {
  ruda_assert(op->getNumResults() == newValues.size(), "replaceOp needs one new value per result");
  impl->notifyReplace(op, newValues);
}

void ConversionPatternRewriter::replaceOp(Operation *op, Operation *newOp) {
  replaceOp(op, ValueRange(newOp->getResults()));
}

void ConversionPatternRewriter::eraseOp(Operation *op) {
  impl->notifyErase(op);
}

// Only detaches the block; commit deletes it. Its operations stop being live, because their chain
// of parents no longer reaches the root. A block without a region is left as it is.
void ConversionPatternRewriter::eraseBlock(Block *block) {
  Region *region = block->getParent();
  if (!region)
    return;
  Block *next = detail::nextBlockOf(block);
  region->getBlocks().remove(block);
  impl->push<detail::EraseBlockRewrite>(block, region, next);
}

void ConversionPatternRewriter::startOpModification(Operation *op) {
  impl->push<detail::ModifyOperationRewrite>(op);
}

void ConversionPatternRewriter::finalizeOpModification(Operation *op) {
  // The listener hears of modifications when the conversion commits.
}

void ConversionPatternRewriter::cancelOpModification(Operation *op) {
  // Searches from the newest entry, so the latest snapshot of op is the one restored.
  for (auto it = impl->log.rbegin(), end = impl->log.rend(); it != end; ++it) {
    if ((*it)->getKind() != detail::IRRewrite::Kind::ModifyOperation)
      continue;
    auto *modify = static_cast<detail::ModifyOperationRewrite *>(*it);
    if (modify->getOperation() == op) {
      modify->restore();
      return;
    }
  }
}

void ConversionPatternRewriter::replaceUsesWithIf(
    Value from, Value to, ruda::function_ref<bool(OpOperand &)> shouldReplace) {
  for (OpOperand *use = from.getFirstUse(); use;) {
    // Read before use->set, which moves the use to the list of `to`.
    OpOperand *next = use->getNextOperandUsingThisValue();
    if (shouldReplace(*use)) {
      impl->logOperandChange(use->getOwner(), use->getOperandNumber());
      use->set(to);
    }
    use = next;
  }
}

// Moves blocks one at a time from the front, which keeps their order. For blocks A and B the log
// records A before B, then B at the end; undoing backwards appends B and then puts A in front of
// it.
void ConversionPatternRewriter::inlineRegionBefore(Region &region, Region &parent,
                                                   Region::iterator before) {
  while (!region.empty()) {
    Block *block = &region.front();
    Block *next = detail::nextBlockOf(block);
    impl->push<detail::MoveBlockRewrite>(block, &region, next);
    impl->trackBlock(block);
    parent.getBlocks().splice(before, region.getBlocks(), region.begin());
  }
}

void ConversionPatternRewriter::moveOpBefore(Operation *op, Operation *existingOp) {
  // An operation without a block has no place to return to, so this counts as an insertion and
  // undo erases it.
  if (!op->getBlock()) {
    op->moveBefore(existingOp);
    impl->notifyOperationInserted(op, InsertPoint());
    return;
  }
  impl->push<detail::MoveOperationRewrite>(op, op->getBlock(), detail::nextOpOf(op));
  op->moveBefore(existingOp);
}

void ConversionPatternRewriter::moveOpAfter(Operation *op, Operation *existingOp) {
  if (!op->getBlock()) {
    op->moveAfter(existingOp);
    impl->notifyOperationInserted(op, InsertPoint());
    return;
  }
  impl->push<detail::MoveOperationRewrite>(op, op->getBlock(), detail::nextOpOf(op));
  op->moveAfter(existingOp);
}

// Replaces the block with a new one that has the converted argument types. The body goes on using
// the old arguments, which `mapping` leads to the new ones, until finalizeUses rewires them.
// Returns the same block, with nothing logged, if no type changes.
Block *ConversionPatternRewriter::applySignatureConversion(
    Block *block, TypeConverter::SignatureConversion &conversion, const TypeConverter *converter) {
  ruda_assert(
      conversion.getNumOriginalInputs() == block->getNumArguments() && conversion.isComplete(),
      "a signature conversion maps every argument to one new argument");
  ArrayRef<Type> newTypes = conversion.getConvertedTypes();
  bool unchanged = newTypes.size() == block->getNumArguments();
  for (unsigned i = 0; unchanged && i != block->getNumArguments(); ++i)
    unchanged = block->getArgument(i).getType() == newTypes[*conversion.getInputMapping(i)];
  if (unchanged)
    return block;

  Region *region = block->getParent();
  auto *newBlock = new Block();
  for (unsigned i = 0, e = unsigned(newTypes.size()); i != e; ++i) {
    // Each new argument takes the location of the original it stands for.
    Location loc = UnknownLoc::get(getContext());
    for (unsigned orig = 0; orig != block->getNumArguments(); ++orig)
      if (conversion.getInputMapping(orig) == i)
        loc = block->getArgument(orig).getLoc();
    newBlock->addArgument(newTypes[i], loc);
  }
  if (region) {
    // Inserting before removing keeps the position, so a converted entry block stays first.
    region->getBlocks().insert(Region::iterator(block), newBlock);
    region->getBlocks().remove(block);
  }
  newBlock->getOperations().splice(newBlock->end(), block->getOperations());
  ruda::SmallVector<std::pair<Operation *, unsigned>, 2> predecessors;
  // Collected before redirecting, since setSuccessor changes this use list. A loop back to the
  // block itself is included: its terminator has moved to newBlock and is redirected like the
  // others.
  for (BlockOperand *use = block->getFirstUse(); use;) {
    BlockOperand *next = use->getNextOperandUsingThisValue();
    predecessors.push_back({use->getOwner(), use->getOperandNumber()});
    use = next;
  }
  for (auto &[terminator, index] : predecessors)
    terminator->setSuccessor(newBlock, index);
  for (unsigned orig = 0; orig != block->getNumArguments(); ++orig)
    impl->mapping[block->getArgument(orig)] =
        newBlock->getArgument(*conversion.getInputMapping(orig));
  impl->trackBlock(newBlock);
  impl->push<detail::ConvertBlockRewrite>(block, newBlock, converter, std::move(predecessors));
  return newBlock;
}

// Returns the block that is now the entry, or a null block, still as success, for an empty region.
// entryConversion, if given, applies to the first block only and must cover its arguments.
FailureOr<Block *> ConversionPatternRewriter::convertRegionTypes(
    Region *region, const TypeConverter &converter,
    TypeConverter::SignatureConversion *entryConversion) {
  if (region->empty())
    return static_cast<Block *>(nullptr);
  // Every signature is computed before anything changes, so a type that
  // does not convert leaves the region as it was.
  ruda::SmallVector<std::pair<Block *, TypeConverter::SignatureConversion>, 2> conversions;
  for (Block &block : *region) {
    if (&block == &region->front() && entryConversion) {
      if (entryConversion->getNumOriginalInputs() != block.getNumArguments() ||
          !entryConversion->isComplete())
        return failure();
      conversions.push_back({&block, *entryConversion});
      continue;
    }
    TypeConverter::SignatureConversion conversion(block.getNumArguments());
    if (failed(converter.convertSignatureArgs(block.getArgumentTypes(), conversion)))
      return failure();
    conversions.push_back({&block, std::move(conversion)});
  }
  Block *entry = nullptr;
  for (auto &[block, conversion] : conversions) {
    Block *converted = applySignatureConversion(block, conversion, &converter);
    if (!entry)
      entry = converted;
  }
  return entry;
}

// The result has the type of the replacement, with no cast, and is null if the value was erased.
Value ConversionPatternRewriter::getRemappedValue(Value key) {
  return impl->lookupLatest(key);
}

LogicalResult ConversionPatternRewriter::getRemappedValues(ValueRange keys,
                                                           ruda::SmallVectorImpl<Value> &results) {
  for (Value key : keys) {
    Value latest = impl->lookupLatest(key);
    if (!latest)
      return failure();
    results.push_back(latest);
  }
  return success();
}

}  // namespace kova
