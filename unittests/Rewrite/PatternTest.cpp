// Patterns, pattern sets, frozen sets, rewriters with listeners, and the
// operation folder.
#include "XtDialect.h"

#include "kova/IR/ImplicitLocOpBuilder.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Transforms/FoldUtils.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Checks pattern ordering and filtering, the notifications a rewriter sends, and what folding
// leaves in the IR. This listener turns notifications into strings, so a test can compare their
// exact order with a list. Named and Plain never rewrite; they lend a name, a root and a benefit
// to the pattern-set tests. Rewriter and folder tests parse a small module, act on it, then
// compare the events, the printed IR or both. Patterns, rewriters and modules of a test share the
// context that the fixture makes anew for it.
struct RecordingListener : public RewriterBase::Listener {
  std::vector<std::string> events;
  // The tag tells operations of the same kind apart: an xt.effect tagged inner1 becomes
  // "xt.effect(inner1)", and without a tag the bare name is used.
  std::string name(Operation *op) {
    std::string text = op->getName().getStringRef().str();
    if (auto tag = op->getAttrOfType<StringAttr>("tag")) {
      text += '(';
      text += tag.getValue().str();
      text += ')';
    }
    return text;
  }
  // A set previous point means the operation already sat somewhere, so this is a move and not a
  // first insertion.
  void notifyOperationInserted(Operation *op, InsertPoint previous) override {
    std::string event = previous.isSet() ? "move " : "insert ";
    event += name(op);
    events.push_back(event);
  }
  void notifyBlockErased(Block *) override { events.push_back("erase block"); }
  // Name and tag are read during the call, so the operation must still be intact when the
  // notification arrives.
  void notifyOperationErased(Operation *op) override { events.push_back("erase " + name(op)); }
  void notifyOperationModified(Operation *op) override { events.push_back("modify " + name(op)); }
  void notifyOperationReplaced(Operation *op, ValueRange) override {
    events.push_back("replace " + name(op));
  }
  // The reason is a callback that writes into a diagnostic, so it has to be run to get its text.
  // The diagnostic is local and serves only to collect the words.
  void notifyMatchFailure(Location, ruda::function_ref<void(Diagnostic &)> reason) override {
    Diagnostic diag(UnknownLoc::get(context), DiagnosticSeverity::Remark);
    reason(diag);
    events.push_back("failure " + diag.str());
  }
  // Read only by notifyMatchFailure. Set it before a match failure can be reported; tests that
  // expect none leave it null.
  KovaContext *context = nullptr;
};

/// A pattern that only names itself.
template <typename OpT>
struct Named : public OpRewritePattern<OpT> {
  // The caller passes the benefit, while the root comes from OpT.
  Named(KovaContext *context, PatternBenefit benefit) : OpRewritePattern<OpT>(context, benefit) {}
  LogicalResult matchAndRewrite(OpT, PatternRewriter &) const override { return failure(); }
};
struct Plain : public RewritePattern {
  Plain(KovaContext *context, PatternBenefit benefit, StringRef root)
      : RewritePattern(root, benefit, context) {}
  // Without a root name the pattern applies to any operation, and getRootKind is then empty.
  Plain(KovaContext *context, PatternBenefit benefit)
      : RewritePattern(MatchAnyOpTypeTag(), benefit, context) {}
  LogicalResult matchAndRewrite(Operation *, PatternRewriter &) const override { return failure(); }
};

class PatternTest : public ::testing::Test {
protected:
  // Runs before each test, so nothing registered or created in one context reaches another test.
  void SetUp() override { context = xt::makeContext(); }
  std::unique_ptr<KovaContext> context;
};

