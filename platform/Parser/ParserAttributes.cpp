// Parsing of attributes (numbers, booleans, strings, arrays, dictionaries,
// dense arrays, symbol references, types, dialect attributes) and of
// locations. Dense element literals are in ParserDense.cpp.
#include "ParserState.h"

#include "kova/IR/Dialect.h"

#include <cstring>

using namespace kova;
using namespace kova::detail;

//===----------------------------------------------------------------------===//
// Numbers
//===----------------------------------------------------------------------===//

ParseResult Parser::parseNumberLiteral(NumberLiteral &result) {
  // The location is taken before the optional minus, so an error about `-5` points at the sign.
  // The sign is kept as a flag and tok holds the unsigned digits, which is why the build methods
  // below apply the sign themselves. No range is checked here, because the target type may not
  // have been read yet.
  result.loc = getToken().getLoc();
  result.negative = consumeIf(Token::minus);
  // A minus that was already consumed is not put back, so a caller has to treat this failure as
  // final and not try another reading of the same text.
  if (getToken().isNot(Token::integer) && getToken().isNot(Token::floatliteral))
    return emitExpected("integer or float literal");
  result.tok = getToken();
  consumeToken();
  return success();
}

// A hex literal arrives as an integer token with at least one character after the `0x`.
// buildFloatValue uses this to tell a bit pattern from a plain number: for f32, `0x3F800000` is
// the pattern of 1.0, while `1065353216` is converted as that numeric value.
static bool isHexLiteral(const Token &tok) {
  StringRef s = tok.getSpelling();
  return tok.is(Token::integer) && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// Puts the sign back in front of the digits, for diagnostics and for the one conversion in
// buildFloatValue that needs it in the text. The spelling is appended with its length because a
// StringRef need not end in a null character.
static std::string literalText(const NumberLiteral &lit) {
  std::string text = lit.negative ? "-" : "";
  text.append(lit.tok.getSpelling().data(), lit.tok.getSpelling().size());
  return text;
}

// Gives an integer of the width of `type`, or failure after an error. A type that is not an
// IntegerType, such as index, keeps the defaults of 64 bits and no signedness. The range is
// checked on the unsigned magnitude before negating, so the check itself cannot overflow.
FailureOr<ruda::APInt> Parser::buildIntegerValue(const NumberLiteral &lit, Type type) {
  if (lit.tok.is(Token::floatliteral))
    return emitError(lit.loc, "floating point literal '")
           << literalText(lit) << "' is not valid for integer type '" << type << "'";
  unsigned width = 64;
  bool isSigned = false, isUnsigned = false;
  if (auto intType = ruda::dyn_cast<IntegerType>(type)) {
    width = intType.getWidth();
    isSigned = intType.isSigned();
    isUnsigned = intType.isUnsigned();
  }
  if (width > 64)
    return emitError(lit.loc, "integer values wider than 64 bits are not supported (type '")
           << type << "')";
  // An empty optional means the digits have no 64-bit value. It is reported with the same message
  // as a number too large for a narrower type.
  std::optional<uint64_t> magnitude = lit.tok.getUInt64IntegerValue();
  auto outOfRange = [&]() {
    return emitError(lit.loc, "integer literal '")
           << literalText(lit) << "' does not fit in type '" << type << "'";
  };
  if (!magnitude)
    return outOfRange();
  uint64_t mag = *magnitude;
  // Largest magnitude of a non-negative value and of a negative one.
  uint64_t widthMask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
  // A signless type accepts the signed and the unsigned range together: i8 has the mask 255 and
  // takes -128 to 255. A signed 8-bit type takes -128 to 127 and an unsigned one 0 to 255. The
  // mask handles width 64 apart because shifting a 64-bit value by 64 is undefined.
  uint64_t maxPositive = isSigned ? widthMask >> 1 : widthMask;
  uint64_t maxNegative = isUnsigned ? 0 : (uint64_t(1) << (width - 1));
  if (lit.negative) {
    if (isUnsigned)
      return emitError(lit.loc, "negative integer literal '")
             << literalText(lit) << "' is not valid for unsigned type '" << type << "'";
    if (mag > maxNegative)
      return outOfRange();
    // Negates in unsigned arithmetic, which is defined even for the magnitude 2^63, where negating
    // an int64_t would overflow. For `-128` as i8, ~128 + 1 is 0xFFFFFFFFFFFFFF80, whose low byte
    // is 0x80.
    return ruda::APInt(width, ~mag + 1);
  }
  if (mag > maxPositive)
    return outOfRange();
  return ruda::APInt(width, mag);
}

// `type` must already be known to be a FloatType, since the cast below does not tolerate anything
// else; the callers test for it first. The literal may be an integer token too, so `1` is accepted
// where a float is wanted.
FailureOr<ruda::APFloat> Parser::buildFloatValue(const NumberLiteral &lit, Type type) {
  const ruda::fltSemantics &semantics = ruda::cast<FloatType>(type).getFloatSemantics();
  unsigned width = ruda::APFloat::getSizeInBits(semantics);
  if (isHexLiteral(lit.tok)) {
    // A bit pattern of the format.
    if (lit.negative)
      return emitError(lit.loc, "hexadecimal float literal must not have a sign");
    std::optional<uint64_t> bits = lit.tok.getUInt64IntegerValue();
    // The width is tested first because a shift by 64 or more would be undefined. For f16,
    // `0x3C00` passes, while `0x13C00` is refused because shifting it right by 16 leaves 1.
    if (!bits || (width < 64 && *bits >> width))
      return emitError(lit.loc, "hexadecimal float literal '")
             << lit.tok.getSpelling() << "' does not fit in type '" << type << "'";
    return ruda::APFloat(semantics, ruda::APInt(width, *bits));
  }
  ruda::APFloat value = ruda::APFloat::getZero(semantics);
  // For formats that can represent a sign, the digits are converted alone and the sign is flipped
  // afterwards. For the others the minus is left in the text, so that convertFromString decides
  // what a negative input means.
  FailureOr<ruda::APFloat::opStatus> status =
      lit.negative && !ruda::APFloat::semanticsHasSignedRepr(semantics)
          ? value.convertFromString(literalText(lit), ruda::APFloat::rmNearestTiesToEven)
          : value.convertFromString(lit.tok.getSpelling(), ruda::APFloat::rmNearestTiesToEven);
  // Failure here means the text could not be converted. The opStatus inside a successful result is
  // not examined, so a decimal with no exact representation, such as 0.1, is simply rounded to
  // nearest.
  if (failed(status))
    return emitError(lit.loc, "invalid float literal '") << literalText(lit) << "'";
  // Flipping the sign bit also keeps the sign of zero in IEEE formats: `-0.0` becomes negative
  // zero, not plain zero.
  if (lit.negative && ruda::APFloat::semanticsHasSignedRepr(semantics))
    value.changeSign();
  return value;
}

// Chooses between the two build methods by type, not by how the number is spelled, so `1` with
// type f32 gives a FloatAttr and `1.0` with type i32 is an error. Without a type, `1.0` becomes
// f64 and `1` becomes i64. A null result means an error was emitted.
Attribute Parser::buildNumberAttr(const NumberLiteral &lit, Type type) {
  if (!type)
    type =
        lit.tok.is(Token::floatliteral) ? Type(builder.getF64Type()) : Type(builder.getI64Type());
  if (type.isIntOrIndex()) {
    FailureOr<ruda::APInt> value = buildIntegerValue(lit, type);
    if (failed(value))
      return Attribute();
    return IntegerAttr::get(type, *value);
  }
  if (ruda::isa<FloatType>(type)) {
    FailureOr<ruda::APFloat> value = buildFloatValue(lit, type);
    if (failed(value))
      return Attribute();
    return FloatAttr::get(type, *value);
  }
  emitError(lit.loc, "number literal of type '") << type << "': expected an integer or float type";
  return Attribute();
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

namespace {
/// Exits one nesting level when it goes out of scope.
struct NestingExit {
  // Must be created only after enterNesting succeeded, so that enters and exits stay paired on
  // every return path of the enclosing scope.
  Parser &parser;
  ~NestingExit() { parser.exitNesting(); }
};
}  // namespace

// The mandatory form of parseOptionalAttribute. That method has three outcomes, and here "nothing
// recognised" turns into an error while a failure passes through without a second message. Callers
// see a null Attribute in both cases.
Attribute Parser::parseAttribute(Type type) {
  Attribute result;
  OptionalParseResult parsed = parseOptionalAttribute(result, type);
  if (!parsed.has_value()) {
    const Token &tok = getToken();
    if (tok.is(Token::bare_identifier))
      emitError(tok.getLoc(), "unknown attribute '") << tok.getSpelling() << "'";
    else
      emitExpected("attribute value");
    return Attribute();
  }
  return succeeded(*parsed) ? result : Attribute();
}

// Chooses the form of attribute from the current token. No value means that no attribute starts
// here; failure means one did start and was bad. `type` is a hint from the caller that matters for
// numbers and dialect attributes; the other forms ignore it.
OptionalParseResult Parser::parseOptionalAttribute(Attribute &result, Type type) {
  const Token &tok = getToken();
  auto done = [&](Attribute attr) -> OptionalParseResult {
    result = attr;
    return ParseResult(attr ? success() : failure());
  };
  switch (tok.getKind()) {
    case Token::integer:
    case Token::floatliteral:
    case Token::minus: {
      NumberLiteral lit;
      if (failed(parseNumberLiteral(lit)))
        return failure();
      // A `: type` suffix is read only if the caller gave no type. With a given type the colon
      // stays in the stream for the caller. So `[1 : i8, 2]` holds an i8 and an i64, because array
      // elements are parsed without a hint.
      if (!type && consumeIf(Token::colon)) {
        type = parseType();
        if (!type)
          return failure();
      }
      return done(buildNumberAttr(lit, type));
    }
    case Token::string: {
      std::string value = tok.getStringValue();
      consumeToken();
      return done(builder.getStringAttr(value));
    }
    case Token::l_square: {
      const char *loc = tok.getLoc();
      if (failed(enterNesting(loc)))
        return failure();
      NestingExit exit{*this};
      consumeToken();
      ruda::SmallVector<Attribute, 8> elements;
      // The check for `]` comes first so that `[]` gives an empty array. After a comma another
      // element is required, so `[1, ]` is an error.
      if (!consumeIf(Token::r_square)) {
        do {
          Attribute element = parseAttribute();
          if (!element)
            return failure();
          elements.push_back(element);
        } while (consumeIf(Token::comma));
        if (failed(parseToken(Token::r_square, "in array attribute")))
          return failure();
      }
      return done(ArrayAttr::get(getContext(), elements));
    }
    case Token::l_brace: {
      NamedAttrList attrs;
      if (failed(parseAttributeDict(attrs)))
        return failure();
      return done(attrs.getDictionary(getContext()));
    }
    case Token::at_identifier:
      return done(parseSymbolRefAttr());
    case Token::hash_identifier:
      return done(parseExtendedAttr(type));
    case Token::bare_identifier: {
      StringRef word = tok.getSpelling();
      if (word == "true" || word == "false") {
        consumeToken();
        return done(BoolAttr::get(getContext(), word == "true"));
      }
      if (word == "unit") {
        consumeToken();
        return done(UnitAttr::get(getContext()));
      }
      if (word == "dense")
        return done(parseDenseElementsAttr());
      if (word == "dense_resource")
        return done(parseDenseResourceAttr());
      if (word == "array")
        return done(parseDenseArrayAttr());
      if (word == "loc") {
        LocationAttr loc;
        if (failed(parseLocation(loc)))
          return failure();
        return done(loc);
      }
      // A word that is no attribute keyword may still name a type, such as `i32`, so it goes on to
      // the type parser below, as do token kinds without a case of their own.
      break;
    }
    default:
      break;
  }
  Type asType;
  OptionalParseResult parsedType = parseOptionalType(asType);
  if (!parsedType.has_value())
    return std::nullopt;
  if (failed(*parsedType))
    return failure();
  return done(TypeAttr::get(asType));
}

// Appends the entries of a `{...}` to `attrs`. They are gathered in a separate list first, so
// `attrs` is unchanged on failure and the duplicate check covers the names in this text, not those
// the caller already had.
ParseResult Parser::parseAttributeDict(NamedAttrList &attrs) {
  // The same text always gives the same dictionary: reuse it when seen
  // before.
  const Token tok = getToken();
  StringRef buffer = state.lex.getBuffer();
  StringRef text = tok.is(Token::l_brace)
                       ? scanBalancedOnLine(tok.getLoc(), buffer.data() + buffer.size(), '{', '}',
                                            kMaxCachedTextSize)
                       : StringRef();
  if (!text.empty()) {
    auto cached = state.dictionariesByText.find(text);
    if (cached != state.dictionariesByText.end()) {
      // On a hit the lexer is moved to just behind the closing brace and the next token is loaded,
      // which leaves the parser where a full parse of the same text would have left it.
      state.lex.resetInto(tok, text.data() + text.size());
      consumeToken();
      attrs.append(cached->second.getValue());
      return success();
    }
  }
  NamedAttrList parsed;
  if (failed(parseAttributeDictUncached(parsed)))
    return failure();
  // The text is stored only if the parse ended exactly where the brace scan did. Otherwise the
  // scan and the grammar disagreed about the closing brace, and the key would not match the
  // dictionary parsed. Failed parses returned above and are never stored.
  if (!text.empty() && state.prevTokenEnd == text.data() + text.size())
    state.dictionariesByText[text] = parsed.getDictionary(getContext());
  attrs.append(parsed.getAttrs());
  return success();
}

ParseResult Parser::parseAttributeDictUncached(NamedAttrList &attrs) {
  const char *openLoc = getToken().getLoc();
  if (failed(enterNesting(openLoc)))
    return failure();
  NestingExit exit{*this};
  if (failed(parseToken(Token::l_brace)))
    return failure();
  if (consumeIf(Token::r_brace))
    return success();
  // The written order and position of each name are kept beside the attributes, because an entry
  // in the list has no source location to report.
  ruda::SmallVector<std::pair<const char *, std::string>, 8> names;
  do {
    const Token &tok = getToken();
    std::string name;
    if (tok.is(Token::bare_identifier))
      name = std::string(tok.getSpelling());
    else if (tok.is(Token::string))
      name = tok.getStringValue();
    else
      return emitExpected("attribute name");
    if (name.empty())
      return emitError(tok.getLoc(), "attribute name must not be empty");
    names.emplace_back(tok.getLoc(), name);
    consumeToken();
    Attribute value;
    if (consumeIf(Token::equal)) {
      value = parseAttribute();
      if (!value)
        return failure();
    } else {
      // A name without `=` is a flag: `{a, b = 1}` gives `a` a unit attribute.
      value = UnitAttr::get(getContext());
    }
    attrs.append(name, value);
  } while (consumeIf(Token::comma));
  if (failed(parseToken(Token::r_brace, "in attribute dictionary")))
    return failure();

  // Names must be unique; report the second occurrence.
  if (std::optional<NamedAttribute> dup = attrs.findDuplicate()) {
    StringRef dupName = dup->getName().getValue();
    const char *where = openLoc;
    unsigned seen = 0;
    // Walks the names in source order until the second match. In `{a = 1, b, a = 2}` seen reaches
    // 2 at the last name, so the error points there and not at the first `a`.
    for (auto &[loc, text] : names) {
      if (text == dupName && ++seen == 2) {
        where = loc;
        break;
      }
    }
    return emitError(where, "duplicate key '") << dupName << "' in dictionary attribute";
  }
  return success();
}

// Parses `array<i16: 1, -1>` into packed element data. The element type comes first, so each
// number is converted and stored at once, with no second pass as dense literals need. `array<i16>`
// without a colon is the empty array; after a colon at least one element is required.
Attribute Parser::parseDenseArrayAttr() {
  consumeToken();  // array
  const char *lessLoc = getToken().getLoc();
  if (failed(parseToken(Token::less, "after 'array'")))
    return Attribute();
  if (failed(enterNesting(lessLoc)))
    return Attribute();
  NestingExit exit{*this};
  const char *typeLoc = getToken().getLoc();
  Type elementType = parseType();
  if (!elementType)
    return Attribute();
  bool isFloat = elementType.isF32() || elementType.isF64();
  bool isInt = elementType.isSignlessInteger(1) || elementType.isSignlessInteger(8) ||
               elementType.isSignlessInteger(16) || elementType.isSignlessInteger(32) ||
               elementType.isSignlessInteger(64);
  if (!isFloat && !isInt) {
    emitError(typeLoc, "unsupported element type '")
        << elementType << "' of array attribute: expected i1, i8, i16, i32, i64, f32 or f64";
    return Attribute();
  }
  // An i1 takes a whole byte per element; dividing its width by 8 would give 0.
  size_t bytes = elementType.isInteger(1) ? 1 : elementType.getIntOrFloatBitWidth() / 8;
  std::vector<char> raw;
  int64_t count = 0;
  if (consumeIf(Token::colon)) {
    do {
      const Token &tok = getToken();
      uint64_t bits = 0;
      if (elementType.isInteger(1) && (tok.isKeyword("true") || tok.isKeyword("false"))) {
        bits = tok.isKeyword("true");
        consumeToken();
      } else {
        NumberLiteral lit;
        if (failed(parseNumberLiteral(lit)))
          return Attribute();
        if (isFloat) {
          FailureOr<ruda::APFloat> value = buildFloatValue(lit, elementType);
          if (failed(value))
            return Attribute();
          bits = value->bitcastToAPInt().getZExtValue();
        } else {
          FailureOr<ruda::APInt> value = buildIntegerValue(lit, elementType);
          if (failed(value))
            return Attribute();
          bits = value->getZExtValue();
        }
      }
      // Grows the buffer by one element and copies the low bytes of `bits` into it. For
      // `array<i16: 1, -1>` this gives 01 00 FF FF and a count of 2.
      size_t offset = raw.size();
      raw.resize(offset + bytes);
      std::memcpy(raw.data() + offset, &bits, bytes);  // little-endian host
      ++count;
    } while (consumeIf(Token::comma));
  }
  if (failed(parseToken(Token::greater, "in array attribute")))
    return Attribute();
  return DenseArrayAttr::get(getContext(), elementType, count, raw);
}

Attribute Parser::parseSymbolRefAttr() {
  std::string root = getToken().getSymbolReference();
  consumeToken();
  ruda::SmallVector<FlatSymbolRefAttr, 2> nested;
  // `@a::@b`: two colons written together, then another symbol.
  StringRef buffer = state.lex.getBuffer();
  const char *end = buffer.data() + buffer.size();
  // Looks at the raw text before consuming anything, because the lexer delivers `::` as two colon
  // tokens. A single colon, as in `@a : i32`, is left for the caller. The bound on `end` is tested
  // first, so the two characters after the colon are read only inside the buffer.
  while (getToken().is(Token::colon) && getToken().getLoc() + 2 < end &&
         getToken().getLoc()[1] == ':' && getToken().getLoc()[2] == '@') {
    consumeToken();
    consumeToken(Token::colon);
    if (getToken().isNot(Token::at_identifier)) {
      emitExpected("symbol reference after '::'");
      return Attribute();
    }
    nested.push_back(SymbolRefAttr::get(getContext(), getToken().getSymbolReference()));
    consumeToken();
  }
  if (nested.empty())
    return SymbolRefAttr::get(getContext(), root);
  return SymbolRefAttr::get(getContext(), root, nested);
}

// Parses `#dialect.rest` by handing everything after the first dot to the dialect. A name without
// a dot, or with nothing before it, is rejected here.
Attribute Parser::parseExtendedAttr(Type type) {
  const Token tok = getToken();
  StringRef spelling = tok.getNameWithoutSigil();
  size_t dot = spelling.find('.');
  if (dot == StringRef::npos || dot == 0) {
    emitError(tok.getLoc(), "unknown attribute '") << tok.getSpelling() << "'";
    return Attribute();
  }
  StringRef ns = spelling.take_front(dot);
  Dialect *dialect = getContext()->getLoadedDialect(ns);
  if (!dialect)
    dialect = getContext()->getOrLoadDialect(ns);
  if (!dialect) {
    emitError(tok.getLoc(), "unknown dialect '")
        << ns << "' in attribute '" << tok.getSpelling() << "'";
    return Attribute();
  }
  if (failed(enterNesting(tok.getLoc())))
    return Attribute();
  NestingExit exit{*this};
  // Skips the sigil, the namespace and the dot. For `#foo.bar` dot is 3, so this is offset 5, the
  // `b`. The lexer restarts there because the whole name was one token, and the dialect needs
  // `bar` as a token of its own.
  const char *mnemonic = tok.getLoc() + 1 + dot + 1;
  state.lex.resetInto(tok, mnemonic);
  consumeToken();
  DialectAsmParserImpl dialectParser(*this, tok.getLoc(), mnemonic);
  Attribute attr = dialect->parseAttribute(dialectParser, type);
  // A dialect may return null without a message; this emits one if no error has been recorded, so
  // the failure does not pass silently.
  if (!attr && !state.hadError)
    emitError(tok.getLoc(), "failed to parse attribute '") << tok.getSpelling() << "'";
  return attr;
}

//===----------------------------------------------------------------------===//
// Locations
//===----------------------------------------------------------------------===//

ParseResult Parser::parseLocation(LocationAttr &result) {
  // Expects `loc` as the current token. The parentheses are handled here and the contents by
  // parseLocationInstance, so nested locations are written without a further `loc(...)`.
  consumeToken();  // loc
  const char *openLoc = getToken().getLoc();
  if (failed(parseToken(Token::l_paren, "in location")))
    return failure();
  if (failed(parseLocationInstance(result)))
    return failure();
  (void)openLoc;
  return parseToken(Token::r_paren, "in location");
}

ParseResult Parser::parseOptionalTrailingLocation(std::optional<Location> &result) {
  // Success covers both cases: if no location follows, `result` keeps what it held and no token is
  // consumed.
  if (!getToken().isKeyword("loc"))
    return success();
  LocationAttr loc;
  if (failed(parseLocation(loc)))
    return failure();
  result = Location(loc);
  return success();
}

// Parses one location without its `loc(...)` wrapper. It calls itself for the parts of a fused
// location and the child of a named one, and each call enters a nesting level so that deep input
// meets the parser's nesting check.
ParseResult Parser::parseLocationInstance(LocationAttr &result) {
  const char *loc = getToken().getLoc();
  if (failed(enterNesting(loc)))
    return failure();
  NestingExit exit{*this};
  const Token &tok = getToken();
  if (tok.isKeyword("unknown")) {
    consumeToken();
    result = UnknownLoc::get(getContext());
    return success();
  }
  if (tok.isKeyword("fused")) {
    consumeToken();
    Attribute metadata;
    if (consumeIf(Token::less)) {
      metadata = parseAttribute();
      if (!metadata || failed(parseToken(Token::greater, "after fused location metadata")))
        return failure();
    }
    if (failed(parseToken(Token::l_square, "in fused location")))
      return failure();
    ruda::SmallVector<Location, 4> locations;
    if (!consumeIf(Token::r_square)) {
      do {
        LocationAttr element;
        if (failed(parseLocationInstance(element)))
          return failure();
        locations.push_back(Location(element));
      } while (consumeIf(Token::comma));
      if (failed(parseToken(Token::r_square, "in fused location")))
        return failure();
    }
    result = LocationAttr(FusedLoc::get(getContext(), locations, metadata));
    return success();
  }
  if (tok.isNot(Token::string))
    return emitExpected("location");
  std::string text = tok.getStringValue();
  consumeToken();
  if (consumeIf(Token::colon)) {
    // "file":line:col
    unsigned numbers[2];
    // The first colon is already consumed, so only the second round expects one: `"f":3:7` reads
    // 3, then the colon, then 7.
    for (int i = 0; i < 2; ++i) {
      if (i == 1 && failed(parseToken(Token::colon, "in file location")))
        return failure();
      const Token &num = getToken();
      std::optional<uint64_t> value =
          num.is(Token::integer) ? num.getUInt64IntegerValue() : std::nullopt;
      if (!value)
        return emitExpected(i == 0 ? "line number in file location"
                                   : "column number in file location");
      if (*value > 0xFFFFFFFFu)
        return emitError(num.getLoc(), "line or column number too large");
      numbers[i] = unsigned(*value);
      consumeToken();
    }
    result = FileLineColLoc::get(getContext(), text, numbers[0], numbers[1]);
    return success();
  }
  // "name" or "name"(child)
  StringAttr name = builder.getStringAttr(text);
  if (consumeIf(Token::l_paren)) {
    LocationAttr child;
    if (failed(parseLocationInstance(child)) ||
        failed(parseToken(Token::r_paren, "after name location")))
      return failure();
    result = NameLoc::get(name, Location(child));
    return success();
  }
  result = NameLoc::get(name);
  return success();
}
