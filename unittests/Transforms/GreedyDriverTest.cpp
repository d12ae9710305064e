// The greedy driver: convergence, the sweep limit, folding, dead code,
// declining patterns, worklist order and listeners.
#include "XtDialect.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

/// Records what a listener is told.
struct RecordingListener : public RewriterBase::Listener {
  // Kept in arrival order with duplicates, so a test can compare the whole sequence as well as
  // look for one entry.
  std::vector<std::string> events;
  void notifyOperationInserted(Operation *op, InsertPoint) override {
    events.push_back("insert " + op->getName().getStringRef().str());
  }
  void notifyOperationErased(Operation *op) override {
    events.push_back("erase " + op->getName().getStringRef().str());
  }
  void notifyOperationModified(Operation *op) override {
    events.push_back("modify " + op->getName().getStringRef().str());
  }
  void notifyOperationReplaced(Operation *op, ValueRange) override {
    events.push_back("replace " + op->getName().getStringRef().str());
  }
  // The reason callback writes into a local diagnostic that is never emitted; its text becomes an
  // event. That is why this listener can see failure texts while a diagnostic handler sees none.
  void notifyMatchFailure(Location, ruda::function_ref<void(Diagnostic &)> reason) override {
    Diagnostic diag(UnknownLoc::get(context), DiagnosticSeverity::Remark);
    reason(diag);
    events.push_back("failure: " + diag.str());
  }
  // Must be set before a pattern can report a failure, because notifyMatchFailure builds a
  // location from it. The other callbacks do not read it.
  KovaContext *context = nullptr;
};

// A missing tag and an empty tag both give the empty string, so callers cannot tell them apart.
StringRef tagOf(Operation *op) {
  auto tag = op->getAttrOfType<StringAttr>("tag");
  return tag ? tag.getValue() : StringRef();
}

/// xt.pure {tag = FROM} => xt.pure {tag = TO}, as a new operation.
class Retag : public RewritePattern {
public:
  // Matching is by operation name, so instances with different tags all compete for xt.pure, and
  // the tag check in matchAndRewrite picks the right one.
  Retag(KovaContext *context, StringRef from, StringRef to)
      : RewritePattern("xt.pure", 1, context), from(from), to(to) {}
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const override {
    // The failure text names the tag that was wanted, not the one found. A listener sees "failure:
    // tag is not a" for an operation tagged "x".
    if (tagOf(op) != from)
      return rewriter.notifyMatchFailure(op, "tag is not " + from);
    // Location, result types and operands carry over, but attributes do not: the new operation has
    // no tag until the next statement sets one.
    auto replacement =
        xt::PureOp::create(rewriter, op->getLoc(), op->getResultTypes(), op->getOperands());
    // Set while the old operation still exists and directly on the new one, without telling the
    // rewriter. By the time the driver offers the replacement to the patterns, it already carries
    // the new tag.
    replacement->setAttr("tag", rewriter.getStringAttr(to));
    rewriter.replaceOp(op, replacement.getOperation());
    return success();
  }

private:
  // Owned copies, so the strings passed to the constructor need not outlive it.
  std::string from, to;
};

/// xt.effect {on = B} => xt.effect {on = !B}, in place: never converges.
class Flip : public OpRewritePattern<xt::EffectOp> {
public:
  // The counter is borrowed and must outlive the run. It is a pointer because matchAndRewrite is
  // const and could not change a plain member.
  Flip(KovaContext *context, int *calls) : OpRewritePattern(context), calls(calls) {}
  LogicalResult matchAndRewrite(xt::EffectOp op, PatternRewriter &rewriter) const override {
    // Counted before the attribute check, so a visit that ends in failure counts too.
    ++*calls;
    auto on = op->getAttrOfType<BoolAttr>("on");
    if (!on)
      return failure();
    // The change goes through modifyOpInPlace so that the driver learns of it. The operation
    // matches again afterwards, since the attribute is still there with the other value.
    rewriter.modifyOpInPlace(op, [&] { op->setAttr("on", rewriter.getBoolAttr(!on.getValue())); });
    return success();
  }

private:
  int *calls;
};

