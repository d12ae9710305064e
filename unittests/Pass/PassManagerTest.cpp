// Pipeline text and the pass manager: nesting, running on every function
// (declarations included) in parallel with diagnostics in function order,
// verification after each pass (calls checked once every function is done),
// failure propagation, dependent dialects, instrumentations, runs in several
// contexts and the timing report.
#include "TestPasses.h"

#include "kova/IR/Verifier.h"
#include "kova/Pass/PassManager.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Each test gets its own pass registry and context. The modules are locals of the test bodies, so
// they are destroyed before the fixture's context they were parsed in.
class PassManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerTestPasses(registry);
    context = xt::makeContext();
    // The log is reached through a static get(), so its entries outlive a test and would be
    // counted in the next one. Tests that run several pipelines clear it again between runs.
    FunctionLog::get().clear();
  }

  /// Parses `pipeline` into a module pass manager; the error text on
  /// failure.
  std::optional<std::string> parse(StringRef pipeline, OpPassManager &pm) {
    std::string error;
    ruda::raw_string_ostream os(error);
    if (succeeded(parsePassPipeline(pipeline, pm, os, registry)))
      return std::nullopt;
    os.flush();
    return error;
  }

  std::string printed(const OpPassManager &pm) {
    std::string text;
    ruda::raw_string_ostream os(text);
    pm.printAsTextualPipeline(os);
    os.flush();
    return text;
  }

  /// A module of `count` functions f0, f1, ... (every third a declaration).
  OwningOpRef<ModuleOp> functions(int count) {
    // Functions with i % 3 == 2 have no body: functions(5) gives the declaration f2 among four
    // definitions, while functions(1) and functions(2) have no declaration.
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += "func.func ";
      if (i % 3 == 2) {
        text += "private @f";
        text += std::to_string(i);
        text += "()\n";
      } else {
        text += "@f";
        text += std::to_string(i);
        text += "() {\n  func.return\n}\n";
      }
    }
    return xt::parse(*context, text);
  }

  /// A module of `count` functions f0, f1, ..., each taking and returning
  /// an i32, each but the last calling the next one.
  OwningOpRef<ModuleOp> callChain(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      std::string name = "@f" + std::to_string(i);
      text += "func.func " + name + "(%a: i32) -> i32 {\n";
      if (i + 1 < count)
        text += "  %r = func.call %a {callee = @f" + std::to_string(i + 1) +
                "} : (i32) -> i32\n  func.return %r : i32\n";
      else
        text += "  func.return %a : i32\n";
      text += "}\n";
    }
    return xt::parse(*context, text);
  }

  PassRegistry registry;
  std::unique_ptr<KovaContext> context;
};

/// Records every hook call as `<hook> <pass>@<operation>`, the operation
/// being a function's name or the operation name; optionally fails the
/// passes with one argument in runAfterPass.
class RecordingInstrumentation : public PassInstrumentation {
public:
  // The log is held by reference because the pass manager takes over the instrumentation while the
  // test reads the entries after the run. The label tells recorders on one log apart.
  RecordingInstrumentation(std::vector<std::string> &log, std::string label,
                           std::string failAfter = "")
      : log(log), label(std::move(label)), failAfter(std::move(failAfter)) {}

  void runBeforePass(Pass *pass, Operation *op) override { record("before", pass, op); }
  // The call is logged before the result is decided, so a pass that is failed here still has its
  // "after" entry. With an empty failAfter no pass is failed.
  LogicalResult runAfterPass(Pass *pass, Operation *op) override {
    record("after", pass, op);
    return success(failAfter.empty() || pass->getArgument() != failAfter);
  }
  void runAfterPassFailed(Pass *pass, Operation *op) override { record("failed", pass, op); }

private:
  void record(const char *hook, Pass *pass, Operation *op) {
    std::string where = op->getName().getStringRef().str();
    if (auto function = ruda::dyn_cast<func::FuncOp>(op))
      where = function.getName().str();
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(label + hook + " " + pass->getArgumentOrName().str() + "@" + where);
  }

  std::mutex mutex;
  std::vector<std::string> &log;
  std::string label, failAfter;
};

