// Token tables for the textual-form lexer: kinds, spellings, positions,
// dimension-list mode, literal conversions and lexical errors.
#include "../../platform/Parser/Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kova::detail::decodeHexBytes;
using kova::detail::Lexer;
using kova::detail::Token;

namespace {

// Renders every token as "kind:spelling" until end of file or an error.
std::string lexAll(std::string_view text, bool dimensionMode = false) {
  Lexer lexer(text);
  std::string out;
  // The bound keeps a lexer that stops advancing from hanging the test: after 1000 tokens the
  // result ends in "<no end>" and the comparison fails.
  for (int guard = 0; guard < 1000; ++guard) {
    Token tok = dimensionMode ? lexer.lexDimensionToken() : lexer.lexToken();
    if (!out.empty())
      out += ' ';
    if (tok.is(Token::eof))
      return out + "<eof>";
    // An error ends the rendering. The position comes from the token, but the message has to be
    // fetched from the lexer.
    if (tok.is(Token::error))
      return out + "<error " + std::to_string(tok.getLine()) + ":" +
             std::to_string(tok.getColumn()) + " " + lexer.getErrorMessage() + ">";
    // A token is rendered by its kind's display name, so %0 becomes "SSA value:%0" and a colon
    // becomes "':'::".
    out += Token::getKindName(tok.getKind());
    out += ':';
    out += tok.getSpelling();
  }
  return out + "<no end>";
}

struct LexCase {
  const char *input;
  const char *tokens;
};

TEST(LexerTest, TokenTable) {
  // Several rows show the lexer taking the longest valid prefix: 0x without digits is the integer
  // 0 and then the identifier x, and 1.0e is the float 1.0 and then e. A minus is never part of a
  // number. An unterminated string is reported at its opening quote, so the column is 2 after an
  // @, whereas a bad or cut-off escape is reported at its backslash.
  const LexCase cases[] = {
      {"", "<eof>"},
      {"  // only a comment", "<eof>"},
      {"foo tosa.add f8E4M3FN _x $",
       "identifier:foo identifier:tosa.add identifier:f8E4M3FN "
       "identifier:_x <error 1:26 unexpected character '$'>"},
      {"%0 %arg1 %x.y ^bb0 @main @\"a b\"",
       "SSA value:%0 SSA value:%arg1 SSA value:%x.y block name:^bb0 symbol:@main "
       "symbol:@\"a b\" <eof>"},
      {"!tosa.shape<3> #tosa.nan_mode<IGNORE> #1",
       "dialect type:!tosa.shape '<':< integer:3 '>':> dialect attribute:#tosa.nan_mode '<':< "
       "identifier:IGNORE '>':> dialect attribute:#1 <eof>"},
      {"( ) [ ] { } < > , : = -> ? * - +",
       "'(':( ')':) '[':[ ']':] '{':{ '}':} '<':< '>':> ',':, ':':: '=':= '->':-> '?':? '*':* "
       "'-':- '+':+ <eof>"},
      {"42 0x2A 0X7fc00000 0x 007",
       "integer:42 integer:0x2A integer:0X7fc00000 integer:0 "
       "identifier:x integer:007 <eof>"},
      {"1.5 2. 1.0e-3 1.0E+10 3.e5 1.0e",
       "float:1.5 float:2. float:1.0e-3 float:1.0E+10 "
       "float:3.e5 float:1.0 identifier:e <eof>"},
      {"-1.5 -7", "'-':- float:1.5 '-':- integer:7 <eof>"},
      // Outside dimension mode `2x3xf32` is an integer then an identifier; the
      // parser asks for dimension mode where sizes are expected.
      {"2x3xf32", "integer:2 identifier:x3xf32 <eof>"},
      {"\"a\\\"b\\\\c\\n\\t\\4A\"", "string:\"a\\\"b\\\\c\\n\\t\\4A\" <eof>"},
      {"i32// comment\n:", "identifier:i32 ':':: <eof>"},
      {"a / b", "identifier:a <error 1:3 unexpected character '/'>"},
      {"\x01", "<error 1:1 unexpected character '\\x01'>"},
      {"% x", "<error 1:1 invalid SSA name>"},
      {"^ ", "<error 1:1 invalid block name>"},
      {"! ", "<error 1:1 invalid type identifier>"},
      {"#", "<error 1:1 invalid attribute name>"},
      {"@1", "<error 1:1 invalid symbol name>"},
      {"@\"open", "<error 1:2 expected '\"' in string literal>"},
      {"x \"abc", "identifier:x <error 1:3 expected '\"' in string literal>"},
      {"\"ab\ncd\"", "<error 1:1 expected '\"' in string literal>"},
      {"\"a\\qb\"", "<error 1:3 unknown escape in string literal>"},
      {"\"a\\4\"", "<error 1:3 unknown escape in string literal>"},
      {"\"a\\", "<error 1:3 expected '\"' in string literal>"},
  };
  for (const LexCase &c : cases)
    EXPECT_EQ(lexAll(c.input), c.tokens) << "input: " << c.input;
}

TEST(LexerTest, DimensionMode) {
  // Here x is a token of its own, so 0x3 gives 0, x and 3 instead of a hex number. Floats are not
  // recognized either: 1.5 stops at the dot.
  const LexCase cases[] = {
      {"2x?xf32", "integer:2 'x':x '?':? 'x':x identifier:f32 <eof>"},
      {"0x3xi8", "integer:0 'x':x integer:3 'x':x identifier:i8 <eof>"},
      {"*xf32", "'*':* 'x':x identifier:f32 <eof>"},
      {"4x!tosa.mxint8", "integer:4 'x':x dialect type:!tosa.mxint8 <eof>"},
      {"1.5", "integer:1 <error 1:2 unexpected character '.'>"},
  };
  for (const LexCase &c : cases)
    EXPECT_EQ(lexAll(c.input, /*dimensionMode=*/true), c.tokens) << "input: " << c.input;
}

TEST(LexerTest, LineAndColumn) {
  // The input mixes a comment, an empty line, a tab and a CRLF ending. The tab counts as one
  // column, which puts %x at 4:2, and \r\n starts just one new line.
  Lexer lexer("a\n  bb // c\n\n\t%x\r\n  \"s\"");
  struct Pos {
    const char *spelling;
    // The last entry is the end of file: its spelling is empty and it sits right after the closing
    // quote, at column 6.
    uint32_t line, column;
  } expected[] = {{"a", 1, 1}, {"bb", 2, 3}, {"%x", 4, 2}, {"\"s\"", 5, 3}, {"", 5, 6}};
  for (const Pos &p : expected) {
    Token tok = lexer.lexToken();
    EXPECT_EQ(tok.getSpelling(), p.spelling);
    EXPECT_EQ(tok.getLine(), p.line) << p.spelling;
    EXPECT_EQ(tok.getColumn(), p.column) << p.spelling;
  }
}

TEST(LexerTest, ResetRelexesInAnotherMode) {
  Lexer lexer("tensor<0x3xf32>");
  // Skips "tensor" and "<" to reach the sizes.
  lexer.lexToken();
  lexer.lexToken();
  // Normal mode reads 0x3 as one hex integer, stopping at the second x because that is not a hex
  // digit.
  Token hex = lexer.lexToken();
  ASSERT_EQ(hex.getSpelling(), "0x3");
  // Goes back to the start of the given token, so the same characters can be read again in
  // dimension mode.
  lexer.resetTo(hex);
  Token zero = lexer.lexDimensionToken();
  EXPECT_EQ(zero.getSpelling(), "0");
  // "tensor<" takes seven columns, so the 0 is at column 8, the place where the hex token began.
  EXPECT_EQ(zero.getColumn(), 8u);
  EXPECT_TRUE(lexer.lexDimensionToken().is(Token::dim_x));
  EXPECT_EQ(lexer.lexDimensionToken().getSpelling(), "3");

  // Moving into a dialect type's name lexes its mnemonic as an identifier.
  Lexer l2("  !tosa.shape<3>");
  Token bang = l2.lexToken();
  // The offset 6 covers "!", "tosa" and ".". The token starts at column 3, so the mnemonic is at
  // column 9.
  l2.resetInto(bang, bang.getLoc() + 6);
  Token mnemonic = l2.lexToken();
  EXPECT_EQ(mnemonic.getSpelling(), "shape");
  EXPECT_EQ(mnemonic.getColumn(), 9u);
}

TEST(LexerTest, ErrorTokenDoesNotAdvance) {
  Lexer lexer("a `");
  lexer.lexToken();
  // Reading twice shows that the error repeats: a caller that keeps asking for tokens does not
  // slip past the bad character.
  EXPECT_TRUE(lexer.lexToken().is(Token::error));
  EXPECT_TRUE(lexer.lexToken().is(Token::error));
}

TEST(LexerTest, IntegerValues) {
  struct {
    const char *text;
    // Empty when the number does not fit in 64 bits. The token is still a valid integer then, so
    // the range check is left to whoever asks for the value. It goes by value and not by digit
    // count: twenty hex digits with the value 1 are accepted.
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
      {"0x10000000000000000", std::nullopt},
      {"0x00000000000000000001", 1},
      {"0007", 7},
      {"99999999999999999999999999", std::nullopt},
  };
  for (auto &c : cases) {
    Lexer lexer(c.text);
    Token tok = lexer.lexToken();
    ASSERT_TRUE(tok.is(Token::integer)) << c.text;
    EXPECT_EQ(tok.getUInt64IntegerValue(), c.value) << c.text;
  }
}

TEST(LexerTest, StringAndSymbolValues) {
  // The raw string hands the backslashes to the lexer untouched, so the escapes are decoded there
  // and not by C++.
  Lexer lexer(R"("a\"b\\c\n\t\4A\00" @"x\22y" @plain)");
  Token s = lexer.lexToken();
  // \4A is the byte 0x4A, the letter J, and \00 is a zero byte. The length 9 is given explicitly
  // because the literal would otherwise be cut at that zero.
  EXPECT_EQ(s.getStringValue(), std::string("a\"b\\c\n\tJ\0", 9));
  // The @ and the quotes are removed, and \22 decodes to a quote character.
  EXPECT_EQ(lexer.lexToken().getSymbolReference(), "x\"y");
  EXPECT_EQ(lexer.lexToken().getSymbolReference(), "plain");
}

TEST(LexerTest, HexDecoding) {
  uint8_t out[4] = {};
  // npos reports success. Otherwise the result is the index of the first character that is not a
  // hex digit. Two digits make a byte, so eight fill the four-byte buffer.
  EXPECT_EQ(decodeHexBytes("01aBfF7e", out), std::string_view::npos);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0xab);
  EXPECT_EQ(out[2], 0xff);
  EXPECT_EQ(out[3], 0x7e);
  EXPECT_EQ(decodeHexBytes("01g2", out), 2u);
  // The bad character is the low digit of the last byte, so the index counts characters and not
  // bytes.
  EXPECT_EQ(decodeHexBytes("0102030Z", out), 7u);
}

TEST(LexerTest, BareIdentifiers) {
  // Digits, dots and dollar signs are accepted after the first character, but a leading digit, a
  // blank or an empty name is not.
  EXPECT_TRUE(kova::detail::isBareIdentifier("blob_1.x"));
  EXPECT_TRUE(kova::detail::isBareIdentifier("_a$"));
  EXPECT_FALSE(kova::detail::isBareIdentifier("1blob"));
  EXPECT_FALSE(kova::detail::isBareIdentifier("a b"));
  EXPECT_FALSE(kova::detail::isBareIdentifier(""));
}

}  // namespace
