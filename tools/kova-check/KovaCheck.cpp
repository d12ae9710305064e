// kova-check: checks the text on standard input against the directives of a test file.
//
//   kova-check FILE [--prefix=P]...
//
// Directives are comment lines of FILE, `// P: PATTERN` and `// P-next:`, `-same:`, `-not:`,
// `-any:`, `-label:` (default prefix `match`). On the first mismatch it prints the directive, the
// input line where its search began and the input line closest to the pattern, and exits 1.

#include "Pattern.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace kova_check {

namespace {

// Match, Next, Same and Any must each find their pattern and move the search position forward. Not
// is held back until the next position is known, because only then is its region fixed. Label is
// handled by Checker::run before any other kind.
enum class Kind { Match, Next, Same, Not, Any, Label };

struct Directive {
  Kind kind;
  // Line in the check file, from 1.
  unsigned line;
  // The directive as written, e.g. "match-next".
  std::string spelling;
  // The whole comment, for messages.
  std::string source;
  // Kept unbound, because the values of its variables are known only once earlier directives have
  // matched. Checker::bind resolves it just before each search.
  Pattern pattern;
};

struct InputLine {
  // The two forms serve different ends: messages print `original`, while searches run on
  // `canonical`. Match columns therefore index `canonical` and can differ from columns in the
  // printed text.
  std::string original;
  std::string canonical;
};

// A positive match: the input line and the column where the match ended.
struct Position {
  // Index into the input lines, from 0; printInputLine adds 1 for display.
  size_t line = 0;
  // One past the last matched character, so a match-same search can start exactly here.
  size_t end = 0;
};

// A region of the input searched by match-not: from (line, col) up to, not including,
// (endLine, endCol).
struct Region {
  size_t line, col, endLine, endCol;
};

// The result is a view into `text`, so it must not outlive it. Text made only of whitespace gives
// an empty view.
std::string_view trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\v\f\n");
  if (b == std::string_view::npos)
    return {};
  size_t e = text.find_last_not_of(" \t\r\v\f\n");
  return text.substr(b, e - b + 1);
}

bool readFile(std::FILE *file, std::string &out) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0)
    out.append(buf, n);
  // fread returns 0 both at end of file and on an error; ferror tells them apart. After a failure
  // `out` still holds the bytes read before it.
  return !std::ferror(file);
}

// The views point into `text`, which must outlive them. A final newline does not add an empty
// line, but inner empty lines are kept: "a\n\nb\n" gives "a", "" and "b", so indexes plus 1 are
// true line numbers.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// Smallest number of edits that turn `pattern` into some substring of `text`.
size_t substringDistance(std::string_view pattern, std::string_view text) {
  // column[i] is the fewest edits between the first i pattern characters and some stretch of the
  // text ending at the current character. Before any text is read that means dropping all i
  // characters, hence the start values 0, 1, 2 and so on.
  std::vector<size_t> column(pattern.size() + 1);
  for (size_t i = 0; i <= pattern.size(); ++i)
    column[i] = i;
  // The minimum is taken after each text character, since a match may also end anywhere. For "add"
  // in "xadx" the last cell starts at 3 and reaches 1 after the 'd', so the result is 1.
  size_t best = column[pattern.size()];
  for (char c : text) {
    // One array serves as both the old and the new column. `diagonal` keeps the old value of cell
    // i - 1, which the loop has already overwritten when cell i needs it.
    size_t diagonal = column[0];
    column[0] = 0;  // a match may start anywhere in the text
    for (size_t i = 1; i <= pattern.size(); ++i) {
      size_t above = column[i];
      column[i] =
          std::min({column[i] + 1, column[i - 1] + 1, diagonal + (pattern[i - 1] == c ? 0 : 1)});
      diagonal = above;
    }
    best = std::min(best, column[pattern.size()]);
  }
  return best;
}

// Owns the directives and the input and runs the check once over them. The captured variables are
// the state that ties directives together, so directives must be bound and matched in file order.
class Checker {
public:
  Checker(std::string checkFile, std::vector<Directive> directives, std::vector<InputLine> input)
      : checkFile_(std::move(checkFile)),
        directives_(std::move(directives)),
        input_(std::move(input)) {}