/// Builds two operations on any operation tagged "decline", then declines.
class BuildThenDecline : public RewritePattern {
public:
  BuildThenDecline(KovaContext *context, int *calls)
      : RewritePattern(MatchAnyOpTypeTag(), 1, context), calls(calls) {}
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const override {
    // Returning before the count means that calls holds visits to tagged operations only. The
    // operations built below carry no tag, so they cannot trigger further building if they are
    // offered themselves.
    if (tagOf(op) != "decline")
      return failure();
    ++*calls;
    Type i32 = rewriter.getI32Type();
    // It has an i32 result so that the next operation has something to use.
    auto first = xt::EffectOp::create(rewriter, op->getLoc(), TypeRange(i32), ValueRange());
    // The second uses the first, so only newest-first erasure removes both.
    xt::EffectOp::create(rewriter, op->getLoc(), TypeRange(), ValueRange(first->getResult(0)));
    // Failure is returned although the block has already been changed. Nothing here undoes the
    // building; under the greedy driver the leftovers are erased by the driver.
    return rewriter.notifyMatchFailure(op, "declined after building");
  }

private:
  int *calls;
};

/// Logs the operations it is offered (by tag) and declines.
class LogVisits : public RewritePattern {
public:
  LogVisits(KovaContext *context, std::vector<std::string> *log)
      : RewritePattern(MatchAnyOpTypeTag(), 1, context), log(log) {}
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &) const override {
    // Untagged operations are skipped, so a test tags just the operations whose order it wants to
    // see.
    if (!tagOf(op).empty())
      log->push_back(tagOf(op).str());
    // Failing each time keeps the log free of side effects: this pattern never causes another
    // sweep by itself.
    return failure();
  }

private:
  std::vector<std::string> *log;
};

// Each test gets a fresh context. Modules, patterns and listeners are locals of the test body, so
// they are destroyed before the context that the fixture owns.
class GreedyDriverTest : public ::testing::Test {
protected:
  void SetUp() override { context = xt::makeContext(); }

  /// The printed form of `text` after a parse, for comparisons.
  std::string canonical(StringRef text) {
    // Expected text goes through the same parser and printer as the module under test, so spacing
    // and value names in the test source do not matter. Text that fails to parse gives an empty
    // string, and the comparison then fails instead of dereferencing null.
    OwningOpRef<ModuleOp> module = xt::parse(*context, text);
    return module ? xt::print(module->getOperation()) : std::string();
  }

  // Takes over the patterns, freezes them and rewrites the body region of the module. The frozen
  // set is a local that lives until the driver returns. The result says whether the run converged,
  // while changed separately says whether the IR was modified, so a run may fail and still report
  // a change.
  LogicalResult run(ModuleOp module, RewritePatternSet &&patterns, bool *changed,
                    GreedyRewriteConfig config = GreedyRewriteConfig()) {
    FrozenRewritePatternSet frozen(std::move(patterns));
    return applyPatternsGreedily(module.getBodyRegion(), frozen, config, changed);
  }

  std::unique_ptr<KovaContext> context;
};

// The first sweep turns a into b and b into c. No pattern matches c, so a later sweep finds
// nothing to do and the run succeeds. The effect uses the result, which keeps the xt.pure from
// being erased as dead.
TEST_F(GreedyDriverTest, ConvergesAfterAChainOfRewrites) {
  auto module = xt::parse(*context, R"(
    %0 = xt.pure {tag = "a"} : () -> i32
    xt.effect %0 : (i32) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Retag>(context.get(), "a", "b");
  patterns.add<Retag>(context.get(), "b", "c");
  bool changed = false;
  EXPECT_TRUE(succeeded(run(*module, std::move(patterns), &changed)));
  EXPECT_TRUE(changed);
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = xt.pure {tag = "c"} : () -> i32
    xt.effect %0 : (i32) -> ()
  )"));
}

