// Pass options: parsing and its errors, printing and round trips, the
// has-value flag, cloning with option values, and pass identity.
#include "TestPasses.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Feeds option text into passes and checks the typed values, flags, messages and printed text that
// come out. Text enters through parse, which hands initializeOptions a handler that keeps the
// error message, and leaves through this function as a textual pipeline, so both ends compare as
// plain strings. Value and has-value flag are checked apart, because a default and an assigned
// default read the same. Passes are built inside each test, so no option state carries over
// between tests. The last test turns to type identity and to the operations a pass can be
// scheduled on.
std::string printed(const Pass &pass) {
  std::string text;
  ruda::raw_string_ostream os(text);
  pass.printAsTextualPipeline(os);
  os.flush();
  return text;
}

/// Parses `options` into `pass`; the error message when it fails.
std::optional<std::string> parse(Pass &pass, StringRef options) {
  std::string error;
  // The handler's failure is what initializeOptions can pass on to its caller; a later message
  // would overwrite an earlier one.
  if (succeeded(pass.initializeOptions(options, [&](const std::string &message) {
        error = message;
        return failure();
      })))
    return std::nullopt;
  // Success is nullopt, so even an empty message still counts as a failed parse.
  return error;
}

TEST(PassOptionsTest, DefaultsAreSetWithoutAValue) {
  OptionsPass pass;
  EXPECT_FALSE(pass.flag.getValue());
  EXPECT_EQ(pass.count.getValue(), 3);
  EXPECT_EQ(pass.small.getValue(), 1);
  EXPECT_EQ(pass.label.getValue(), "none");
  EXPECT_EQ(pass.speed.getValue(), Speed::Fast);
  EXPECT_TRUE(pass.names.empty());
  // Walking the registered options covers each of them, sizes included, which has no check of its
  // own above.
  for (const detail::PassOptions::OptionBase *option : pass.getPassOptions().getOptions())
    EXPECT_FALSE(option->hasValue()) << option->getArgStr().str();
  // Options without a value are printed too, with their defaults; an empty list leaves nothing
  // after the equals sign.
  EXPECT_EQ(printed(pass),
            "test-options{flag=false count=3 small=1 label=none speed=fast "
            "names= sizes=}");
}

TEST(PassOptionsTest, AssignmentSetsTheValueAndTheFlag) {
  OptionsPass pass;
  // Assigning the default still counts as a value.
  pass.flag = false;
  pass.speed = Speed::Slow;
  std::vector<std::string> none;
  // An empty list is a value as well, so the flag must be set although size and contents stay the
  // same.
  pass.names = none;
  EXPECT_TRUE(pass.flag.hasValue());
  EXPECT_TRUE(pass.speed.hasValue());
  EXPECT_TRUE(pass.names.hasValue());
  EXPECT_FALSE(pass.count.hasValue());
  EXPECT_EQ(pass.speed.getValue(), Speed::Slow);
  ruda::SmallVector<std::string, 2> names = {"a", "b"};
  pass.names = ArrayRef<std::string>(names);
  EXPECT_EQ(pass.names.size(), 2u);
  EXPECT_EQ(pass.names[1], "b");
}

