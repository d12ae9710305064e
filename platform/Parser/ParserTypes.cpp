// Parsing of types: the builtin types by keyword, tensors and vectors with
// their dimension lists, function types, and dialect types handed to their
// dialect.
#include "ParserState.h"

#include "kova/IR/Dialect.h"

#include <limits>

using namespace kova;
using namespace kova::detail;

namespace {
// Turns the tokens of a written type into a Type by recursive descent over the shared ParserState.
// The first token picks the path in parseType: `(` starts a function type, a `!` name goes to its
// dialect, and a bare word is a builtin type. Each path starts on its first token, leaves the
// current token just past the type, and gives null on failure. Function types and `<...>` types
// are first looked up by their source text in the state's type cache, and a hit moves the lexer
// past that text. Shapes need the lexer's dimension mode, and recursive forms count against the
// nesting limit.
enum class IntPrefix { None, Signless, Signed, Unsigned };

/// For `i32`, `si8`, `ui16`: the signedness and the width digits.
IntPrefix classifyIntegerType(StringRef spelling, StringRef &digits) {
  // `ui16` gives Unsigned with digits "16". `index` also begins with `i`, but its rest "ndex" is
  // not numeric, so the result is None. `digits` may have been written even then, so use it only
  // when the result is not None.
  IntPrefix kind = IntPrefix::None;
  if (spelling.starts_with("si")) {
    kind = IntPrefix::Signed;
    digits = spelling.drop_front(2);
  } else if (spelling.starts_with("ui")) {
    kind = IntPrefix::Unsigned;
    digits = spelling.drop_front(2);
  } else if (spelling.starts_with("i")) {
    kind = IntPrefix::Signless;
    digits = spelling.drop_front(1);
  } else {
    return IntPrefix::None;
  }
  // A lone `i`, `si` or `ui` has no width and is no integer type.
  if (digits.empty())
    return IntPrefix::None;
  for (char c : digits)
    if (c < '0' || c > '9')
      return IntPrefix::None;
  return kind;
}

/// The builtin type named by a keyword that takes no parameters, or null.
Type getKeywordType(KovaContext *ctx, StringRef word) {
  // Words are compared only with names of their own length, so a new keyword must go under the
  // case for its length or it will not be found.
  switch (word.size()) {
    case 3:
      if (word == "f16")
        return Float16Type::get(ctx);
      if (word == "f32")
        return Float32Type::get(ctx);
      if (word == "f64")
        return Float64Type::get(ctx);
      break;
    case 4:
      if (word == "bf16")
        return BFloat16Type::get(ctx);
      if (word == "none")
        return NoneType::get(ctx);
      break;
    case 5:
      if (word == "index")
        return IndexType::get(ctx);
      break;
    case 6:
      if (word == "f8E5M2")
        return Float8E5M2Type::get(ctx);
      break;
    case 8:
      if (word == "f8E4M3FN")
        return Float8E4M3FNType::get(ctx);
      if (word == "f6E2M3FN")
        return Float6E2M3FNType::get(ctx);
      if (word == "f6E3M2FN")
        return Float6E3M2FNType::get(ctx);
      if (word == "f4E2M1FN")
        return Float4E2M1FNType::get(ctx);
      break;
    case 9:
      if (word == "f8E8M0FNU")
        return Float8E8M0FNUType::get(ctx);
      break;
    default:
      break;
  }
  return Type();
}

// These words need a `<...>` after them, which parseParametricType reads.
bool isParametricTypeKeyword(StringRef word) {
  return word == "tensor" || word == "vector" || word == "complex";
}
}  // namespace

bool Parser::atTypeStart() const {
  const Token &tok = getToken();
  if (tok.isAny(Token::l_paren, Token::exclamation_identifier))
    return true;
  if (tok.isNot(Token::bare_identifier))
    return false;
  StringRef word = tok.getSpelling();
  StringRef digits;
  // Only the form of an integer type counts here: `i0` passes as a type start, and
  // parseKeywordType then reports its width.
  return isParametricTypeKeyword(word) || classifyIntegerType(word, digits) != IntPrefix::None ||
         getKeywordType(getContext(), word);
}

