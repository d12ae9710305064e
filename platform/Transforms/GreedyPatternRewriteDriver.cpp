// The greedy rewrite driver: worklist sweeps over a region that erase dead
// operations, fold, and apply patterns until a sweep changes nothing.
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include "kova/IR/SideEffectInterfaces.h"
#include "kova/Transforms/FoldUtils.h"

#include <vector>

namespace kova {

namespace {

/// A first-in first-out list of operations without duplicates, from which
/// erased operations can be removed in constant time. Each operation's
/// latest slot is remembered; a slot behind the front has been taken, so
/// taking an operation costs no lookup. The slots are recorded on the first
/// push or removal after a reset, so a sweep that changes nothing records
/// none.
class Worklist {
public:
  void push(Operation *op) {
    recordPending();
    auto [it, inserted] = positions.try_emplace(op, list.size());
    if (!inserted) {
      if (isPending(op, it->getSecond()))
        return;
      it->getSecond() = list.size();
    }
    list.push_back(op);
  }
  /// The next operation, or null when the list is empty.
  Operation *pop() {
    while (head < list.size())
      if (Operation *op = list[head++])
        return op;
    return nullptr;
  }
  void remove(Operation *op) {
    recordPending();
    auto it = positions.find(op);
    if (it != positions.end() && isPending(op, it->getSecond()))
      list[it->getSecond()] = nullptr;
  }
  /// Starts over with `ops` (distinct operations), in order.
  void reset(std::vector<Operation *> &&ops) {
    list = std::move(ops);
    head = 0;
    positions.clear();
    recorded = false;
  }

private:
  /// Records the slot of every operation not taken yet (taken ones need
  /// none: a slot behind the front counts as absent).
  void recordPending() {
    if (recorded)
      return;
    recorded = true;
    positions.reserve(list.size() - head);
    for (size_t i = head, e = list.size(); i != e; ++i)
      if (list[i])
        positions.try_emplace(list[i], i);
  }

  bool isPending(Operation *op, size_t slot) const {
    return slot >= head && slot < list.size() && list[slot] == op;
  }

  std::vector<Operation *> list;
  size_t head = 0;
  bool recorded = false;
  ruda::DenseMap<Operation *, size_t> positions;
};

/// The listener told about the driver's changes: the configuration's, else
/// the context's (when it is a rewrite listener).
RewriterBase::Listener *getUserListener(KovaContext *context, const GreedyRewriteConfig &config) {
  if (config.listener)
    return config.listener;
  return RewriterBase::Listener::getIfRewriteListener(context->getRewriteListener());
}

class GreedyPatternRewriteDriver : public RewriterBase::ForwardingListener {
public:
  GreedyPatternRewriteDriver(KovaContext *context, const FrozenRewritePatternSet &patterns,
                             const GreedyRewriteConfig &config)
      : ForwardingListener(getUserListener(context, config)),
        patterns(patterns),
        config(config),
        rewriter(context, this) {}

  /// Runs the sweeps over `region`; `changed` tells whether anything
  /// changed. Fails when the run did not converge.
  LogicalResult run(Region &region, bool &changed);

private:
  /// One operation taken from the worklist; returns whether it changed
  /// the IR.
  bool processOperation(Operation *op);
  bool applyPatterns(Operation *op);

  // Listener hooks: keep the worklist in step with the IR; every notice
  // goes on to the user's listener.
  void notifyOperationInserted(Operation *op, InsertPoint previous) override;
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
  void notifyOperationErased(Operation *op) override;

  const FrozenRewritePatternSet &patterns;
  const GreedyRewriteConfig &config;
  PatternRewriter rewriter;
  Worklist worklist;

