// The shared state and the base class of the textual-form parser: the token
// stream, error reporting at file:line:col, the nesting guard, and the
// parsing of types, attributes and locations that every part needs.
// Operations, regions and blocks are parsed in ParserOperations.cpp on top
// of this.
#ifndef KOVA_PLATFORM_IR_PARSERSTATE_H
#define KOVA_PLATFORM_IR_PARSERSTATE_H

#include "Lexer.h"

#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/DialectImplementation.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/OpImplementation.h"
#include "ruda/DenseMap.h"
#include "ruda/SmallVector.h"

#include <map>
#include <string>
#include <vector>

namespace kova::detail {

/// The deepest nesting of regions, brackets and type/attribute parameters
/// the parser accepts; deeper input is refused with "nesting too deep"
/// before the recursion could exhaust the stack.
inline constexpr unsigned kMaxNestingDepth = 512;

/// Everything one parse of one buffer shares.
struct ParserState {
  ParserState(StringRef text, KovaContext *context, StringRef fileName, unsigned lineOffset);

  Lexer lex;
  Token curToken;
  /// The end of the token before the current one.
  const char *prevTokenEnd = nullptr;
  KovaContext *context;
  StringAttr fileName;
  unsigned lineOffset;
  /// The current nesting depth (see kMaxNestingDepth).
  unsigned depth = 0;
  /// After the first error every later one is dropped: it would only be a
  /// consequence of the first.
  bool hadError = false;

  /// Parametric types by their text (`tensor<1x56x56x64xf32>`): a module
  /// spells the same few types over and over, and a look-up by text is much
  /// cheaper than lexing the dimension list and uniquing again.
  ruda::DenseMap<StringRef, Type> typesByText;
  /// Attribute dictionaries by their text, for the same reason.
  ruda::DenseMap<StringRef, DictionaryAttr> dictionariesByText;

  /// Offsets of line starts, built on the first location query that a
  /// token cannot answer.
  std::vector<uint32_t> lineStarts;

  /// The dense_resource keys of this file, each bound to a fresh entry of
  /// the context's blob manager (the manager may rename it to keep keys
  /// unique) that the resources section fills in.
  std::map<std::string, DenseResourceElementsHandle, std::less<>> resources;
  /// Where each dense_resource attribute was written, to check its blob
  /// against its type once the resources section has been read.
  struct ResourceUse {
    DenseResourceElementsAttr attr;
    const char *loc;
    std::string key;
  };
  std::vector<ResourceUse> resourceUses;
};

/// `'text'`, for messages.
inline std::string quoted(StringRef text) {
  std::string out = "'";
  out.append(text.data(), text.size());
  out += '\'';
  return out;
}

/// A number as written: an integer or float token with an optional '-'.
struct NumberLiteral {
  Token tok;
  bool negative = false;
  const char *loc = nullptr;  // the '-' when there is one
};

class Parser {
public:
  explicit Parser(ParserState &state) : state(state), builder(state.context) {}

  KovaContext *getContext() const { return state.context; }
  const Token &getToken() const { return state.curToken; }

  //===--------------------------------------------------------------------===//
  // Tokens
  //===--------------------------------------------------------------------===//

  /// Moves to the next token (reporting a lexical error at once).
  void consumeToken();
  void consumeToken(Token::Kind kind) {
    ruda_assert(getToken().is(kind), "consuming an unexpected token");
    consumeToken();
  }
  /// Moves to the next token, lexed in dimension-list mode.
  void consumeTokenInDimensionMode();
  /// Lexes the current token again in dimension-list mode.
  void relexInDimensionMode();
  /// Consumes the token when it is of `kind`.
  bool consumeIf(Token::Kind kind) {
    if (getToken().isNot(kind))
      return false;
    consumeToken();
    return true;
  }
  /// Consumes a token of `kind` or reports "expected <kind>".
  ParseResult parseToken(Token::Kind kind, StringRef context = {});
  /// Consumes the keyword `word` or reports "expected '<word>'".
  ParseResult parseKeywordToken(StringRef word);

  //===--------------------------------------------------------------------===//
  // Errors and locations
  //===--------------------------------------------------------------------===//

  InFlightDiagnostic emitError(const char *loc, StringRef message = {});
  InFlightDiagnostic emitError(StringRef message = {}) {
    return emitError(getToken().getLoc(), message);
  }
  /// "expected X" at the current token; at end of file the text says so.
  InFlightDiagnostic emitExpected(StringRef what);

