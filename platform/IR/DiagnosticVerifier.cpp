// The expecting diagnostic handler: reads `// error: TEXT` style comments
// from the source text and checks the diagnostics of a context against them
// (see DiagnosticVerifier.h for the conventions).
#include "kova/IR/DiagnosticVerifier.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"
#include "ruda/raw_ostream.h"

#include <optional>
#include <string>
#include <vector>

using namespace kova;

namespace {

/// One expected diagnostic.
struct Expectation {
  DiagnosticSeverity severity;
  /// For `(unknown)`: a diagnostic without a file location.
  bool unknownLocation = false;
  /// The line the diagnostic must be at (whole-file numbering).
  unsigned line = 0;
  std::string text;
  /// Where the comment is, for the report of an unmet expectation.
  unsigned commentLine = 0;
  unsigned commentColumn = 0;
  // Set by check() on a match and by verify() after reporting, so one expectation accounts for at
  // most one diagnostic.
  bool met = false;
};

/// The severities, in the spelling of the comments.
struct SeverityKeyword {
  StringRef keyword;
  DiagnosticSeverity severity;
};
// No keyword is a prefix of another, so the order of the entries does not affect the match in
// scanLine().
constexpr SeverityKeyword severityKeywords[] = {
    {"error", DiagnosticSeverity::Error},
    {"warning", DiagnosticSeverity::Warning},
    {"note", DiagnosticSeverity::Note},
    {"remark", DiagnosticSeverity::Remark},
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

StringRef trimBlanks(StringRef text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  // A '\r' is dropped at the end only, so lines ending in "\r\n" give the same text as lines
  // ending in "\n".
  while (end > begin && (isBlank(text[end - 1]) || text[end - 1] == '\r'))
    --end;
  return text.substr(begin, end - begin);
}

/// The first file location inside `loc`, if any.
std::optional<FileLineColLoc> findFileLocation(Location loc) {
  std::optional<FileLineColLoc> found;
  loc->walk([&](Location nested) {
    if (auto fileLoc = nested.dyn_cast<FileLineColLoc>()) {
      found = fileLoc;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace

// State shared by the verifier and the handler it registers: scanLine() fills `expectations`,
// check() marks the ones that are met, and verify() reports the rest.
struct DiagnosticVerifier::Impl {
  KovaContext *context;
  std::string fileName;
  ruda::raw_ostream &os;
  std::vector<Expectation> expectations;
  // Set by report() and never cleared, so a malformed comment found while scanning makes verify()
  // fail even if all the diagnostics match.
  bool failedAlready = false;

  Impl(KovaContext *context, StringRef fileName, ruda::raw_ostream &os)
      : context(context), fileName(fileName.str()), os(os) {}

  /// Prints an error at `loc` in the default form.
  void report(Location loc, const std::string &message) {
    Diagnostic diag(loc, DiagnosticSeverity::Error);
    diag << message;
    // Printed straight to `os` instead of being emitted through the context's engine, which would
    // hand the error back to this verifier's own handler.
    DiagnosticEngine::printDiagnostic(diag, os);
    failedAlready = true;
  }
  Location commentLoc(unsigned line, unsigned column) {
    return FileLineColLoc::get(context, fileName, line, column);
  }

  void scan(StringRef text, unsigned lineOffset);
  void scanLine(StringRef line, unsigned lineNumber);
  void handle(const Diagnostic &diag);
  void check(const Diagnostic &diag);
};

void DiagnosticVerifier::Impl::scan(StringRef text, unsigned lineOffset) {
  unsigned lineNumber = lineOffset;
  while (!text.empty()) {
    size_t end = text.find('\n');
    StringRef line = end == StringRef::npos ? text : text.substr(0, end);
    ++lineNumber;
    scanLine(line, lineNumber);
    // Without a final '\n' the rest is the last line. With one, `text` becomes empty and the loop
    // ends without an extra empty line.
    if (end == StringRef::npos)
      break;
    text = text.substr(end + 1);
  }
}

void DiagnosticVerifier::Impl::scanLine(StringRef line, unsigned lineNumber) {
  size_t searchFrom = 0;
  while (true) {
    size_t slashes = line.find("//", searchFrom);
    if (slashes == StringRef::npos)
      return;
    // A comment that is no expectation does not end the search, so in `// see below // error: x`
    // the second `//` is still found.
    searchFrom = slashes + 2;
    size_t pos = slashes + 2;
    while (pos < line.size() && isBlank(line[pos]))
      ++pos;
    StringRef rest = line.substr(pos);

    const SeverityKeyword *kind = nullptr;
    for (const SeverityKeyword &candidate : severityKeywords) {
      // The keyword must be followed directly by ':' or '('. Thus `errors: x` and `error : x` are
      // ignored, while `error(x)` counts as an expectation and is reported as malformed.
      if (rest.starts_with(candidate.keyword) && rest.size() > candidate.keyword.size() &&
          (rest[candidate.keyword.size()] == ':' || rest[candidate.keyword.size()] == '(')) {
        kind = &candidate;
        break;
      }
    }
    // Any other comment, such as prose that mentions an error, is no
    // expectation.
    if (!kind)
      continue;

    // Columns count from 1: two blanks before the slashes give `slashes` = 2 and column 3.
    unsigned column = unsigned(slashes) + 1;
    Expectation expected;
    expected.severity = kind->severity;
    expected.line = lineNumber;
    expected.commentLine = lineNumber;
    expected.commentColumn = column;
    rest = rest.drop_front(kind->keyword.size());
    if (rest.starts_with("(")) {
      size_t close = rest.find(')');
      // The text between the parentheses, so `(+2): x` gives `+2`. It stays empty without a ')',
      // and `valid` then leads to the malformed report.
      StringRef where = close == StringRef::npos ? StringRef() : rest.substr(1, close - 1);
      unsigned offset = 0;
      bool valid = close != StringRef::npos;
      if (valid && where == "unknown") {
        expected.unknownLocation = true;
      } else if (valid && where.size() > 1 && (where[0] == '+' || where[0] == '-') &&
                 !where.drop_front(1).getAsInteger(10, offset)) {
        if (where[0] == '+') {
          expected.line = lineNumber + offset;
        } else if (offset >= lineNumber) {
          report(commentLoc(lineNumber, column),
                 "expected " + kind->keyword.str() + " refers to a line before the first");
          return;
        } else {
          expected.line = lineNumber - offset;
        }
      } else {
        report(commentLoc(lineNumber, column),
               "malformed expected " + kind->keyword.str() +
                   ": expected '(+N)', '(-N)' or '(unknown)' before ':'");
        return;
      }
      rest = rest.drop_front(close + 1);
      if (!rest.starts_with(":")) {
        report(commentLoc(lineNumber, column),
               "malformed expected " + kind->keyword.str() + ": expected ':' after ')'");
        return;
      }
    }
    // At this point `rest` starts with ':' on both paths: the keyword match ensures it without
    // parentheses, the check after ')' with them.
    expected.text = trimBlanks(rest.drop_front(1)).str();
    expectations.push_back(std::move(expected));
    // The text runs to the end of the line.
    return;
  }
}

void DiagnosticVerifier::Impl::handle(const Diagnostic &diag) {
  // Notes are matched one by one like the diagnostic itself, so each note needs its own `// note:`
  // comment at its own line.
  check(diag);
  for (const std::unique_ptr<Diagnostic> &note : diag.getNotes())
    check(*note);
}

void DiagnosticVerifier::Impl::check(const Diagnostic &diag) {
  StringRef text = diag.str();
  // One final newline is ignored. The rest must equal the expected text exactly, and since an
  // expectation comes from a single line, a message with an inner newline never matches.
  if (text.ends_with("\n"))
    text = text.drop_back(1);

  std::optional<FileLineColLoc> fileLoc = findFileLocation(diag.getLocation());
  bool inThisFile = fileLoc && fileLoc->getFilename().getValue() == StringRef(fileName);
  // The first unmet expectation that fits takes the diagnostic. Two equal diagnostics on one line
  // therefore need two expectations.
  for (Expectation &expected : expectations) {
    if (expected.met || expected.severity != diag.getSeverity() || expected.text != text)
      continue;
    // `(unknown)` matches only if no file location is found at all; a location in another file
    // satisfies neither form.
    bool sameLocation =
        expected.unknownLocation ? !fileLoc : inThisFile && fileLoc->getLine() == expected.line;
    if (sameLocation) {
      expected.met = true;
      return;
    }
  }
  report(diag.getLocation(),
         "unexpected " + getSeverityName(diag.getSeverity()).str() + ": " + text.str());
}

DiagnosticVerifier::DiagnosticVerifier(KovaContext *context, StringRef fileName, StringRef text,
                                       unsigned lineOffset, ruda::raw_ostream &os)
    : ScopedDiagnosticHandler(context), impl(std::make_shared<Impl>(context, fileName, os)) {
  // Scanning comes before the handler is set, so the expectations are complete when the first
  // diagnostic arrives.
  impl->scan(text, lineOffset);
  // The handler holds its own reference to the state. The member `impl` is destroyed before the
  // base class destructor erases the handler, so a raw pointer would dangle in between. Returning
  // success keeps every diagnostic, expected or not, from older handlers and from the default
  // printing.
  setHandler([state = impl](Diagnostic &diag) -> LogicalResult {
    state->handle(diag);
    return success();
  });
}

DiagnosticVerifier::DiagnosticVerifier(KovaContext *context, StringRef fileName, StringRef text)
    : DiagnosticVerifier(context, fileName, text, 0, ruda::errs()) {}

// Destruction does not look for unmet expectations; only a call of verify() reports them.
DiagnosticVerifier::~DiagnosticVerifier() = default;

LogicalResult DiagnosticVerifier::verify() {
  for (Expectation &expected : impl->expectations) {
    if (expected.met)
      continue;
    impl->report(impl->commentLoc(expected.commentLine, expected.commentColumn),
                 "expected " + getSeverityName(expected.severity).str() + " \"" + expected.text +
                     "\" was not produced");
    // Reported once, even if verify() is called again.
    expected.met = true;
  }
  // Covers errors from scanning, unexpected diagnostics and unmet expectations alike, and stays a
  // failure on later calls.
  return impl->failedAlready ? failure() : success();
}