TEST_F(GreedyDriverTest, NewOperationsAreProcessedInTheSameSweep) {
  // With one sweep allowed, the whole chain a -> b -> c happens in it: the
  // new operations went back on the worklist. The run still fails, as the
  // only sweep changed something.
  auto module = xt::parse(*context, R"(
    %0 = xt.pure {tag = "a"} : () -> i32
    xt.effect %0 : (i32) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Retag>(context.get(), "a", "b");
  patterns.add<Retag>(context.get(), "b", "c");
  bool changed = false;
  EXPECT_TRUE(failed(
      run(*module, std::move(patterns), &changed, GreedyRewriteConfig().setMaxIterations(1))));
  // The flag is reported on failure as well, so callers can tell that the module was modified by a
  // run that did not converge.
  EXPECT_TRUE(changed);
  // The replacement takes the place of the first operation, ahead of the effect that uses it.
  EXPECT_EQ(tagOf(&module->getBody()->front()), "c");
}

TEST_F(GreedyDriverTest, APatternThatKeepsRewritingDoesNotConverge) {
  for (int64_t limit : {10, 3}) {
    auto module = xt::parse(*context, "xt.effect {on = true} : () -> ()");
    int calls = 0;
    RewritePatternSet patterns(context.get());
    patterns.add<Flip>(context.get(), &calls);
    bool changed = false;
    GreedyRewriteConfig config;
    // For 10 the configuration is left untouched, so that round checks the default limit; the
    // round with 3 checks an explicit one. Changing the default means changing the list above too.
    if (limit != 10)
      config.setMaxIterations(limit);
    EXPECT_TRUE(failed(run(*module, std::move(patterns), &changed, config)));
    EXPECT_TRUE(changed);
    // One in-place change per sweep: the modified operation is not queued
    // again, so each sweep applies the pattern exactly once.
    EXPECT_EQ(calls, limit);
  }
}

TEST_F(GreedyDriverTest, NothingToDoConvergesUnchanged) {
  // The effect uses both constants, so neither is dead, and the two come from different dialects.
  const char *text = R"(
    %0 = xt.constant {value = 1 : i32} : () -> i32
    %1 = arith.constant {value = 2 : i32} : () -> i32
    xt.effect %0, %1 : (i32, i32) -> ()
  )";
  auto module = xt::parse(*context, text);
  // Starts as true so that the check below proves the driver wrote false, and did not merely leave
  // the variable alone.
  bool changed = true;
  // Constant-like operations fold to their own value; refolding them would
  // never converge.
  EXPECT_TRUE(succeeded(run(*module, RewritePatternSet(context.get()), &changed)));
  EXPECT_FALSE(changed);
  EXPECT_EQ(xt::print(module->getOperation()), canonical(text));
}

// The sums are 1 + 2 and 2 + 1, so both fold to 3 with the operands in either order. No patterns
// are passed: folding and erasing dead operations are the driver's own work.
TEST_F(GreedyDriverTest, FoldsMaterialiseConstantsInPlaceWithoutMerging) {
  auto module = xt::parse(*context, R"(
    %0 = xt.constant {value = 1 : i32} : () -> i32
    %1 = xt.constant {value = 2 : i32} : () -> i32
    xt.effect {tag = "first"} : () -> ()
    %2 = xt.add %0, %1 : (i32, i32) -> i32
    xt.effect %2 : (i32) -> ()
    %3 = xt.add %1, %0 : (i32, i32) -> i32
    xt.effect %3 : (i32) -> ()
  )");
  bool changed = false;
  EXPECT_TRUE(succeeded(run(*module, RewritePatternSet(context.get()), &changed)));
  EXPECT_TRUE(changed);
  // Each sum is materialised where its addition was (not hoisted above the
  // first effect), the two equal constants stay two, and the inputs, now
  // unused, are erased.
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    xt.effect {tag = "first"} : () -> ()
    %0 = xt.constant {value = 3 : i32} : () -> i32
    xt.effect %0 : (i32) -> ()
    %1 = xt.constant {value = 3 : i32} : () -> i32
    xt.effect %1 : (i32) -> ()
  )"));
}

// Adding 0 folds to the other operand, an existing value, so no constant is created. The last
// effect then uses %0 directly, and both the addition and the zero constant lose their last use
// and disappear.
TEST_F(GreedyDriverTest, FoldsToExistingValues) {
  auto module = xt::parse(*context, R"(
    %0 = xt.effect : () -> i32
    %1 = xt.constant {value = 0 : i32} : () -> i32
    %2 = xt.add %0, %1 : (i32, i32) -> i32
    xt.effect %2 : (i32) -> ()
  )");
  bool changed = false;
  EXPECT_TRUE(succeeded(run(*module, RewritePatternSet(context.get()), &changed)));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = xt.effect : () -> i32
    xt.effect %0 : (i32) -> ()
  )"));
}

TEST_F(GreedyDriverTest, PatternsApplyToConstantLikeOperations) {
  // arith.constant => xt.constant: constants are never refolded, but their
  // patterns are tried.
  struct ToXt : public OpRewritePattern<arith::ConstantOp> {
    using OpRewritePattern::OpRewritePattern;
    LogicalResult matchAndRewrite(arith::ConstantOp op, PatternRewriter &rewriter) const override {
      // The result is an xt.constant, which this pattern does not match, so one rewrite is enough
      // and the run converges.
      rewriter.replaceOpWithNewOp<xt::ConstantOp>(op, op.getValueAttr());
      return success();
    }
  };
  auto module = xt::parse(*context, R"(
    %0 = arith.constant {value = 7 : i32} : () -> i32
    xt.effect %0 : (i32) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<ToXt>(context.get());
  bool changed = false;
  EXPECT_TRUE(succeeded(run(*module, std::move(patterns), &changed)));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = xt.constant {value = 7 : i32} : () -> i32
    xt.effect %0 : (i32) -> ()
  )"));
}

