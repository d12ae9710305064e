// The parser's token handling, error reporting and locations, and the
// AsmParser operations shared by dialect and operation hooks.
#include "ParserState.h"

#include "kova/IR/DialectImplementation.h"

#include <algorithm>
#include <cstring>

using namespace kova;
using namespace kova::detail;

// Keeps one token of lookahead in the shared ParserState: consuming a token replaces curToken with
// the next one from the lexer and records where the old one ended. The first error sets hadError
// and silences later ones, so a failure can pass up through the callers without extra messages.
// The list and float templates build on these primitives and serve both dialect and operation
// hooks. The scan functions at the end work on raw text instead and move neither the lexer nor the
// current token.
ParserState::ParserState(StringRef text, KovaContext *context, StringRef fileName,
                         unsigned lineOffset)
    : lex(text),
      context(context),
      fileName(StringAttr::get(context, fileName)),
      lineOffset(lineOffset) {}

//===----------------------------------------------------------------------===//
// Tokens
//===----------------------------------------------------------------------===//

static void reportLexError(Parser &parser) {
  // The lexer keeps only its latest message, so it is reported as soon as the error token becomes
  // current.
  if (parser.getToken().is(Token::error))
    parser.emitError(parser.getToken().getLoc(), parser.state.lex.getErrorMessage());
}

void Parser::consumeToken() {
  // Has to be read before curToken is overwritten.
  state.prevTokenEnd = state.curToken.getEndLoc();
  state.curToken = state.lex.lexToken();
  // Reporting at this point puts the lexer's precise message first; an "expected ..." raised later
  // on the same token is then dropped by hadError.
  if (RUDA_UNLIKELY(state.curToken.is(Token::error)))
    reportLexError(*this);
}

void Parser::consumeTokenInDimensionMode() {
  state.prevTokenEnd = state.curToken.getEndLoc();
  state.curToken = state.lex.lexDimensionToken();
  if (RUDA_UNLIKELY(state.curToken.is(Token::error)))
    reportLexError(*this);
}

void Parser::relexInDimensionMode() {
  // There is no text to split at the end of the buffer, and an error token was reported when it
  // was consumed.
  if (state.curToken.isAny(Token::eof, Token::error))
    return;
  // Normal mode may have joined a dimension list into one identifier. Going back to the start of
  // x3xf32 makes x the current token and leaves 3xf32 to be lexed.
  state.lex.resetTo(state.curToken);
  consumeTokenInDimensionMode();
}

ParseResult Parser::parseToken(Token::Kind kind, StringRef context) {
  if (consumeIf(kind))
    return success();
  // The message is put together only after a mismatch, so a match builds no string.
  std::string what = Token::getKindName(kind);
  if (!context.empty()) {
    what += ' ';
    what.append(context.data(), context.size());
  }
  return emitExpected(what);
}

ParseResult Parser::parseKeywordToken(StringRef word) {
  if (getToken().isKeyword(word)) {
    consumeToken();
    return success();
  }
  return emitExpected(quoted(word));
}

//===----------------------------------------------------------------------===//
// Errors and locations
//===----------------------------------------------------------------------===//

InFlightDiagnostic Parser::emitError(const char *loc, StringRef message) {
  // Returns an empty diagnostic instead of failing, so callers can go on streaming into the result
  // without testing whether this was the first error.
  if (state.hadError)
    return InFlightDiagnostic();
  state.hadError = true;
  InFlightDiagnostic diag =
      state.context->getDiagEngine().emit(getLocation(loc), DiagnosticSeverity::Error);
  diag << message;
  return diag;
}

InFlightDiagnostic Parser::emitExpected(StringRef what) {
  InFlightDiagnostic diag = emitError(getToken().getLoc(), "expected ");
  diag << what;
  if (getToken().is(Token::eof))
    diag << " before end of file";
  return diag;
}

FileLineColLoc Parser::getLocation(const Token &tok) {
  return FileLineColLoc::get(state.fileName, tok.getLine() + state.lineOffset, tok.getColumn());
}

