// The target environment: its stored and queried forms, the default, the
// level limits, version texts and the any-of/all-of queries.
#include "TosaTestFixture.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// The base fixture supplies the context, the builder and the diagnostics that errors() turns into
// text; the tests here build environments from attributes, from parsed modules or directly.
class TosaTargetEnvTest : public TosaTest {
protected:
  // These environments don't come from a source position, so an unknown location is enough for the
  // calls that need one to report errors.
  Location loc() { return builder.getUnknownLoc(); }
};

TEST_F(TosaTargetEnvTest, LevelLimits) {
  // MAX_RANK, MAX_KERNEL, MAX_STRIDE, MAX_SCALE, MAX_LOG2_SIZE, MAX_NESTING,
  // MAX_TENSOR_LIST_SIZE, MAX_SHAPE_LEN.
  const TosaLevel none = {32, 2147483647, 2147483647, 2048, 63, 256, 256, 64};
  // The values are matched to fields by position, in the order listed above, so two swapped
  // numbers would still compile.
  const TosaLevel eightK = {6, 8192, 8192, 256, 31, 6, 64, 16};
  EXPECT_EQ(getLevelLimits(Level::none), none);
  EXPECT_EQ(getLevelLimits(Level::eightK), eightK);
  // Checking fields by name complements the comparisons above, which rely on position: MAX_SCALE
  // is the fourth value and MAX_SHAPE_LEN the eighth.
  EXPECT_EQ(TOSA_LEVEL_NONE.MAX_SCALE, 2048);
  EXPECT_EQ(TOSA_LEVEL_EIGHTK.MAX_SHAPE_LEN, 16);
}

TEST_F(TosaTargetEnvTest, VersionTexts) {
  struct VersionCase {
    TosaSpecificationVersion version;
    const char *text;
  };
  // A version comes either from the enumeration or from major, minor and an optional draft flag,
  // which is false when left out: (2, 0) gives "2.0". Versions outside the enumeration get a text
  // too, and 10.12 shows that both numbers may have several digits.
  const VersionCase cases[] = {
      {TosaSpecificationVersion(SpecificationVersion::V_1_0), "1.0"},
      {TosaSpecificationVersion(SpecificationVersion::V_1_1_DRAFT), "1.1.draft"},
      {TosaSpecificationVersion(1, 0, true), "1.0.draft"},
      {TosaSpecificationVersion(2, 0), "2.0"},
      {TosaSpecificationVersion(10, 12), "10.12"},
  };
  for (const VersionCase &c : cases)
    EXPECT_EQ(stringifyVersion(c.version), c.text);
  // The enumerator has to be split into its parts, here 1, 1 and the draft flag.
  TosaSpecificationVersion draft(SpecificationVersion::V_1_1_DRAFT);
  EXPECT_EQ(draft.getMajor(), 1u);
  EXPECT_EQ(draft.getMinor(), 1u);
  EXPECT_TRUE(draft.isDraft());
}

// The attribute stores its lists as given: pro_fp appears twice and must be printed twice, in
// place. Duplicates are dropped later, when a TargetEnv is made from the attribute.
TEST_F(TosaTargetEnvTest, AttributeTextKeepsOrderAndDuplicates) {
  const Profile profiles[] = {Profile::pro_fp, Profile::pro_int, Profile::pro_fp};
  const Extension extensions[] = {Extension::int16, Extension::shape};
  auto attr = TargetEnvAttr::get(&context, SpecificationVersion::V_1_1_DRAFT, Level::none, profiles,
                                 extensions);
  const char *text =
      "#tosa.target_env<specification_version = \"1.1.draft\", level = "
      "\"none\", profiles = [\"pro_fp\", \"pro_int\", \"pro_fp\"], extensions = "
      "[\"int16\", \"shape\"]>";
  EXPECT_EQ(print(attr), text);
  // The text is parsed in the context that also holds attr, and the result must compare equal to
  // it, so printing loses nothing.
  EXPECT_EQ(parseAttribute(text, &context), attr);

  // Empty lists are still printed as [], so the text keeps its four keys.
  auto empty = TargetEnvAttr::get(&context, SpecificationVersion::V_1_0, Level::eightK, {}, {});
  EXPECT_EQ(print(empty),
            "#tosa.target_env<specification_version = \"1.0\", level = \"8k\", "
            "profiles = [], extensions = []>");
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaTargetEnvTest, AttributeTextErrors) {
  struct ErrorCase {
    const char *text;
    const char *message;
  };
  // Each text has exactly one bad value and is otherwise well formed, so the expected message can
  // come from that field alone.
  const ErrorCase cases[] = {
      {"#tosa.target_env<specification_version = \"0.9\", level = \"8k\", profiles = [], "
       "extensions = []>",
       "unknown specification version '0.9'"},
      {"#tosa.target_env<specification_version = \"1.0\", level = \"16k\", profiles = [], "
       "extensions = []>",
       "unknown level '16k'"},
      {"#tosa.target_env<specification_version = \"1.0\", level = \"8k\", profiles = "
       "[\"pro_float\"], extensions = []>",
       "unknown profile 'pro_float'"},
      {"#tosa.target_env<specification_version = \"1.0\", level = \"8k\", profiles = [], "
       "extensions = [\"int8\"]>",
       "unknown extension 'int8'"},
  };
  for (const ErrorCase &c : cases) {
    // Diagnostics pile up in the fixture. Without clearing them, errors() would also hold the
    // messages of earlier rows.
    diagnostics.clear();
    EXPECT_FALSE(parseAttribute(c.text, &context)) << c.text;
    EXPECT_EQ(errors(), c.message) << c.text;
  }
}

