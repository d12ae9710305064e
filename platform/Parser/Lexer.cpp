// Tokenizer of the textual IR form and the conversions of literal tokens.
#include "Lexer.h"

#include "ruda/Compiler.h"

#include <charconv>
#include <cstring>

using namespace kova::detail;

namespace {
// Cuts the buffer into tokens on demand: lexImpl skips blanks and comments, consumes one character
// and picks a scanner by it, the scanner moves the shared cursor cur, and makeToken spans from the
// start to cur. The line state (line, lineStart) changes only while blanks are skipped or on a
// reset, which works because no token contains a newline. An error puts cur back at the fault and
// leaves its text in errorMessage. The literal conversions run later on a token's spelling and
// rely on what the scanner has already checked.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Value of a hex digit, or -1.
constexpr int8_t hexValue(unsigned char c) {
  return c >= '0' && c <= '9'   ? int8_t(c - '0')
         : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                                : int8_t(-1);
}

// Built at compile time with an entry for all 256 byte values, so a lookup needs no range check.
// Non-digits hold -1, which lets callers test validity by sign.
struct HexTable {
  int8_t v[256];
  constexpr HexTable() : v() {
    for (int i = 0; i < 256; ++i)
      v[i] = hexValue(static_cast<unsigned char>(i));
  }
};
constexpr HexTable hexTable;

bool isHexDigit(char c) {
  // The cast matters where char is signed: a byte above 0x7F would otherwise become a negative
  // index.
  return hexTable.v[static_cast<unsigned char>(c)] >= 0;
}

std::string describeChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) {
    std::string s = "'";
    s += c;
    s += "'";
    return s;
  }
  // Bytes outside printable ASCII are spelled in hex to keep the message readable: byte 7 gives
  // '\x07'.
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "'\\x";
  s += digits[u >> 4];
  s += digits[u & 15];
  s += "'";
  return s;
}
}  // namespace

//===----------------------------------------------------------------------===//
// Token
//===----------------------------------------------------------------------===//

std::optional<uint64_t> Token::getUInt64IntegerValue() const {
  StringRef s = spelling;
  int base = 10;
  // from_chars does not accept a 0x prefix, so it is removed here. 0x2A becomes 2A in base 16,
  // which is 42.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s = s.drop_front(2);
    base = 16;
  }
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // ec reports overflow, as for 18446744073709551616 (2^64). The ptr test rejects spellings with
  // characters left over, such as 1.5, where parsing stops at the dot.
  if (ec != std::errc() || ptr != s.data() + s.size())
    return std::nullopt;
  return value;
}

static std::string unescape(StringRef body) {
  std::string out;
  // An escape takes two or three characters and yields one, so the result never outgrows the body.
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // The lexer accepted the literal, so every escape is complete.
    char e = body[++i];
    // The letters n and t are not hex digits, so the named escapes cannot be confused with the
    // two-digit form handled by default.
    switch (e) {
      case '"':
      case '\\':
        out += e;
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:
        // Two hex digits form one byte: \41 gives 4 * 16 + 1 = 65, the letter A. The extra ++i
        // steps over the second digit.
        out += char(hexTable.v[static_cast<unsigned char>(e)] * 16 +
                    hexTable.v[static_cast<unsigned char>(body[i + 1])]);
        ++i;
        break;
    }
  }
  return out;
}

std::string Token::getStringValue() const {
  // Valid for string tokens only: the spelling holds both quotes, so the body starts at 1 and is
  // two characters shorter.
  return unescape(spelling.substr(1, spelling.size() - 2));
}

std::string Token::getSymbolReference() const {
  StringRef name = spelling.substr(1);
  // An unquoted symbol starts with a letter or underscore, so a leading quote surely marks the
  // quoted form, whose closing quote lexAtIdentifier has already found.
  if (!name.empty() && name.front() == '"')
    return unescape(name.substr(1, name.size() - 2));
  return std::string(name);
}