TEST_F(PassManagerTest, PipelineTextParsesAndPrints) {
  struct Case {
    const char *text;
    const char *printed;
  };
  // The printed form writes out the options with their defaults and drops the spaces of the input.
  // A comma inside the braces belongs to an option's list, so names=p,q is one value and does not
  // end the pass. A pass without options, such as test-anywhere, prints no braces.
  Case cases[] = {
      {"builtin.module()", "builtin.module()"},
      {" builtin.module ( test-module , func.func(test-function{tag=a}, test-function) ) ",
       "builtin.module(test-module{tag=m fail=false}, func.func(test-function{tag=a "
       "remarks=false fail-on= break-on= spin=0 wait-for=0}, test-function{tag=f remarks=false "
       "fail-on= "
       "break-on= spin=0 wait-for=0}))"},
      {"builtin.module(test-options{names=p,q sizes=1}, test-anywhere)",
       "builtin.module(test-options{flag=false count=3 small=1 label=none speed=fast names=p,q "
       "sizes=1}, test-anywhere)"},
      {"builtin.module(func.func(test-anywhere))", "builtin.module(func.func(test-anywhere))"},
  };
  for (const Case &c : cases) {
    OpPassManager pm("builtin.module");
    ASSERT_EQ(parse(c.text, pm), std::nullopt) << c.text;
    EXPECT_EQ(printed(pm), c.printed);
    // The printed form parses back to itself.
    OpPassManager again("builtin.module");
    ASSERT_EQ(parse(printed(pm), again), std::nullopt);
    EXPECT_EQ(printed(again), c.printed);
  }
}

TEST_F(PassManagerTest, PipelineErrorsAreOneMessageAndChangeNothing) {
  struct Case {
    const char *text;
    const char *error;
  };
  // Characters are counted from 1: the text builtin.module(test-module has 26, so the missing
  // parenthesis is reported at 27. A missing '}' is reported where the options were opened, here
  // at character 28.
  Case cases[] = {
      {"builtin.module(test-nothing)", "unknown pass 'test-nothing'"},
      {"builtin.module(test-options{speed=warp})",
       "pass 'test-options': invalid value 'warp' for option 'speed': expected one of fast, "
       "slow, ludicrous"},
      {"builtin.module(test-options{colour=red})", "pass 'test-options': unknown option 'colour'"},
      {"builtin.module(test-function)",
       "pass 'test-function' runs on 'func.func' and cannot run on 'builtin.module'; nest it "
       "as 'func.func(test-function)'"},
      {"func.func(test-function)",
       "the pipeline runs on 'func.func' but its pass manager on 'builtin.module'"},
      {"builtin.module(test-module",
       "expected ',' or ')' at character 27 of pipeline "
       "'builtin.module(test-module'"},
      {"builtin.module(test-module,)",
       "expected a pass name at character 28 of pipeline 'builtin.module(test-module,)'"},
      {"builtin.module(test-module) x",
       "expected the end of the pipeline at character 29 of pipeline 'builtin.module(test-module) "
       "x'"},
      {"test-module", "expected '(' at character 12 of pipeline 'test-module'"},
      {"builtin.module(test-options{label={x)",
       "missing '}' after the options of 'test-options' (at character 28)"},
  };
  for (const Case &c : cases) {
    OpPassManager pm("builtin.module");
    // The manager starts with one pass so that both losing it and keeping part of the new pipeline
    // would show in the size. In builtin.module(test-module,) a good pass comes before the
    // mistake, and the size must still be 1.
    pm.addPass(std::make_unique<ModulePass>());
    EXPECT_EQ(parse(c.text, pm), std::optional<std::string>(c.error)) << c.text;
    EXPECT_EQ(pm.size(), 1u);
  }
}