FileLineColLoc Parser::getLocation(const char *loc) {
  const Token &tok = getToken();
  // The current token already knows its line and column, so the common case needs no scan of the
  // buffer.
  if (loc == tok.getLoc())
    return getLocation(tok);
  StringRef buffer = state.lex.getBuffer();
  // A pointer from outside the buffer has no line here and gets column 0. The end pointer itself
  // is accepted, as eof is located there.
  if (loc < buffer.data() || loc > buffer.data() + buffer.size())
    return FileLineColLoc::get(state.fileName, state.lineOffset, 0);
  // One scan of the buffer for line starts, then a binary search per query.
  std::vector<uint32_t> &starts = state.lineStarts;
  if (starts.empty()) {
    // Offset 0 is always stored, so an empty vector means the index is not built yet, and the it -
    // 1 below always has an element to point to.
    starts.push_back(0);
    const char *p = buffer.data();
    const char *end = p + buffer.size();
    while (const void *nl = std::memchr(p, '\n', end - p)) {
      p = static_cast<const char *>(nl) + 1;
      starts.push_back(static_cast<uint32_t>(p - buffer.data()));
    }
  }
  auto offset = static_cast<uint32_t>(loc - buffer.data());
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  auto line = static_cast<unsigned>(it - starts.begin());
  unsigned column = offset - *(it - 1) + 1;
  return FileLineColLoc::get(state.fileName, line + state.lineOffset, column);
}

ParseResult Parser::enterNesting(const char *loc) {
  // Level kMaxNestingDepth itself is still allowed. A success must be matched by one exitNesting,
  // or the depth stays raised for the rest of the parse.
  if (++state.depth <= kMaxNestingDepth)
    return success();
  // The caller does not exit a level it failed to enter.
  --state.depth;
  return emitError(loc, "nesting too deep (more than ") << kMaxNestingDepth << " levels)";
}

//===----------------------------------------------------------------------===//
// AsmParserImpl
//===----------------------------------------------------------------------===//

template <typename BaseT>
ParseResult AsmParserImpl<BaseT>::parseFloat(const ruda::fltSemantics &semantics,
                                             ruda::APFloat &result) {
  const Token &tok = parser.getToken();
  // Minus is let through because the lexer delivers a sign as a separate token.
  if (tok.isNot(Token::integer) && tok.isNot(Token::floatliteral) && tok.isNot(Token::minus))
    return parser.emitExpected("floating point value");
  NumberLiteral lit;
  if (failed(parser.parseNumberLiteral(lit)))
    return failure();
  Type type;
  // Semantics are compared by address, since each APFloat accessor returns a reference to one
  // fixed object. The choice is needed because buildFloatValue takes a type.
  if (&semantics == &ruda::APFloat::IEEEdouble())
    type = parser.builder.getF64Type();
  else if (&semantics == &ruda::APFloat::IEEEsingle())
    type = parser.builder.getF32Type();
  else if (&semantics == &ruda::APFloat::IEEEhalf())
    type = parser.builder.getF16Type();
  else if (&semantics == &ruda::APFloat::BFloat())
    type = parser.builder.getBF16Type();
  else if (&semantics == &ruda::APFloat::Float8E4M3FN())
    type = Float8E4M3FNType::get(parser.getContext());
  else if (&semantics == &ruda::APFloat::Float8E5M2())
    type = Float8E5M2Type::get(parser.getContext());
  else if (&semantics == &ruda::APFloat::Float6E2M3FN())
    type = Float6E2M3FNType::get(parser.getContext());
  else if (&semantics == &ruda::APFloat::Float6E3M2FN())
    type = Float6E3M2FNType::get(parser.getContext());
  else if (&semantics == &ruda::APFloat::Float4E2M1FN())
    type = Float4E2M1FNType::get(parser.getContext());
  else
    type = Float8E8M0FNUType::get(parser.getContext());
  FailureOr<ruda::APFloat> value = parser.buildFloatValue(lit, type);
  if (failed(value))
    return failure();
  // Written only on success; after a failure the caller's value is untouched.
  result = *value;
  return success();
}

