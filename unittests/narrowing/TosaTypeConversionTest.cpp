// The exported TOSA type rules: the mapping of each kind of type, through
// the converter they were added to and through a copy of it; registering
// them twice; and the two materialisations with one and with two inputs.
#include "TosaTestFixture.h"

#include "tosa-transforms/TypeConversion.h"

#include "kova/Transforms/DialectConversion.h"

#include <gtest/gtest.h>

#include <string>

using namespace kova;
using namespace kova::testing;

namespace {

class TosaTypeConversionTest : public TosaTest {
protected:
  Type type(StringRef text) {
    Type parsed = parseType(text, &context);
    EXPECT_TRUE(parsed) << text.str();
    return parsed;
  }
  std::string convert(const TypeConverter &converter, StringRef text) {
    Type converted = converter.convertType(type(text));
    return converted ? print(converted) : "<none>";
  }
};

struct MappingCase {
  const char *input;
  const char *expected;
};

const MappingCase mappingCases[] = {
    {"tensor<4x8xui8>", "tensor<4x8xi8>"},                // ranked, unsigned
    {"tensor<*xui16>", "tensor<*xi16>"},                  // unranked keeps its kind
    {"tensor<?x3xui32>", "tensor<?x3xi32>"},              // dynamic sizes kept
    {"tensor<2xui8, \"enc\">", "tensor<2xi8, \"enc\">"},  // the encoding kept
    {"ui32", "i32"},                                      // a scalar unsigned integer
    {"si32", "si32"},                                     // signed: unchanged
    {"tensor<2xsi8>", "tensor<2xsi8>"},
    {"i16", "i16"},  // signless: unchanged
    {"tensor<3xi1>", "tensor<3xi1>"},
    {"f32", "f32"},  // floats
    {"tensor<2xf16>", "tensor<2xf16>"},
    {"index", "index"},  // other types
    {"(ui8) -> ui8", "(ui8) -> ui8"},
    {"!tosa.shape<3>", "!tosa.shape<3>"},
};

TEST_F(TosaTypeConversionTest, MappingThroughTheConverterAndACopy) {
  TypeConverter converter;
  tosa::populateTosaTypeConversion(converter);
  TypeConverter copy(converter);
  TypeConverter twice;
  tosa::populateTosaTypeConversion(twice);
  tosa::populateTosaTypeConversion(twice);
  for (const MappingCase &c : mappingCases) {
    EXPECT_EQ(convert(converter, c.input), c.expected) << c.input;
    EXPECT_EQ(convert(copy, c.input), c.expected) << c.input << " (copy)";
    EXPECT_EQ(convert(twice, c.input), c.expected) << c.input << " (registered twice)";
  }
}

// Rule B converts the element type with the converter it was registered on:
// a rule added to that converter later is seen for tensor elements, and a
// copy's own later rule is not.
TEST_F(TosaTypeConversionTest, RuleBAsksTheConverterItWasRegisteredOn) {
  TypeConverter converter;
  tosa::populateTosaTypeConversion(converter);
  TypeConverter copy(converter);
  Type f16 = type("f16");
  auto f32ToF16 = [f16](FloatType t) -> std::optional<Type> {
    if (t.getWidth() != 32)
      return std::nullopt;
    return f16;
  };
  copy.addConversion(f32ToF16);
  // The copy's own rule answers for a scalar, but its rule B asks the
  // original converter for the element, which keeps f32.
  EXPECT_EQ(convert(copy, "f32"), "f16");
  EXPECT_EQ(convert(copy, "tensor<2xf32>"), "tensor<2xf32>");

  converter.addConversion(f32ToF16);
  EXPECT_EQ(convert(converter, "tensor<2xf32>"), "tensor<2xf16>");
  // (A type the copy has answered before keeps the copy's cached answer.)
  EXPECT_EQ(convert(copy, "tensor<3xf32>"), "tensor<3xf16>");
}

// A tensor whose element type does not convert is declined by rule B and
// answered by rule A, which keeps any non-unsigned type.
TEST_F(TosaTypeConversionTest, RuleBDeclinesAnElementThatDoesNotConvert) {
  TypeConverter converter;
  tosa::populateTosaTypeConversion(converter);
  converter.addConversion([](FloatType) -> std::optional<Type> { return Type(); });
  EXPECT_EQ(convert(converter, "f32"), "<none>");
  EXPECT_EQ(convert(converter, "tensor<2xf32>"), "tensor<2xf32>");
  EXPECT_EQ(convert(converter, "tensor<2xui8>"), "tensor<2xi8>");
}

TEST_F(TosaTypeConversionTest, Materialisations) {
  TypeConverter converter;
  tosa::populateTosaTypeConversion(converter);
  OwningOpRef<ModuleOp> module =
      parse("func.func @f(%a: tensor<2xui8>, %b: tensor<2xui8>) {\n  func.return\n}\n");
  ASSERT_TRUE(module);
  auto func = *module->getOps<func::FuncOp>().begin();
  Block &entry = func.getBody().front();
  Value a = entry.getArgument(0), b = entry.getArgument(1);
  OpBuilder builder(&context);
  builder.setInsertionPointToStart(&entry);
  Location loc = func->getLoc();
  Type signless = type("tensor<2xi8>");
  Type unsignedType = type("tensor<2xui8>");

  struct Case {
    const char *name;
    bool source;
    ruda::SmallVector<Value, 2> inputs;
  };
  Case cases[] = {
      {"source, one input", true, {a}},
      {"target, one input", false, {a}},
      {"source, two inputs", true, {a, b}},
      {"target, two inputs", false, {a, b}},
  };
  for (const Case &c : cases) {
    ruda::SmallVector<Value, 1> built;
    if (c.source) {
      Value value = converter.materializeSourceConversion(builder, loc, unsignedType, c.inputs);
      if (value)
        built.push_back(value);
    } else {
      built = converter.materializeTargetConversion(builder, loc, TypeRange(signless), c.inputs,
                                                    unsignedType);
    }
    if (c.inputs.size() != 1) {
      EXPECT_TRUE(built.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(built.size(), 1u) << c.name;
    auto cast = ruda::dyn_cast<UnrealizedConversionCastOp>(built[0].getDefiningOp());
    ASSERT_TRUE(cast) << c.name;
    EXPECT_EQ(built[0].getType(), c.source ? unsignedType : signless) << c.name;
    EXPECT_EQ(cast->getNumOperands(), 1u) << c.name;
    EXPECT_EQ(cast->getOperand(0), a) << c.name;
    EXPECT_EQ(cast->getNumResults(), 1u) << c.name;
    EXPECT_TRUE(cast->getAttrs().empty()) << c.name;
  }

  // The target materialisation wants exactly one, non-null, requested type.
  EXPECT_TRUE(converter
                  .materializeTargetConversion(builder, loc, TypeRange({signless, signless}),
                                               ValueRange({a}), unsignedType)
                  .empty());
}

}  // namespace
