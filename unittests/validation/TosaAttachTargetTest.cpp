// The target-attachment pass from C++: its identity, the options and their
// enumeration names in declaration order, the options record and the
// has-value flags, the attribute it attaches (also from a clone), and the
// line for an unknown profile or extension name, which must reach the
// standard error stream whole in a single write.
#include "ValidationTestSupport.h"

#include "kova/Dialect/Tosa/TosaAttributes.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// A record built without arguments has to match what the pass falls back on when no option is
// given: version 1.0, level 8k and two empty lists. ConstructorsAndHasValueFlags checks the same
// defaults on the pass side, so a default changed in one place alone makes one of the two tests
// fail.
TEST(TosaAttachTargetOptionsRecord, DefaultsAreTheOptionsDefaults) {
  TosaAttachTargetOptions options;
  EXPECT_EQ(options.specificationVersion, SpecificationVersion::V_1_0);
  EXPECT_EQ(options.level, Level::eightK);
  EXPECT_TRUE(options.profiles.empty());
  EXPECT_TRUE(options.extensions.empty());
}

TEST(TosaAttachTargetPass, IdentityAndDeclaredOptions) {
  std::unique_ptr<Pass> pass = createTosaAttachTarget();
  EXPECT_EQ(pass->getName(), "TosaAttachTarget");
  EXPECT_EQ(pass->getArgument(), "tosa-attach-target");
  EXPECT_EQ(pass->getDescription(), "Attach tosa.target_env information to the given module.");
  EXPECT_EQ(pass->getOpName(), std::optional<StringRef>("builtin.module"));
  DialectRegistry registry;
  pass->getDependentDialects(registry);
  // The vectors are compared element by element, so the order in which the registry lists the
  // dialects counts as well as their names.
  EXPECT_EQ(registry.getDialectNames(), (std::vector<StringRef>{"func", "tosa"}));

  struct Expected {
    const char *name;
    const char *type;
    const char *defaultText;
    const char *description;
  };
  // The rows stand in the order in which the pass declares its options, because the loop below
  // pairs row i with option i. Reordering the options in the pass therefore fails here even when
  // their names and texts stay the same.
  const Expected expected[] = {
      {"specification_version", "enum<1.0|1.1.draft>", "1.0",
       "The specification version that TOSA operators should conform to."},
      // "8k" is declared before "none".
      {"level", "enum<8k|none>", "8k",
       "The TOSA level that operators should conform to. A TOSA level defines operator "
       "argument ranges that an implementation shall support."},
      {"profiles", "list<string>", "",
       "The TOSA profile(s) that operators should conform to. TOSA profiles enable efficient "
       "implementation on different classes of device. Each profile is an independent set of "
       "operations and data type combinations."},
      {"extensions", "list<string>", "",
       "The TOSA extension(s) that operators should conform to. TOSA profile extensions "
       "define optional operation and data type combinations."},
  };
  ArrayRef<kova::detail::PassOptions::OptionBase *> options = pass->getPassOptions().getOptions();
  // This has to be an ASSERT: the loop runs to options.size() and indexes expected with the same
  // i, so an extra option would read past the end of the table.
  ASSERT_EQ(options.size(), std::size(expected));
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i]->getArgStr(), expected[i].name);
    EXPECT_EQ(options[i]->getTypeDescription(), expected[i].type) << expected[i].name;
    // String and stream are created afresh for each option, so one default is not appended to the
    // previous one. The flush comes before the comparison because the stream may still hold text
    // that has not reached the string.
    std::string defaultText;
    ruda::raw_string_ostream os(defaultText);
    options[i]->printDefault(os);
    os.flush();
    EXPECT_EQ(defaultText, expected[i].defaultText) << expected[i].name;
    EXPECT_EQ(options[i]->getDescription(), expected[i].description) << expected[i].name;
  }
}