// Has three outcomes: no value with nothing consumed, failure once a type was started but did not
// parse, or success with `result` set.
OptionalParseResult Parser::parseOptionalType(Type &result) {
  if (!atTypeStart())
    return std::nullopt;
  result = parseType();
  return ParseResult(result ? success() : failure());
}

Type Parser::parseType() {
  const Token &tok = getToken();
  // Taken before anything is consumed, because `tok` refers to the parser's current token and
  // changes with it.
  const char *loc = tok.getLoc();
  switch (tok.getKind()) {
    case Token::l_paren: {
      // (inputs) -> results, looked up by its text first.
      StringRef buffer = state.lex.getBuffer();
      StringRef text = scanFunctionTypeText(loc, buffer.data() + buffer.size());
      if (!text.empty()) {
        auto cached = state.typesByText.find(text);
        if (cached != state.typesByText.end()) {
          // Lexing resumes at the end of the matched text, and consumeToken then loads the token
          // that follows the type.
          state.lex.resetInto(tok, text.data() + text.size());
          consumeToken();
          return cached->second;
        }
      }
      Type function = parseFunctionType();
      // The scan only estimates where the type ends. The text becomes a key only if the last token
      // parsed ends exactly there; otherwise a later hit would skip too much or too little input.
      if (function && !text.empty() && state.prevTokenEnd == text.data() + text.size())
        state.typesByText[text] = function;
      return function;
    }
    case Token::exclamation_identifier:
      return parseExtendedType();
    case Token::bare_identifier:
      break;
    default:
      emitExpected("type");
      return Type();
  }
  return parseKeywordType();
}

Type Parser::parseFunctionType() {
  const char *loc = getToken().getLoc();
  {
    if (failed(enterNesting(loc)))
      return Type();
    consumeToken();
    ruda::SmallVector<Type, 4> inputs, results;
    ParseResult parsed = success();
    // `()` means no inputs. It is handled here because parseTypeList wants at least one type.
    if (!consumeIf(Token::r_paren)) {
      parsed = parseTypeList(inputs);
      if (succeeded(parsed))
        parsed = parseToken(Token::r_paren, "in function type");
    }
    if (succeeded(parsed))
      parsed = parseToken(Token::arrow, "in function type");
    if (succeeded(parsed))
      parsed = parseFunctionResultTypes(results);
    // Runs before the failure check so that the depth is restored on both outcomes.
    exitNesting();
    if (failed(parsed))
      return Type();
    return FunctionType::get(getContext(), inputs, results);
  }
}

Type Parser::parseKeywordType() {
  const Token &tok = getToken();
  const char *loc = tok.getLoc();
  StringRef word = tok.getSpelling();
  if (Type simple = getKeywordType(getContext(), word)) {
    consumeToken();
    return simple;
  }
  StringRef digits;
  IntPrefix intKind = classifyIntegerType(word, digits);
  if (intKind != IntPrefix::None) {
    uint64_t width = 0;
    // At most nine digits are converted, so the sum cannot overflow and the width fits the later
    // cast to unsigned. For `si16` it goes 1, then 1 * 10 + 6 = 16.
    bool tooLarge = digits.size() > 9;
    if (!tooLarge)
      for (char c : digits)
        width = width * 10 + uint64_t(c - '0');
    if (tooLarge || width == 0 || width > IntegerType::kMaxWidth) {
      emitError(loc, "invalid integer width in type '") << word << "'";
      return Type();
    }
    consumeToken();
    auto signedness = intKind == IntPrefix::Signed     ? IntegerType::Signed
                      : intKind == IntPrefix::Unsigned ? IntegerType::Unsigned
                                                       : IntegerType::Signless;
    return IntegerType::get(getContext(), unsigned(width), signedness);
  }
  if (!isParametricTypeKeyword(word)) {
    emitError(loc, "unknown type '") << word << "'";
    return Type();
  }

  // The same text always gives the same type: reuse it when seen before.
  StringRef buffer = state.lex.getBuffer();
  // The `<` must touch the keyword for the text to be used as a key. Without it, or when the scan
  // finds no matching `>`, the type just takes the full parse.
  const char *less = loc + word.size();
  StringRef params =
      less != buffer.data() + buffer.size() && *less == '<'
          ? scanBalancedOnLine(less, buffer.data() + buffer.size(), '<', '>', kMaxCachedTextSize)
          : StringRef();
  bool cacheable = !params.empty();
  // Keyword and parameters together: `tensor<4xf32>` gives 6 + 7 = 13 characters. The key is a
  // view into the buffer, not a copy.
  StringRef text(loc, word.size() + params.size());
  if (cacheable) {
    auto cached = state.typesByText.find(text);
    if (cached != state.typesByText.end()) {
      state.lex.resetInto(tok, text.data() + text.size());
      consumeToken();
      return cached->second;
    }
  }
  Type parsed = parseParametricType(word);
  // Stored only on success and only when the parse stopped where the scan did, as for function
  // types.
  if (parsed && cacheable && state.prevTokenEnd == text.data() + text.size())
    state.typesByText[text] = parsed;
  return parsed;
}

