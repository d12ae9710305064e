// formatv placeholders and the option value parsers with their messages.
#include "ruda/CommandLine.h"
#include "ruda/FormatVariadic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace ruda;

namespace {

// Besides plain substitution, the table fixes what happens to text that is no usable placeholder,
// and the lines after it cover the ways to get at the result without calling str().
TEST(FormatvTest, Placeholders) {
  struct Case {
    std::string actual, expected;
  };
  std::string name = "input_list";
  // In "{1}{0}{1}" with "a" and 2, the indices pick arguments freely and may repeat, giving "2a2".
  // "{{" yields one literal brace, and the "0}}" after it is copied unchanged, so "{{0}} {0}" with
  // 5 becomes "{0}} 5". Blanks around an index are accepted.
  const Case cases[] = {
      {formatv("length(tensor_list_shape({0}))", name).str(),
       "length(tensor_list_shape(input_list))"},
      {formatv("{1}{0}{1}", "a", 2).str(), "2a2"},
      {formatv("{0} {0}", StringRef("x")).str(), "x x"},
      {formatv("{{0}} {0}", 5).str(), "{0}} 5"},
      {formatv("{ 0 }", 7).str(), "7"},
      {formatv("{1}", 1).str(), "{1}"},      // out of range: kept as written
      {formatv("{x} {", 1).str(), "{x} {"},  // malformed: kept as written
      {formatv("{-1}", 1).str(), "{-1}"},
      {formatv("no args").str(), "no args"},
      {formatv("{0}", int64_t(-9223372036854775807LL - 1)).str(), "-9223372036854775808"},
      {formatv("{0}|{1}", 1.5, 'c').str(), "1.5|c"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.actual, c.expected);
  std::string streamed;
  raw_string_ostream os(streamed);
  os << formatv("[{0}]", std::string("s"));
  EXPECT_EQ(streamed, "[s]");
  // No str() call here: the formatv result converts implicitly to std::string.
  std::string converted = formatv("{0}", 3);
  EXPECT_EQ(converted, "3");
}

// The gap between 0 and 7 leaves values such as 3 that no registered literal names, which the
// printing check below relies on.
enum class Level { Low = 0, High = 7 };

TEST(OptionParserTest, ScalarsAndErrors) {
  struct Case {
    // Holds the input text, which also labels a failed expectation.
    std::string what;
    bool failed;
    std::string value;  // printed back, when parsed
    std::string error;
  };
  // Results are matched with the expected table by index, so a new check call needs its row at the
  // same position there.
  std::vector<Case> results;
  // The type of `value` selects the overload under test and its content is the value before
  // parsing. The bool calls that should succeed start from the opposite of the expected result, so
  // a parser that returned success without storing anything would show up.
  auto check = [&](auto &&parser, auto value, StringRef text) {
    std::string error, printed;
    // The qualification is needed because the bool being declared already hides the function of
    // the same name in its own initializer.
    bool failed = ruda::failed(parser.parse("opt", text, value, error));
    if (!failed) {
      raw_string_ostream os(printed);
      parser.print(os, value);
    }
    // A rejected text is never printed, so its value column stays empty.
    results.push_back({text.str(), failed, printed, error});
  };
  check(cl::parser<bool>(), false, "true");
  check(cl::parser<bool>(), true, "0");
  // Empty text counts as true for a bool option, while other words such as "yes" are errors.
  check(cl::parser<bool>(), false, "");
  check(cl::parser<bool>(), false, "yes");
  check(cl::parser<int>(), 0, "-17");
  check(cl::parser<int>(), 0, "0x10");
  // One above the int maximum of 2147483647. The message states the range of the parser's own
  // type, as with int8_t, where -129 is one below -128.
  check(cl::parser<int>(), 0, "2147483648");
  check(cl::parser<int8_t>(), int8_t(0), "-129");
  check(cl::parser<uint64_t>(), uint64_t(0), "18446744073709551615");
  // A minus sign is rejected for unsigned types, not wrapped around to 18446744073709551615.
  check(cl::parser<uint64_t>(), uint64_t(0), "-1");
  // The whole text has to be a number: the leading 12 does not rescue "12abc", just as 2.5 does
  // not rescue "2.5.1".
  check(cl::parser<unsigned>(), 0u, "12abc");
  check(cl::parser<int64_t>(), int64_t(0), "-9223372036854775808");
  check(cl::parser<double>(), 0.0, "2.5");
  check(cl::parser<double>(), 0.0, "2.5.1");
  // Leading blanks are an error here, although C functions such as strtod would skip them.
  check(cl::parser<double>(), 0.0, " 1");
  check(cl::parser<std::string>(), std::string(), "any, text");

  const std::vector<Case> expected = {
      {"true", false, "true", ""},
      {"0", false, "false", ""},
      {"", false, "true", ""},
      {"yes", true, "", "invalid value 'yes' for option 'opt': expected true, false, 1 or 0"},
      {"-17", false, "-17", ""},
      {"0x10", false, "16", ""},
      {"2147483648", true, "",
       "invalid value '2147483648' for option 'opt': expected an integer in [-2147483648, "
       "2147483647]"},
      {"-129", true, "",
       "invalid value '-129' for option 'opt': expected an integer in [-128, 127]"},
      {"18446744073709551615", false, "18446744073709551615", ""},
      {"-1", true, "",
       "invalid value '-1' for option 'opt': expected an unsigned integer in [0, "
       "18446744073709551615]"},
      {"12abc", true, "",
       "invalid value '12abc' for option 'opt': expected an unsigned integer in [0, 4294967295]"},
      {"-9223372036854775808", false, "-9223372036854775808", ""},
      {"2.5", false, "2.5", ""},
      {"2.5.1", true, "",
       "invalid value '2.5.1' for option 'opt': expected a floating-point number"},
      {" 1", true, "", "invalid value ' 1' for option 'opt': expected a floating-point number"},
      {"any, text", false, "any, text", ""},
  };
  // This must stop the test on a mismatch, since the loop indexes both vectors with the same i.
  ASSERT_EQ(results.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(results[i].failed, expected[i].failed) << expected[i].what;
    EXPECT_EQ(results[i].value, expected[i].value) << expected[i].what;
    EXPECT_EQ(results[i].error, expected[i].error) << expected[i].what;
  }
}

TEST(OptionParserTest, Enumerations) {
  cl::parser<Level> parser(cl::values(clEnumValN(Level::Low, "low", "The low level"),
                                      clEnumValN(Level::High, "high", "The high level")));
  Level level = Level::Low;
  std::string error;
  EXPECT_TRUE(succeeded(parser.parse("level", "high", level, error)));
  EXPECT_EQ(level, Level::High);
  // Names are matched case-sensitively, and the message lists the accepted ones in the order they
  // were registered.
  EXPECT_TRUE(failed(parser.parse("level", "High", level, error)));
  EXPECT_EQ(error, "invalid value 'High' for option 'level': expected one of low, high");
  // The failed parse has left the earlier value in place.
  EXPECT_EQ(level, Level::High);
  std::string printed;
  raw_string_ostream os(printed);
  parser.print(os, Level::Low);
  os << ' ';
  // A scoped enum has int as its underlying type, so converting 3 is well defined even though no
  // enumerator has that value. Printing falls back to a marker.
  parser.print(os, static_cast<Level>(3));
  EXPECT_EQ(printed, "low <unknown>");
  ASSERT_EQ(parser.getLiterals().size(), 2u);
  EXPECT_EQ(parser.getLiterals()[1].description, "The high level");
}

TEST(OptionParserTest, ScanStopsAtTheFirstTopLevelCharacterAsked) {
  // The scan stops at the first blank outside quotes and brackets.
  constexpr size_t none = StringRef::npos;
  struct Case {
    StringRef text;
    bool ok;
    // Index of the blank where the callback stopped the scan, or npos when the scan ended without
    // a stop.
    size_t stop;
    std::string error;
  };
  // In "{x y} z" the blank at index 2 lies inside braces, so the scan goes on to the one at 5. In
  // "f(a [b c]) d" the blanks at 3 and 6 are nested, leaving 10. "a) b" fails at index 1, before
  // its blank is reached, so stop keeps npos.
  const Case cases[] = {
      {"a=1 b", true, 3, ""},
      {"{x y} z", true, 5, ""},
      {"'p q' r", true, 5, ""},
      {"f(a [b c]) d", true, 10, ""},
      {"[1, 2]", true, none, ""},
      {"", true, none, ""},
      // What comes after the stop is not read.
      {"x y)", true, 1, ""},
      {"f(a b", false, none, "missing ')' in 'f(a b'"},
      {"a) b", false, none, "unbalanced ')' in 'a) b'"},
      {"{a b] c", false, none, "unbalanced ']' in '{a b] c'"},
      {"\"a b", false, none, "unterminated quote in '\"a b'"},
  };
  for (const Case &c : cases) {
    std::string error;
    size_t stop = none;
    bool ok = succeeded(cl::scanOptionText(
        c.text,
        [&](size_t i) {
          // Returning false lets the scan continue; returning true ends it successfully at this
          // index.
          if (c.text[i] != ' ')
            return false;
          stop = i;
          return true;
        },
        error));
    EXPECT_EQ(ok, c.ok) << c.text.str();
    EXPECT_EQ(error, c.error) << c.text.str();
    EXPECT_EQ(stop, c.stop) << c.text.str();
  }
}

TEST(OptionParserTest, SplitList) {
  struct Case {
    StringRef text;
    bool ok;
    std::vector<std::string> elements;
    std::string error;
  };
  // Empty text gives an empty list, but once there is a comma the empty pieces count: "a,,b,"
  // splits into four elements, the last one empty. Commas inside quotes or brackets do not split,
  // and the quotes and brackets stay in the element. A closer must match the innermost opener, so
  // "(a]" is an error.
  const Case cases[] = {
      {"", true, {}, ""},
      {"a", true, {"a"}, ""},
      {"a,b,c", true, {"a", "b", "c"}, ""},
      {"a,,b,", true, {"a", "", "b", ""}, ""},
      {"{a,b},c", true, {"{a,b}", "c"}, ""},
      {"f(x,[1,2]),'p,q',\"r,s\"", true, {"f(x,[1,2])", "'p,q'", "\"r,s\""}, ""},
      {"{a,{b,c}},d", true, {"{a,{b,c}}", "d"}, ""},
      {"'abc", false, {}, "unterminated quote in ''abc'"},
      {"{a,b", false, {}, "missing '}' in '{a,b'"},
      {"a}", false, {}, "unbalanced '}' in 'a}'"},
      {"(a]", false, {}, "unbalanced ']' in '(a]'"},
  };
  for (const Case &c : cases) {
    SmallVector<StringRef> elements;
    std::string error;
    bool ok = succeeded(cl::splitOptionList(c.text, elements, error));
    EXPECT_EQ(ok, c.ok) << c.text.str();
    EXPECT_EQ(error, c.error) << c.text.str();
    // After a failure just the flag and the message are checked; the content of `elements` is left
    // unspecified.
    if (ok) {
      std::vector<std::string> got;
      for (StringRef e : elements)
        got.push_back(e.str());
      EXPECT_EQ(got, c.elements) << c.text.str();
    }
  }
}

}  // namespace