TEST_F(GreedyDriverTest, DeadChainsAreErasedInOneSweep) {
  // %2 is dead; erasing it queues %1, then %0. Effects and symbols stay.
  auto module = xt::parse(*context, R"(
    %0 = xt.pure : () -> i32
    %1 = xt.pure %0 : (i32) -> i32
    %2 = xt.pure %1, %0 : (i32, i32) -> i32
    %3 = xt.effect : () -> i32
    "other.unknown"() : () -> ()
    func.func private @decl()
  )");
  bool changed = false;
  // The run fails because its single sweep changed something, yet the whole chain is gone. %0 is
  // used by both %1 and %2, so erasing %2 is not enough: it becomes dead only once %1 is erased as
  // well. At its first visit, in block order, it still had both uses.
  EXPECT_TRUE(failed(run(*module, RewritePatternSet(context.get()), &changed,
                         GreedyRewriteConfig().setMaxIterations(1))));
  EXPECT_TRUE(changed);
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %3 = xt.effect : () -> i32
    "other.unknown"() : () -> ()
    func.func private @decl()
  )"));
}

TEST_F(GreedyDriverTest, ADecliningPatternsLeftoversAreErasedWithoutAChange) {
  const char *text = R"(
    xt.effect {tag = "decline"} : () -> ()
  )";
  auto module = xt::parse(*context, text);
  int calls = 0;
  RewritePatternSet patterns(context.get());
  patterns.add<BuildThenDecline>(context.get(), &calls);
  RecordingListener listener;
  listener.context = context.get();
  // Preset to the opposite of the expected value, as the driver has to clear it.
  bool changed = true;
  EXPECT_TRUE(succeeded(
      run(*module, std::move(patterns), &changed, GreedyRewriteConfig().setListener(&listener))));
  EXPECT_FALSE(changed);
  // One sweep: the leftovers did not count as a change.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(xt::print(module->getOperation()), canonical(text));
  // Both insertions come first, then the failure text, then the erasures: the cleaning up follows
  // the pattern's own report. The listener is told about the erasures as well, so its view of the
  // IR stays complete.
  std::vector<std::string> expected = {"insert xt.effect", "insert xt.effect",
                                       "failure: declined after building", "erase xt.effect",
                                       "erase xt.effect"};
  EXPECT_EQ(listener.events, expected);
}

// The counterpart of the previous test: the same pattern is called without the driver. Erasing
// leftovers is done by the driver, not by the rewriter or the pattern, so here both built
// operations remain.
TEST_F(GreedyDriverTest, ADirectlyAppliedPatternLeavesWhatItBuilt) {
  auto module = xt::parse(*context, "xt.effect {tag = \"decline\"} : () -> ()");
  int calls = 0;
  BuildThenDecline pattern(context.get(), &calls);
  Operation *op = &module->getBody()->front();
  PatternRewriter rewriter(context.get());
  // The pattern sets no insertion point itself, so the caller must. New operations go in front of
  // op, which is why they print above the tagged one.
  rewriter.setInsertionPoint(op);
  EXPECT_TRUE(failed(pattern.matchAndRewrite(op, rewriter)));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = xt.effect : () -> i32
    xt.effect %0 : (i32) -> ()
    xt.effect {tag = "decline"} : () -> ()
  )"));
}

TEST_F(GreedyDriverTest, TheWorklistStartsInPreOrder) {
  auto module = xt::parse(*context, R"(
    xt.effect {tag = "1"} : () -> ()
    "xt.wrap"() ({
      xt.effect {tag = "2"} : () -> ()
      "xt.wrap"() ({
        xt.effect {tag = "3"} : () -> ()
      }) {tag = "wrap2"} : () -> ()
    }) {tag = "wrap1"} : () -> ()
    xt.effect {tag = "4"} : () -> ()
  )");
  std::vector<std::string> log;
  RewritePatternSet patterns(context.get());
  patterns.add<LogVisits>(context.get(), &log);
  bool changed = false;
  EXPECT_TRUE(succeeded(run(*module, std::move(patterns), &changed)));
  // A wrapper comes before its contents even though its tag is written after the region in the
  // text. Each tag appears once because nothing changes, so there is no second sweep to log the
  // operations again.
  std::vector<std::string> expected = {"1", "wrap1", "2", "wrap2", "3", "4"};
  EXPECT_EQ(log, expected);
}

