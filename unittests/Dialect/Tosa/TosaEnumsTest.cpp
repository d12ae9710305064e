// Names of the TOSA enumerations, both ways, and the text form of the
// enumeration attributes.
#include "TosaTestFixture.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// One row of an expected table, used for the name lookups as well as for the exact check of
// EnumTable.
template <typename EnumT>
struct NameCase {
  EnumT value;
  const char *name;
};

/// Every listed value prints its name and every name gives its value.
template <typename EnumT, size_t N>
void expectNamesBothWays(const NameCase<EnumT> (&cases)[N]) {
  // The order of the cases does not matter here; expectTable is the one that checks order.
  for (const NameCase<EnumT> &c : cases) {
    EXPECT_EQ(stringifyEnum(c.value), c.name) << uint32_t(c.value);
    // The enumeration is named explicitly because a string argument gives nothing to deduce it
    // from.
    std::optional<EnumT> back = symbolizeEnum<EnumT>(c.name);
    // Guards the dereference below. A failed ASSERT leaves only this helper, so the rest of this
    // table is skipped while the calling test goes on.
    ASSERT_TRUE(back.has_value()) << c.name;
    EXPECT_EQ(*back, c.value) << c.name;
  }
}

TEST(TosaEnums, ProfileNames) {
  const NameCase<Profile> cases[] = {{Profile::pro_int, "pro_int"}, {Profile::pro_fp, "pro_fp"}};
  expectNamesBothWays(cases);
  // The round trip above would still pass if the enumerators were renumbered, so the numbers are
  // checked on their own.
  EXPECT_EQ(uint32_t(Profile::pro_int), 1u);
  EXPECT_EQ(uint32_t(Profile::pro_fp), 2u);
}

TEST(TosaEnums, ExtensionNamesAndValues) {
  // The value of each name is part of the interface.
  const char *names[] = {"int16",   "int4",     "bf16",        "fp8e4m3",     "fp8e5m2",
                         "fft",     "variable", "controlflow", "doubleround", "inexactround",
                         "dynamic", "mxfp",     "int64",       "mxfp_conv",   "shape"};
  // Extensions count from 1 and the array from 0, hence names[v - 1]: v = 3 must give "bf16". The
  // bound 15 has to match the length of the array.
  for (uint32_t v = 1; v <= 15; ++v) {
    EXPECT_EQ(stringifyExtension(Extension(v)), names[v - 1]) << v;
    // Comparing whole optionals makes an unknown name a plain mismatch, with no dereference of an
    // empty one.
    EXPECT_EQ(symbolizeExtension(names[v - 1]), std::optional<Extension>(Extension(v)));
  }
}

TEST(TosaEnums, OtherEnumerations) {
  // Texts such as "8k" and "1.0" are not valid C++ identifiers, so here the enumerator and its
  // printed name differ.
  const NameCase<Level> levels[] = {{Level::none, "none"}, {Level::eightK, "8k"}};
  expectNamesBothWays(levels);
  const NameCase<SpecificationVersion> versions[] = {
      {SpecificationVersion::V_1_0, "1.0"}, {SpecificationVersion::V_1_1_DRAFT, "1.1.draft"}};
  expectNamesBothWays(versions);
  const NameCase<RoundingMode> rounding[] = {{RoundingMode::SINGLE_ROUND, "SINGLE_ROUND"},
                                             {RoundingMode::INEXACT_ROUND, "INEXACT_ROUND"},
                                             {RoundingMode::DOUBLE_ROUND, "DOUBLE_ROUND"}};
  expectNamesBothWays(rounding);
  const NameCase<NanPropagationMode> nan[] = {{NanPropagationMode::PROPAGATE, "PROPAGATE"},
                                              {NanPropagationMode::IGNORE, "IGNORE"}};
  expectNamesBothWays(nan);
  const NameCase<ResizeMode> resize[] = {{ResizeMode::NEAREST_NEIGHBOR, "NEAREST_NEIGHBOR"},
                                         {ResizeMode::BILINEAR, "BILINEAR"}};
  expectNamesBothWays(resize);
  const NameCase<BlockSize> block[] = {{BlockSize::BLOCK_SIZE_32, "BLOCK_SIZE_32"},
                                       {BlockSize::BLOCK_SIZE_1, "BLOCK_SIZE_1"}};
  expectNamesBothWays(block);

  // Level and SpecificationVersion count from 0 and the three modes from 1, while a BlockSize has
  // the block length itself as its value.
  EXPECT_EQ(uint32_t(Level::eightK), 1u);
  EXPECT_EQ(uint32_t(SpecificationVersion::V_1_1_DRAFT), 1u);
  EXPECT_EQ(uint32_t(RoundingMode::DOUBLE_ROUND), 3u);
  EXPECT_EQ(uint32_t(NanPropagationMode::IGNORE), 2u);
  EXPECT_EQ(uint32_t(ResizeMode::BILINEAR), 2u);
  EXPECT_EQ(uint32_t(BlockSize::BLOCK_SIZE_32), 32u);
}

