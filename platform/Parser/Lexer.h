// The lexer of the Kova textual IR form: splits a buffer into tokens, each
// with its line and column, and turns literal tokens into values.
//
// The lexer never recurses and never allocates per token; a token is a view
// into the buffer. On malformed input it returns an `error` token located at
// the offending character and keeps the message for the parser to report.
#ifndef KOVA_PLATFORM_IR_LEXER_H
#define KOVA_PLATFORM_IR_LEXER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ruda/StringRef.h"

namespace kova::detail {

using ruda::StringRef;

class Token {
public:
  enum Kind : uint8_t {
    eof,
    error,
    // Identifiers; the spelling includes the sigil.
    bare_identifier,         // foo, tosa.add, f32, x3xf32
    percent_identifier,      // %0, %arg0
    caret_identifier,        // ^bb0
    at_identifier,           // @sym, @"quoted name"
    exclamation_identifier,  // !tosa.shape
    hash_identifier,         // #tosa.nan_mode, #1
    // Literals.
    integer,       // 42, 0x2A
    floatliteral,  // 1.5, 2., 1.0e-3
    string,        // "text", spelling includes the quotes
    // Punctuation.
    l_paren,
    r_paren,
    l_square,
    r_square,
    l_brace,
    r_brace,
    less,
    greater,
    comma,
    colon,
    equal,
    arrow,
    question,
    star,
    minus,
    plus,
    // Only in dimension-list mode: the `x` between sizes.
    dim_x,
  };

  Token() = default;
  Token(Kind kind, StringRef spelling, uint32_t line, uint32_t column)
      : spelling(spelling), line(line), column(column), kind(kind) {}

  Kind getKind() const { return kind; }
  bool is(Kind k) const { return kind == k; }
  bool isNot(Kind k) const { return kind != k; }
  template <typename... Ks>
  bool isAny(Kind k, Ks... ks) const {
    return kind == k || ((kind == ks) || ...);
  }
  /// A bare identifier spelled exactly `word`.
  bool isKeyword(StringRef word) const { return kind == bare_identifier && spelling == word; }

  StringRef getSpelling() const { return spelling; }
  const char *getLoc() const { return spelling.data(); }
  const char *getEndLoc() const { return spelling.data() + spelling.size(); }
  uint32_t getLine() const { return line; }
  uint32_t getColumn() const { return column; }

  /// The value of an integer token, decimal or hex; none when it does not fit
  /// in 64 bits.
  std::optional<uint64_t> getUInt64IntegerValue() const;
  /// The unescaped contents of a string token (quotes removed).
  std::string getStringValue() const;
  /// The name of an `@` token, unquoted and unescaped.
  std::string getSymbolReference() const;
  /// The spelling without its sigil: `%x` -> `x`, `!tosa.shape` -> `tosa.shape`.
  StringRef getNameWithoutSigil() const { return spelling.substr(1); }

  /// A printable name of a token kind, for messages (`')'`, `integer`).
  static const char *getKindName(Kind kind);

private:
  StringRef spelling;
  uint32_t line = 0;
  uint32_t column = 0;
  Kind kind = eof;
};

class Lexer {
public:
  /// The buffer must outlive the lexer and every token taken from it.
  explicit Lexer(StringRef buffer);

  /// The next token in normal mode.
  Token lexToken() { return lexImpl(false); }
  /// The next token in dimension-list mode: a decimal integer is digits only,
  /// `x` is a `dim_x` token, `?` and `*` are punctuation; anything else lexes
  /// as in normal mode. `2x?x0x3xf32` gives 2 x ? x 0 x 3 x f32.
  Token lexDimensionToken() { return lexImpl(true); }

  /// Moves the lexer back to the start of `tok`, so it can be lexed again in
  /// another mode.
  void resetTo(const Token &tok);
  /// Moves the lexer to `ptr`, which lies on `tok`'s line at or after its
  /// start (e.g. into a dialect type's name).
  void resetInto(const Token &tok, const char *ptr);

  /// The message of the last `error` token.
  const std::string &getErrorMessage() const { return errorMessage; }
  StringRef getBuffer() const { return StringRef(bufferStart, bufferEnd - bufferStart); }

private:
  Token lexImpl(bool dimensionMode);
  Token makeToken(Token::Kind kind, const char *start) const;
  Token makeError(const char *at, std::string message);
  void skipWhitespaceAndComments();
  Token lexIdentifier(const char *start);
  Token lexPrefixed(const char *start, Token::Kind kind);
  Token lexAtIdentifier(const char *start);
  Token lexNumber(const char *start, bool dimensionMode);
  Token lexString(const char *start);
  /// Scans a string body after the opening quote; returns the closing quote
  /// or null (with the error already recorded).
  const char *scanStringBody(const char *quote, Token *errorOut);

  const char *bufferStart;
  const char *bufferEnd;
  const char *cur;
  const char *lineStart;
  uint32_t line = 1;
  std::string errorMessage;
};

/// Decodes `hex` (an even number of hex digits, no prefix) into `out`, which
/// holds hex.size()/2 bytes. Returns the index of the first invalid digit, or
/// npos when all are valid.
size_t decodeHexBytes(StringRef hex, uint8_t *out);

/// True for characters that may continue a bare identifier.
inline bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

/// True when `name` lexes as one bare identifier (so it may be printed
/// without quotes).
bool isBareIdentifier(StringRef name);

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_IR_LEXER_H