template <typename BaseT>
ParseResult AsmParserImpl<BaseT>::parseCommaSeparatedList(
    AsmParser::Delimiter delimiter, ruda::function_ref<ParseResult()> parseElementFn,
    StringRef contextMessage) {
  using Delimiter = AsmParser::Delimiter;
  // eof stands for "no delimiter", as it is never an opening bracket.
  Token::Kind open = Token::eof, close = Token::eof;
  bool optional = false;
  switch (delimiter) {
    case Delimiter::None:
      break;
    // The optional forms differ only in what happens when the opening bracket is absent, so they
    // set the flag and share the rest.
    case Delimiter::OptionalParen:
      optional = true;
      [[fallthrough]];
    case Delimiter::Paren:
      open = Token::l_paren;
      close = Token::r_paren;
      break;
    case Delimiter::OptionalSquare:
      optional = true;
      [[fallthrough]];
    case Delimiter::Square:
      open = Token::l_square;
      close = Token::r_square;
      break;
    case Delimiter::OptionalLessGreater:
      optional = true;
      [[fallthrough]];
    case Delimiter::LessGreater:
      open = Token::less;
      close = Token::greater;
      break;
    case Delimiter::OptionalBraces:
      optional = true;
      [[fallthrough]];
    case Delimiter::Braces:
      open = Token::l_brace;
      close = Token::r_brace;
      break;
  }
  if (open == Token::eof) {
    // Without delimiters nothing marks an empty list, so at least one element is required, and one
    // more after each comma.
    if (failed(parseElementFn()))
      return failure();
    while (parser.consumeIf(Token::comma))
      if (failed(parseElementFn()))
        return failure();
    return success();
  }
  if (parser.getToken().isNot(open)) {
    // An absent optional list succeeds without calling parseElementFn, the same result as for
    // empty brackets.
    if (optional)
      return success();
    // The token is known to differ from open, so this call only produces the error.
    return parser.parseToken(open, contextMessage);
  }
  const char *openLoc = parser.getToken().getLoc();
  // Entered before the bracket is consumed, so nested lists are bounded by the depth limit and the
  // error points at the bracket that exceeds it.
  if (failed(parser.enterNesting(openLoc)))
    return failure();
  parser.consumeToken();
  ParseResult result = success();
  // An immediate close is an empty list. After a comma an element must follow, so (a,) is passed
  // to parseElementFn and not accepted here.
  if (!parser.consumeIf(close)) {
    do {
      if (failed(parseElementFn())) {
        result = failure();
        // Leaves the loop rather than the function, so that exitNesting below runs on failure too.
        break;
      }
    } while (parser.consumeIf(Token::comma));
    if (succeeded(result))
      result = parser.parseToken(close, contextMessage);
  }
  parser.exitNesting();
  return result;
}

namespace kova::detail {
// The template bodies are in this source file, so other files can link only against the bases
// instantiated here; a new base needs its own line.
template class AsmParserImpl<DialectAsmParser>;
template class AsmParserImpl<OpAsmParser>;
}  // namespace kova::detail

StringRef kova::detail::scanBalancedOnLine(const char *start, const char *bufferEnd, char open,
                                           char close, size_t limit) {
  // The remaining length is compared first, so start + limit is never formed beyond the buffer.
  const char *end = bufferEnd - start > ptrdiff_t(limit) ? start + limit : bufferEnd;
  // Expects start on the open character, which brings the depth to 1 before a close is met. For
  // "(a, (b)) -> c" the depth goes 1, 2, 1, 0 and the result is "(a, (b))".
  size_t depth = 0;
  for (const char *p = start; p != end; ++p) {
    char c = *p;
    if (c == '\n')
      return StringRef();
    if (c == '"') {
      // Brackets inside a string do not count. An escaped character is stepped over, so \" does
      // not end the string.
      for (++p; p != end && *p != '"'; ++p) {
        if (*p == '\n')
          return StringRef();
        if (*p == '\\' && p + 1 != end)
          ++p;
      }
      if (p == end)
        return StringRef();
    } else if (c == open) {
      ++depth;
    } else if (c == close) {
      // The > of an arrow is not a closing bracket: <(a) -> b> ends at its last character.
      if (c == '>' && p != start && p[-1] == '-')
        continue;
      if (--depth == 0)
        return StringRef(start, p + 1 - start);
    }
  }
  // Reached when the brackets do not balance within the limit. A match has at least two
  // characters, so callers can take an empty view as "not found".
  return StringRef();
}

