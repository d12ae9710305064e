// Parsing of kova-check patterns and their translation into literal searches or one ECMAScript
// regular expression.

#include "Pattern.h"

namespace kova_check {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// Escapes every character that is special in an ECMAScript regular expression.
std::string escapeRegex(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// Finds the end of a regular expression that starts at `pos` and is closed by `close` twice
// ("}}" or "]]"). Escapes and character classes are skipped, and for "}}" braces of repetition
// counts nest, so `{{a{2}}}` and `[[N:[0-9]]]` end where they should. Returns npos when the
// expression is not closed.
size_t findRegexEnd(std::string_view text, size_t pos, char close) {
  bool inClass = false;
  int depth = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (inClass) {
      if (c == ']')
        inClass = false;
      continue;
    }
    if (c == '[') {
      inClass = true;
      continue;
    }
    if (close == '}' && c == '{') {
      ++depth;
      continue;
    }
    if (c == close) {
      if (close == '}' && depth > 0) {
        --depth;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == close)
        return i;
    }
  }
  return std::string_view::npos;
}

// Compiles `source`, reporting a malformed expression instead of letting the exception escape.
//
// The default matcher of libstdc++ recurses once per input character under `.*`, which
// overflows the stack on lines of some ten thousand characters (a printed constant easily has
// more). Its breadth-first mode does not, so it is used whenever the expression allows it; it
// refuses back-references, which then use the default mode.
std::optional<std::regex> compileRegex(const std::string &source, std::string &error) {
#if defined(__GLIBCXX__)
  try {
    return std::regex(source, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error &) {
    // A back-reference, or a malformed expression that the default mode reports below.
  }
#endif
  try {
    return std::regex(source, std::regex::ECMAScript);
  } catch (const std::regex_error &e) {
    error = "invalid regular expression '" + source + "': " + e.what();
    return std::nullopt;
  }
}

}  // namespace

std::string canonicalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    if (isBlank(c)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace)
      out += ' ';
    pendingSpace = false;
    out += c;
  }
  return out;
}

std::optional<Pattern> Pattern::parse(std::string_view text, std::string &error) {
  Pattern pattern;
  std::string literal;
  auto flushLiteral = [&] {
    if (literal.empty())
      return;
    // Whitespace runs inside the literal match whitespace runs of the input; the input is
    // canonical, so a run here is one space there.
    std::string canonical;
    bool lastBlank = false;
    for (char c : literal) {
      bool blank = isBlank(c);
      if (blank && lastBlank)
        continue;
      canonical += blank ? ' ' : c;
      lastBlank = blank;
    }
    pattern.pieces_.push_back({Piece::Literal, canonical, "", 0});
    literal.clear();
  };
  auto addRegex = [&](Piece::Kind kind, std::string source, std::string name) -> bool {
    if (source.empty()) {
      error = kind == Piece::Regex ? "empty regular expression in '{{}}'"
                                   : "empty regular expression in '[[" + name + ":]]'";
      return false;
    }
    std::optional<std::regex> re = compileRegex(source, error);
    if (!re)
      return false;
    flushLiteral();
    pattern.pieces_.push_back(
        {kind, std::move(source), std::move(name), static_cast<unsigned>(re->mark_count())});
    return true;
  };

  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "{{") == 0) {
      size_t end = findRegexEnd(text, i + 2, '}');
      if (end == std::string_view::npos) {
        error = "unterminated '{{' in pattern";
        return std::nullopt;
      }
      if (!addRegex(Piece::Regex, std::string(text.substr(i + 2, end - i - 2)), ""))
        return std::nullopt;
      i = end + 2;
      continue;
    }
    if (text.compare(i, 2, "[[") == 0 && i + 2 < text.size() && isNameStart(text[i + 2])) {
      size_t nameEnd = i + 2;
      while (nameEnd < text.size() && isNameChar(text[nameEnd]))
        ++nameEnd;
      std::string name(text.substr(i + 2, nameEnd - i - 2));
      if (text.compare(nameEnd, 2, "]]") == 0) {
        flushLiteral();
        pattern.pieces_.push_back({Piece::Use, name, "", 0});
        i = nameEnd + 2;
        continue;
      }
      if (nameEnd < text.size() && text[nameEnd] == ':') {
        size_t end = findRegexEnd(text, nameEnd + 1, ']');
        if (end == std::string_view::npos) {
          error = "unterminated '[[" + name + ":' in pattern";
          return std::nullopt;
        }
        if (!addRegex(Piece::Capture, std::string(text.substr(nameEnd + 1, end - nameEnd - 1)),
                      name))
          return std::nullopt;
        i = end + 2;
        continue;
      }
    }
    literal += text[i++];
  }
  flushLiteral();
  if (pattern.pieces_.empty()) {
    error = "empty pattern";
    return std::nullopt;
  }
  return pattern;
}