TEST_F(PassManagerTest, FunctionPassesRunOnEveryFunctionIncludingDeclarations) {
  auto module = functions(5);
  for (unsigned threads : {1u, 4u}) {
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    ASSERT_EQ(parse("builtin.module(test-module{tag=a}, func.func(test-function{tag=x}, "
                    "test-function{tag=y}), test-module{tag=b})",
                    pm),
              std::nullopt);
    EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
    std::vector<std::string> visits = FunctionLog::get().visits;
    // Two module passes plus two function passes on five functions, the declaration f2 included: 2
    // + 2 * 5 = 12.
    ASSERT_EQ(visits.size(), 12u);
    // The function pipeline starts after the first module pass and ends before the second, so
    // these two places in the log are fixed on any number of threads. The visits between them may
    // come in any order across functions and are sorted, which puts the x entries before the y
    // entries.
    EXPECT_EQ(visits.front(), "module:a");
    EXPECT_EQ(visits.back(), "module:b");
    std::vector<std::string> nested(visits.begin() + 1, visits.end() - 1);
    std::sort(nested.begin(), nested.end());
    std::vector<std::string> expected;
    for (const char *tag : {"x", "y"})
      for (int i = 0; i < 5; ++i) {
        std::string visit = tag;
        visit += ":f";
        visit += std::to_string(i);
        expected.push_back(visit);
      }
    EXPECT_EQ(nested, expected) << threads;
  }
}

TEST_F(PassManagerTest, ParallelRunsUseClonesAndDeliverDiagnosticsInFunctionOrder) {
  auto module = functions(24);
  std::string sequential;
  // The run on one thread must come first: its text is what the parallel run is compared with.
  for (unsigned threads : {1u, 8u}) {
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    // In parallel, the first two runs wait for each other: two threads work
    // at once, each with its own copy of the pass.
    std::string pipeline = "builtin.module(func.func(test-function{remarks tag=t";
    // One thread must not wait for a second run, since that run could not start until the first
    // had ended.
    pipeline += threads > 1 ? " wait-for=2}))" : "}))";
    ASSERT_EQ(parse(pipeline, pm), std::nullopt);
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
    std::string text = diagnostics.str();
    if (threads == 1) {
      sequential = text;
      // One thread works with one pass object. In parallel the wait makes sure of at least two
      // objects and two threads, and with one copy for each thread there can be no more than
      // eight.
      EXPECT_EQ(FunctionLog::get().objects.size(), 1u);
    } else {
      // The same diagnostics in the same order, whatever thread made them.
      EXPECT_EQ(text, sequential);
      EXPECT_GE(FunctionLog::get().objects.size(), 2u);
      EXPECT_LE(FunctionLog::get().objects.size(), 8u);
      EXPECT_GE(FunctionLog::get().threads.size(), 2u);
    }
  }
  EXPECT_NE(sequential.find("test.kir:1:1: remark: t saw f0\n"), std::string::npos) << sequential;
  // f9 before f10 tells the order of the functions from an alphabetical one, which would put f10
  // first.
  EXPECT_LT(sequential.find("t saw f9\n"), sequential.find("t saw f10\n"));
  EXPECT_LT(sequential.find("t saw f22"), sequential.find("t saw f23"));
}

TEST_F(PassManagerTest, ClonesCarryTheOptionsOfTheOriginal) {
  auto module = functions(16);
  PassManager pm(context.get());
  pm.setThreadCount(8);
  // The options are set on the fields of the object, not through pipeline text, so the clones can
  // get them from this object alone.
  auto pass = std::make_unique<FunctionPass>();
  pass->tag = "set-in-code";
  pass->spin = 20000;
  pm.addNestedPass<func::FuncOp>(std::move(pass));
  EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
  for (const std::string &visit : FunctionLog::get().visits)
    EXPECT_EQ(StringRef(visit).split(':').first, "set-in-code");
  // The loop above would pass on an empty log; the count shows that the 16 functions were visited.
  EXPECT_EQ(FunctionLog::get().visits.size(), 16u);
}

TEST_F(PassManagerTest, AFailingPassStopsWhatFollowsItOnly) {
  for (unsigned threads : {1u, 4u}) {
    auto module = functions(4);
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    ASSERT_EQ(parse("builtin.module(func.func(test-function{tag=a fail-on=f1}, "
                    "test-function{tag=b}), test-module)",
                    pm),
              std::nullopt);
    EXPECT_TRUE(failed(pm.run(module->getOperation())));
    // A visit is logged even when the pass then fails, so a:f1 is expected and b:f1 is the one
    // that is absent.
    std::vector<std::string> visits = FunctionLog::get().visits;
    std::sort(visits.begin(), visits.end());
    // f1's pipeline stops after its failure; the other functions go on;
    // the module pass after the failed function pipeline does not run.
    std::vector<std::string> expected = {"a:f0", "a:f1", "a:f2", "a:f3", "b:f0", "b:f2", "b:f3"};
    EXPECT_EQ(visits, expected) << threads;
  }
  auto module = functions(1);
  FunctionLog::get().clear();
  PassManager pm(context.get());
  // An option written without a value, as fail is here, switches the flag on. The log then holds
  // just the failing pass, under its default tag m.
  ASSERT_EQ(parse("builtin.module(test-module{fail}, test-module{tag=never})", pm), std::nullopt);
  EXPECT_TRUE(failed(pm.run(module->getOperation())));
  EXPECT_EQ(FunctionLog::get().visits, std::vector<std::string>{"module:m"});
}

