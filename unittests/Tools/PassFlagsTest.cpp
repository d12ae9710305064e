// The pass flags of drivers: pipelines from flags, errors before anything
// runs, the pass list, and match failures reported as remarks.
#include "TestPasses.h"

#include "kova/Tools/PassFlags.h"
#include "kova/Transforms/GreedyPatternRewriteDriver.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

/// test-decline: runs the greedy driver with one pattern that declines on
/// every xt.effect with a reason.
class DeclinePass : public PassWrapper<DeclinePass, OperationPass<func::FuncOp>> {
public:
  StringRef getArgument() const override { return "test-decline"; }
  void runOnOperation() override {
    // The pattern only declines, so the IR stays as it was and the greedy driver has nothing to
    // repeat. The pass therefore succeeds while still producing one reason per xt.effect.
    struct Decline : public OpRewritePattern<xt::EffectOp> {
      using OpRewritePattern::OpRewritePattern;
      LogicalResult matchAndRewrite(xt::EffectOp op, PatternRewriter &rewriter) const override {
        return rewriter.notifyMatchFailure(op, "effects stay");
      }
    };
    RewritePatternSet patterns(getContext());
    patterns.add<Decline>(getContext());
    // Freezing takes over the patterns, so `patterns` must not be used after this.
    FrozenRewritePatternSet frozen(std::move(patterns));
    if (failed(applyPatternsGreedily(getOperation().getOperation(), frozen)))
      markPassFailed();
  }
};

class PassFlagsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The registry has to be filled before a test parses flags, since a pass flag is looked up in
    // it by its argument.
    registerTestPasses(registry);
    registry.registerPass([] { return std::make_unique<DeclinePass>(); });
    // The log is reached through a static accessor and outlives a single test, so entries from an
    // earlier test would otherwise count towards the thread check below.
    FunctionLog::get().clear();
  }
  /// The error of reading `args`, or the pipeline they make.
  std::string read(std::vector<std::string> args, PassFlags &flags) {
    std::string error;
    // The "error: " prefix keeps the two outcomes apart in one string, so a failed parse cannot
    // pass for a pipeline, not even for the empty one.
    if (failed(flags.parse(args, error)))
      return "error: " + error;
    return flags.getPipeline();
  }
  PassRegistry registry;
};

// Neighbouring function passes share one func.func(...) group, and a pass of another kind closes
// it. In the third case two function passes stand between two module passes and form one group; in
// the fourth, test-anywhere sits between two function passes, so there are two groups. Flags that
// name no pass, such as --timing, leave the pipeline empty.
TEST_F(PassFlagsTest, PassFlagsMakeAPipeline) {
  struct Case {
    std::vector<std::string> args;
    std::string pipeline;
  };
  std::vector<Case> cases = {
      {{}, ""},
      {{"--timing", "--threads=2", "--no-verify"}, ""},
      {{"--test-module", "--test-function", "--test-function=tag=b", "--test-module"},
       "builtin.module(test-module, func.func(test-function, test-function{tag=b}), "
       "test-module)"},
      {{"--test-function=tag=a remarks", "--test-anywhere", "--test-function"},
       "builtin.module(func.func(test-function{tag=a remarks}), test-anywhere, "
       "func.func(test-function))"},
      {{"--pipeline=builtin.module(func.func(test-function))"},
       "builtin.module(func.func(test-function))"},
  };
  for (const Case &c : cases) {
    // The flags object collects what it parses, so a fresh one per case keeps the passes of one
    // case out of the next pipeline.
    PassFlags flags(registry);
    EXPECT_EQ(read(c.args, flags), c.pipeline);
  }
}

// No context or module exists in this test: each message has to come from parse() alone. The cases
// cover unknown names, bad option values, missing or unwanted values, a pipeline mixed with pass
// flags, and a thread count that is below its range or not a number.
TEST_F(PassFlagsTest, MistakesAreReportedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  std::vector<Case> cases = {
      {{"--test-nothing"},
       "error: unknown pass or option '--test-nothing' (see --help and --list-passes)"},
      {{"--test-options=speed=warp"},
       "error: pass 'test-options': invalid value 'warp' for option 'speed': expected one of "
       "fast, slow, ludicrous"},
      {{"--test-options=colour=red"}, "error: pass 'test-options': unknown option 'colour'"},
      {{"--pipeline=builtin.module(test-nothing)"}, "error: unknown pass 'test-nothing'"},
      {{"--pipeline"}, "error: '--pipeline' needs a value: --pipeline='builtin.module(...)'"},
      {{"--pipeline=builtin.module()", "--test-module"},
       "error: '--pipeline' cannot be combined with pass flags"},
      {{"--threads=0"}, "error: '--threads' needs a number of threads from 1 to 1024, got '0'"},
      {{"--threads=many"},
       "error: '--threads' needs a number of threads from 1 to 1024, got 'many'"},
      {{"--timing=yes"}, "error: '--timing' takes no value"},
      {{"input.kir"}, "error: unexpected argument 'input.kir'"},
  };
  for (const Case &c : cases) {
    PassFlags flags(registry);
    EXPECT_EQ(read(c.args, flags), c.error);
  }
}