TEST_F(PatternTest, DebugNamesAreClassNamesWithoutNamespaces) {
  RewritePatternSet patterns(context.get());
  patterns.add<Plain>(context.get(), PatternBenefit(1), StringRef("xt.pure"));
  patterns.add<Named<xt::PureOp>>(context.get(), PatternBenefit(1));
  auto &list = patterns.getNativePatterns();
  EXPECT_EQ(list[0]->getDebugName(), "Plain");
  // Only the namespace of the class itself is dropped; the template argument keeps its full
  // qualification. Filters by name must spell it this way.
  EXPECT_EQ(list[1]->getDebugName(), "Named<kova::testing::xt::PureOp>");
  EXPECT_EQ(list[1]->getRootKind()->getStringRef(), "xt.pure");
  EXPECT_FALSE(Plain(context.get(), 1).getRootKind().has_value());
}

TEST_F(PatternTest, FrozenSetsOrderByBenefitThenInsertion) {
  RewritePatternSet patterns(context.get());
  // Labels spell out root and benefit, with a and b marking insertion order where both are equal.
  auto add = [&](StringRef label, unsigned benefit, std::optional<StringRef> root) {
    std::unique_ptr<RewritePattern> pattern =
        root ? std::make_unique<Plain>(context.get(), benefit, *root)
             : std::make_unique<Plain>(context.get(), benefit);
    // Each pattern here is a Plain, so the class name could not tell them apart in the lists
    // below.
    pattern->setDebugName(label);
    patterns.add(std::move(pattern));
  };
  add("pure-1a", 1, StringRef("xt.pure"));
  add("any-0", 0, std::nullopt);
  add("pure-3", 3, StringRef("xt.pure"));
  add("pure-1b", 1, StringRef("xt.pure"));
  add("add-2", 2, StringRef("xt.add"));
  add("any-5", 5, std::nullopt);
  // This benefit marks a pattern that can't match, so freezing drops it: "never" is in none of the
  // lists below.
  add("never", PatternBenefit::impossibleToMatch().getBenefit(), StringRef("xt.pure"));
  FrozenRewritePatternSet frozen(std::move(patterns));
  auto names = [](ArrayRef<const RewritePattern *> list) {
    std::vector<std::string> result;
    for (const RewritePattern *pattern : list)
      result.push_back(pattern->getDebugName().str());
    return result;
  };
  // Benefit 3 comes first although it was added later; the two patterns of benefit 1 keep the
  // order in which they were added.
  EXPECT_EQ(names(frozen.getOpSpecificPatterns(OperationName("xt.pure", context.get()))),
            (std::vector<std::string>{"pure-3", "pure-1a", "pure-1b"}));
  EXPECT_EQ(names(frozen.getOpSpecificPatterns(OperationName("xt.add", context.get()))),
            (std::vector<std::string>{"add-2"}));
  // Match-any patterns are not mixed into the lists for one operation, so an operation without its
  // own patterns gets an empty list.
  EXPECT_TRUE(frozen.getOpSpecificPatterns(OperationName("xt.effect", context.get())).empty());
  EXPECT_EQ(names(frozen.getMatchAnyOpPatterns()), (std::vector<std::string>{"any-5", "any-0"}));
}

TEST_F(PatternTest, FrozenSetsFilterByLabel) {
  // Freezing takes the set over, so each case needs a newly built one.
  auto build = [&] {
    RewritePatternSet patterns(context.get());
    patterns.add<Plain>(context.get(), PatternBenefit(1), StringRef("xt.pure"));
    patterns.addWithLabel<Named<xt::AddOp>>({"arith-like"}, context.get(), PatternBenefit(1));
    patterns.add<Named<xt::PureOp>>(context.get(), PatternBenefit(1));
    return patterns;
  };
  auto names = [](const FrozenRewritePatternSet &frozen) {
    std::vector<std::string> result;
    for (const RewritePattern *pattern : frozen.getAllPatterns())
      result.push_back(pattern->getDebugName().str());
    return result;
  };
  struct Case {
    std::vector<std::string> disabled, enabled, kept;
  };
  // Filters match debug names as well as labels, so "arith-like" selects the AddOp pattern. An
  // empty enabled list restricts nothing, a filled one keeps just what it names, and disabling
  // wins when both name a pattern. The order kept is that of insertion, not of the filter.
  Case cases[] = {
      {{}, {}, {"Plain", "Named<kova::testing::xt::AddOp>", "Named<kova::testing::xt::PureOp>"}},
      {{"Plain"}, {}, {"Named<kova::testing::xt::AddOp>", "Named<kova::testing::xt::PureOp>"}},
      {{"arith-like"}, {}, {"Plain", "Named<kova::testing::xt::PureOp>"}},
      {{}, {"arith-like", "Plain"}, {"Plain", "Named<kova::testing::xt::AddOp>"}},
      {{"Plain"}, {"Plain"}, {}},
  };
  for (const Case &c : cases) {
    FrozenRewritePatternSet frozen(build(), c.disabled, c.enabled);
    EXPECT_EQ(names(frozen), c.kept);
  }
}

