// Names of the TOSA enumerations, both ways, and the text form of the
// enumeration attributes.
#include "TosaTestFixture.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

template <typename EnumT>
struct NameCase {
  EnumT value;
  const char *name;
};

/// Every listed value prints its name and every name gives its value.
template <typename EnumT, size_t N>
void expectNamesBothWays(const NameCase<EnumT> (&cases)[N]) {
  for (const NameCase<EnumT> &c : cases) {
    EXPECT_EQ(stringifyEnum(c.value), c.name) << uint32_t(c.value);
    std::optional<EnumT> back = symbolizeEnum<EnumT>(c.name);
    ASSERT_TRUE(back.has_value()) << c.name;
    EXPECT_EQ(*back, c.value) << c.name;
  }
}

TEST(TosaEnums, ProfileNames) {
  const NameCase<Profile> cases[] = {{Profile::pro_int, "pro_int"}, {Profile::pro_fp, "pro_fp"}};
  expectNamesBothWays(cases);
  EXPECT_EQ(uint32_t(Profile::pro_int), 1u);
  EXPECT_EQ(uint32_t(Profile::pro_fp), 2u);
}

TEST(TosaEnums, ExtensionNamesAndValues) {
  // The value of each name is part of the interface.
  const char *names[] = {"int16",       "int4",        "bf16",    "fp8e4m3",      "fp8e5m2",
                         "fft",         "variable",    "controlflow", "doubleround",
                         "inexactround", "dynamic",    "mxfp",    "int64",        "mxfp_conv",
                         "shape"};
  for (uint32_t v = 1; v <= 15; ++v) {
    EXPECT_EQ(stringifyExtension(Extension(v)), names[v - 1]) << v;
    EXPECT_EQ(symbolizeExtension(names[v - 1]), std::optional<Extension>(Extension(v)));
  }
}

TEST(TosaEnums, OtherEnumerations) {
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

  EXPECT_EQ(uint32_t(Level::eightK), 1u);
  EXPECT_EQ(uint32_t(SpecificationVersion::V_1_1_DRAFT), 1u);
  EXPECT_EQ(uint32_t(RoundingMode::DOUBLE_ROUND), 3u);
  EXPECT_EQ(uint32_t(NanPropagationMode::IGNORE), 2u);
  EXPECT_EQ(uint32_t(ResizeMode::BILINEAR), 2u);
  EXPECT_EQ(uint32_t(BlockSize::BLOCK_SIZE_32), 32u);
}

TEST(TosaEnums, UnknownNamesAndValues) {
  // Names are exact: no other case, no surrounding text.
  for (const char *name : {"", "PRO_INT", "pro-int", "pro_int ", "int8", "8K", "1.1"}) {
    EXPECT_FALSE(symbolizeProfile(name).has_value()) << name;
    EXPECT_FALSE(symbolizeExtension(name).has_value()) << name;
    EXPECT_FALSE(symbolizeLevel(name).has_value()) << name;
    EXPECT_FALSE(symbolizeSpecificationVersion(name).has_value()) << name;
  }
  EXPECT_FALSE(symbolizeNanPropagationMode("propagate").has_value());
  EXPECT_EQ(stringifyProfile(Profile(0)), "");
  EXPECT_EQ(stringifyExtension(Extension(16)), "");
  EXPECT_EQ(stringifyBlockSize(BlockSize(2)), "");
}

class TosaEnumAttrTest : public TosaTest {};

TEST_F(TosaEnumAttrTest, PrintsAndParses) {
  struct AttrCase {
    Attribute attr;
    const char *text;
  };
  const AttrCase cases[] = {
      {RoundingModeAttr::get(&context, RoundingMode::DOUBLE_ROUND),
       "#tosa.rounding_mode<DOUBLE_ROUND>"},
      {NanPropagationModeAttr::get(&context, NanPropagationMode::IGNORE),
       "#tosa.nan_mode<IGNORE>"},
      {ResizeModeAttr::get(&context, ResizeMode::BILINEAR), "#tosa.resize_mode<BILINEAR>"},
      {BlockSizeAttr::get(&context, BlockSize::BLOCK_SIZE_32), "#tosa.block_size<BLOCK_SIZE_32>"},
  };
  for (const AttrCase &c : cases) {
    EXPECT_EQ(print(c.attr), c.text);
    EXPECT_EQ(parseAttribute(c.text, &context), c.attr) << c.text;
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaEnumAttrTest, RejectsUnknownValue) {
  EXPECT_FALSE(parseAttribute("#tosa.rounding_mode<HALF_ROUND>", &context));
  EXPECT_EQ(errors(), "unknown value 'HALF_ROUND' of #tosa.rounding_mode");
}

TEST_F(TosaEnumAttrTest, TypesPrintAndParse) {
  Type shape = shapeType::get(&context, 3);
  EXPECT_EQ(print(shape), "!tosa.shape<3>");
  EXPECT_EQ(parseType("!tosa.shape<3>", &context), shape);
  EXPECT_EQ(parseType("!tosa.shape<0>", &context), shapeType::get(&context, 0));
  Type mx = mxint8Type::get(&context);
  EXPECT_EQ(print(mx), "!tosa.mxint8");
  EXPECT_EQ(parseType("!tosa.mxint8", &context), mx);
  EXPECT_FALSE(ruda::isa<ShapedType>(shape));
  EXPECT_EQ(errors(), "");
  EXPECT_FALSE(parseType("!tosa.shape", &context));
  EXPECT_FALSE(parseType("!tosa.int4", &context));
}

} // namespace