Type Parser::parseParametricType(StringRef word) {
  consumeToken();
  const char *lessLoc = getToken().getLoc();
  if (failed(parseToken(Token::less, word == "tensor"   ? "after 'tensor'"
                                     : word == "vector" ? "after 'vector'"
                                                        : "after 'complex'")))
    return Type();
  if (failed(enterNesting(lessLoc)))
    return Type();
  // Lowers the depth on every return below. It is set up only after enterNesting succeeded, since
  // a refused entry is not paired with an exit.
  struct ExitGuard {
    Parser &p;
    ~ExitGuard() { p.exitNesting(); }
  } guard{*this};

  if (word == "complex") {
    const char *eltLoc = getToken().getLoc();
    Type element = parseType();
    if (!element || failed(parseToken(Token::greater, "in complex type")))
      return Type();
    if (!element.isIntOrFloat()) {
      emitError(eltLoc, "invalid element type for complex: '") << element << "'";
      return Type();
    }
    return ComplexType::get(element);
  }

  bool isTensor = word == "tensor";
  bool unranked = false;
  ruda::SmallVector<int64_t, 4> dims;
  if (isTensor && getToken().is(Token::star)) {
    // In `tensor<*xf32>` the text after `*` must be split into `x` and `f32`; ordinary lexing
    // would read one identifier, `xf32`.
    consumeTokenInDimensionMode();
    if (failed(parseToken(Token::dim_x, "in unranked tensor type")))
      return Type();
    unranked = true;
  } else if (failed(parseDimensionListRanked(dims, /*allowDynamic=*/isTensor,
                                             /*withTrailingX=*/true))) {
    return Type();
  }

  const char *eltLoc = getToken().getLoc();
  Type element = parseType();
  if (!element)
    return Type();
  Attribute encoding;
  // Only ranked tensors take an encoding. After an unranked tensor or a vector, a comma fails the
  // check for `>` below.
  if (isTensor && !unranked && consumeIf(Token::comma)) {
    encoding = parseAttribute();
    if (!encoding)
      return Type();
  }
  if (failed(parseToken(Token::greater, isTensor ? "in tensor type" : "in vector type")))
    return Type();

  if (isTensor) {
    // Checked once the closing `>` is read, so the error uses the saved position of the element
    // type.
    if (!TensorType::isValidElementType(element)) {
      emitError(eltLoc, "invalid tensor element type '") << element << "'";
      return Type();
    }
    if (unranked)
      return UnrankedTensorType::get(element);
    return RankedTensorType::get(dims, element, encoding);
  }
  if (!element.isIntOrIndexOrFloat()) {
    emitError(eltLoc, "invalid vector element type '") << element << "'";
    return Type();
  }
  return VectorType::get(dims, element);
}