  /// The location of a pointer into the buffer.
  FileLineColLoc getLocation(const char *loc);
  FileLineColLoc getLocation(const Token &tok);

  /// Enters one level of nesting; fails (with the error) beyond the limit.
  ParseResult enterNesting(const char *loc);
  void exitNesting() { --state.depth; }

  //===--------------------------------------------------------------------===//
  // Types (ParserTypes.cpp)
  //===--------------------------------------------------------------------===//

  Type parseType();
  /// No value when the current token cannot start a type.
  OptionalParseResult parseOptionalType(Type &result);
  ParseResult parseTypeList(ruda::SmallVectorImpl<Type> &result);
  /// `type` or `(type, ...)` after an arrow.
  ParseResult parseFunctionResultTypes(ruda::SmallVectorImpl<Type> &result);
  /// `2x?x` sizes, positioned after the `<` (re-lexes in dimension mode).
  ParseResult parseDimensionListRanked(ruda::SmallVectorImpl<int64_t> &dims, bool allowDynamic,
                                       bool withTrailingX);
  Type parseExtendedType();
  Type parseFunctionType();
  /// A builtin type named by a keyword (`f32`, `i8`, `tensor<...>`).
  Type parseKeywordType();
  /// `tensor<...>`, `vector<...>` or `complex<...>` after the keyword.
  Type parseParametricType(StringRef word);
  /// Whether the current token is the name of a builtin type or `(`.
  bool atTypeStart() const;

  //===--------------------------------------------------------------------===//
  // Attributes (ParserAttributes.cpp, ParserDense.cpp)
  //===--------------------------------------------------------------------===//

  /// `type` is the type of an untyped literal; null for the default.
  Attribute parseAttribute(Type type = {});
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {});
  /// `{name = value, name, ...}`, positioned at the `{`.
  ParseResult parseAttributeDict(NamedAttrList &attrs);
  ParseResult parseAttributeDictUncached(NamedAttrList &attrs);
  Attribute parseExtendedAttr(Type type);
  Attribute parseDenseElementsAttr();
  Attribute parseDenseResourceAttr();
  Attribute parseDenseArrayAttr();
  Attribute parseSymbolRefAttr();
  /// An integer or float literal with optional '-' at the current token.
  ParseResult parseNumberLiteral(NumberLiteral &result);
  /// A number (or `true`/`false` when `type` is i1) as an attribute of
  /// `type`; null type means "from the literal".
  Attribute buildNumberAttr(const NumberLiteral &lit, Type type);
  /// The value of `lit` in an integer type of width <= 64 (or index).
  FailureOr<ruda::APInt> buildIntegerValue(const NumberLiteral &lit, Type type);
  /// The value of `lit` in a float type (a hex integer is a bit pattern).
  FailureOr<ruda::APFloat> buildFloatValue(const NumberLiteral &lit, Type type);

  //===--------------------------------------------------------------------===//
  // Locations (ParserAttributes.cpp)
  //===--------------------------------------------------------------------===//

  /// `loc(...)`, positioned at `loc`.
  ParseResult parseLocation(LocationAttr &result);
  /// The body inside `loc(...)`.
  ParseResult parseLocationInstance(LocationAttr &result);
  /// `loc(...)` when the current token is `loc`.
  ParseResult parseOptionalTrailingLocation(std::optional<Location> &result);

  ParserState &state;
  Builder builder;
};

/// The longest text the type and dictionary caches take as a key.
inline constexpr size_t kMaxCachedTextSize = 1024;

/// From an opening `open` at `start`, the text up to and including its
/// matching `close` (brackets inside strings do not count); empty when it
/// does not close within `limit` bytes or on the same line.
StringRef scanBalancedOnLine(const char *start, const char *bufferEnd, char open, char close,
                             size_t limit);
/// The text of a function type `(...) -> result` starting at `start`, for
/// the type cache; empty when it cannot be delimited cheaply.
StringRef scanFunctionTypeText(const char *start, const char *bufferEnd);

/// The text of a dialect type or attribute from `start` (its mnemonic): an
/// identifier and, when a `<` follows at once, everything up to the
/// matching `>` (strings skipped).
StringRef scanDialectSymbolText(const char *start, const char *bufferEnd);