TEST(TosaAttachTargetPass, EnumerationValuesAndDescriptions) {
  std::unique_ptr<Pass> pass = createTosaAttachTarget();
  std::string error;
  kova::detail::PassOptions::OptionBase *version =
      pass->getPassOptions().lookup("specification_version");
  kova::detail::PassOptions::OptionBase *level = pass->getPassOptions().lookup("level");
  // Both lookups must have found an option before the casts below dereference the pointers; the
  // test stops here otherwise.
  ASSERT_TRUE(version && level);
  using VersionOption = kova::detail::PassOptions::Option<
      SpecificationVersion, kova::detail::PassOptions::GenericOptionParser<SpecificationVersion>>;
  using LevelOption =
      kova::detail::PassOptions::Option<Level,
                                        kova::detail::PassOptions::GenericOptionParser<Level>>;
  // The static_cast is unchecked. It is valid only while the pass declares these options with
  // exactly the value and parser types named in the two aliases; a change of the parser type in
  // the pass has to be repeated there.
  auto versions = static_cast<VersionOption *>(version)->getParser().getLiterals();
  auto levels = static_cast<LevelOption *>(level)->getParser().getLiterals();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].name, "1.0");
  EXPECT_EQ(versions[0].value, SpecificationVersion::V_1_0);
  EXPECT_EQ(versions[0].description, "TOSA Specification version 1.0");
  EXPECT_EQ(versions[1].name, "1.1.draft");
  EXPECT_EQ(versions[1].value, SpecificationVersion::V_1_1_DRAFT);
  EXPECT_EQ(versions[1].description, "TOSA Specification version 1.1.draft");
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "8k");
  EXPECT_EQ(levels[0].value, Level::eightK);
  EXPECT_EQ(levels[0].description,
            "Ranges are expected to be sufficient for applications with frame sizes up to 8K.");
  EXPECT_EQ(levels[1].name, "none");
  EXPECT_EQ(levels[1].value, Level::none);
  EXPECT_EQ(levels[1].description,
            "Allows the full range of arguments specified by the operations according to the "
            "operation data types.");
}

// Each option state is a name, the printed value and a flag saying whether a value was assigned.
// The printed value cannot tell the first two rows apart, since both give 1.0, 8k and two empty
// lists; only the flag shows that the record was copied in. The chosen record repeats pro_int to
// show that a list is printed as given, joined by commas: "pro_int,pro_int".
TEST(TosaAttachTargetPass, ConstructorsAndHasValueFlags) {
  TosaAttachTargetOptions chosen;
  chosen.specificationVersion = SpecificationVersion::V_1_1_DRAFT;
  chosen.level = Level::none;
  chosen.profiles = {"pro_int", "pro_int"};
  chosen.extensions = {"int16", "bf16"};
  const OptionStateCase cases[] = {
      {"no arguments",
       createTosaAttachTarget(),
       {{"specification_version", "1.0", false},
        {"level", "8k", false},
        {"profiles", "", false},
        {"extensions", "", false}}},
      // Every field is assigned, defaults and empty lists included.
      {"default record",
       createTosaAttachTarget(TosaAttachTargetOptions{}),
       {{"specification_version", "1.0", true},
        {"level", "8k", true},
        {"profiles", "", true},
        {"extensions", "", true}}},
      {"chosen record",
       createTosaAttachTarget(chosen),
       {{"specification_version", "1.1.draft", true},
        {"level", "none", true},
        {"profiles", "pro_int,pro_int", true},
        {"extensions", "int16,bf16", true}}},
      {"impl form",
       impl::createTosaAttachTarget(chosen),
       {{"specification_version", "1.1.draft", true},
        {"level", "none", true},
        {"profiles", "pro_int,pro_int", true},
        {"extensions", "int16,bf16", true}}},
  };
  expectOptionStates(cases);
}

class TosaAttachTargetRunTest : public ValidationTest {
protected:
  /// The module's "tosa.target_env" after running `pass` on a module that
  /// starts with `initial` (none when empty).
  std::string attachedAfter(std::unique_ptr<Pass> pass, StringRef initial, bool &succeeded) {
    // An empty `initial` gives a module without the attribute. Otherwise the text is placed
    // directly after the equals sign, so it must be a complete attribute such as
    // "#tosa.target_env<...>".
    std::string text =
        initial.empty() ? std::string("module {}\n")
                        : "module attributes {tosa.target_env = " + std::string(initial) + "} {}\n";
    OwningOpRef<ModuleOp> module = parse(text);
    // On a parse failure `succeeded` keeps the caller's value, and the returned marker matches no
    // expected attribute, so a typing error in the IR cannot pass for a result.
    if (!module)
      return "<parse error>";
    // The pass is moved into the run and is used up by it; a caller that wants a second run has to
    // create or clone another one.
    succeeded = run(std::move(pass), *module);
    return print((*module)->getAttr("tosa.target_env"));
  }
};