TEST_F(PassManagerTest, TheIRIsVerifiedAfterEachSuccessfulPass) {
  for (bool verifyPasses : {true, false}) {
    auto module = functions(2);
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.enableVerifier(verifyPasses);
    // break-on leaves f1 invalid while the pass itself reports success, so the run fails just when
    // the verifier is on.
    ASSERT_EQ(parse("builtin.module(func.func(test-function{break-on=f1}, "
                    "test-function{tag=after}))",
                    pm),
              std::nullopt);
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_EQ(succeeded(pm.run(module->getOperation())), !verifyPasses);
    std::string text = diagnostics.str();
    if (verifyPasses) {
      EXPECT_NE(text.find("error: the IR is invalid after pass 'test-function'"), std::string::npos)
          << text;
      // A failed verification counts as a failure of the pass, so the next pass does not run on
      // f1, while f0 goes through both. With the verifier off, the broken function is handed on
      // without a word.
      EXPECT_FALSE(ruda::is_contained(FunctionLog::get().visits, "after:f1"));
    } else {
      EXPECT_TRUE(text.empty()) << text;
      EXPECT_TRUE(ruda::is_contained(FunctionLog::get().visits, "after:f1"));
    }
    EXPECT_TRUE(ruda::is_contained(FunctionLog::get().visits, "after:f0"));
  }
}

TEST_F(PassManagerTest, InstrumentationsWrapEveryPassInOrder) {
  struct Case {
    const char *name;
    const char *pipeline;
    /// The pass whose runAfterPass the inner instrumentation fails.
    const char *failAfter;
    bool succeeds;
    std::vector<std::string> log;
  };
  // Instrumentations nest like brackets: before hooks run in the order of adding, after and failed
  // hooks in reverse. The adaptor that runs the function pipeline is a pass too, so its entries
  // enclose those of f0 and f1. A failure on f0 does not keep f1 from running, but the adaptor
  // then ends in failed. In the last case recorder 2 fails the pass from its own after hook, so
  // recorder 1 gets failed instead of after, and recorder 2 is not called again.
  std::vector<Case> cases = {
      {"a module pass and a function pipeline",
       "builtin.module(test-module, func.func(test-function))",
       "",
       true,
       {"1before test-module@builtin.module", "2before test-module@builtin.module",
        "2after test-module@builtin.module", "1after test-module@builtin.module",
        "1before OpToOpPassAdaptor@builtin.module", "2before OpToOpPassAdaptor@builtin.module",
        "1before test-function@f0", "2before test-function@f0", "2after test-function@f0",
        "1after test-function@f0", "1before test-function@f1", "2before test-function@f1",
        "2after test-function@f1", "1after test-function@f1",
        "2after OpToOpPassAdaptor@builtin.module", "1after OpToOpPassAdaptor@builtin.module"}},
      {"a failing pass",
       "builtin.module(test-module{fail}, test-module{tag=never})",
       "",
       false,
       {"1before test-module@builtin.module", "2before test-module@builtin.module",
        "2failed test-module@builtin.module", "1failed test-module@builtin.module"}},
      // The verification after the pass fails it: both hear of the failure.
      {"a pass that breaks the IR",
       "builtin.module(func.func(test-function{break-on=f0}))",
       "",
       false,
       {"1before OpToOpPassAdaptor@builtin.module", "2before OpToOpPassAdaptor@builtin.module",
        "1before test-function@f0", "2before test-function@f0", "2failed test-function@f0",
        "1failed test-function@f0", "1before test-function@f1", "2before test-function@f1",
        "2after test-function@f1", "1after test-function@f1",
        "2failed OpToOpPassAdaptor@builtin.module", "1failed OpToOpPassAdaptor@builtin.module"}},
      // The inner instrumentation fails the pass: the outer one hears of it.
      {"an instrumentation that fails a pass",
       "builtin.module(test-module, test-module{tag=never})",
       "test-module",
       false,
       {"1before test-module@builtin.module", "2before test-module@builtin.module",
        "2after test-module@builtin.module", "1failed test-module@builtin.module"}},
  };
  for (const Case &c : cases) {
    auto module = functions(2);
    FunctionLog::get().clear();
    PassManager pm(context.get());
    // On one thread the functions are taken in order, so the whole log can be compared exactly.
    pm.setThreadCount(1);
    std::vector<std::string> log;
    pm.addInstrumentation(std::make_unique<RecordingInstrumentation>(log, "1"));
    pm.addInstrumentation(std::make_unique<RecordingInstrumentation>(log, "2", c.failAfter));
    ASSERT_EQ(parse(c.pipeline, pm), std::nullopt) << c.name;
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_EQ(succeeded(pm.run(module->getOperation())), c.succeeds) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_FALSE(ruda::is_contained(FunctionLog::get().visits, "module:never")) << c.name;
  }
}