TEST_F(PatternTest, RewritersTellTheirListener) {
  auto module = xt::parse(*context, R"(
    %0 = xt.pure {tag = "a"} : () -> i32
    "xt.wrap"() ({
      xt.effect {tag = "inner1"} : () -> ()
      xt.effect {tag = "inner2"} : () -> ()
    }) {tag = "w"} : () -> ()
    xt.effect %0 {tag = "user"} : (i32) -> ()
  )");
  RecordingListener listener;
  listener.context = context.get();
  Block *body = module->getBody();
  // Fetched before any rewriting, because inserting and erasing shifts the positions in the block.
  Operation *pure = &body->front();
  Operation *wrap = &*std::next(body->begin(), 1);
  Operation *user = &*std::next(body->begin(), 2);
  IRRewriter rewriter(context.get(), &listener);

  rewriter.setInsertionPoint(pure);
  // One call gives four events: the new operation is inserted, the old one replaced, its user
  // modified, the old one erased. The new operation has no tag, so its event has none either.
  auto replacement =
      rewriter.replaceOpWithNewOp<xt::PureOp>(pure, TypeRange(rewriter.getI32Type()), ValueRange());
  EXPECT_EQ(user->getOperand(0), replacement->getResult(0));
  // The event reads u2, so the listener is told after the callback has changed the tag.
  rewriter.modifyOpInPlace(user, [&] { user->setAttr("tag", rewriter.getStringAttr("u2")); });
  // Erasing goes from the inside out and from last to first: inner2, inner1, their block, then the
  // wrap. The wrap pointer must not be used after this.
  rewriter.eraseOp(wrap);
  (void)rewriter.notifyMatchFailure(user, "no reason");
  std::vector<std::string> expected = {"insert xt.pure",          "replace xt.pure(a)",
                                       "modify xt.effect(user)",  "erase xt.pure(a)",
                                       "modify xt.effect(u2)",    "erase xt.effect(inner2)",
                                       "erase xt.effect(inner1)", "erase block",
                                       "erase xt.wrap(w)",        "failure no reason"};
  EXPECT_EQ(listener.events, expected);
}

TEST_F(PatternTest, ImplicitLocBuildersShareTheRewritersInsertionPointAndListener) {
  auto module = xt::parse(*context, "xt.effect {tag = \"anchor\"} : () -> ()");
  RecordingListener listener;
  PatternRewriter rewriter(context.get(), &listener);
  Operation *anchor = &module->getBody()->front();
  rewriter.setInsertionPoint(anchor);
  ImplicitLocOpBuilder builder(anchor->getLoc(), rewriter);
  auto created = builder.create<xt::PureOp>(TypeRange(), ValueRange());
  // The new operation lands directly before the anchor, which is the insertion point set on the
  // rewriter, not on the builder.
  EXPECT_EQ(&*std::next(Block::iterator(created.getOperation())), anchor);
  EXPECT_EQ(listener.events, std::vector<std::string>{"insert xt.pure"});
}

TEST_F(PatternTest, MatchFailuresWithoutAListenerAreSilent) {
  auto module = xt::parse(*context, "xt.effect : () -> ()");
  // Catches diagnostics emitted in this context, so the empty list below shows that the reason was
  // not reported there either.
  CapturingDiagnosticHandler diagnostics(context.get());
  PatternRewriter rewriter(context.get());
  // The call still returns failure, so a pattern can return its result directly with or without a
  // listener.
  EXPECT_TRUE(failed(rewriter.notifyMatchFailure(&module->getBody()->front(), "hidden")));
  EXPECT_TRUE(diagnostics.getDiagnostics().empty());
}