/// The AsmParser operations shared by the dialect and operation parsers,
/// implemented over a Parser.
template <typename BaseT>
class AsmParserImpl : public BaseT {
public:
  AsmParserImpl(Parser &parser, const char *nameLoc) : parser(parser), nameLoc(nameLoc) {}

  KovaContext *getContext() const override { return parser.getContext(); }
  SMLoc getCurrentLocation() override { return SMLoc::getFromPointer(parser.getToken().getLoc()); }
  SMLoc getNameLoc() const override { return SMLoc::getFromPointer(nameLoc); }
  Location getEncodedSourceLoc(SMLoc loc) override { return parser.getLocation(loc.getPointer()); }
  InFlightDiagnostic emitError(SMLoc loc, StringRef message = {}) override {
    return parser.emitError(loc.getPointer(), message);
  }

#define KOVA_ASM_PUNCTUATION(NAME, KIND)                                       \
  ParseResult parse##NAME() override {                                         \
    return parser.parseToken(Token::KIND);                                     \
  }                                                                            \
  ParseResult parseOptional##NAME() override {                                 \
    return ParseResult(parser.consumeIf(Token::KIND) ? success() : failure()); \
  }
  KOVA_ASM_PUNCTUATION(Arrow, arrow)
  KOVA_ASM_PUNCTUATION(LBrace, l_brace)
  KOVA_ASM_PUNCTUATION(RBrace, r_brace)
  KOVA_ASM_PUNCTUATION(Colon, colon)
  KOVA_ASM_PUNCTUATION(Comma, comma)
  KOVA_ASM_PUNCTUATION(Equal, equal)
  KOVA_ASM_PUNCTUATION(Less, less)
  KOVA_ASM_PUNCTUATION(Greater, greater)
  KOVA_ASM_PUNCTUATION(LParen, l_paren)
  KOVA_ASM_PUNCTUATION(RParen, r_paren)
  KOVA_ASM_PUNCTUATION(LSquare, l_square)
  KOVA_ASM_PUNCTUATION(RSquare, r_square)
  KOVA_ASM_PUNCTUATION(Question, question)
  KOVA_ASM_PUNCTUATION(Star, star)