TEST_F(PassManagerTest, CallsAreCheckedAgainstTheirCalleesOnceEveryFunctionIsDone) {
  // Widening one function at a time leaves its call of the next function
  // mismatched until that one is widened too: the IR is only valid again
  // when the pipeline is done on every function. Verifying a function
  // against its callees after each pass would fail here, and read functions
  // that other threads are rewriting.
  for (unsigned threads : {1u, 8u}) {
    auto module = callChain(16);
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    // The wait holds the first functions back until as many are running as there are threads, so
    // with 8 the rewriting really overlaps. On one thread the value is 1, which a single run meets
    // by itself.
    ASSERT_EQ(parse("builtin.module(func.func(test-function{wait-for=" + std::to_string(threads) +
                        "}, test-widen))",
                    pm),
              std::nullopt);
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(succeeded(pm.run(module->getOperation()))) << threads << diagnostics.str();
    EXPECT_EQ(diagnostics.str(), "") << threads;
    EXPECT_TRUE(succeeded(verify(module->getOperation())));
    // The last function, f15, calls nothing, so its type shows the widening alone: (i32) -> i32
    // has become (i64) -> i64.
    auto last = ruda::cast<func::FuncOp>(&module->getBody()->back());
    EXPECT_EQ(last.getFunctionType(),
              FunctionType::get(context.get(), {IntegerType::get(context.get(), 64)},
                                {IntegerType::get(context.get(), 64)}));
  }
  // A call still mismatched at the end is reported after the pipeline, the
  // same way on any number of threads.
  for (unsigned threads : {1u, 8u}) {
    auto module = callChain(16);
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    ASSERT_EQ(parse("builtin.module(func.func(test-widen{only=f3}), test-module{tag=never})", pm),
              std::nullopt);
    FunctionLog::get().clear();
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(failed(pm.run(module->getOperation())));
    EXPECT_EQ(diagnostics.str(),
              "test.kir:10:3: error: 'func.call' op operand type mismatch: expected operand type "
              "i64, but provided i32 for operand number 0\n"
              "test.kir:14:3: error: 'func.call' op operand type mismatch: expected operand type "
              "i32, but provided i64 for operand number 0\n"
              "test.kir:1:1: error: the IR is invalid after the 'func.func' pipeline")
        << threads;
    // The module pass after the pipeline must not run once the check of the calls has failed, and
    // test-widen itself leaves no visit.
    EXPECT_TRUE(FunctionLog::get().visits.empty());
  }
}

TEST_F(PassManagerTest, OneManagerRunsOnModulesOfSeveralContexts) {
  PassManager pm(context.get());
  pm.setThreadCount(4);
  ASSERT_EQ(parse("builtin.module(func.func(test-function{tag=x}), test-module)", pm),
            std::nullopt);
  // The manager was made with the fixture's context but runs here on modules of three others in
  // turn, so what it prepares for a run has to follow the module's context.
  for (int round = 0; round < 3; ++round) {
    auto other = xt::makeContext();
    auto module = xt::parse(*other, "func.func @g() {\n  func.return\n}");
    FunctionLog::get().clear();
    CapturingDiagnosticHandler diagnostics(other.get());
    EXPECT_TRUE(succeeded(pm.run(module->getOperation()))) << diagnostics.str();
    // The dependent dialects were loaded where the module lives.
    EXPECT_NE(other->getLoadedDialect("arith"), nullptr);
    EXPECT_EQ(FunctionLog::get().visits, (std::vector<std::string>{"x:g", "module:m"}));
  }
}