bool Pattern::hasCaptures() const {
  for (const Piece &piece : pieces_)
    if (piece.kind == Piece::Capture)
      return true;
  return false;
}

bool Pattern::hasVariables() const {
  for (const Piece &piece : pieces_)
    if (piece.kind == Piece::Capture || piece.kind == Piece::Use)
      return true;
  return false;
}

std::optional<Matcher> Pattern::bind(const VariableMap &variables, std::string &error) const {
  Matcher matcher;
  std::string source;
  // Group numbers of the captures made so far in this pattern, for back-references.
  std::map<std::string, unsigned> localGroups;
  unsigned groups = 0;
  for (const Piece &piece : pieces_) {
    switch (piece.kind) {
      case Piece::Literal:
        source += escapeRegex(piece.text);
        matcher.literal_ += piece.text;
        matcher.fragments_.push_back(piece.text);
        break;
      case Piece::Use: {
        auto local = localGroups.find(piece.text);
        if (local != localGroups.end()) {
          source += "(?:\\" + std::to_string(local->second) + ")";
          matcher.isLiteral_ = false;
          break;
        }
        auto it = variables.find(piece.text);
        if (it == variables.end()) {
          error = "use of undefined variable '" + piece.text + "'";
          return std::nullopt;
        }
        source += escapeRegex(it->second);
        matcher.literal_ += it->second;
        matcher.fragments_.push_back(it->second);
        break;
      }
      case Piece::Regex:
        source += "(?:" + piece.text + ")";
        groups += piece.groups;
        matcher.isLiteral_ = false;
        break;
      case Piece::Capture:
        source += "(" + piece.text + ")";
        ++groups;
        localGroups[piece.name] = groups;
        matcher.captureGroups_.push_back({piece.name, groups});
        groups += piece.groups;
        matcher.isLiteral_ = false;
        break;
    }
  }
  if (!matcher.isLiteral_) {
    matcher.regex_ = compileRegex(source, error);
    if (!matcher.regex_)
      return std::nullopt;
  }
  return matcher;
}

std::optional<PatternMatch> Matcher::find(std::string_view line, size_t from) const {
  if (from > line.size())
    return std::nullopt;
  if (isLiteral_) {
    size_t at = line.find(literal_, from);
    if (at == std::string_view::npos)
      return std::nullopt;
    return PatternMatch{at, at + literal_.size(), {}};
  }

  size_t at = from;
  for (const std::string &fragment : fragments_) {
    at = line.find(fragment, at);
    if (at == std::string_view::npos)
      return std::nullopt;
    at += fragment.size();
  }

  std::match_results<std::string_view::const_iterator> m;
  auto flags =
      from > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
  if (!std::regex_search(line.begin() + from, line.end(), m, *regex_, flags))
    return std::nullopt;
  PatternMatch result;
  result.begin = from + static_cast<size_t>(m.position(0));
  result.end = result.begin + static_cast<size_t>(m.length(0));
  for (const auto &[name, group] : captureGroups_)
    result.captures.push_back({name, m[group].str()});
  return result;
}

}  // namespace kova_check