/// The table of EnumT holds exactly `expected`, in order: values and names.
template <typename EnumT, size_t N>
void expectTable(const NameCase<EnumT> (&expected)[N]) {
  const auto &entries = EnumTable<EnumT>::entries;
  // Must stop the helper on a mismatch, since the loop indexes `entries` up to N.
  ASSERT_EQ(std::size(entries), N);
  for (size_t i = 0; i < N; ++i) {
    // Compared as integers, so that a failure prints the numbers.
    EXPECT_EQ(uint32_t(entries[i].value), uint32_t(expected[i].value)) << expected[i].name;
    EXPECT_EQ(entries[i].name, expected[i].name);
  }
}

// The tables list every enumerator, in the order the name lists use (the
// profiles and extensions ascending, as tosa-attach-target reports them).
TEST(TosaEnums, TablesHoldEveryEnumerator) {
  // The nested braces do not let EnumT be deduced, so it is given; N still follows from the number
  // of rows. The rows cast plain numbers instead of naming enumerators, which ties each name to
  // its number as well as to its position.
  expectTable<Profile>({{Profile(1), "pro_int"}, {Profile(2), "pro_fp"}});
  expectTable<Extension>({{Extension(1), "int16"},
                          {Extension(2), "int4"},
                          {Extension(3), "bf16"},
                          {Extension(4), "fp8e4m3"},
                          {Extension(5), "fp8e5m2"},
                          {Extension(6), "fft"},
                          {Extension(7), "variable"},
                          {Extension(8), "controlflow"},
                          {Extension(9), "doubleround"},
                          {Extension(10), "inexactround"},
                          {Extension(11), "dynamic"},
                          {Extension(12), "mxfp"},
                          {Extension(13), "int64"},
                          {Extension(14), "mxfp_conv"},
                          {Extension(15), "shape"}});
  expectTable<Level>({{Level(0), "none"}, {Level(1), "8k"}});
  expectTable<SpecificationVersion>(
      {{SpecificationVersion(0), "1.0"}, {SpecificationVersion(1), "1.1.draft"}});
  expectTable<RoundingMode>({{RoundingMode(1), "SINGLE_ROUND"},
                             {RoundingMode(2), "INEXACT_ROUND"},
                             {RoundingMode(3), "DOUBLE_ROUND"}});
  expectTable<NanPropagationMode>(
      {{NanPropagationMode(1), "PROPAGATE"}, {NanPropagationMode(2), "IGNORE"}});
  expectTable<ResizeMode>({{ResizeMode(1), "NEAREST_NEIGHBOR"}, {ResizeMode(2), "BILINEAR"}});
  // The table order is 1 before 32, the reverse of the list in OtherEnumerations, which passes
  // because that check ignores order.
  expectTable<BlockSize>({{BlockSize(1), "BLOCK_SIZE_1"}, {BlockSize(32), "BLOCK_SIZE_32"}});
}

TEST(TosaEnums, UnknownNamesAndValues) {
  // Names are exact: no other case, no surrounding text.
  for (const char *name : {"", "PRO_INT", "pro-int", "pro_int ", "int8", "8K", "1.1"}) {
    // No string in the list may be a name in any of the four enumerations. "1.1" is only the start
    // of "1.1.draft", and "pro_int " differs from a real name by its trailing space.
    EXPECT_FALSE(symbolizeProfile(name).has_value()) << name;
    EXPECT_FALSE(symbolizeExtension(name).has_value()) << name;
    EXPECT_FALSE(symbolizeLevel(name).has_value()) << name;
    EXPECT_FALSE(symbolizeSpecificationVersion(name).has_value()) << name;
  }
  EXPECT_FALSE(symbolizeNanPropagationMode("propagate").has_value());
  // A value without an entry gives an empty string: 0 lies below the first profile, 16 is one past
  // the last extension, and 2 falls in the gap between block sizes 1 and 32.
  EXPECT_EQ(stringifyProfile(Profile(0)), "");
  EXPECT_EQ(stringifyExtension(Extension(16)), "");
  EXPECT_EQ(stringifyBlockSize(BlockSize(2)), "");
}