StringRef kova::detail::scanFunctionTypeText(const char *start, const char *bufferEnd) {
  // Gives up with an empty view at the first thing it does not recognise. "(i32) -> tensor<2xf32>
  // loc" yields "(i32) -> tensor<2xf32>".
  StringRef inputs = scanBalancedOnLine(start, bufferEnd, '(', ')', kMaxCachedTextSize);
  if (inputs.empty())
    return StringRef();
  const char *p = inputs.data() + inputs.size();
  // Only spaces are skipped here; a tab, newline or comment before the arrow ends the scan without
  // a result.
  while (p != bufferEnd && *p == ' ')
    ++p;
  // The length test comes first so that p[1] is not read past the end.
  if (bufferEnd - p < 2 || p[0] != '-' || p[1] != '>')
    return StringRef();
  p += 2;
  while (p != bufferEnd && *p == ' ')
    ++p;
  if (p == bufferEnd)
    return StringRef();
  const char *end;
  if (*p == '(') {
    StringRef results = scanBalancedOnLine(p, bufferEnd, '(', ')', kMaxCachedTextSize);
    if (results.empty())
      return StringRef();
    end = results.data() + results.size();
  } else {
    // One type: an identifier (after `!` for a dialect type), then its
    // parameters when a `<` follows at once.
    const char *q = *p == '!' ? p + 1 : p;
    const char *limit =
        bufferEnd - q > ptrdiff_t(kMaxCachedTextSize) ? q + kMaxCachedTextSize : bufferEnd;
    while (q != limit && isIdentifierChar(*q))
      ++q;
    // Rejects a missing name, both with nothing readable at p and with a lone exclamation mark.
    if (q == p || (*p == '!' && q == p + 1))
      return StringRef();
    if (q != bufferEnd && *q == '<') {
      StringRef params = scanBalancedOnLine(q, bufferEnd, '<', '>', kMaxCachedTextSize);
      if (params.empty())
        return StringRef();
      q = params.data() + params.size();
    }
    end = q;
  }
  // The parts were limited one by one, so together they can still exceed the limit.
  if (size_t(end - start) > kMaxCachedTextSize)
    return StringRef();
  return StringRef(start, end - start);
}

StringRef kova::detail::scanDialectSymbolText(const char *start, const char *bufferEnd) {
  const char *p = start;
  while (p != bufferEnd && isIdentifierChar(*p))
    ++p;
  // A name without parameters is complete as it stands. The < must follow directly, so a space
  // before it ends the symbol.
  if (p == bufferEnd || *p != '<')
    return StringRef(start, p - start);
  // Balanced angle brackets; other brackets only matter inside strings.
  size_t depth = 0;
  while (p != bufferEnd) {
    // p moves past the character at once, so after the final > it already marks the end of the
    // result, and the character before c is p[-2].
    char c = *p++;
    if (c == '"') {
      // A newline ends an unclosed string here, and bracket counting resumes after it. Outside
      // strings newlines are ordinary, so parameters may span lines, unlike in scanBalancedOnLine.
      while (p != bufferEnd && *p != '"' && *p != '\n') {
        if (*p == '\\' && p + 1 != bufferEnd)
          ++p;
        ++p;
      }
      if (p != bufferEnd && *p == '"')
        ++p;
    } else if (c == '<') {
      ++depth;
    } else if (c == '>') {
      // `->` inside parameters is an arrow, not a closing bracket.
      if (p - 2 >= start && p[-2] == '-')
        continue;
      if (--depth == 0)
        break;
    }
  }
  // If the closing bracket is missing, this is all the text up to the buffer end, not an empty
  // view.
  return StringRef(start, p - start);
}
