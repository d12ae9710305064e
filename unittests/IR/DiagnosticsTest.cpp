// The diagnostic engine: printed format, handler order and declining, notes,
// capture, conversion to failure.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

using namespace kova;

namespace {

/// Captures what is written to file descriptor 2 while alive, and counts
/// the write calls by reading through a pipe.
class StderrCapture {
public:
  StderrCapture() {
    // Text still buffered in stderr is flushed while descriptor 2 is the real one; otherwise it
    // would come out in the pipe and be part of the result.
    fflush(stderr);
    saved = dup(2);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    readEnd = fds[0];
    dup2(fds[1], 2);
    // Descriptor 2 is now the only write end, so restoring it in finish() is enough to bring the
    // reader to end of file.
    close(fds[1]);
  }
  std::string finish() {
    // This must come before the read loop: while descriptor 2 still holds the write end, read()
    // would block instead of returning 0. Nothing drains the pipe earlier, so the captured text
    // has to fit in the pipe's buffer. Call once per capture.
    dup2(saved, 2);
    close(saved);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(readEnd, buffer, sizeof(buffer))) > 0)
      result.append(buffer, size_t(n));
    close(readEnd);
    return result;
  }

private:
  int saved = -1;
  int readEnd = -1;
};

TEST(DiagnosticsTest, DefaultHandlerFormat) {
  KovaContext ctx;
  Location fileLoc = FileLineColLoc::get(&ctx, "in.kir", 3, 14);
  Location unknown = UnknownLoc::get(&ctx);
  Location named = NameLoc::get(StringAttr::get(&ctx, "x"), fileLoc);
  // Printing takes the first file position in the fused list: the unknown location is passed over
  // and b.kir:1:2 wins over in.kir:3:14.
  Location fused =
      FusedLoc::get(&ctx, {unknown, FileLineColLoc::get(&ctx, "b.kir", 1, 2), fileLoc});

  StderrCapture capture;
  emitError(fileLoc) << "bad value " << 42 << " and " << -7;
  emitWarning(unknown, "no location");
  emitRemark(named) << "ends with a line feed\n";
  {
    InFlightDiagnostic diag = emitError(fused, "with notes");
    // A note without a location takes that of its diagnostic, b.kir:1:2; one with an unknown
    // location prints no position. The report goes out when `diag` leaves the scope.
    diag.attachNote() << "first note";
    diag.attachNote(UnknownLoc::get(&ctx)) << "second note";
  }
  InFlightDiagnostic dropped = emitError(fileLoc, "dropped");
  dropped.abandon();
  std::string out = capture.finish();
  EXPECT_EQ(out,
            "in.kir:3:14: error: bad value 42 and -7\n"
            "warning: no location\n"
            "in.kir:3:14: remark: ends with a line feed\n"
            "b.kir:1:2: error: with notes\n"
            "b.kir:1:2: note: first note\n"
            "note: second note\n");
}

TEST(DiagnosticsTest, HandlersNewestFirstAndMayDecline) {
  KovaContext ctx;
  Location loc = FileLineColLoc::get(&ctx, "f", 1, 1);
  std::vector<std::string> order;
  DiagnosticEngine &engine = ctx.getDiagEngine();
  auto older = engine.registerHandler([&](Diagnostic &d) -> LogicalResult {
    order.push_back("older:" + d.str());
    return success();
  });
  auto newer = engine.registerHandler([&](Diagnostic &d) -> LogicalResult {
    order.push_back("newer:" + d.str());
    // Failure means declined, so the engine goes on to the older handler; "taken" stops here and
    // never reaches it.
    return d.str() == "taken" ? success() : failure();
  });
  emitError(loc, "taken");
  emitError(loc, "passed on");
  engine.eraseHandler(newer);
  emitError(loc, "after erase");
  engine.eraseHandler(older);
  EXPECT_EQ(order, std::vector<std::string>(
                       {"newer:taken", "newer:passed on", "older:passed on", "older:after erase"}));
}

TEST(DiagnosticsTest, CapturingHandlerAndFailureConversion) {
  KovaContext ctx;
  CapturingDiagnosticHandler handler(&ctx);
  Location loc = FileLineColLoc::get(&ctx, "m.kir", 7, 2);
  // The stream expression converts to a failed result, which lets a function report and return in
  // one statement.
  auto fails = [&]() -> LogicalResult { return emitError(loc) << "expected " << 2.5; };
  auto failsOr = [&]() -> FailureOr<int> { return emitError(loc, "no int"); };
  EXPECT_TRUE(failed(fails()));
  EXPECT_TRUE(failed(failsOr()));
  {
    InFlightDiagnostic diag = emitWarning(loc, "w");
    diag.attachNote(FileLineColLoc::get(&ctx, "m.kir", 1, 1)) << "see here";
  }
  // The note is held by its warning and is not a fourth entry, yet str() prints it on its own
  // line.
  ASSERT_EQ(handler.getDiagnostics().size(), 3u);
  EXPECT_EQ(handler.getDiagnostics()[0].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(handler.getDiagnostics()[0].message, "expected 2.5");
  EXPECT_EQ(handler.str(),
            "m.kir:7:2: error: expected 2.5\n"
            "m.kir:7:2: error: no int\n"
            "m.kir:7:2: warning: w\n"
            "m.kir:1:1: note: see here");
}

TEST(DiagnosticsTest, ListsPrintCommaSeparated) {
  KovaContext ctx;
  CapturingDiagnosticHandler handler(&ctx);
  int64_t shape[] = {1, 2, 3};
  emitError(UnknownLoc::get(&ctx)) << "shape [" << ArrayRef<int64_t>(shape) << "]";
  ASSERT_EQ(handler.getDiagnostics().size(), 1u);
  EXPECT_EQ(handler.getDiagnostics()[0].str(), "error: shape [1, 2, 3]");
}

}  // namespace