const char *Token::getKindName(Kind kind) {
  switch (kind) {
    case eof:
      return "end of file";
    case error:
      return "error";
    case bare_identifier:
      return "identifier";
    case percent_identifier:
      return "SSA value";
    case caret_identifier:
      return "block name";
    case at_identifier:
      return "symbol";
    case exclamation_identifier:
      return "dialect type";
    case hash_identifier:
      return "dialect attribute";
    case integer:
      return "integer";
    case floatliteral:
      return "float";
    case string:
      return "string";
    case l_paren:
      return "'('";
    case r_paren:
      return "')'";
    case l_square:
      return "'['";
    case r_square:
      return "']'";
    case l_brace:
      return "'{'";
    case r_brace:
      return "'}'";
    case less:
      return "'<'";
    case greater:
      return "'>'";
    case comma:
      return "','";
    case colon:
      return "':'";
    case equal:
      return "'='";
    case arrow:
      return "'->'";
    case question:
      return "'?'";
    case star:
      return "'*'";
    case minus:
      return "'-'";
    case plus:
      return "'+'";
    case dim_x:
      return "'x'";
  }
  // All enumerators return above. With no default case, a compiler can warn when a new kind lacks
  // a name.
  return "token";
}

//===----------------------------------------------------------------------===//
// Lexer
//===----------------------------------------------------------------------===//

Lexer::Lexer(StringRef buffer)
    : bufferStart(buffer.data()),
      bufferEnd(buffer.data() + buffer.size()),
      cur(bufferStart),
      lineStart(bufferStart) {}

void Lexer::resetTo(const Token &tok) {
  resetInto(tok, tok.getLoc());
}

void Lexer::resetInto(const Token &tok, const char *ptr) {
  // The lexer may have crossed newlines since tok was made, so the line state is rebuilt from the
  // token. Columns start at 1: a token at column 5 lies 4 bytes after its line start. A ptr on
  // another line would give wrong positions.
  cur = ptr;
  line = tok.getLine();
  lineStart = tok.getLoc() - (tok.getColumn() - 1);
}

Token Lexer::makeToken(Token::Kind kind, const char *start) const {
  // Must run after cur has passed the token and before more blanks are skipped, as line and
  // lineStart still describe the token's line. Columns count bytes, so a tab counts as one.
  return Token(kind, StringRef(start, cur - start), line,
               static_cast<uint32_t>(start - lineStart + 1));
}

Token Lexer::makeError(const char *at, std::string message) {
  errorMessage = std::move(message);
  // Stay at the error: lexing again reports it again rather than running on.
  cur = at;
  // The token is empty, so its start and end locations are both the fault itself.
  return Token(Token::error, StringRef(at, 0), line, static_cast<uint32_t>(at - lineStart + 1));
}

void Lexer::skipWhitespaceAndComments() {
  while (cur != bufferEnd) {
    char c = *cur;
    // Treating a carriage return as a blank makes a CRLF ending count as one line, through its
    // newline.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++cur;
    } else if (c == '\n') {
      ++cur;
      ++line;
      lineStart = cur;
    } else if (c == '/' && cur + 1 != bufferEnd && cur[1] == '/') {
      // Stops on the newline, not after it, so that the branch above counts the line. A comment on
      // the last line runs to the buffer end.
      const void *nl = std::memchr(cur, '\n', bufferEnd - cur);
      cur = nl ? static_cast<const char *>(nl) : bufferEnd;
    } else {
      return;
    }
  }
}

