// A pattern of a kova-check directive: literal text with `{{regex}}` parts, `[[NAME:regex]]`
// captures and `[[NAME]]` uses of a captured value.
//
// Patterns match canonical text: leading and trailing whitespace removed and every run of
// whitespace inside reduced to one space, both in the pattern's literal text and in the input
// line. So `a b` matches `a    b` and `a\tb`, but not `ab`. Regular expressions (ECMAScript) see
// the canonical input line too.
//
// `[[` starts a variable only when a name and then `]]` or `:` follow, so IR text such as
// `dense<[[1, 2]]>` is literal.

#ifndef KOVA_TOOLS_KOVA_CHECK_PATTERN_H
#define KOVA_TOOLS_KOVA_CHECK_PATTERN_H

#include <cstddef>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova_check {

// Values captured so far, by variable name.
using VariableMap = std::map<std::string, std::string>;

// Removes leading and trailing whitespace and reduces every inner run of whitespace to one space.
std::string canonicalize(std::string_view text);

// One match of a pattern in a line: the matched columns and the values it captured.
struct PatternMatch {
  size_t begin = 0;
  size_t end = 0;
  std::vector<std::pair<std::string, std::string>> captures;
};

// A pattern with its variable uses resolved, ready to search lines.
class Matcher {
public:
  // Finds the first match in `line` (canonical text) that starts at column `from` or later.
  std::optional<PatternMatch> find(std::string_view line, size_t from) const;

  // The literal text the match must contain (regular-expression parts left out), used to find
  // the input line closest to a pattern that did not match.
  const std::string &literalText() const { return literal_; }

private:
  friend class Pattern;

  bool isLiteral_ = true;
  // The literal pieces and used values in order; the whole pattern when it is literal.
  std::string literal_;
  std::optional<std::regex> regex_;
  // Literal pieces in order: every match contains them in this order, so a line that does not
  // is skipped without running the regular expression.
  std::vector<std::string> fragments_;
  // Captured variables and the regular-expression groups that hold their values.
  std::vector<std::pair<std::string, unsigned>> captureGroups_;
};

class Pattern {
public:
  // Parses a pattern (already trimmed); on malformed input returns nothing and sets `error`.
  static std::optional<Pattern> parse(std::string_view text, std::string &error);

  // Resolves uses of variables captured by earlier directives; a use of a variable that this
  // pattern captures earlier in its own text refers to that capture. On a use of an undefined
  // variable returns nothing and sets `error`.
  std::optional<Matcher> bind(const VariableMap &variables, std::string &error) const;

  bool hasCaptures() const;
  bool hasVariables() const;

private:
  struct Piece {
    enum Kind { Literal, Regex, Capture, Use } kind;
    // The literal text, the regular expression, or the name of the used variable.
    std::string text;
    // The captured variable's name (Capture only).
    std::string name;
    // Groups that the regular expression opens (Regex and Capture).
    unsigned groups = 0;
  };

  std::vector<Piece> pieces_;
};

}  // namespace kova_check

#endif  // KOVA_TOOLS_KOVA_CHECK_PATTERN_H