TEST_F(GreedyDriverTest, UsersOfReplacedValuesAreQueuedAgain) {
  // The trigger (after the effect) replaces the producer of the effect's
  // operand; the effect, already visited, must come back in the same sweep
  // for MarkUser to see the new producer.
  struct ReplaceProducer : public RewritePattern {
    ReplaceProducer(KovaContext *context) : RewritePattern("xt.pure", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const override {
      if (tagOf(op) != "trigger")
        return failure();
      // Never null here, as the trigger's operand in the module below is the result of an
      // operation.
      Operation *producer = op->getOperand(0).getDefiningOp();
      // Needed so that the new value is defined ahead of its first user. Built in front of the
      // trigger instead, it would come after the effect that already uses the old value.
      rewriter.setInsertionPoint(producer);
      auto replacement = xt::EffectOp::create(rewriter, producer->getLoc(),
                                              producer->getResultTypes(), ValueRange());
      replacement->setAttr("tag", rewriter.getStringAttr("new"));
      rewriter.replaceOp(producer, replacement.getOperation());
      // Without this the trigger would match whenever it is offered again, and being a user of the
      // replaced value itself, it is a candidate for that. Removing the tag makes the rewrite
      // happen once.
      rewriter.modifyOpInPlace(op, [&] { op->removeAttr("tag"); });
      return success();
    }
  };
  struct MarkUser : public OpRewritePattern<xt::EffectOp> {
    using OpRewritePattern::OpRewritePattern;
    LogicalResult matchAndRewrite(xt::EffectOp op, PatternRewriter &rewriter) const override {
      // The replacement producer is an xt.effect too, but has no operands and is turned away here.
      // The "seen" check stops an operation that is already marked from matching again.
      if (op->getNumOperands() != 1 || tagOf(op) == "seen")
        return failure();
      // Null when the operand is a block argument, hence the check that follows.
      Operation *def = op->getOperand(0).getDefiningOp();
      if (!def || tagOf(def) != "new")
        return failure();
      rewriter.modifyOpInPlace(op, [&] { op->setAttr("tag", rewriter.getStringAttr("seen")); });
      return success();
    }
  };
  auto module = xt::parse(*context, R"(
    %0 = xt.effect {tag = "old"} : () -> i32
    xt.effect %0 : (i32) -> ()
    %1 = xt.pure %0 {tag = "trigger"} : (i32) -> i32
    xt.effect %1 : (i32) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<ReplaceProducer, MarkUser>(context.get());
  // The result of the run is ignored: with a single sweep that changes something it is not a
  // success, and the test is about the order of work within that sweep.
  bool changed = false;
  (void)run(*module, std::move(patterns), &changed, GreedyRewriteConfig().setMaxIterations(1));
  // The replacement sits where %0 was, so the second operation is still the effect that was
  // visited before the trigger.
  Operation &user = *std::next(module->getBody()->begin());
  EXPECT_EQ(tagOf(&user), "seen");
}

TEST_F(GreedyDriverTest, TheWorklistHoldsEachOperationOnceAndDropsErasedOnes) {
  // The trigger replaces a producer already visited and one still pending.
  // Users still pending are not queued a second time, visited ones come
  // back once, and the erased pending producer is never offered.
  struct ReplaceProducers : public RewritePattern {
    ReplaceProducers(KovaContext *context) : RewritePattern("xt.pure", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const override {
      if (tagOf(op) != "trigger")
        return failure();
      // Replacing erases the candidate, so the iterator must move on before the body runs.
      // Replacements are inserted in front of the candidate, behind the iterator, so the loop does
      // not meet them.
      for (Operation &candidate : ruda::make_early_inc_range(*op->getBlock())) {
        if (tagOf(&candidate) != "old" && tagOf(&candidate) != "later")
          continue;
        rewriter.setInsertionPoint(&candidate);
        auto replacement = xt::EffectOp::create(rewriter, candidate.getLoc(),
                                                candidate.getResultTypes(), ValueRange());
        replacement->setAttr("tag", rewriter.getStringAttr("new"));
        rewriter.replaceOp(&candidate, replacement.getOperation());
      }
      // Drops the tag so that the trigger neither matches a second time nor shows up in the log if
      // it is offered again.
      rewriter.modifyOpInPlace(op, [&] { op->removeAttr("tag"); });
      return success();
    }
  };
  // The last effect uses %1, which keeps the trigger from being dead. When the trigger runs, "old"
  // and "before" have been visited, while "after", "later" and "user" are still waiting.
  auto module = xt::parse(*context, R"(
    %0 = xt.effect {tag = "old"} : () -> i32
    xt.effect %0 {tag = "before"} : (i32) -> ()
    %1 = xt.pure {tag = "trigger"} : () -> i32
    xt.effect %0 {tag = "after"} : (i32) -> ()
    %2 = xt.effect {tag = "later"} : () -> i32
    xt.effect %2 {tag = "user"} : (i32) -> ()
    xt.effect %1 : (i32) -> ()
  )");
  std::vector<std::string> log;
  RewritePatternSet patterns(context.get());
  patterns.add<ReplaceProducers>(context.get());
  patterns.add<LogVisits>(context.get(), &log);
  bool changed = false;
  (void)run(*module, std::move(patterns), &changed, GreedyRewriteConfig().setMaxIterations(1));
  EXPECT_TRUE(changed);
  // After "old" and "before" the trigger fires; its successful rewrite keeps it out of the log.
  // The pending "after" and "user" follow, without the erased "later". The requeued work comes
  // last: the first replacement, its visited user "before", then the second replacement.
  std::vector<std::string> expected = {"old", "before", "after", "user", "new", "before", "new"};
  EXPECT_EQ(log, expected);
}

TEST_F(GreedyDriverTest, TheContextListenerServesConfigurationsWithoutOne) {
  RecordingListener contextListener, configListener;
  contextListener.context = configListener.context = context.get();
  // Held by the context as a plain pointer to a local, so it has to be reset before this test
  // returns.
  context->setRewriteListener(&contextListener);
  // Parses a fresh module per call, so the second run has the same rewrite and the same failures
  // to report. The operation tagged "a" yields the replacement, the one tagged "x" a match
  // failure.
  auto runOnce = [&](GreedyRewriteConfig config) {
    auto module = xt::parse(*context, R"(
      %0 = xt.pure {tag = "a"} : () -> i32
      %1 = xt.pure {tag = "x"} : () -> i32
      xt.effect %0, %1 : (i32, i32) -> ()
    )");
    RewritePatternSet patterns(context.get());
    patterns.add<Retag>(context.get(), "a", "b");
    bool changed;
    // Created just before the run so that it catches whatever the driver would emit in this
    // context.
    CapturingDiagnosticHandler diagnostics(context.get());
    (void)run(*module, std::move(patterns), &changed, config);
    // Match-failure texts reach listeners only, never the diagnostics.
    EXPECT_TRUE(diagnostics.getDiagnostics().empty());
  };
  runOnce(GreedyRewriteConfig());
  // Membership is checked rather than the full list, so the number and order of failure reports
  // stay open.
  EXPECT_TRUE(ruda::is_contained(contextListener.events, "failure: tag is not a"));
  EXPECT_TRUE(ruda::is_contained(contextListener.events, "replace xt.pure"));
  // Cleared so that an empty list after the second run proves that a configured listener replaces
  // the one of the context instead of joining it.
  contextListener.events.clear();
  runOnce(GreedyRewriteConfig().setListener(&configListener));
  EXPECT_TRUE(contextListener.events.empty());
  EXPECT_TRUE(ruda::is_contained(configListener.events, "failure: tag is not a"));
  // The listeners die with this test body while the fixture's context lives on until later, so the
  // pointer must not stay behind.
  context->setRewriteListener(nullptr);
}

TEST_F(GreedyDriverTest, AppliesToEveryRegionOfAnOperation) {
  auto module = xt::parse(*context, R"(
    func.func @f() {
      %0 = xt.pure {tag = "a"} : () -> i32
      xt.effect %0 : (i32) -> ()
      func.return
    }
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Retag>(context.get(), "a", "b");
  FrozenRewritePatternSet frozen(std::move(patterns));
  bool changed = false;
  Operation *function = &module->getBody()->front();
  // This overload takes an operation and works on what its regions hold, here the function body,
  // two levels below the module.
  EXPECT_TRUE(succeeded(applyPatternsGreedily(function, frozen, GreedyRewriteConfig(), &changed)));
  EXPECT_TRUE(changed);
  EXPECT_EQ(tagOf(&function->getRegion(0).front().front()), "b");
}

}  // namespace