Token Lexer::lexImpl(bool dimensionMode) {
  skipWhitespaceAndComments();
  const char *start = cur;
  // The cursor does not move at the end, so further calls keep returning eof.
  if (cur == bufferEnd)
    return makeToken(Token::eof, start);

  // From here cur is one past the first character; the scanners count on that and get start to
  // reach it.
  char c = *cur++;
  switch (c) {
    case '(':
      return makeToken(Token::l_paren, start);
    case ')':
      return makeToken(Token::r_paren, start);
    case '[':
      return makeToken(Token::l_square, start);
    case ']':
      return makeToken(Token::r_square, start);
    case '{':
      return makeToken(Token::l_brace, start);
    case '}':
      return makeToken(Token::r_brace, start);
    case '<':
      return makeToken(Token::less, start);
    case '>':
      return makeToken(Token::greater, start);
    case ',':
      return makeToken(Token::comma, start);
    case ':':
      return makeToken(Token::colon, start);
    case '=':
      return makeToken(Token::equal, start);
    case '?':
      return makeToken(Token::question, start);
    case '*':
      return makeToken(Token::star, start);
    case '+':
      return makeToken(Token::plus, start);
    case '-':
      // A minus is a token of its own, so -5 lexes as minus and integer, and the parser joins the
      // sign to the number.
      if (cur != bufferEnd && *cur == '>') {
        ++cur;
        return makeToken(Token::arrow, start);
      }
      return makeToken(Token::minus, start);
    case '"':
      return lexString(start);
    case '%':
      return lexPrefixed(start, Token::percent_identifier);
    case '^':
      return lexPrefixed(start, Token::caret_identifier);
    case '!':
      return lexPrefixed(start, Token::exclamation_identifier);
    case '#':
      return lexPrefixed(start, Token::hash_identifier);
    case '@':
      return lexAtIdentifier(start);
    default:
      break;
  }
  if (isDigit(c))
    return lexNumber(start, dimensionMode);
  // Must come before the identifier test, which would take x3xf32 as one name.
  if (dimensionMode && c == 'x')
    return makeToken(Token::dim_x, start);
  if (isAlpha(c) || c == '_')
    return lexIdentifier(start);
  return makeError(start, "unexpected character " + describeChar(c));
}

Token Lexer::lexIdentifier(const char *start) {
  while (cur != bufferEnd && isIdentifierChar(*cur))
    ++cur;
  return makeToken(Token::bare_identifier, start);
}

Token Lexer::lexPrefixed(const char *start, Token::Kind kind) {
  // Unlike a bare identifier, the name may begin with a digit, as in %0. A # ends it, so %r#1
  // gives two tokens.
  while (cur != bufferEnd && isIdentifierChar(*cur))
    ++cur;
  // Nothing was read after the sigil, so the name is empty.
  if (cur == start + 1) {
    const char *what = kind == Token::percent_identifier       ? "invalid SSA name"
                       : kind == Token::caret_identifier       ? "invalid block name"
                       : kind == Token::exclamation_identifier ? "invalid type identifier"
                                                               : "invalid attribute name";
    return makeError(start, what);
  }
  return makeToken(kind, start);
}

Token Lexer::lexAtIdentifier(const char *start) {
  if (cur != bufferEnd && *cur == '"') {
    Token err;
    if (!scanStringBody(cur, &err))
      return err;
    // scanStringBody has moved cur past the closing quote, so the spelling covers the @ and both
    // quotes.
    return makeToken(Token::at_identifier, start);
  }
  // A digit cannot start an unquoted symbol: @0 is an error, while @"0" is accepted.
  if (cur == bufferEnd || !(isAlpha(*cur) || *cur == '_'))
    return makeError(start, "invalid symbol name");
  while (cur != bufferEnd && isIdentifierChar(*cur))
    ++cur;
  return makeToken(Token::at_identifier, start);
}

