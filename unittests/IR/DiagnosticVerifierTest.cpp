// The expecting diagnostic handler: which diagnostics meet which comments,
// and the exact reports of unexpected diagnostics, unmet expectations and
// malformed comments.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/DiagnosticVerifier.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kova;

namespace {

class DiagnosticVerifierTest : public ::testing::Test {
protected:
  Location at(unsigned line, unsigned column, StringRef file = "t.kir") {
    return FileLineColLoc::get(&context, file, line, column);
  }

  /// Runs `emit` under a verifier of `text` and gives the verifier's report
  /// and whether verify() succeeded.
  template <typename EmitFn>
  std::pair<std::string, bool> run(StringRef text, EmitFn emit, unsigned lineOffset = 0) {
    std::string report;
    ruda::raw_string_ostream os(report);
    bool ok;
    {
      DiagnosticVerifier verifier(&context, "t.kir", text, lineOffset, os);
      emit();
      ok = succeeded(verifier.verify());
    }
    os.flush();
    return {report, ok};
  }

  KovaContext context;
};

// Every form of comment, met by a diagnostic of its severity, line and text.
TEST_F(DiagnosticVerifierTest, EveryFormIsMet) {
  const char *text =
      "op0 // error: bad thing\n"             // line 1
      "// warning(+1): careful\n"             // line 2
      "op1\n"                                 // line 3
      "op2 // remark: look\n"                 // line 4
      "// note(-1): see here\n"               // line 5
      "// error(unknown): lost somewhere\n";  // line 6
  auto [report, ok] = run(text, [&] {
    emitError(at(1, 1)) << "bad thing";
    emitWarning(at(3, 7)) << "careful";
    InFlightDiagnostic remark = emitRemark(at(4, 2));
    remark << "look";
    remark.attachNote(at(4, 9)) << "see here";
    remark.report();
    emitError(UnknownLoc::get(&context)) << "lost somewhere";
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ok);
}

// The text is the whole diagnostic text, except for one trailing line feed,
// and the blanks around the comment's text do not count.
TEST_F(DiagnosticVerifierTest, TextComparison) {
  auto [report, ok] =
      run("op // error:   two words  \n", [&] { emitError(at(1, 1)) << "two words\n"; });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ok);

  auto [prefixReport, prefixOk] =
      run("op // error: two\n", [&] { emitError(at(1, 1)) << "two words"; });
  EXPECT_EQ(prefixReport,
            "t.kir:1:1: error: unexpected error: two words\n"
            "t.kir:1:4: error: expected error \"two\" was not produced\n");
  EXPECT_FALSE(prefixOk);
}

// Each way a diagnostic can miss: wrong text, severity, line, file, an
// unknown location against a located expectation and the reverse, and a
// second diagnostic for one expectation.
TEST_F(DiagnosticVerifierTest, MismatchesAreReported) {
  struct Case {
    const char *name;
    const char *text;
    std::function<void()> emit;
    const char *report;
  };
  const char *oneError = "op // error: boom\n";
  const Case cases[] = {
      {"text", oneError, [&] { emitError(at(1, 1)) << "bang"; },
       "t.kir:1:1: error: unexpected error: bang\n"
       "t.kir:1:4: error: expected error \"boom\" was not produced\n"},
      {"severity", oneError, [&] { emitWarning(at(1, 1)) << "boom"; },
       "t.kir:1:1: error: unexpected warning: boom\n"
       "t.kir:1:4: error: expected error \"boom\" was not produced\n"},
      {"line", oneError, [&] { emitError(at(2, 1)) << "boom"; },
       "t.kir:2:1: error: unexpected error: boom\n"
       "t.kir:1:4: error: expected error \"boom\" was not produced\n"},
      {"file", oneError, [&] { emitError(at(1, 1, "other.kir")) << "boom"; },
       "other.kir:1:1: error: unexpected error: boom\n"
       "t.kir:1:4: error: expected error \"boom\" was not produced\n"},
      {"unknown location", oneError, [&] { emitError(UnknownLoc::get(&context)) << "boom"; },
       "error: unexpected error: boom\n"
       "t.kir:1:4: error: expected error \"boom\" was not produced\n"},
      {"located for unknown", "// error(unknown): boom\n", [&] { emitError(at(1, 1)) << "boom"; },
       "t.kir:1:1: error: unexpected error: boom\n"
       "t.kir:1:1: error: expected error \"boom\" was not produced\n"},
      {"twice", oneError,
       [&] {
         emitError(at(1, 1)) << "boom";
         emitError(at(1, 1)) << "boom";
       },
       "t.kir:1:1: error: unexpected error: boom\n"},
      {"unexpected note", "",
       [&] {
         InFlightDiagnostic diag = emitError(at(1, 1));
         diag << "boom";
         diag.attachNote(at(2, 3)) << "because";
       },
       "t.kir:1:1: error: unexpected error: boom\n"
       "t.kir:2:3: error: unexpected note: because\n"},
      {"nothing emitted", "op\n  // error(-1): boom\n", [] {},
       "t.kir:2:3: error: expected error \"boom\" was not produced\n"},
  };
  for (const Case &c : cases) {
    auto [report, ok] = run(c.text, c.emit);
    EXPECT_EQ(report, c.report) << c.name;
    EXPECT_FALSE(ok) << c.name;
  }
}

// Two expectations of the same text are met by two diagnostics, in either
// order of lines.
TEST_F(DiagnosticVerifierTest, RepeatedExpectations) {
  auto [report, ok] = run("// error(+1): same\nop // error: same\n", [&] {
    emitError(at(2, 1)) << "same";
    emitError(at(2, 5)) << "same";
  });
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ok);
}

// A part of a file keeps the whole file's line numbers.
TEST_F(DiagnosticVerifierTest, LineOffset) {
  auto [report, ok] = run(
      "op // error: late\n// error(-1): also late\n",
      [&] {
        emitError(at(11, 1)) << "late";
        emitError(at(11, 1)) << "also late";
      },
      /*lineOffset=*/10);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ok);

  auto [missReport, missOk] = run(
      "op // error: late\n", [] {}, /*lineOffset=*/10);
  EXPECT_EQ(missReport, "t.kir:11:4: error: expected error \"late\" was not produced\n");
  EXPECT_FALSE(missOk);
}

// Malformed comments are reported when the verifier is made and fail it;
// comments that only mention a severity are not expectations.
TEST_F(DiagnosticVerifierTest, MalformedAndProse) {
  struct Case {
    const char *text;
    const char *report;
  };
  const Case malformed[] = {
      {"op\n// error(+x): y\n",
       "t.kir:2:1: error: malformed expected error: expected '(+N)', '(-N)' or '(unknown)' before "
       "':'\n"},
      {"// warning(unknown) y\n",
       "t.kir:1:1: error: malformed expected warning: expected ':' after ')'\n"},
      {"op\n  // note(-2): y\n",
       "t.kir:2:3: error: expected note refers to a line before the first\n"},
      {"// remark(+1: y\n",
       "t.kir:1:1: error: malformed expected remark: expected '(+N)', '(-N)' or '(unknown)' before "
       "':'\n"},
  };
  for (const Case &c : malformed) {
    auto [report, ok] = run(c.text, [] {});
    EXPECT_EQ(report, c.report) << c.text;
    EXPECT_FALSE(ok) << c.text;
  }

  auto [report, ok] = run("// errors are reported below\n// the error : not one\n", [] {});
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ok);
}

}  // namespace
