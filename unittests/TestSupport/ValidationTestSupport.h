// A context with the func, arith and TOSA dialects, and helpers to parse a
// module (unverified, as a pass may meet it), run passes on it and read the
// diagnostics and options of a pass.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_VALIDATIONTESTSUPPORT_H
#define KOVA_UNITTESTS_TESTSUPPORT_VALIDATIONTESTSUPPORT_H

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/Parser/Parser.h"
#include "kova/Pass/PassManager.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kova::testing {

class ValidationTest : public ::testing::Test {
protected:
  ValidationTest() {
    context.loadDialect<func::FuncDialect, arith::ArithDialect, tosa::TosaDialect>();
    context.allowUnregisteredDialects();
  }

  OwningOpRef<ModuleOp> parse(StringRef text) {
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context);
    EXPECT_TRUE(module) << diagnostics.str();
    diagnostics.clear();
    return module;
  }

  /// Runs `pass` alone on `module`, without the verifier after it (the IR
  /// of some tests is one the verifier rejects); true when the run
  /// succeeded.
  bool run(std::unique_ptr<Pass> pass, ModuleOp module) {
    PassManager pm(&context);
    pm.enableVerifier(false);
    pm.addPass(std::move(pass));
    return succeeded(pm.run(module));
  }

  /// The captured error messages in order; clears them.
  std::vector<std::string> takeErrors() {
    std::vector<std::string> messages;
    for (const CapturedDiagnostic &d : diagnostics.getDiagnostics())
      if (d.severity == DiagnosticSeverity::Error)
        messages.push_back(d.message);
    diagnostics.clear();
    return messages;
  }

  static std::string print(Attribute attr) {
    std::string text;
    ruda::raw_string_ostream os(text);
    if (attr)
      attr.print(os);
    else
      os << "<null>";
    os.flush();
    return text;
  }

  KovaContext context;
  CapturingDiagnosticHandler diagnostics{&context};
};

/// One declared option as the framework sees it.
struct OptionState {
  std::string name;
  std::string value;
  bool hasValue;

  bool operator==(const OptionState &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const OptionState &option) {
  return os << "{" << option.name << "=" << option.value
            << (option.hasValue ? ", set}" : ", unset}");
}

/// Every option of `pass` in declaration order, with its printed value.
inline std::vector<OptionState> optionStates(const Pass &pass) {
  std::vector<OptionState> states;
  for (const kova::detail::PassOptions::OptionBase *option : pass.getPassOptions().getOptions()) {
    std::string value;
    ruda::raw_string_ostream os(value);
    option->printValue(os);
    os.flush();
    states.push_back({option->getArgStr().str(), value, option->hasValue()});
  }
  return states;
}

/// A pass as one of its constructors made it, and the options it must show.
struct OptionStateCase {
  const char *label;
  std::unique_ptr<Pass> pass;
  std::vector<OptionState> expected;
};

/// Checks the options of each case's pass, and that a clone carries the
/// values and has-value flags and is a pass of the same class.
template <size_t N>
void expectOptionStates(const OptionStateCase (&cases)[N]) {
  for (const OptionStateCase &c : cases) {
    EXPECT_EQ(optionStates(*c.pass), c.expected) << c.label;
    std::unique_ptr<Pass> clone = c.pass->clone();
    EXPECT_EQ(optionStates(*clone), c.expected) << c.label << " (clone)";
    EXPECT_EQ(clone->getTypeID(), c.pass->getTypeID()) << c.label;
    EXPECT_EQ(clone->getName(), c.pass->getName()) << c.label;
  }
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_VALIDATIONTESTSUPPORT_H