Token Lexer::lexNumber(const char *start, bool dimensionMode) {
  // Hex integer: 0x followed by at least one hex digit. In dimension mode a
  // size is decimal only, so `0x3` is 0, x, 3.
  if (!dimensionMode && *start == '0' && cur != bufferEnd && (*cur == 'x' || *cur == 'X') &&
      cur + 1 != bufferEnd && isHexDigit(cur[1])) {
    cur += 2;
    while (cur != bufferEnd && isHexDigit(*cur))
      ++cur;
    return makeToken(Token::integer, start);
  }
  while (cur != bufferEnd && isDigit(*cur))
    ++cur;
  // An exponent is looked for only after a dot, so 1e5 lexes as the integer 1 and the identifier
  // e5.
  if (dimensionMode || cur == bufferEnd || *cur != '.')
    return makeToken(Token::integer, start);
  ++cur;
  while (cur != bufferEnd && isDigit(*cur))
    ++cur;
  if (cur != bufferEnd && (*cur == 'e' || *cur == 'E')) {
    // Looks ahead with p and moves cur only once a digit is certain. 1.0e-3 is one token, but
    // 1.0ex ends after 1.0 and leaves ex for the next call.
    const char *p = cur + 1;
    if (p != bufferEnd && (*p == '+' || *p == '-'))
      ++p;
    if (p != bufferEnd && isDigit(*p)) {
      cur = p;
      while (cur != bufferEnd && isDigit(*cur))
        ++cur;
    }
  }
  return makeToken(Token::floatliteral, start);
}

// On success cur is just past the closing quote. On failure makeError has set cur to the opening
// quote or to the bad escape, so callers return the error token unchanged.
const char *Lexer::scanStringBody(const char *quote, Token *errorOut) {
  const char *p = quote + 1;
  while (true) {
    // Most of a long literal (hex data) is plain characters: skip them fast.
    while (p != bufferEnd && *p != '"' && *p != '\\' && *p != '\n' && *p != '\r')
      ++p;
    // A raw line break is refused, which keeps tokens on one line as the position tracking needs.
    // Text with a newline has to write it as \n or \0A.
    if (p == bufferEnd || *p == '\n' || *p == '\r') {
      *errorOut = makeError(quote, "expected '\"' in string literal");
      return nullptr;
    }
    if (*p == '"') {
      cur = p + 1;
      return p;
    }
    // An escape.
    const char *esc = p;
    ++p;
    if (p == bufferEnd) {
      *errorOut = makeError(esc, "expected '\"' in string literal");
      return nullptr;
    }
    if (*p == '"' || *p == '\\' || *p == 'n' || *p == 't') {
      // Exactly these escapes are understood by unescape, which does no checks of its own; a new
      // one must be added in both places.
      ++p;
    } else if (isHexDigit(*p) && p + 1 != bufferEnd && isHexDigit(p[1])) {
      p += 2;
    } else {
      *errorOut = makeError(esc, "unknown escape in string literal");
      return nullptr;
    }
  }
}

Token Lexer::lexString(const char *start) {
  Token err;
  if (!scanStringBody(start, &err))
    return err;
  return makeToken(Token::string, start);
}

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

size_t kova::detail::decodeHexBytes(StringRef hex, uint8_t *out) {
  const auto *in = reinterpret_cast<const unsigned char *>(hex.data());
  size_t n = hex.size() / 2;
  // Bytes before a bad digit are already in out when its index is returned: 0A1G writes 0x0A, then
  // returns 3. The high digit is tested first so that the earlier of two bad digits is reported.
  for (size_t i = 0; i < n; ++i) {
    int hi = hexTable.v[in[2 * i]];
    int lo = hexTable.v[in[2 * i + 1]];
    // One test per byte: either digit invalid makes the OR negative.
    if (RUDA_UNLIKELY((hi | lo) < 0))
      return hi < 0 ? 2 * i : 2 * i + 1;
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return StringRef::npos;
}

bool kova::detail::isBareIdentifier(StringRef name) {
  // Repeats the start test of lexImpl and the loop of lexIdentifier. If those rules change, this
  // must follow, or a name printed without quotes would not read back as one token.
  if (name.empty() || !(isAlpha(name[0]) || name[0] == '_'))
    return false;
  for (char c : name)
    if (!isIdentifierChar(c))
      return false;
  return true;
}
