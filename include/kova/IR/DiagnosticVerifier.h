// DiagnosticVerifier: the expecting diagnostic handler of IR tests. It reads
// the expected diagnostics written as comments in the source text and,
// while it lives, takes every diagnostic of its context (nothing is printed
// for it) and checks it against them:
//
//   %0 = tosa.add %a, %b : ...   // error: 'tosa.add' op some message
//   // error(+1): message for the operation on the next line
//   // warning(-2): message for the operation two lines above
//   // error(unknown): message of a diagnostic without a location
//
// likewise `note` and `remark`. The text after the colon must equal the
// whole diagnostic text (a trailing line feed of the diagnostic is ignored).
// A diagnostic is expected when an unmet expectation of its severity, line
// and text exists (notes attached to a diagnostic are checked as
// diagnostics of their own); each expectation is met at most once.
// Unexpected diagnostics are reported at once, unmet expectations by
// verify(), on the given stream, as errors in the default printed form
// (`file:line:col: error: unexpected error: ...`,
// `file:line:col: error: expected error "..." was not produced`).
#ifndef KOVA_IR_DIAGNOSTICVERIFIER_H
#define KOVA_IR_DIAGNOSTICVERIFIER_H

#include "kova/IR/Diagnostics.h"

#include <memory>

namespace ruda {
class raw_ostream;
}  // namespace ruda

namespace kova {

class KOVA_EXPORT DiagnosticVerifier : public ScopedDiagnosticHandler {
public:
  /// Reads the expectations of `text`, the content of `fileName` from line
  /// `lineOffset + 1` on (a part of a larger file keeps the whole file's
  /// line numbers), and handles the diagnostics of `context`. Malformed
  /// expectation comments are reported on `os` right away and make verify()
  /// fail.
  DiagnosticVerifier(KovaContext *context, StringRef fileName, StringRef text, unsigned lineOffset,
                     ruda::raw_ostream &os);
  DiagnosticVerifier(KovaContext *context, StringRef fileName, StringRef text);
  ~DiagnosticVerifier() override;

  /// Reports every unmet expectation; failure when one was unmet, a
  /// diagnostic was unexpected or an expectation comment was malformed.
  LogicalResult verify();

private:
  struct Impl;
  /// Shared with the registered handler, which the base class erases only
  /// after this class's members are gone.
  std::shared_ptr<Impl> impl;
};

}  // namespace kova

#endif  // KOVA_IR_DIAGNOSTICVERIFIER_H