TEST_F(TosaAttachTargetRunTest, AttachesTheOptions) {
  TosaAttachTargetOptions chosen;
  chosen.specificationVersion = SpecificationVersion::V_1_1_DRAFT;
  chosen.level = Level::none;
  chosen.profiles = {"pro_fp", "pro_int", "pro_fp"};
  chosen.extensions = {"shape", "int16", "shape"};
  const std::string defaults =
      "#tosa.target_env<specification_version = \"1.0\", level = "
      "\"8k\", profiles = [], extensions = []>";
  // Profiles and extensions appear in the order given and with their repetitions, so a pass that
  // sorted the lists or dropped duplicates would not produce this text.
  const std::string chosenText =
      "#tosa.target_env<specification_version = \"1.1.draft\", level = \"none\", profiles = "
      "[\"pro_fp\", \"pro_int\", \"pro_fp\"], extensions = [\"shape\", \"int16\", \"shape\"]>";
  const std::string existing =
      "#tosa.target_env<specification_version = \"1.0\", level = "
      "\"none\", profiles = [\"pro_int\"], extensions = []>";
  struct Case {
    const char *label;
    std::unique_ptr<Pass> pass;
    std::string initial;
    std::string expected;
  };
  // The clone is taken from this pass while the table is built, and the original itself is never
  // run. The last row thus shows that clone() carries the chosen options along rather than going
  // back to the defaults.
  std::unique_ptr<Pass> original = createTosaAttachTarget(chosen);
  Case cases[] = {
      {"no arguments", createTosaAttachTarget(), "", defaults},
      {"default record", createTosaAttachTarget(TosaAttachTargetOptions{}), "", defaults},
      {"chosen record, duplicates kept", createTosaAttachTarget(chosen), "", chosenText},
      {"replaces an existing environment", createTosaAttachTarget(chosen), existing, chosenText},
      {"a clone", original->clone(), "", chosenText},
  };
  for (Case &c : cases) {
    // Starts as false, the opposite of what is expected, so the check below holds only if the run
    // really reported success.
    bool succeeded = false;
    EXPECT_EQ(attachedAfter(std::move(c.pass), c.initial, succeeded), c.expected) << c.label;
    EXPECT_TRUE(succeeded) << c.label;
    EXPECT_EQ(takeErrors(), std::vector<std::string>{}) << c.label;
  }
}

TEST_F(TosaAttachTargetRunTest, RejectedEnvironmentLeavesTheModuleAlone) {
  // A value outside the enumeration can only come from code; the dialect's
  // verification rejects it and reports it itself.
  TosaAttachTargetOptions options;
  options.specificationVersion = static_cast<SpecificationVersion>(7);
  const std::string existing =
      "#tosa.target_env<specification_version = \"1.0\", level = "
      "\"none\", profiles = [\"pro_int\"], extensions = []>";
  // Starts as true so that the EXPECT_FALSE below proves that the pass ran and failed. The
  // attribute is compared with the initial text, which shows that a failed run does not replace or
  // remove the environment already on the module.
  bool succeeded = true;
  EXPECT_EQ(attachedAfter(createTosaAttachTarget(options), existing, succeeded), existing);
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"invalid TOSA target environment: unknown "
                                                   "specification version 7"});
}

/// Sends the standard error stream into one end of a datagram-preserving
/// socket pair for its lifetime: each write call arrives as one message.
class StandardErrorCapture {
public:
  StandardErrorCapture() {
    // SOCK_SEQPACKET keeps message boundaries, which a pipe or a stream socket would not: a line
    // written in two pieces arrives as two messages. SOCK_NONBLOCK lets takeWrites stop when
    // nothing is waiting instead of blocking.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, sockets) != 0)
      return;
    // The old descriptor is saved before the next line replaces it; restore needs the copy to put
    // the stream back. It also serves as the state of the object: ok() and restore() both test
    // whether it is non-negative.
    savedStandardError = ::dup(STDERR_FILENO);
    ::dup2(sockets[1], STDERR_FILENO);
  }
  // Calling restore here covers an early exit from the scope, for example through a failed ASSERT.
  // After an explicit restore the call does nothing, and the reading end is still open until this
  // point, so takeWrites may be used between the two.
  ~StandardErrorCapture() {
    restore();
    ::close(sockets[0]);
  }
  bool ok() const { return savedStandardError >= 0; }

