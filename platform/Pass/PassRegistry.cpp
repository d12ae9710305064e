// The pass registry and the parser of pipeline text.
#include "kova/Pass/PassRegistry.h"

namespace kova {

//===----------------------------------------------------------------------===//
// PassInfo, PassRegistry
//===----------------------------------------------------------------------===//

void PassInfo::printHelp(ruda::raw_ostream &os, unsigned indent) const {
  std::string pad(indent, ' ');
  os << pad << argument << "\n";
  if (!description.empty())
    os << pad << "    " << description << "\n";
  // Options are members of the pass object, so listing them takes a real instance, which is
  // destroyed when the help has been printed.
  std::unique_ptr<Pass> pass = create();
  for (const detail::PassOptions::OptionBase *option : pass->getPassOptions().getOptions()) {
    // The default is printed into a string first, so that the "(default: ...)" part can be left
    // out when there is nothing to show.
    std::string defaultText;
    ruda::raw_string_ostream ds(defaultText);
    option->printDefault(ds);
    ds.flush();
    os << pad << "    " << option->getArgStr() << "=<" << option->getTypeDescription() << ">";
    if (!defaultText.empty())
      os << " (default: " << defaultText << ")";
    os << "\n";
    if (!option->getDescription().empty())
      os << pad << "        " << option->getDescription() << "\n";
  }
}

PassRegistry::PassRegistry() = default;
PassRegistry::~PassRegistry() = default;

PassRegistry &PassRegistry::global() {
  // A function-local static is built on the first call, so passes can register from static
  // initializers in other source files whatever order those run in.
  static PassRegistry registry;
  return registry;
}

// Runs the allocator once, just to ask the new pass for its argument and description. The
// allocator itself is stored, and later instances come from it.
void PassRegistry::registerPass(const PassAllocatorFunction &allocator) {
  std::unique_ptr<Pass> pass = allocator();
  // The copy made by str() keeps the key independent of the temporary pass, which dies at the end
  // of this function.
  std::string argument = pass->getArgumentOrName().str();
  // emplace leaves an existing entry alone, so the old one has to go first for the latest
  // registration to win. Pointers to the replaced entry that lookup() or getPasses() gave out
  // earlier become invalid here.
  passes.erase(argument);
  passes.emplace(argument, PassInfo(argument, pass->getDescription(), allocator));
}

// Returns null for an unknown argument. Otherwise the pointer refers to the registry's own entry,
// so the caller must not delete it.
const PassInfo *PassRegistry::lookup(StringRef argument) const {
  auto it = passes.find(argument);
  return it == passes.end() ? nullptr : &it->second;
}

std::vector<const PassInfo *> PassRegistry::getPasses() const {
  std::vector<const PassInfo *> result;
  for (const auto &entry : passes)
    result.push_back(&entry.second);
  return result;
}

void registerPass(const PassAllocatorFunction &allocator) {
  PassRegistry::global().registerPass(allocator);
}

//===----------------------------------------------------------------------===//
// Pipeline text
//===----------------------------------------------------------------------===//

namespace {

// A recursive-descent parser with one cursor, `pos`, that only moves forward. parse() handles the
// outer `anchor(...)`, parseList() the commas, and parseElement() a pass or a nested list, for
// which it calls parseList() again. The first failure ends the parse, and its message stays in
// `error`.
class PipelineParser {
public:
  PipelineParser(StringRef text, const PassRegistry &registry) : text(text), registry(registry) {}

  /// `anchor(list)` filling `pm`, whose anchor must match.
  LogicalResult parse(OpPassManager &pm) {
    skipBlanks();
    size_t nameStart = pos;
    StringRef anchor = parseName();
    if (anchor.empty())
      return expected("an operation name and '('", nameStart);
    if (!consume('('))
      return expected("'('", pos);
    // Compared only after '(' was found, so a bare pass name is reported as a missing '(' and not
    // as a wrong anchor.
    if (anchor != pm.getOpAnchorName())
      return fail("the pipeline runs on '" + anchor.str() + "' but its pass manager on '" +
                  pm.getOpAnchorName().str() + "'");
    if (failed(parseList(pm)))
      return failure();
    if (!consume(')'))
      return expected("',' or ')'", pos);
    skipBlanks();
    // Text after the closing parenthesis is an error: `func(cse) x` fails at character 11. By then
    // `pm` is already filled, so a caller must be ready to discard it.
    if (pos != text.size())
      return expected("the end of the pipeline", pos);
    return success();
  }