  bool run();

private:
  bool checkSection(size_t firstDirective, size_t endDirective, size_t beginLine, size_t endLine,
                    std::optional<Position> previous);
  bool checkNots(const std::vector<const Directive *> &nots, Region region);
  bool matchAnyGroup(size_t first, size_t end, size_t beginLine, size_t endLine,
                     std::vector<Position> &matched);
  // Reports an undefined variable itself, so callers that get nothing back just return false
  // without calling fail.
  std::optional<Matcher> bind(const Directive &directive);
  void define(const PatternMatch &match);

  // Prints a failed directive: the message, where the search began and, when known, a second
  // input line (the closest one, or the one where an excluded pattern was found).
  void fail(const Directive &directive, const std::string &message, size_t searchLine,
            std::optional<size_t> otherLine = std::nullopt,
            const char *otherNote = "closest input line");
  std::optional<size_t> closestLine(const Matcher &matcher, size_t beginLine, size_t endLine);
  void printInputLine(size_t line, const char *note);

  std::string checkFile_;
  std::vector<Directive> directives_;
  std::vector<InputLine> input_;
  // Not reset between sections, so a value captured before a label can be used after it.
  VariableMap variables_;
};

std::optional<Matcher> Checker::bind(const Directive &directive) {
  std::string error;
  std::optional<Matcher> matcher = directive.pattern.bind(variables_, error);
  if (!matcher) {
    std::fprintf(stderr, "%s:%u: error: %s: %s\n  %s\n", checkFile_.c_str(), directive.line,
                 directive.spelling.c_str(), error.c_str(), directive.source.c_str());
  }
  return matcher;
}

void Checker::define(const PatternMatch &match) {
  // A name captured again takes the new value, and directives bound later see that one.
  for (const auto &[name, value] : match.captures)
    variables_[name] = value;
}

void Checker::printInputLine(size_t line, const char *note) {
  if (line >= input_.size()) {
    // Only a search can begin past the last line.
    std::fprintf(stderr, "<stdin>: note: search began at the end of input\n");
    return;
  }
  std::fprintf(stderr, "<stdin>:%zu: note: %s\n  %s\n", line + 1, note,
               input_[line].original.c_str());
}

void Checker::fail(const Directive &directive, const std::string &message, size_t searchLine,
                   std::optional<size_t> otherLine, const char *otherNote) {
  std::fprintf(stderr, "%s:%u: error: %s: %s\n  %s\n", checkFile_.c_str(), directive.line,
               directive.spelling.c_str(), message.c_str(), directive.source.c_str());
  printInputLine(searchLine, "search began here");
  if (otherLine)
    printInputLine(*otherLine, otherNote);
}

// Used only to make a failure message more helpful; it has no effect on the outcome. The range is
// half open and must lie within the input. An empty range gives nothing.
std::optional<size_t> Checker::closestLine(const Matcher &matcher, size_t beginLine,
                                           size_t endLine) {
  const std::string &text = matcher.literalText();
  if (beginLine >= endLine)
    return std::nullopt;
  // A pattern made only of regular expressions has no literal text to compare, so the first line
  // searched stands in for the closest.
  if (text.empty())
    return beginLine;
  size_t best = beginLine;
  // The largest size_t, so the first line always replaces it. The strict comparison below then
  // keeps the earliest line among equals.
  size_t bestDistance = static_cast<size_t>(-1);
  for (size_t line = beginLine; line < endLine; ++line) {
    size_t distance = substringDistance(text, input_[line].canonical);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = line;
    }
  }
  return best;
}

// Searches the whole region for each pattern separately. A pattern is bound even when the region
// turns out empty, so an undefined variable in it is still an error.
bool Checker::checkNots(const std::vector<const Directive *> &nots, Region region) {
  for (const Directive *directive : nots) {
    std::optional<Matcher> matcher = bind(*directive);
    if (!matcher)
      return false;
    // endLine is included because a region may end partway through it, as for match-same. The
    // second bound is needed when the region runs to the end of the input, where endLine is not a
    // valid index.
    for (size_t line = region.line; line <= region.endLine && line < input_.size(); ++line) {
      std::string_view text = input_[line].canonical;
      size_t from = line == region.line ? region.col : 0;
      size_t to = text.size();
      if (line == region.endLine) {
        // The region ends inside this line (or before it, when endCol is 0).
        if (region.endCol <= from)
          break;
        to = region.endCol;
      }
      // Cutting the text at `to` keeps a match from reaching past the region, while `from` is
      // passed separately so that the columns still count from the start of the line.
      if (matcher->find(text.substr(0, to), from)) {
        fail(*directive, "excluded pattern found", region.line, line, "found here");
        return false;
      }
    }
  }
  return true;
}