  void restore() {
    if (savedStandardError < 0)
      return;
    ::dup2(savedStandardError, STDERR_FILENO);
    ::close(savedStandardError);
    ::close(sockets[1]);
    // Marks the stream as restored. Without this a second call, such as the one from the
    // destructor, would duplicate and close descriptor numbers that may belong to something else
    // by then.
    savedStandardError = -1;
  }

  /// The messages written so far, one per write call.
  std::vector<std::string> takeWrites() {
    std::vector<std::string> writes;
    char buffer[4096];
    for (;;) {
      // One recv returns at most one message. A message longer than the buffer would be cut to
      // 4096 bytes, so the lines compared with this helper have to stay below that size.
      ssize_t n = ::recv(sockets[0], buffer, sizeof(buffer), 0);
      if (n <= 0)  // no more messages, or none at all once the writer is closed
        break;
      writes.emplace_back(buffer, size_t(n));
    }
    return writes;
  }

private:
  int sockets[2] = {-1, -1};
  int savedStandardError = -1;
};

// The rows also fix the order of the name checks: profiles come before extensions, and the first
// unknown name ends the run. With profiles "pro_float" and extensions "int8" only the profile line
// is written. A name is quoted as it was given, blanks and commas included.
TEST_F(TosaAttachTargetRunTest, UnknownNamesAreOneLineInOneWrite) {
  const std::string allExtensions =
      "int16, int4, bf16, fp8e4m3, fp8e5m2, fft, variable, controlflow, doubleround, "
      "inexactround, dynamic, mxfp, int64, mxfp_conv, shape\n";
  struct Case {
    const char *label;
    ruda::SmallVector<std::string> profiles;
    ruda::SmallVector<std::string> extensions;
    std::string expected;
  };
  const Case cases[] = {
      {"unknown profile",
       {"pro_int", "pro_float"},
       {},
       "Unknown TOSA profile name passed in 'pro_float', supported profiles are: pro_int, "
       "pro_fp\n"},
      {"unknown extension",
       {"pro_int"},
       {"int16", "int8"},
       "Unknown TOSA extension name passed in 'int8', supported extensions are: " + allExtensions},
      {"only the first of two unknown profiles",
       {"fp 32, with blanks", "also_unknown"},
       {},
       "Unknown TOSA profile name passed in 'fp 32, with blanks', supported profiles are: "
       "pro_int, pro_fp\n"},
      {"an unknown profile hides an unknown extension",
       {"pro_float"},
       {"int8"},
       "Unknown TOSA profile name passed in 'pro_float', supported profiles are: pro_int, "
       "pro_fp\n"},
      {"names are case-sensitive",
       {},
       {"INT16"},
       "Unknown TOSA extension name passed in 'INT16', supported extensions are: " + allExtensions},
  };
  const std::string existing =
      "#tosa.target_env<specification_version = \"1.0\", level = "
      "\"none\", profiles = [\"pro_int\"], extensions = []>";
  for (const Case &c : cases) {
    TosaAttachTargetOptions options;
    options.profiles = c.profiles;
    options.extensions = c.extensions;
    bool succeeded = true;
    std::string attached;
    std::vector<std::string> writes;
    {
      // The inner block limits the redirection to the run itself, so the expectations below are
      // evaluated with the normal error stream back in place.
      StandardErrorCapture capture;
      ASSERT_TRUE(capture.ok());
      attached = attachedAfter(createTosaAttachTarget(options), existing, succeeded);
      // Restoring first closes the writing end, and messages already sent can still be read
      // afterwards. The reading end is closed by the destructor, so takeWrites has to come before
      // the end of the block.
      capture.restore();
      writes = capture.takeWrites();
    }
    // A vector with one element checks two things at once: the text is complete, line feed
    // included, and it arrived in a single write.
    EXPECT_EQ(writes, std::vector<std::string>{c.expected}) << c.label;
    EXPECT_FALSE(succeeded) << c.label;
    EXPECT_EQ(attached, existing) << c.label;
    // The unknown name is reported on the error stream alone; the run fails without adding a
    // diagnostic to those the fixture collects.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{}) << c.label;
  }
}

}  // namespace
