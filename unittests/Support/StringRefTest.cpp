// StringRef splitting, trimming and text-to-integer conversion.
#include "ruda/SmallString.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace ruda;

namespace {

// Pins down how StringRef and SmallString cut, trim, compare and convert text, mostly through
// tables of cases run in a loop. This helper copies split pieces into owned strings, so that a
// whole result compares against a literal list in one check. The integer tests rely on the error
// convention of the conversions: a true return means failure, and success is the false one.
std::vector<std::string> strings(const SmallVectorImpl<StringRef> &pieces) {
  std::vector<std::string> out;
  for (StringRef p : pieces)
    out.push_back(p.str());
  return out;
}

// The cut falls at the first separator and the rest stays whole: "a:b:c" gives "a" and "b:c".
// Without a separator the whole text is the first half and the second is empty.
TEST(StringRefTest, SplitPair) {
  struct Case {
    StringRef text, sep, first, second;
  };
  const Case cases[] = {
      {"a:b:c", ":", "a", "b:c"}, {"abc", ":", "abc", ""}, {":x", ":", "", "x"},
      {"x:", ":", "x", ""},       {"", ":", "", ""},       {"a::b", "::", "a", "b"},
  };
  for (const Case &c : cases) {
    auto [first, second] = c.text.split(c.sep);
    EXPECT_EQ(first, c.first) << c.text.str();
    EXPECT_EQ(second, c.second) << c.text.str();
  }
  // rsplit cuts at the last separator, so its first half still holds the earlier one.
  EXPECT_EQ(StringRef("a:b:c").rsplit(':').first, "a:b");
  EXPECT_EQ(StringRef("a:b:c").split(':').first, "a");
}

TEST(StringRefTest, SplitIntoVector) {
  // maxSplit bounds the number of cuts, with -1 for no bound. Two cuts in "a,b,c,d" leave "c,d" as
  // the last piece, and zero cuts leave the text whole.
  struct Case {
    StringRef text;
    char sep;
    int maxSplit;
    bool keepEmpty;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a,b,c", ',', -1, true, {"a", "b", "c"}},
      {"a,,b,", ',', -1, true, {"a", "", "b", ""}},
      {"a,,b,", ',', -1, false, {"a", "b"}},
      {"a,b,c,d", ',', 2, true, {"a", "b", "c,d"}},
      {"", ',', -1, true, {""}},
      {"", ',', -1, false, {}},
      {"abc", ',', 0, true, {"abc"}},
  };
  for (const Case &c : cases) {
    // A fresh vector per case keeps the pieces of one case out of the next.
    SmallVector<StringRef> pieces;
    c.text.split(pieces, c.sep, c.maxSplit, c.keepEmpty);
    EXPECT_EQ(strings(pieces), c.expected) << c.text.str();
  }
  SmallVector<StringRef> pieces;
  // The separator matches as a whole string, so the single x in "1x2" is no cut.
  StringRef("1x2xx3").split(pieces, "xx");
  EXPECT_EQ(strings(pieces), (std::vector<std::string>{"1x2", "3"}));
}

TEST(StringRefTest, TrimAndAffixes) {
  EXPECT_EQ(StringRef("  \t a b \n").trim(), "a b");
  EXPECT_EQ(StringRef("  a ").ltrim(), "a ");
  EXPECT_EQ(StringRef("  a ").rtrim(), "  a");
  EXPECT_EQ(StringRef("   ").trim(), "");
  EXPECT_EQ(StringRef("xxaxx").trim('x'), "a");
  // The argument is a set of characters, not an affix: either brace is removed from either end.
  EXPECT_EQ(StringRef("{a}").trim("{}"), "a");

  // The checks below shrink this one view step by step, so their order matters: "arg0:2x3", then
  // "0:2x3", then "0:2".
  StringRef s = "arg0:2x3";
  EXPECT_TRUE(s.starts_with("arg"));
  EXPECT_TRUE(s.startswith("arg"));
  EXPECT_TRUE(s.ends_with("x3"));
  // A prefix that does not match, here by case, leaves the view as it was; the next consume
  // depends on that.
  EXPECT_FALSE(s.consume_front("ARG"));
  EXPECT_TRUE(s.consume_front("arg"));
  EXPECT_EQ(s, "0:2x3");
  EXPECT_TRUE(s.consume_back("x3"));
  EXPECT_EQ(s, "0:2");
  // Counts and positions past the end give an empty view: the text has three characters by now.
  EXPECT_EQ(s.drop_front(10), "");
  EXPECT_EQ(s.take_back(2), ":2");
  EXPECT_EQ(s.substr(1), ":2");
  EXPECT_EQ(s.substr(7, 2), "");
  EXPECT_EQ(StringRef("hello").slice(1, 3), "el");
  // An end before the start gives an empty view too.
  EXPECT_EQ(StringRef("hello").slice(3, 1), "");
  // Finds the first character that is in the set, here the l at position 2.
  EXPECT_EQ(StringRef("hello").find_first_of("lo"), 2u);
  EXPECT_EQ(StringRef("hello").rfind('l'), 3u);
  EXPECT_EQ(StringRef("banana").count("an"), 2u);
  EXPECT_EQ(StringRef("MiXeD").lower(), "mixed");
  EXPECT_TRUE(StringRef("abc") < StringRef("abd"));
  EXPECT_EQ(StringRef("abc").compare("ab"), 1);
}

TEST(StringRefTest, GetAsInteger) {
  // The value fields count only where the matching flag is true. Elsewhere they are placeholders.
  struct Case {
    StringRef text;
    unsigned radix;
    bool unsignedOk;
    unsigned long long unsignedValue;
    bool signedOk;
    long long signedValue;
  };
  // Written through numeric_limits because the literal 9223372036854775808 does not fit long long
  // before the minus sign applies.
  constexpr long long int64Min = std::numeric_limits<long long>::min();
  // Radix 0 takes the base from the prefix, so "017" is octal 15. With an explicit radix the
  // prefix is no digit, so "0x1F" fails in base 10.
  const Case cases[] = {
      {"0", 10, true, 0, true, 0},
      {"42", 10, true, 42, true, 42},
      {"-42", 10, false, 0, true, -42},
      {"-0", 10, false, 0, true, 0},
      {"+5", 10, false, 0, false, 0},  // no plus sign
      {"", 10, false, 0, false, 0},
      {"-", 10, false, 0, false, 0},
      {" 1", 10, false, 0, false, 0},
      {"1 ", 10, false, 0, false, 0},
      {"12a", 10, false, 0, false, 0},
      {"ff", 16, true, 255, true, 255},
      {"FF", 16, true, 255, true, 255},
      {"0x1F", 0, true, 31, true, 31},
      {"-0x10", 0, false, 0, true, -16},
      {"0b101", 0, true, 5, true, 5},
      {"0o17", 0, true, 15, true, 15},
      {"017", 0, true, 15, true, 15},
      {"0x", 0, false, 0, false, 0},
      {"0x1F", 10, false, 0, false, 0},
      {"102", 2, false, 0, false, 0},
      {"18446744073709551615", 10, true, 18446744073709551615ULL, false, 0},
      {"18446744073709551616", 10, false, 0, false, 0},
      {"9223372036854775807", 10, true, 9223372036854775807ULL, true, 9223372036854775807LL},
      {"9223372036854775808", 10, true, 9223372036854775808ULL, false, 0},
      {"-9223372036854775808", 10, false, 0, true, int64Min},
      {"-9223372036854775809", 10, false, 0, false, 0},
      {"99999999999999999999999", 10, false, 0, false, 0},
  };
  for (const Case &c : cases) {
    // A marker that no row expects as a result; finding it intact after an error shows that the
    // output was not written.
    unsigned long long u = 12345;
    bool uErr = getAsUnsignedInteger(c.text, c.radix, u);
    EXPECT_EQ(!uErr, c.unsignedOk) << "unsigned '" << c.text.str() << "' radix " << c.radix;
    if (c.unsignedOk) {
      EXPECT_EQ(u, c.unsignedValue) << c.text.str();
    } else {
      EXPECT_EQ(u, 12345u) << "output written on error: " << c.text.str();
    }

    long long s = 12345;
    bool sErr = getAsSignedInteger(c.text, c.radix, s);
    EXPECT_EQ(!sErr, c.signedOk) << "signed '" << c.text.str() << "' radix " << c.radix;
    if (c.signedOk) {
      EXPECT_EQ(s, c.signedValue) << c.text.str();
    } else {
      EXPECT_EQ(s, 12345) << "output written on error: " << c.text.str();
    }
  }
}

TEST(StringRefTest, GetAsIntegerNarrowTypes) {
  int8_t i8 = 0;
  EXPECT_FALSE(StringRef("-128").getAsInteger(10, i8));
  EXPECT_EQ(i8, -128);
  // One past either end of the type is an error, not a wrapped value: int8_t takes -128 but
  // neither 128 nor -129.
  EXPECT_TRUE(StringRef("128").getAsInteger(10, i8));
  EXPECT_TRUE(StringRef("-129").getAsInteger(10, i8));
  uint8_t u8 = 0;
  EXPECT_FALSE(StringRef("255").getAsInteger(10, u8));
  EXPECT_EQ(u8, 255);
  EXPECT_TRUE(StringRef("256").getAsInteger(10, u8));
  EXPECT_TRUE(StringRef("-1").getAsInteger(10, u8));
  unsigned u32 = 0;
  EXPECT_TRUE(StringRef("4294967296").getAsInteger(0, u32));
  EXPECT_FALSE(StringRef("0xffffffff").getAsInteger(0, u32));
  EXPECT_EQ(u32, 0xffffffffu);

  StringRef rest = "12x34";
  int64_t value = 0;
  // consumeInteger takes the leading digits and moves the view past them, where getAsInteger needs
  // the whole text to be a number. With no digit in front it fails and the view stays.
  EXPECT_FALSE(rest.consumeInteger(10, value));
  EXPECT_EQ(value, 12);
  EXPECT_EQ(rest, "x34");
  EXPECT_TRUE(rest.consumeInteger(10, value));
  EXPECT_EQ(rest, "x34");

  double d = 0;
  EXPECT_FALSE(StringRef("2.5e3").getAsDouble(d));
  EXPECT_EQ(d, 2500.0);
  // Trailing text makes the conversion fail, as does empty input.
  EXPECT_TRUE(StringRef("2.5x").getAsDouble(d));
  EXPECT_TRUE(StringRef("").getAsDouble(d));
}

TEST(SmallStringTest, AppendAndView) {
  // Two characters plus six make eight, one more than the seven given to the template.
  SmallString<7> s("ab");
  s += "cdefgh";  // past the inline buffer
  s += 'i';
  // The list is a sequence of pieces appended in order, which brings the size from 9 to 11.
  s.append({"j", "k"});
  EXPECT_EQ(s.str(), "abcdefghijk");
  EXPECT_STREQ(s.c_str(), "abcdefghijk");
  EXPECT_EQ(s.size(), 11u);
  s = StringRef("z");
  EXPECT_TRUE(s == "z");
  EXPECT_EQ(std::string(s), "z");
}

}  // namespace