// Matches a group of consecutive match-any directives in any order: each one takes the first
// match at or after `beginLine` that does not overlap a match of the group made before it.
bool Checker::matchAnyGroup(size_t first, size_t end, size_t beginLine, size_t endLine,
                            std::vector<Position> &matched) {
  // The columns [begin, end) taken on one line. Because the range is half open, matches that
  // merely touch, such as [0, 3) and [3, 5), do not overlap.
  struct Claim {
    size_t line, begin, end;
  };
  std::vector<Claim> claims;
  // Claims are not given up later. With the lines "a b" and "a", the directives `a` then `a b`
  // fail, because `a` takes the first line; in the opposite order both match. The narrower pattern
  // belongs first.
  for (size_t d = first; d < end; ++d) {
    const Directive &directive = directives_[d];
    // Bound inside the loop, after earlier members have defined their captures, so a later member
    // of the group can use them.
    std::optional<Matcher> matcher = bind(directive);
    if (!matcher)
      return false;
    bool found = false;
    for (size_t line = beginLine; line < endLine && !found; ++line) {
      std::string_view text = input_[line].canonical;
      size_t from = 0;
      while (std::optional<PatternMatch> match = matcher->find(text, from)) {
        bool overlaps = std::any_of(claims.begin(), claims.end(), [&](const Claim &claim) {
          return claim.line == line && match->begin < claim.end && claim.begin < match->end;
        });
        if (!overlaps) {
          claims.push_back({line, match->begin, match->end});
          matched.push_back({line, match->end});
          define(*match);
          found = true;
          break;
        }
        // Retry one column after the rejected match began, not after it ended, so that no later
        // candidate is skipped. On "a a", a second `a` is rejected at column 0 and then accepted
        // at column 2.
        from = match->begin + 1;
      }
    }
    if (!found) {
      fail(directive, "pattern not found", beginLine, closestLine(*matcher, beginLine, endLine));
      return false;
    }
  }
  return true;
}