TEST(PassOptionsTest, ParsingSetsValues) {
  struct Case {
    const char *text;
    std::function<void(const OptionsPass &)> check;
  };
  // A bare bool name means true, and several spaces separate options like one. The outer braces
  // group a value and are dropped while inner ones stay, so {a{b}c} reads as a{b}c.
  std::vector<Case> cases = {
      {"flag", [](const OptionsPass &p) { EXPECT_TRUE(p.flag.getValue()); }},
      {"flag=false", [](const OptionsPass &p) { EXPECT_FALSE(p.flag.getValue()); }},
      {"count=-12  small=255",
       [](const OptionsPass &p) {
         EXPECT_EQ(p.count.getValue(), -12);
         EXPECT_EQ(p.small.getValue(), 255);
       }},
      {"label={two words}",
       [](const OptionsPass &p) { EXPECT_EQ(p.label.getValue(), "two words"); }},
      {"label={a{b}c}", [](const OptionsPass &p) { EXPECT_EQ(p.label.getValue(), "a{b}c"); }},
      {"label=", [](const OptionsPass &p) { EXPECT_EQ(p.label.getValue(), ""); }},
      {"speed=ludicrous",
       [](const OptionsPass &p) { EXPECT_EQ(p.speed.getValue(), Speed::Ludicrous); }},
      {"names=p,q,{r,s}",
       [](const OptionsPass &p) {
         // A comma inside braces does not split: p,q,{r,s} gives three elements, not four.
         EXPECT_EQ(std::vector<std::string>(p.names.begin(), p.names.end()),
                   (std::vector<std::string>{"p", "q", "r,s"}));
       }},
      {"names=",
       [](const OptionsPass &p) {
         // Empty text gives a list of no elements, not a list holding one empty string.
         EXPECT_TRUE(p.names.empty());
         EXPECT_TRUE(p.names.hasValue());
       }},
      {"sizes=1,-2,0x10",
       [](const OptionsPass &p) {
         // The 0x prefix is honoured, so 0x10 reads as 16.
         EXPECT_EQ(std::vector<int64_t>(p.sizes.begin(), p.sizes.end()),
                   (std::vector<int64_t>{1, -2, 16}));
       }},
      {"names=a names=b",
       [](const OptionsPass &p) {
         // A repeated list option replaces the earlier list instead of appending to it.
         EXPECT_EQ(std::vector<std::string>(p.names.begin(), p.names.end()),
                   std::vector<std::string>{"b"});
       }},
  };
  for (const Case &c : cases) {
    // A new pass per case keeps flags and values of one text from satisfying the checks of the
    // next.
    OptionsPass pass;
    EXPECT_EQ(parse(pass, c.text), std::nullopt) << c.text;
    c.check(pass);
  }
  OptionsPass pass;
  EXPECT_EQ(parse(pass, "count=5"), std::nullopt);
  EXPECT_TRUE(pass.count.hasValue());
  EXPECT_FALSE(pass.flag.hasValue());
}

TEST(PassOptionsTest, ParseErrorsNameThePassAndTheOption) {
  struct Case {
    const char *text;
    const char *error;
  };
  // Messages are compared whole. A bad list element is quoted alone, so sizes=1,x reports 'x'; 256
  // is one past the top of small's range. A bare name is an error for count, though flag accepts
  // it.
  Case cases[] = {
      {"colour=red", "pass 'test-options': unknown option 'colour'"},
      {"count=many",
       "pass 'test-options': invalid value 'many' for option 'count': expected an integer in "
       "[-2147483648, 2147483647]"},
      {"small=256",
       "pass 'test-options': invalid value '256' for option 'small': expected an unsigned "
       "integer in [0, 255]"},
      {"speed=warp",
       "pass 'test-options': invalid value 'warp' for option 'speed': expected one of fast, "
       "slow, ludicrous"},
      {"flag=maybe",
       "pass 'test-options': invalid value 'maybe' for option 'flag': expected true, false, 1 "
       "or 0"},
      {"count", "pass 'test-options': option 'count' needs a value ('count=...')"},
      {"sizes=1,x",
       "pass 'test-options': invalid value 'x' for option 'sizes': expected an integer in "
       "[-9223372036854775808, 9223372036854775807]"},
      {"label={open", "pass 'test-options': missing '}' in '{open'"},
  };
  for (const Case &c : cases) {
    OptionsPass pass;
    // If a text is accepted by mistake, parse gives nullopt, which equals no expected message.
    EXPECT_EQ(parse(pass, c.text), std::optional<std::string>(c.error)) << c.text;
  }
}