  /// While a pattern runs: the operations it created, oldest first (null
  /// where one has been erased since).
  bool trackingCreated = false;
  ruda::SmallVector<Operation *, 8> created;
  /// While a declining pattern's leftovers are erased: the erasures do not
  /// feed the worklist.
  bool cleaningUp = false;
};

LogicalResult GreedyPatternRewriteDriver::run(Region &region, bool &changed) {
  changed = false;
  int64_t maxIterations = config.maxIterations < 1 ? 1 : config.maxIterations;
  for (int64_t iteration = 1;; ++iteration) {
    std::vector<Operation *> ops;
    region.walk<WalkOrder::PreOrder>([&](Operation *op) { ops.push_back(op); });
    worklist.reset(std::move(ops));
    bool sweepChanged = false;
    while (Operation *op = worklist.pop())
      sweepChanged |= processOperation(op);
    if (!sweepChanged)
      return success();
    changed = true;
    if (iteration >= maxIterations)
      return failure();
  }
}

bool GreedyPatternRewriteDriver::processOperation(Operation *op) {
  if (isOpTriviallyDead(op)) {
    rewriter.eraseOp(op);
    return true;
  }
  bool inPlace = false;
  if (succeeded(detail::foldOperationOnce(op, rewriter, inPlace)))
    return true;
  return applyPatterns(op);
}

bool GreedyPatternRewriteDriver::applyPatterns(Operation *op) {
  ArrayRef<const RewritePattern *> specific = patterns.getOpSpecificPatterns(op->getName());
  ArrayRef<const RewritePattern *> anyOp = patterns.getMatchAnyOpPatterns();
  size_t i = 0, j = 0;
  while (i < specific.size() || j < anyOp.size()) {
    // Merge the two benefit-ordered lists; a pattern for the operation's
    // own name goes first among equals.
    const RewritePattern *pattern;
    if (j == anyOp.size() ||
        (i < specific.size() && !(anyOp[j]->getBenefit() > specific[i]->getBenefit())))
      pattern = specific[i++];
    else
      pattern = anyOp[j++];

    rewriter.setInsertionPoint(op);
    created.clear();
    trackingCreated = true;
    LogicalResult result = pattern->matchAndRewrite(op, rewriter);
    trackingCreated = false;
    if (succeeded(result)) {
      created.clear();
      return true;
    }
    // A declining pattern's operations have no uses; newer ones may use
    // older ones, so the newest go first.
    cleaningUp = true;
    for (Operation *leftover : ruda::reverse(created))
      if (leftover && leftover->use_empty())
        rewriter.eraseOp(leftover);
    cleaningUp = false;
    created.clear();
  }
  return false;
}

void GreedyPatternRewriteDriver::notifyOperationInserted(Operation *op, InsertPoint previous) {
  ForwardingListener::notifyOperationInserted(op, previous);
  if (trackingCreated && !previous.isSet())
    created.push_back(op);
  worklist.push(op);
}

void GreedyPatternRewriteDriver::notifyOperationReplaced(Operation *op, ValueRange replacement) {
  ForwardingListener::notifyOperationReplaced(op, replacement);
  for (Value result : op->getResults())
    for (Operation *user : result.getUsers())
      worklist.push(user);
}

void GreedyPatternRewriteDriver::notifyOperationErased(Operation *op) {
  ForwardingListener::notifyOperationErased(op);
  worklist.remove(op);
  if (trackingCreated || cleaningUp)
    for (Operation *&entry : created)
      if (entry == op)
        entry = nullptr;
  if (cleaningUp)
    return;
  // Erasing an operation may leave the producers of its operands dead.
  for (Value operand : op->getOperands())
    if (Operation *def = operand ? operand.getDefiningOp() : nullptr)
      worklist.push(def);
}

}  // namespace

LogicalResult applyPatternsGreedily(Region &region, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config, bool *changed) {
  KovaContext *context = region.getContext();
  GreedyPatternRewriteDriver driver(context, patterns, config);
  bool anyChange = false;
  LogicalResult result = driver.run(region, anyChange);
  if (changed)
    *changed = anyChange;
  return result;
}

LogicalResult applyPatternsGreedily(Operation *op, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config, bool *changed) {
  bool anyChange = false;
  bool converged = true;
  for (Region &region : op->getRegions()) {
    bool regionChanged = false;
    if (failed(applyPatternsGreedily(region, patterns, config, &regionChanged)))
      converged = false;
    anyChange |= regionChanged;
  }
  if (changed)
    *changed = anyChange;
  return success(converged);
}

}  // namespace kova