// Walks the directives [firstDirective, endDirective) over the input lines [beginLine, endLine).
// `previous` is the last positive match and moves forward as directives succeed; for a section
// opened by a label it starts as the label's own match. It stops at the first failure, which has
// then already been printed.
bool Checker::checkSection(size_t firstDirective, size_t endDirective, size_t beginLine,
                           size_t endLine, std::optional<Position> previous) {
  // Exclusions waiting for the next positive match, which sets the end of their region. The
  // pointers stay valid because directives_ does not change during a run.
  std::vector<const Directive *> nots;
  // Where the lines after the previous match begin.
  auto nextLine = [&] { return previous ? previous->line + 1 : beginLine; };

  size_t d = firstDirective;
  while (d < endDirective) {
    const Directive &directive = directives_[d];
    switch (directive.kind) {
      case Kind::Not:
        nots.push_back(&directive);
        ++d;
        continue;

      case Kind::Match: {
        std::optional<Matcher> matcher = bind(directive);
        if (!matcher)
          return false;
        // The search starts on the line after the previous match, so two plain match directives
        // cannot match on one line; match-same is there for that.
        size_t start = nextLine();
        size_t line = start;
        std::optional<PatternMatch> match;
        // On success `line` stays at the matching line, which then bounds the excluded region and
        // becomes the new position.
        for (; line < endLine; ++line)
          if ((match = matcher->find(input_[line].canonical, 0)))
            break;
        if (!match) {
          fail(directive, "pattern not found", start, closestLine(*matcher, start, endLine));
          return false;
        }
        // The excluded patterns see the variables as they were before this match.
        if (!checkNots(nots, {start, 0, line, 0}))
          return false;
        define(*match);
        previous = Position{line, match->end};
        break;
      }

      case Kind::Next: {
        if (!previous) {
          fail(directive, "no previous match to follow", beginLine);
          return false;
        }
        std::optional<Matcher> matcher = bind(directive);
        if (!matcher)
          return false;
        size_t line = previous->line + 1;
        // endLine is the next label's line or the end of the input, so match-next cannot reach
        // onto a label's line.
        if (line >= endLine) {
          fail(directive, "no line follows the previous match", line);
          return false;
        }
        std::optional<PatternMatch> match = matcher->find(input_[line].canonical, 0);
        if (!match) {
          // Only one line was tried, but the closest line is looked for in the rest of the
          // section, which shows where the expected text may have moved.
          fail(directive, "pattern not found on the next line", line,
               closestLine(*matcher, line, endLine));
          return false;
        }
        define(*match);
        previous = Position{line, match->end};
        break;
      }

      case Kind::Same: {
        if (!previous) {
          fail(directive, "no previous match to follow", beginLine);
          return false;
        }
        std::optional<Matcher> matcher = bind(directive);
        if (!matcher)
          return false;
        // Starting at the previous end keeps the matches on a line in order and apart. After a
        // label this searches the rest of the label's line.
        std::optional<PatternMatch> match =
            matcher->find(input_[previous->line].canonical, previous->end);
        if (!match) {
          fail(directive, "pattern not found on the same line after the previous match",
               previous->line, closestLine(*matcher, previous->line, previous->line + 1));
          return false;
        }
        // The excluded region is just the gap between the two matches. If the previous match ended
        // at column 10 and this one begins at 20, columns 10 to 19 are searched.
        if (!checkNots(nots, {previous->line, previous->end, previous->line, match->begin}))
          return false;
        define(*match);
        previous->end = match->end;
        break;
      }

      case Kind::Any: {
        // Only directly adjacent match-any directives form a group; a directive of another kind
        // between them starts a new one.
        size_t groupEnd = d;
        while (groupEnd < endDirective && directives_[groupEnd].kind == Kind::Any)
          ++groupEnd;
        size_t start = nextLine();
        std::vector<Position> matched;
        if (!matchAnyGroup(d, groupEnd, start, endLine, matched))
          return false;
        Position first = matched.front(), last = matched.front();
        for (const Position &p : matched) {
          first.line = std::min(first.line, p.line);
          if (p.line > last.line || (p.line == last.line && p.end > last.end))
            last = p;
        }
        if (!checkNots(nots, {start, 0, first.line, 0}))
          return false;
        previous = last;
        d = groupEnd;
        nots.clear();
        // `d` already points past the group, so this must skip the increment at the end of the
        // loop.
        continue;
      }

      case Kind::Label:
        // Labels bound the sections; they are matched before the sections are checked.
        break;
    }
    nots.clear();
    ++d;
  }
  // Exclusions with no positive match after them cover the rest of the section, from the line
  // after the previous match up to the next label or the end of the input.
  return checkNots(nots, {nextLine(), 0, endLine, 0});
}

// Since labels are matched in a first pass, a missing label is reported before any failure inside
// a section. That pass also keeps a failing directive from searching on into text that belongs to
// a later label.
bool Checker::run() {
  // Labels first: each splits the input, and the directives after it are checked only between
  // it and the next label.
  std::vector<size_t> labelDirectives;
  std::vector<Position> labelPositions;
  size_t start = 0;
  for (size_t d = 0; d < directives_.size(); ++d) {
    if (directives_[d].kind != Kind::Label)
      continue;
    std::optional<Matcher> matcher = bind(directives_[d]);
    if (!matcher)
      return false;
    std::optional<Position> found;
    for (size_t line = start; line < input_.size() && !found; ++line)
      if (std::optional<PatternMatch> match = matcher->find(input_[line].canonical, 0))
        found = Position{line, match->end};
    if (!found) {
      fail(directives_[d], "label not found", start, closestLine(*matcher, start, input_.size()));
      return false;
    }
    labelDirectives.push_back(d);
    labelPositions.push_back(*found);
    // Each label is searched below the one before it, so label lines strictly increase and the
    // sections cannot overlap.
    start = found->line + 1;
  }

  // Directives before the first label form a section of their own with no previous match, so
  // match-next or match-same cannot open it. Without labels this section is the whole check.
  size_t firstEnd = labelDirectives.empty() ? directives_.size() : labelDirectives[0];
  size_t firstEndLine = labelPositions.empty() ? input_.size() : labelPositions[0].line;
  if (!checkSection(0, firstEnd, 0, firstEndLine, std::nullopt))
    return false;
  for (size_t i = 0; i < labelDirectives.size(); ++i) {
    bool last = i + 1 == labelDirectives.size();
    size_t endDirective = last ? directives_.size() : labelDirectives[i + 1];
    size_t endLine = last ? input_.size() : labelPositions[i + 1].line;
    if (!checkSection(labelDirectives[i] + 1, endDirective, labelPositions[i].line + 1, endLine,
                      labelPositions[i]))
      return false;
  }
  return true;
}