TEST(PassOptionsTest, PrintingRoundTrips) {
  OptionsPass pass;
  ASSERT_EQ(parse(pass, "flag count=-4 label={a b=c} speed=slow names={x,y},,z sizes=7"),
            std::nullopt);
  std::string text = printed(pass);
  // Braces come back where a value holds a space or comma, or where a list element is empty: the
  // gap in {x,y},,z prints as {}. A plain z stays bare, and small appears with its default.
  EXPECT_EQ(text,
            "test-options{flag=true count=-4 small=1 label={a b=c} speed=slow "
            "names={x,y},{},z sizes=7}");
  // Printing what was parsed from the printed text gives the same text.
  OptionsPass again;
  // Strips the pass name with its opening brace and the final brace, leaving what
  // initializeOptions takes. The result is a view into text, which must outlive it.
  StringRef inner = StringRef(text).drop_front(strlen("test-options{")).drop_back(1);
  ASSERT_EQ(parse(again, inner), std::nullopt);
  EXPECT_EQ(printed(again), text);
  // Checks the elements themselves, since equal text alone would not show that {} was read as an
  // empty string.
  EXPECT_EQ(std::vector<std::string>(again.names.begin(), again.names.end()),
            (std::vector<std::string>{"x,y", "", "z"}));
}

TEST(PassOptionsTest, ClonesCarryOptionValuesAndMembers) {
  OptionsPass pass;
  pass.count = 9;
  pass.speed = Speed::Slow;
  pass.names = {std::string("n")};
  // A plain data member rather than an option, so it has to reach the clone by another way than
  // the option values.
  pass.member = 41;
  std::unique_ptr<Pass> clone = pass.clone();
  auto &copy = static_cast<OptionsPass &>(*clone);
  EXPECT_NE(&copy, &pass);
  EXPECT_EQ(copy.getTypeID(), pass.getTypeID());
  EXPECT_EQ(copy.getOpName(), pass.getOpName());
  EXPECT_EQ(copy.count.getValue(), 9);
  EXPECT_TRUE(copy.count.hasValue());
  EXPECT_EQ(copy.speed.getValue(), Speed::Slow);
  EXPECT_EQ(copy.names.size(), 1u);
  // Options left at their defaults stay without a value.
  EXPECT_FALSE(copy.flag.hasValue());
  EXPECT_FALSE(copy.label.hasValue());
  EXPECT_EQ(copy.member, 41);
  EXPECT_EQ(printed(copy), printed(pass));
  // The copy's options belong to the copy.
  copy.count = 1;
  // The change to the copy must not reach the source, which still reads 9.
  EXPECT_EQ(pass.count.getValue(), 9);
}

TEST(PassOptionsTest, IdentityNamesAndAnchors) {
  OptionsPass options;
  FunctionPass function;
  AnywherePass anywhere;
  EXPECT_EQ(options.getTypeID(), OptionsPass::getPassTypeID());
  EXPECT_NE(options.getTypeID(), function.getTypeID());
  EXPECT_TRUE(OptionsPass::classof(&options));
  EXPECT_FALSE(OptionsPass::classof(&function));
  EXPECT_EQ(options.getName(), "OptionsPass");
  EXPECT_EQ(options.getOpName(), std::optional<StringRef>("builtin.module"));
  EXPECT_EQ(function.getOpName(), std::optional<StringRef>("func.func"));
  // A pass tied to no particular operation reports no name.
  EXPECT_EQ(anywhere.getOpName(), std::nullopt);

  auto context = xt::makeContext();
  auto module = xt::parse(*context, R"(
    func.func private @f()
    "unknown.op"() : () -> ()
  )");
  // The three pointers refer into module: the module itself, then the first and last operation of
  // its body.
  Operation *moduleOp = module->getOperation();
  Operation *funcOp = &module->getBody()->front();
  Operation *unknown = &module->getBody()->back();
  EXPECT_TRUE(options.canScheduleOn(moduleOp));
  EXPECT_FALSE(options.canScheduleOn(funcOp));
  EXPECT_TRUE(function.canScheduleOn(funcOp));
  EXPECT_FALSE(function.canScheduleOn(moduleOp));
  // With no anchor name, a registered operation such as func.func is accepted.
  EXPECT_TRUE(anywhere.canScheduleOn(funcOp));
  // Unregistered operations take no pass.
  EXPECT_FALSE(anywhere.canScheduleOn(unknown));
}

}  // namespace