//===----------------------------------------------------------------------===//
// OperationFolder
//===----------------------------------------------------------------------===//

TEST_F(PatternTest, TheFolderReplacesByConstantsBeforeTheOperation) {
  auto module = xt::parse(*context, R"(
    %0 = xt.constant {value = 4 : i32} : () -> i32
    %1 = xt.constant {value = 5 : i32} : () -> i32
    xt.effect {tag = "between"} : () -> ()
    %2 = xt.add %0, %1 : (i32, i32) -> i32
    xt.effect %2 : (i32) -> ()
  )");
  Block *body = module->getBody();
  Operation *add = &*std::next(body->begin(), 3);
  RecordingListener listener;
  OperationFolder folder(context.get(), &listener);
  // Starts as true so that the check for false proves tryToFold wrote to it.
  bool inPlace = true;
  EXPECT_TRUE(succeeded(folder.tryToFold(add, &inPlace)));
  EXPECT_FALSE(inPlace);
  // 4 + 5 gives 9, and the new constant stands where the add was, after "between", instead of
  // joining the constants at the top.
  auto expected = xt::parse(*context, R"(
    %0 = xt.constant {value = 4 : i32} : () -> i32
    %1 = xt.constant {value = 5 : i32} : () -> i32
    xt.effect {tag = "between"} : () -> ()
    %2 = xt.constant {value = 9 : i32} : () -> i32
    xt.effect %2 : (i32) -> ()
  )");
  EXPECT_EQ(xt::print(module->getOperation()), xt::print(expected->getOperation()));
  // The user is modified between the replace and the erase, so the add has no uses left when it
  // goes.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"insert xt.constant", "replace xt.add",
                                                       "modify xt.effect", "erase xt.add"}));
}

TEST_F(PatternTest, TheFolderRepeatsInPlaceFoldsUpToItsLimit) {
  struct Case {
    int n;
    int maxIterations;
    bool folds;
    int remaining;
  };
  // Each in-place fold lowers n by one until it reaches 0 or the limit: 3 with a limit of 2 stops
  // at 1 and still counts as folded. Starting at 0 there is nothing to fold, so the call fails.
  Case cases[] = {{3, INT_MAX, true, 0}, {3, 2, true, 1}, {1, 1, true, 0}, {0, INT_MAX, false, 0}};
  for (const Case &c : cases) {
    std::string text = "%0 = xt.countdown {n = ";
    text += std::to_string(c.n);
    text += " : i32} : () -> i32\nxt.effect %0 : (i32) -> ()";
    auto module = xt::parse(*context, text);
    Operation *op = &module->getBody()->front();
    OperationFolder folder(context.get());
    bool inPlace = false;
    EXPECT_EQ(succeeded(folder.tryToFold(op, &inPlace, c.maxIterations)), c.folds) << c.n;
    EXPECT_EQ(inPlace, c.folds);
    // An in-place fold keeps the operation, so op is still valid here and holds the lowered n.
    EXPECT_EQ(op->getAttrOfType<IntegerAttr>("n").getInt(), c.remaining);
  }
}

TEST_F(PatternTest, TheFolderLeavesConstantsAndUnfoldableOperations) {
  const char *text = R"(
    %0 = xt.constant {value = 4 : i32} : () -> i32
    %1 = xt.effect : () -> i32
    %2 = xt.add %0, %1 : (i32, i32) -> i32
    xt.effect %2 : (i32) -> ()
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  OperationFolder folder(context.get());
  // The constant is already one, the effect has no fold, and the add has just one constant
  // operand. Walking the block while folding works here because a failed fold erases nothing.
  for (Operation &op : *module->getBody())
    EXPECT_TRUE(failed(folder.tryToFold(&op)));
  // Equal text shows that failed attempts left no stray constant behind.
  EXPECT_EQ(xt::print(module->getOperation()), before);
}

}  // namespace