TEST_F(PassFlagsTest, ListsPassesWithTheirOptions) {
  PassFlags flags(registry);
  std::string error;
  ASSERT_TRUE(succeeded(flags.parse({"--list-passes"}, error)));
  EXPECT_TRUE(flags.shouldListPasses());
  std::string list;
  ruda::raw_string_ostream os(list);
  flags.printPassList(os);
  // The stream may hold text back, so it is flushed before `list` is searched.
  os.flush();
  for (const char *expected :
       {"  test-options\n      Has an option of every kind\n",
        "      speed=<enum<fast|slow|ludicrous>> (default: fast)\n          A speed\n",
        "      count=<int32> (default: 3)\n", "      names=<list<string>>\n          Some names\n",
        "      label=<string> (default: none)\n", "  test-function\n"})
    EXPECT_NE(list.find(expected), std::string::npos) << expected << "\nin\n" << list;
  // Sorted by argument.
  EXPECT_LT(list.find("  test-anywhere\n"), list.find("  test-decline\n"));
}

TEST_F(PassFlagsTest, RunsThePipelineAndReportsMatchFailuresWhenAsked) {
  auto context = xt::makeContext();
  auto module = xt::parse(*context, R"(
    func.func @f() {
      xt.effect : () -> ()
      func.return
    }
  )");
  for (bool printMatchFailures : {false, true}) {
    PassFlags flags(registry);
    std::vector<std::string> args = {"--test-decline", "--threads=1"};
    if (printMatchFailures)
      args.push_back("--print-match-failures");
    std::string error;
    ASSERT_TRUE(succeeded(flags.parse(args, error))) << error;
    // A new handler per round starts empty, so the remark of one round cannot be taken for output
    // of the other.
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(succeeded(flags.run(module->getOperation())));
    EXPECT_EQ(diagnostics.str(), printMatchFailures ? "test.kir:3:7: remark: effects stay" : "");
    // The listener is only there during the run.
    EXPECT_EQ(context->getRewriteListener(), nullptr);
  }
}

TEST_F(PassFlagsTest, MatchFailuresAreReportedFromEveryThread) {
  auto context = xt::makeContext();
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += "func.func @f" + std::to_string(i) + "() {\n  xt.effect : () -> ()\n  func.return\n}\n";
  auto module = xt::parse(*context, text);
  PassFlags flags(registry);
  std::string error;
  ASSERT_TRUE(succeeded(flags.parse(
      {"--test-function=wait-for=2", "--test-decline", "--threads=4", "--print-match-failures"},
      error)))
      << error;
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(succeeded(flags.run(module->getOperation())));
  // One remark per function, in function order, whichever thread ran it.
  EXPECT_EQ(diagnostics.str(),
            "test.kir:2:3: remark: effects stay\ntest.kir:6:3: remark: effects stay\n"
            "test.kir:10:3: remark: effects stay\ntest.kir:14:3: remark: effects stay\n"
            "test.kir:18:3: remark: effects stay\ntest.kir:22:3: remark: effects stay");
  // Without at least two threads at work, the ordered remarks above would say nothing about
  // reporting from several threads.
  EXPECT_GE(FunctionLog::get().threads.size(), 2u);
  EXPECT_EQ(context->getRewriteListener(), nullptr);
}

// The pass manager is built on one context and configured once, then run on modules that belong to
// others. The remark therefore has to reach the handler of the module's own context, and the
// listener has to be gone from that context after each run.
TEST_F(PassFlagsTest, OneConfigurationRunsOnModulesOfSeveralContexts) {
  PassFlags flags(registry);
  std::string error;
  ASSERT_TRUE(succeeded(flags.parse({"--test-decline", "--print-match-failures"}, error))) << error;
  auto first = xt::makeContext();
  PassManager pm(first.get());
  flags.configure(pm);
  for (int round = 0; round < 2; ++round) {
    // Declared before the module and the handler, so it is destroyed after both at the end of the
    // round.
    auto context = xt::makeContext();
    auto module = xt::parse(*context, "func.func @f() {\n  xt.effect : () -> ()\n  func.return\n}");
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
    EXPECT_EQ(diagnostics.str(), "test.kir:2:3: remark: effects stay") << round;
    EXPECT_EQ(context->getRewriteListener(), nullptr);
  }
}

TEST_F(PassFlagsTest, RunsWithTheVerifierOffWhenAsked) {
  auto context = xt::makeContext();
  for (bool verifyPasses : {true, false}) {
    // Parsed anew each round, because the pass run in the round before has altered its module.
    auto module = xt::parse(*context, R"(
      func.func @f() {
        func.return
      }
    )");
    PassFlags flags(registry);
    std::vector<std::string> args = {"--test-function=break-on=f"};
    if (!verifyPasses)
      args.push_back("--no-verify");
    std::string error;
    ASSERT_TRUE(succeeded(flags.parse(args, error))) << error;
    CapturingDiagnosticHandler diagnostics(context.get());
    // The pass and its option are the same in both rounds, so the outcome turns on the verifier
    // alone: the run fails with it and succeeds with --no-verify. The handler above merely
    // captures the error; its text is not compared.
    EXPECT_EQ(succeeded(flags.run(module->getOperation())), !verifyPasses);
  }
}

}  // namespace