struct Suffix {
  const char *name;
  Kind kind;
};

// Suffixes written after the prefix and a '-'. A prefix followed directly by ':' is a plain match
// and needs no entry.
constexpr Suffix kSuffixes[] = {{"next", Kind::Next},
                                {"same", Kind::Same},
                                {"not", Kind::Not},
                                {"any", Kind::Any},
                                {"label", Kind::Label}};

// Reads the directives of the check file. Returns false after printing an error.
bool parseDirectives(const std::string &path, std::string_view text,
                     std::vector<std::string> prefixes, std::vector<Directive> &directives) {
  // Longest prefix first, so that prefixes `a` and `a-b` both work.
  std::sort(prefixes.begin(), prefixes.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  std::vector<std::string_view> lines = splitLines(text);
  // A bad directive clears this but does not stop the loop, so one run reports all of them.
  bool ok = true;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = trim(lines[n]);
    if (line.substr(0, 2) != "//")
      continue;
    std::string_view rest = line.substr(2);
    // For an empty comment the search gives npos, and the minimum turns that into the full length,
    // which remove_prefix accepts.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));

    std::optional<Kind> kind;
    std::string spelling;
    std::string_view patternText;
    std::string unknown;
    for (const std::string &prefix : prefixes) {
      if (rest.substr(0, prefix.size()) != prefix || rest.size() == prefix.size())
        continue;
      std::string_view after = rest.substr(prefix.size());
      if (after[0] == ':') {
        kind = Kind::Match;
        spelling = prefix;
        patternText = after.substr(1);
        break;
      }
      if (after[0] != '-')
        continue;
      size_t colon = after.find(':');
      if (colon == std::string_view::npos)
        continue;
      std::string_view suffix = after.substr(1, colon - 1);
      // Only a suffix of lowercase letters counts as an attempted directive. Prose such as `//
      // match-all of this: x` is ignored, while a misspelling such as `// match-nxt: x` is
      // reported as unknown.
      if (suffix.empty() ||
          !std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        continue;
      for (const Suffix &known : kSuffixes)
        if (suffix == known.name)
          kind = known.kind;
      if (!kind) {
        // Remembered rather than printed at once, because another prefix may still recognize the
        // line. It is reported only if none does.
        if (unknown.empty())
          unknown = prefix + "-" + std::string(suffix);
        continue;
      }
      spelling = prefix + "-" + std::string(suffix);
      patternText = after.substr(colon + 1);
      break;
    }
    unsigned lineNo = static_cast<unsigned>(n + 1);
    if (!kind) {
      if (!unknown.empty()) {
        std::fprintf(stderr, "%s:%u: error: unknown directive '%s'\n  %s\n", path.c_str(), lineNo,
                     unknown.c_str(), std::string(line).c_str());
        ok = false;
      }
      continue;
    }

    std::string error;
    std::optional<Pattern> pattern = Pattern::parse(trim(patternText), error);
    // Labels are matched before any section has captured a value, so a variable in one could not
    // be resolved. An excluded pattern must not match, so it would have no value to capture.
    if (pattern && *kind == Kind::Label && pattern->hasVariables())
      error = "a label cannot use or capture variables";
    else if (pattern && *kind == Kind::Not && pattern->hasCaptures())
      error = "a match-not pattern cannot capture variables";
    // Covers both a pattern that failed to parse and one not allowed for its kind, so the pattern
    // is known to be present when it is moved below.
    if (!error.empty()) {
      std::fprintf(stderr, "%s:%u: error: %s: %s\n  %s\n", path.c_str(), lineNo, spelling.c_str(),
                   error.c_str(), std::string(line).c_str());
      ok = false;
      continue;
    }
    directives.push_back({*kind, lineNo, spelling, std::string(line), std::move(*pattern)});
  }
  return ok;
}

bool isValidPrefix(std::string_view prefix) {
  if (prefix.empty() ||
      !((prefix[0] >= 'a' && prefix[0] <= 'z') || (prefix[0] >= 'A' && prefix[0] <= 'Z')))
    return false;
  return std::all_of(prefix.begin(), prefix.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

int usage() {
  std::fprintf(stderr, "usage: kova-check FILE [--prefix=P]...\n");
  return 2;
}

}  // namespace

// Returns 0 when all directives hold, 1 for a mismatch, a bad or missing directive or empty input,
// and 2 for wrong arguments or a failed read. The check file is parsed before standard input is
// touched.
int runTool(int argc, char **argv) {
  std::string checkPath;
  std::vector<std::string> prefixes;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 9) == "--prefix=") {
      std::string_view prefix = arg.substr(9);
      if (!isValidPrefix(prefix)) {
        std::fprintf(stderr,
                     "kova-check: error: invalid prefix '%s' (a letter, then letters, digits, "
                     "'_' or '-')\n",
                     std::string(prefix).c_str());
        return 2;
      }
      prefixes.emplace_back(prefix);
      continue;
    }
    // A lone "-" is not an option here; it is taken as a file name.
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "kova-check: error: unknown option '%s'\n", argv[i]);
      return usage();
    }
    if (!checkPath.empty())
      return usage();
    checkPath = arg;
  }
  if (checkPath.empty())
    return usage();
  if (prefixes.empty())
    prefixes.push_back("match");

  std::FILE *file = std::fopen(checkPath.c_str(), "rb");
  std::string checkText;
  if (!file || !readFile(file, checkText)) {
    std::fprintf(stderr, "kova-check: error: cannot read '%s': %s\n", checkPath.c_str(),
                 std::strerror(errno));
    if (file)
      std::fclose(file);
    return 2;
  }
  std::fclose(file);

  std::vector<Directive> directives;
  if (!parseDirectives(checkPath, checkText, prefixes, directives))
    return 1;
  if (directives.empty()) {
    std::string names;
    for (const std::string &prefix : prefixes)
      names += (names.empty() ? "'" : ", '") + prefix + "'";
    std::fprintf(stderr, "kova-check: error: no directives with prefix %s in '%s'\n", names.c_str(),
                 checkPath.c_str());
    return 1;
  }

  std::string inputText;
  if (!readFile(stdin, inputText)) {
    std::fprintf(stderr, "kova-check: error: cannot read standard input: %s\n",
                 std::strerror(errno));
    return 2;
  }
  // Without this, a check file holding only match-not directives would pass when the tested
  // command printed nothing.
  if (inputText.empty()) {
    std::fprintf(stderr, "kova-check: error: standard input is empty\n");
    return 1;
  }
  std::vector<InputLine> input;
  // Each line is canonicalized once here, since many directives may search it. Both strings are
  // copies, so the input does not depend on `inputText`.
  for (std::string_view line : splitLines(inputText))
    input.push_back({std::string(line), canonicalize(line)});

  Checker checker(checkPath, std::move(directives), std::move(input));
  return checker.run() ? 0 : 1;
}

}  // namespace kova_check

int main(int argc, char **argv) {
  int status = kova_check::runTool(argc, argv);
  // A run that stops before reading its input (a bad argument or directive) still reads it to
  // the end, so the command writing into the pipe is not killed by SIGPIPE and a test under
  // `pipefail` sees kova-check's own status. A terminal is left alone.
  if (!isatty(STDIN_FILENO)) {
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
    }
  }
  return status;
}