TEST_F(TosaTargetEnvTest, DefaultEnvironment) {
  // Empty text parses to a module without a target environment attribute, which is the case where
  // the lookup has to supply the default.
  OwningOpRef<ModuleOp> module = parse("");
  ASSERT_TRUE(module);
  TargetEnvAttr attr = lookupTargetEnvOrDefault(module.get());
  ASSERT_TRUE(attr);
  EXPECT_EQ(attr.getSpecificationVersion(), SpecificationVersion::V_1_0);
  EXPECT_EQ(attr.getLevel(), Level::eightK);
  // The order matters in this comparison: pro_int comes before pro_fp.
  EXPECT_EQ(attr.getProfiles(), ArrayRef<Profile>({Profile::pro_int, Profile::pro_fp}));
  EXPECT_TRUE(attr.getExtensions().empty());

  // The conversion can fail, so the result is checked before it is dereferenced below.
  FailureOr<TargetEnv> env = TargetEnv::createTargetEnvFromAttr(attr, loc());
  ASSERT_TRUE(succeeded(env));
  EXPECT_EQ(env->getSpecVersion(), TosaSpecificationVersion(1, 0, false));
  EXPECT_EQ(env->getLevel(), TOSA_LEVEL_EIGHTK);
  EXPECT_TRUE(env->allows(Profile::pro_int));
  EXPECT_TRUE(env->allows(Profile::pro_fp));
  EXPECT_TRUE(env->getExtensions().empty());
}

TEST_F(TosaTargetEnvTest, ExplicitEnvironment) {
  OwningOpRef<ModuleOp> module = parse(
      "module attributes {tosa.target_env = #tosa.target_env<specification_version = "
      "\"1.1.draft\", level = \"none\", profiles = [\"pro_fp\"], extensions = [\"bf16\", "
      "\"controlflow\", \"bf16\"]>} {\n}\n");
  ASSERT_TRUE(module) << errors();
  TargetEnvAttr attr = lookupTargetEnvOrDefault(module.get());
  ASSERT_TRUE(attr);
  FailureOr<TargetEnv> env = TargetEnv::createTargetEnvFromAttr(attr, loc());
  ASSERT_TRUE(succeeded(env));
  EXPECT_EQ(env->getSpecVersion(), TosaSpecificationVersion(1, 1, true));
  EXPECT_EQ(env->getLevel(), TOSA_LEVEL_NONE);
  EXPECT_FALSE(env->allows(Profile::pro_int));
  EXPECT_TRUE(env->allows(Profile::pro_fp));
  // The module lists bf16, controlflow, bf16; the environment keeps the first of each in the
  // original order, leaving two entries.
  EXPECT_EQ(env->getExtensions(),
            (ruda::SmallVector<Extension, 4>{Extension::bf16, Extension::controlflow}));
}

// A string under the attribute's name is legal IR, so parsing succeeds, but the lookup must return
// null and not fall back to the default. That way a wrongly typed setting isn't mistaken for an
// absent one.
TEST_F(TosaTargetEnvTest, OtherKindOfAttributeGivesNull) {
  OwningOpRef<ModuleOp> module = parse("module attributes {tosa.target_env = \"1.0\"} {\n}\n");
  ASSERT_TRUE(module) << errors();
  EXPECT_FALSE(lookupTargetEnvOrDefault(module.get()));
}

