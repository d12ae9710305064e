// Pipeline text and the pass manager: nesting, running on every function
// (declarations included) in parallel with diagnostics in function order,
// verification after each pass, failure propagation, dependent dialects and
// the timing report.
#include "TestPasses.h"

#include "kova/Pass/PassManager.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

class PassManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerTestPasses(registry);
    context = xt::makeContext();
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

  PassRegistry registry;
  std::unique_ptr<KovaContext> context;
};

TEST_F(PassManagerTest, PipelineTextParsesAndPrints) {
  struct Case {
    const char *text;
    const char *printed;
  };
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
    ASSERT_EQ(visits.size(), 12u);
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
  for (unsigned threads : {1u, 8u}) {
    FunctionLog::get().clear();
    PassManager pm(context.get());
    pm.setThreadCount(threads);
    // In parallel, the first two runs wait for each other: two threads work
    // at once, each with its own copy of the pass.
    std::string pipeline = "builtin.module(func.func(test-function{remarks tag=t";
    pipeline += threads > 1 ? " wait-for=2}))" : "}))";
    ASSERT_EQ(parse(pipeline, pm), std::nullopt);
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
    std::string text = diagnostics.str();
    if (threads == 1) {
      sequential = text;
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
  EXPECT_LT(sequential.find("t saw f9\n"), sequential.find("t saw f10\n"));
  EXPECT_LT(sequential.find("t saw f22"), sequential.find("t saw f23"));
}

TEST_F(PassManagerTest, ClonesCarryTheOptionsOfTheOriginal) {
  auto module = functions(16);
  PassManager pm(context.get());
  pm.setThreadCount(8);
  auto pass = std::make_unique<FunctionPass>();
  pass->tag = "set-in-code";
  pass->spin = 20000;
  pm.addNestedPass<func::FuncOp>(std::move(pass));
  EXPECT_TRUE(succeeded(pm.run(module->getOperation())));
  for (const std::string &visit : FunctionLog::get().visits)
    EXPECT_EQ(StringRef(visit).split(':').first, "set-in-code");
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
      EXPECT_FALSE(ruda::is_contained(FunctionLog::get().visits, "after:f1"));
    } else {
      EXPECT_TRUE(text.empty()) << text;
      EXPECT_TRUE(ruda::is_contained(FunctionLog::get().visits, "after:f1"));
    }
    EXPECT_TRUE(ruda::is_contained(FunctionLog::get().visits, "after:f0"));
  }
}

TEST_F(PassManagerTest, DependentDialectsAreLoadedBeforeTheRun) {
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
  EXPECT_NE(report.find("test-module\n"), std::string::npos) << report;
  EXPECT_NE(report.find("'func.func' pipeline\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  test-function\n"), std::string::npos) << report;
}

}  // namespace