// Both ways of checking the text form are needed: PrintsAndParses compares with literal strings,
// while the round trip builds its text from the same table of names that it tests.
class TosaEnumAttrTest : public TosaTest {
protected:
  /// Every enumerator of AttrT's enumeration prints as
  /// `#tosa.<mnemonic><NAME>` and parses back to the same attribute.
  template <typename AttrT>
  void expectEveryEnumeratorRoundTrips(const std::string &mnemonic) {
    using EnumT = typename AttrT::ValueType;
    EXPECT_EQ(AttrT::mnemonic, mnemonic);
    EXPECT_EQ(AttrT::name, "tosa." + mnemonic);
    // Walking the table means that an enumerator added to it is covered without a change here.
    for (const EnumEntry<EnumT> &entry : EnumTable<EnumT>::entries) {
      std::string text = "#tosa." + mnemonic + "<" + entry.name.str() + ">";
      AttrT attr = AttrT::get(&context, entry.value);
      EXPECT_EQ(attr.getValue(), entry.value) << text;
      EXPECT_EQ(print(attr), text);
      // Parsing uses the same context as AttrT::get, and the result must equal the attribute built
      // from the value, not merely be non-null.
      EXPECT_EQ(parseAttribute(text, &context), Attribute(attr)) << text;
    }
  }
};

TEST_F(TosaEnumAttrTest, PrintsAndParses) {
  struct AttrCase {
    Attribute attr;
    const char *text;
  };
  const AttrCase cases[] = {
      {RoundingModeAttr::get(&context, RoundingMode::DOUBLE_ROUND),
       "#tosa.rounding_mode<DOUBLE_ROUND>"},
      {NanPropagationModeAttr::get(&context, NanPropagationMode::IGNORE), "#tosa.nan_mode<IGNORE>"},
      {ResizeModeAttr::get(&context, ResizeMode::BILINEAR), "#tosa.resize_mode<BILINEAR>"},
      {BlockSizeAttr::get(&context, BlockSize::BLOCK_SIZE_32), "#tosa.block_size<BLOCK_SIZE_32>"},
  };
  for (const AttrCase &c : cases) {
    EXPECT_EQ(print(c.attr), c.text);
    EXPECT_EQ(parseAttribute(c.text, &context), c.attr) << c.text;
  }
  // Catches a diagnostic reported even though each result was right.
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaEnumAttrTest, EveryEnumeratorRoundTrips) {
  expectEveryEnumeratorRoundTrips<RoundingModeAttr>("rounding_mode");
  // The mnemonic is nan_mode, shorter than the attribute's class name, so it cannot be derived
  // from that name.
  expectEveryEnumeratorRoundTrips<NanPropagationModeAttr>("nan_mode");
  expectEveryEnumeratorRoundTrips<ResizeModeAttr>("resize_mode");
  expectEveryEnumeratorRoundTrips<BlockSizeAttr>("block_size");
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaEnumAttrTest, RejectsUnknownValue) {
  EXPECT_FALSE(parseAttribute("#tosa.rounding_mode<HALF_ROUND>", &context));
  // The whole text is compared, so a second diagnostic or a change in the wording fails the test.
  EXPECT_EQ(errors(), "unknown value 'HALF_ROUND' of #tosa.rounding_mode");
}

TEST_F(TosaEnumAttrTest, TypesPrintAndParse) {
  Type shape = shapeType::get(&context, 3);
  EXPECT_EQ(print(shape), "!tosa.shape<3>");
  EXPECT_EQ(parseType("!tosa.shape<3>", &context), shape);
  // Zero is a valid parameter, distinct from leaving the parameter out, which is rejected below.
  EXPECT_EQ(parseType("!tosa.shape<0>", &context), shapeType::get(&context, 0));
  Type mx = mxint8Type::get(&context);
  EXPECT_EQ(print(mx), "!tosa.mxint8");
  EXPECT_EQ(parseType("!tosa.mxint8", &context), mx);
  // Despite its name, the type is not a ShapedType, so code that casts to ShapedType to find
  // tensors does not pick it up.
  EXPECT_FALSE(ruda::isa<ShapedType>(shape));
  // Checked before the two rejected texts below, whose diagnostics would otherwise be counted
  // against the valid ones.
  EXPECT_EQ(errors(), "");
  EXPECT_FALSE(parseType("!tosa.shape", &context));
  // "int4" names an extension, not a type of the dialect.
  EXPECT_FALSE(parseType("!tosa.int4", &context));
}

}  // namespace