TEST_F(TosaTargetEnvTest, VerifyAcceptsEveryExpressibleEnvironment) {
  // An extension of 1.1 under version 1.0 is accepted: validation judges
  // such mismatches per operation.
  const Extension extensions[] = {Extension::mxfp, Extension::shape, Extension::int64};
  // The empty profile list is part of the test: an environment that enables no profile is accepted
  // as well.
  auto attr =
      TargetEnvAttr::get(&context, SpecificationVersion::V_1_0, Level::none, {}, extensions);
  EXPECT_TRUE(succeeded(TargetEnv::verifyTargetInformation(attr, loc())));
  EXPECT_TRUE(succeeded(TargetEnv::createTargetEnvFromAttr(attr, loc())));
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaTargetEnvTest, RejectsNullAndMalformedAttributes) {
  struct RejectCase {
    TargetEnvAttr attr;
    const char *message;
  };
  // The bad value follows a valid one, so a check that looked just at the first entry would miss
  // it.
  const Profile badProfile[] = {Profile::pro_int, Profile(3)};
  const Extension badExtension[] = {Extension(0)};
  // Casts create enum values without an enumerator, which the attribute text can't express. Such
  // values have no name, so the messages show the number.
  const RejectCase cases[] = {
      {TargetEnvAttr(), "missing TOSA target environment"},
      {TargetEnvAttr::get(&context, SpecificationVersion(2), Level::none, {}, {}),
       "invalid TOSA target environment: unknown specification version 2"},
      {TargetEnvAttr::get(&context, SpecificationVersion::V_1_0, Level(5), {}, {}),
       "invalid TOSA target environment: unknown level 5"},
      {TargetEnvAttr::get(&context, SpecificationVersion::V_1_0, Level::none, badProfile, {}),
       "invalid TOSA target environment: unknown profile 3"},
      {TargetEnvAttr::get(&context, SpecificationVersion::V_1_0, Level::none, {}, badExtension),
       "invalid TOSA target environment: unknown extension 0"},
  };
  for (const RejectCase &c : cases) {
    diagnostics.clear();
    EXPECT_TRUE(failed(TargetEnv::verifyTargetInformation(c.attr, loc())));
    EXPECT_EQ(errors(), c.message);
    // Both entry points must report the same message. Clearing in between keeps the first report
    // out of the second comparison.
    diagnostics.clear();
    EXPECT_TRUE(failed(TargetEnv::createTargetEnvFromAttr(c.attr, loc())));
    EXPECT_EQ(errors(), c.message);
  }
}

TEST_F(TosaTargetEnvTest, AnyOfAndAllOf) {
  // Explicit limits, any version.
  TosaLevel limits = {1, 2, 3, 4, 5, 6, 7, 8};
  const Profile profiles[] = {Profile::pro_fp};
  const Extension extensions[] = {Extension::int16, Extension::fft};
  // Built directly, the environment takes any limits and version, with no attribute involved.
  TargetEnv env(TosaSpecificationVersion(3, 4, true), limits, profiles, extensions);
  EXPECT_EQ(env.getLevel(), limits);
  EXPECT_EQ(env.getSpecVersion(), TosaSpecificationVersion(3, 4, true));

  using P = ArrayRef<Profile>;
  using E = ArrayRef<Extension>;
  // For an empty list, any-of is false because nothing matches, and all-of is true because nothing
  // is missing.
  EXPECT_FALSE(env.allowsAnyOf(P()));
  EXPECT_TRUE(env.allowsAllOf(P()));
  EXPECT_TRUE(env.allowsAnyOf(P({Profile::pro_int, Profile::pro_fp})));
  EXPECT_FALSE(env.allowsAllOf(P({Profile::pro_int, Profile::pro_fp})));
  EXPECT_FALSE(env.allowsAnyOf(P({Profile::pro_int})));
  // The order of the request doesn't matter: the environment lists int16 before fft.
  EXPECT_TRUE(env.allowsAllOf(E({Extension::fft, Extension::int16})));
  EXPECT_FALSE(env.allowsAllOf(E({Extension::fft, Extension::bf16})));
  EXPECT_TRUE(env.allowsAnyOf(E({Extension::bf16, Extension::fft})));
  EXPECT_FALSE(env.allowsAnyOf(E({Extension::bf16, Extension::int4})));

  // Lists held in small vectors, as the compliance tables hold them.
  ruda::SmallVector<Extension> both = {Extension::int16, Extension::fft};
  EXPECT_TRUE(env.allowsAllOf(both));
  // With shape added, one of three entries is not enabled, so all-of turns false while any-of
  // stays true.
  both.push_back(Extension::shape);
  EXPECT_FALSE(env.allowsAllOf(both));
  EXPECT_TRUE(env.allowsAnyOf(both));

  // The default-constructed environment enables nothing.
  TargetEnv nothing;
  EXPECT_FALSE(nothing.allowsAnyOf(P({Profile::pro_int, Profile::pro_fp})));
  // Its limits are those of a default-constructed TosaLevel.
  EXPECT_EQ(nothing.getLevel(), TosaLevel());
}

}  // namespace