  const std::string &getError() const { return error; }

private:
  // Stops in front of ')' and leaves it to the caller. An empty list is accepted, but a comma must
  // be followed by another element, so `a(b,)` fails with "expected a pass name".
  LogicalResult parseList(OpPassManager &pm) {
    skipBlanks();
    if (peek() == ')')
      return success();
    while (true) {
      if (failed(parseElement(pm)))
        return failure();
      if (!consume(','))
        return success();
    }
  }

  // The character after the name decides: '(' opens a nested pipeline whose name is an operation,
  // not looked up in the registry; anything else means a pass, with or without `{options}`.
  LogicalResult parseElement(OpPassManager &pm) {
    skipBlanks();
    size_t nameStart = pos;
    StringRef name = parseName();
    if (name.empty())
      return expected("a pass name", nameStart);
    skipBlanks();
    if (peek() == '(') {
      ++pos;
      if (failed(parseList(pm.nest(name))))
        return failure();
      if (!consume(')'))
        return expected("',' or ')'", pos);
      return success();
    }
    StringRef options;
    if (peek() == '{') {
      size_t open = pos;
      if (failed(skipBraces()))
        return fail("missing '}' after the options of '" + name.str() + "' (at character " +
                    std::to_string(open + 1) + ")");
      // `open` is at '{' and skipBraces() left `pos` just past '}', so both braces are cut off.
      // For `cse{a=1}`, open is 3 and pos is 8, and slice(4, 7) gives `a=1`.
      options = text.slice(open + 1, pos - 1);
    }
    const PassInfo *info = registry.lookup(name);
    if (!info)
      return fail("unknown pass '" + name.str() + "'");
    std::unique_ptr<Pass> pass = info->create();
    // Runs with empty text too when no braces were given. The callback keeps the pass's own
    // message, so the failure below needs none.
    if (failed(pass->initializeOptions(options, [&](const std::string &message) {
          error = message;
          return failure();
        })))
      return failure();
    // A pass that names no operation fits under any anchor. One that does must match this manager
    // exactly, and the message spells out the nesting that would work.
    if (std::optional<StringRef> opName = pass->getOpName();
        opName && *opName != pm.getOpAnchorName())
      return fail("pass '" + name.str() + "' runs on '" + opName->str() + "' and cannot run on '" +
                  pm.getOpAnchorName().str() + "'; nest it as '" + opName->str() + "(" +
                  name.str() + ")'");
    pm.addPass(std::move(pass));
    return success();
  }

  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  }
  StringRef parseName() {
    size_t start = pos;
    while (pos < text.size() && isNameChar(text[pos]))
      ++pos;
    return text.slice(start, pos);
  }
  void skipBlanks() {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
      ++pos;
  }
  // The '\0' at the end of the text matches none of the delimiters the parser looks for, so
  // callers need no bounds check of their own.
  char peek() const { return pos < text.size() ? text[pos] : '\0'; }
  // Skips blanks even when the character does not match, so an error reported at `pos` points at
  // the offending character, not at the space before it.
  bool consume(char c) {
    skipBlanks();
    if (peek() != c)
      return false;
    ++pos;
    return true;
  }
  /// Skips a brace-enclosed text (braces nest; quotes hide them).
  LogicalResult skipBraces() {
    // Expects `pos` at the opening brace, which raises the depth to 1. In `{a={b=1}}` the depth
    // goes 1, 2, 1, 0, and the text ends at the last brace.
    int depth = 0;
    for (; pos < text.size(); ++pos) {
      char c = text[pos];
      if (c == '"' || c == '\'') {
        size_t close = text.find(c, pos + 1);
        if (close == StringRef::npos)
          return failure();
        // Moves to the closing quote, and the loop's ++pos then steps over it. Braces between the
        // quotes are never counted.
        pos = close;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        ++pos;
        return success();
      }
    }
    return failure();
  }

  LogicalResult fail(std::string message) {
    error = std::move(message);
    return failure();
  }
  // `at` counts from 0 while the message counts from 1.
  LogicalResult expected(StringRef what, size_t at) {
    return fail("expected " + what.str() + " at character " + std::to_string(at + 1) +
                " of pipeline '" + text.str() + "'");
  }

  StringRef text;
  const PassRegistry &registry;
  size_t pos = 0;
  std::string error;
};

}  // namespace

LogicalResult parsePassPipeline(StringRef pipeline, OpPassManager &pm,
                                ruda::raw_ostream &errorStream, const PassRegistry &registry) {
  // Parses into a scratch manager with the same anchor and appends it only on success, so a bad
  // pipeline leaves `pm` as it was.
  OpPassManager parsed(pm.getOpAnchorName());
  PipelineParser parser(pipeline, registry);
  if (failed(parser.parse(parsed))) {
    errorStream << parser.getError();
    return failure();
  }
  pm.appendPasses(std::move(parsed));
  return success();
}

}  // namespace kova