TEST_F(PassManagerTest, DependentDialectsAreLoadedBeforeTheRun) {
  // This registry of dialects hides the fixture's registry of passes. Registering a dialect makes
  // it available without loading it: func is loaded by hand for the parser, and arith must be
  // absent before the run, or the last check would prove nothing.
  DialectRegistry registry;
  registry.insert<func::FuncDialect>();
  registry.insert<arith::ArithDialect>();
  KovaContext bare(registry);
  bare.getOrLoadDialect<func::FuncDialect>();
  ASSERT_EQ(bare.getLoadedDialect("arith"), nullptr);
  auto module = xt::parse(bare, "func.func private @f()");
  PassManager pm(&bare);
  pm.addNestedPass<func::FuncOp>(std::make_unique<FunctionPass>());
  CapturingDiagnosticHandler diagnostics(&bare);
  EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
  // The pass reports an error when arith is missing while it runs.
  EXPECT_TRUE(diagnostics.getDiagnostics().empty()) << diagnostics.str();
  EXPECT_NE(bare.getLoadedDialect("arith"), nullptr);
}

TEST_F(PassManagerTest, PassesRunOnlyWhereTheyCan) {
  auto module = functions(1);
  // The manager is set up for func.func and its pass can run there; it is the module handed to
  // run() that does not fit, and no nesting is added to make it fit.
  PassManager pm(context.get(), "func.func");
  pm.addPass(std::make_unique<FunctionPass>());
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(failed(pm.run(module->getOperation())));
  EXPECT_EQ(diagnostics.getDiagnostics().at(0).message,
            "a pass manager on 'func.func' cannot run on 'builtin.module'");
}

TEST_F(PassManagerTest, TimingReportsEveryPass) {
  auto module = functions(3);
  PassManager pm(context.get());
  std::string report;
  ruda::raw_string_ostream os(report);
  pm.enableTiming(os);
  ASSERT_EQ(parse("builtin.module(test-module, func.func(test-function))", pm), std::nullopt);
  EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
  os.flush();
  // The names are searched with their line end, as they stand last on a line of the report. The
  // two spaces before test-function below check that it is indented under its pipeline.
  EXPECT_NE(report.find("test-module\n"), std::string::npos) << report;
  EXPECT_NE(report.find("'func.func' pipeline\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  test-function\n"), std::string::npos) << report;
}

TEST_F(PassManagerTest, TimingCountsCopiedPipelinesAndTheClonesOfThreads) {
  // The pipeline is a copy (as a driver makes from its flags), and on
  // several threads each runs its own clones: the time still goes to the
  // lines of the manager's own passes.
  OpPassManager original("builtin.module");
  ASSERT_EQ(parse("builtin.module(test-module, func.func(test-function{spin=300000}))", original),
            std::nullopt);
  for (unsigned threads : {1u, 4u}) {
    auto module = functions(8);
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    // A temporary copy is handed over, so original stays whole for the second round and the
    // manager does not time the very objects that were parsed.
    pm.appendPasses(OpPassManager(original));
    std::string report;
    ruda::raw_string_ostream os(report);
    pm.enableTiming(os);
    EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
    os.flush();
    size_t line = report.find("    test-function\n");
    ASSERT_NE(line, std::string::npos) << report;
    // Goes back to the line break before the name. If there is none, rfind gives npos, and adding
    // 1 wraps round to 0, the start of the report.
    size_t lineStart = report.rfind('\n', line) + 1;
    // The text between the line start and the name holds the time. Time lost to a copy or a clone
    // would leave the line at 0.000 ms.
    EXPECT_EQ(report.substr(lineStart, line - lineStart).find(" 0.000 ms"), std::string::npos)
        << threads << "\n"
        << report;
  }
}

}  // namespace