#undef KOVA_ASM_PUNCTUATION

  ParseResult parseKeyword(StringRef keyword, StringRef msg = "") override {
    if (parser.getToken().isKeyword(keyword)) {
      parser.consumeToken();
      return success();
    }
    return parser.emitExpected(quoted(keyword)) << msg;
  }
  ParseResult parseOptionalKeyword(StringRef keyword) override {
    if (!parser.getToken().isKeyword(keyword))
      return failure();
    parser.consumeToken();
    return success();
  }
  ParseResult parseOptionalKeyword(StringRef *keyword) override {
    if (parser.getToken().isNot(Token::bare_identifier))
      return failure();
    *keyword = parser.getToken().getSpelling();
    parser.consumeToken();
    return success();
  }
  ParseResult parseOptionalKeyword(StringRef *keyword, ArrayRef<StringRef> allowedValues) override {
    if (parser.getToken().isNot(Token::bare_identifier))
      return failure();
    StringRef word = parser.getToken().getSpelling();
    for (StringRef allowed : allowedValues) {
      if (word == allowed) {
        *keyword = word;
        parser.consumeToken();
        return success();
      }
    }
    return failure();
  }
  ParseResult parseOptionalKeywordOrString(std::string *result) override {
    if (parser.getToken().is(Token::bare_identifier)) {
      *result = std::string(parser.getToken().getSpelling());
      parser.consumeToken();
      return success();
    }
    return parseOptionalString(result);
  }
  ParseResult parseOptionalString(std::string *string) override {
    if (parser.getToken().isNot(Token::string))
      return failure();
    *string = parser.getToken().getStringValue();
    parser.consumeToken();
    return success();
  }

  OptionalParseResult parseOptionalInteger(ruda::APInt &result) override {
    const Token &tok = parser.getToken();
    if (tok.isNot(Token::integer) && tok.isNot(Token::minus))
      return std::nullopt;
    NumberLiteral lit;
    if (failed(parser.parseNumberLiteral(lit)))
      return failure();
    if (lit.tok.isNot(Token::integer))
      return parser.emitError(lit.tok.getLoc(), "expected integer value");
    FailureOr<ruda::APInt> value = parser.buildIntegerValue(lit, parser.builder.getI64Type());
    if (failed(value))
      return failure();
    result = *value;
    return success();
  }
  ParseResult parseFloat(double &result) override {
    ruda::APFloat value(0.0);
    if (failed(parseFloat(ruda::APFloat::IEEEdouble(), value)))
      return failure();
    result = value.convertToDouble();
    return success();
  }
  ParseResult parseFloat(const ruda::fltSemantics &semantics, ruda::APFloat &result) override;

  ParseResult parseType(Type &result) override {
    result = parser.parseType();
    return ParseResult(result ? success() : failure());
  }
  OptionalParseResult parseOptionalType(Type &result) override {
    return parser.parseOptionalType(result);
  }
  ParseResult parseColonType(Type &result) override {
    if (failed(parser.parseToken(Token::colon)))
      return failure();
    return parseType(result);
  }
  ParseResult parseColonTypeList(ruda::SmallVectorImpl<Type> &result) override {
    if (failed(parser.parseToken(Token::colon)))
      return failure();
    return parser.parseTypeList(result);
  }
  ParseResult parseTypeList(ruda::SmallVectorImpl<Type> &result) override {
    return parser.parseTypeList(result);
  }
  ParseResult parseArrowTypeList(ruda::SmallVectorImpl<Type> &result) override {
    if (failed(parser.parseToken(Token::arrow)))
      return failure();
    return parser.parseFunctionResultTypes(result);
  }
  ParseResult parseOptionalArrowTypeList(ruda::SmallVectorImpl<Type> &result) override {
    if (!parser.consumeIf(Token::arrow))
      return success();
    return parser.parseFunctionResultTypes(result);
  }
  ParseResult parseDimensionList(ruda::SmallVectorImpl<int64_t> &dimensions,
                                 bool allowDynamic = true, bool withTrailingX = true) override {
    return parser.parseDimensionListRanked(dimensions, allowDynamic, withTrailingX);
  }
  ParseResult parseXInDimensionList() override {
    parser.relexInDimensionMode();
    return parser.parseToken(Token::dim_x);
  }

  ParseResult parseAttribute(Attribute &result, Type type = {}) override {
    result = parser.parseAttribute(type);
    return ParseResult(result ? success() : failure());
  }
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {}) override {
    return parser.parseOptionalAttribute(result, type);
  }
  ParseResult parseOptionalAttrDict(NamedAttrList &result) override {
    if (parser.getToken().isNot(Token::l_brace))
      return success();
    return parser.parseAttributeDict(result);
  }
  ParseResult parseSymbolName(StringAttr &result) override {
    OptionalParseResult parsed = parseOptionalSymbolName(result);
    if (!parsed.has_value())
      return parser.emitExpected("valid '@'-identifier for symbol name");
    return *parsed;
  }
  OptionalParseResult parseOptionalSymbolName(StringAttr &result) override {
    if (parser.getToken().isNot(Token::at_identifier))
      return std::nullopt;
    result = parser.builder.getStringAttr(parser.getToken().getSymbolReference());
    parser.consumeToken();
    return success();
  }

  ParseResult parseCommaSeparatedList(AsmParser::Delimiter delimiter,
                                      ruda::function_ref<ParseResult()> parseElementFn,
                                      StringRef contextMessage = {}) override;

protected:
  Parser &parser;
  const char *nameLoc;
};

extern template class AsmParserImpl<DialectAsmParser>;
extern template class AsmParserImpl<OpAsmParser>;

/// Parses the body of a dialect type or attribute (`shape<3>` after
/// `!tosa.`).
class DialectAsmParserImpl : public AsmParserImpl<DialectAsmParser> {
public:
  /// `mnemonic` points at the text after `!<namespace>.`.
  DialectAsmParserImpl(Parser &parser, const char *nameLoc, const char *mnemonic)
      : AsmParserImpl<DialectAsmParser>(parser, nameLoc), mnemonic(mnemonic) {}
  /// Found on request only: the scan to the closing `>` costs a pass over
  /// the parameters.
  StringRef getFullSymbolSpec() const override {
    StringRef buffer = parser.state.lex.getBuffer();
    return scanDialectSymbolText(mnemonic, buffer.data() + buffer.size());
  }

private:
  const char *mnemonic;
};

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_IR_PARSERSTATE_H