// For `2x?xf32` it appends 2 and the dynamic marker, then stops with `f32` as the current token
// for the caller. Sizes read before an error stay in `dims`.
ParseResult Parser::parseDimensionListRanked(ruda::SmallVectorImpl<int64_t> &dims,
                                             bool allowDynamic, bool withTrailingX) {
  // The current token was lexed in the ordinary mode, where a size and the `x` after it may not
  // come apart.
  relexInDimensionMode();
  while (true) {
    const Token &tok = getToken();
    if (tok.is(Token::question)) {
      if (!allowDynamic)
        return emitError(tok.getLoc(), "expected static shape");
      dims.push_back(dynamicSize);
    } else if (tok.is(Token::integer)) {
      std::optional<uint64_t> value = tok.getUInt64IntegerValue();
      // A larger value would not fit the signed 64-bit size.
      if (!value || *value > uint64_t(std::numeric_limits<int64_t>::max()))
        return emitError(tok.getLoc(), "dimension size '") << tok.getSpelling() << "' is too large";
      dims.push_back(int64_t(*value));
    } else {
      // Not a size: the list ends (an element type follows).
      return success();
    }
    consumeTokenInDimensionMode();
    if (getToken().isNot(Token::dim_x)) {
      // Without a trailing `x` the last size ends the list; with it, every size must be followed
      // by `x`, as an element type comes next.
      if (!withTrailingX)
        return success();
      return emitExpected("'x' in dimension list");
    }
    consumeTokenInDimensionMode();
  }
}

// Needs at least one type, and a comma must be followed by another. Callers deal with empty
// parentheses themselves.
ParseResult Parser::parseTypeList(ruda::SmallVectorImpl<Type> &result) {
  do {
    Type type = parseType();
    if (!type)
      return failure();
    result.push_back(type);
  } while (consumeIf(Token::comma));
  return success();
}

ParseResult Parser::parseFunctionResultTypes(ruda::SmallVectorImpl<Type> &result) {
  // A `(` here always opens a result list, never a function type. A function returning a function
  // therefore needs its own parentheses: `(i32) -> ((i32) -> i32)`.
  if (getToken().isNot(Token::l_paren)) {
    Type type = parseType();
    if (!type)
      return failure();
    result.push_back(type);
    return success();
  }
  const char *loc = getToken().getLoc();
  if (failed(enterNesting(loc)))
    return failure();
  consumeToken();
  ParseResult parsed = success();
  if (!consumeIf(Token::r_paren)) {
    parsed = parseTypeList(result);
    if (succeeded(parsed))
      parsed = parseToken(Token::r_paren, "in function result types");
  }
  exitNesting();
  return parsed;
}

Type Parser::parseExtendedType() {
  // A copy, unlike the references elsewhere, because the token is still needed for errors after
  // the dialect has consumed others.
  const Token tok = getToken();
  StringRef spelling = tok.getNameWithoutSigil();
  size_t dot = spelling.find('.');
  // Both a dot and a non-empty namespace before it are required.
  if (dot == StringRef::npos || dot == 0) {
    emitError(tok.getLoc(), "unknown type '") << tok.getSpelling() << "'";
    return Type();
  }
  StringRef ns = spelling.take_front(dot);
  Dialect *dialect = getContext()->getLoadedDialect(ns);
  if (!dialect)
    dialect = getContext()->getOrLoadDialect(ns);
  if (!dialect) {
    emitError(tok.getLoc(), "unknown dialect '") << ns << "' in type '" << tok.getSpelling() << "'";
    return Type();
  }
  // Dialect parameters can hold types that come back through parseType, so this level counts too.
  if (failed(enterNesting(tok.getLoc())))
    return Type();
  // Skips the `!`, the namespace and the dot. For `!tosa.shape<3>` the dot is at 4, so this is 1 +
  // 4 + 1 = 6 characters in, at `shape`.
  const char *mnemonic = tok.getLoc() + 1 + dot + 1;
  // The lexer took namespace and mnemonic as one token. Starting again at the mnemonic lets the
  // dialect read it as an ordinary token.
  state.lex.resetInto(tok, mnemonic);
  consumeToken();
  DialectAsmParserImpl dialectParser(*this, tok.getLoc(), mnemonic);
  Type type = dialect->parseType(dialectParser);
  exitNesting();
  // A dialect may return null without reporting anything; this makes sure the failure comes with
  // an error.
  if (!type && !state.hadError)
    emitError(tok.getLoc(), "failed to parse type '") << tok.getSpelling() << "'";
  return type;
}
