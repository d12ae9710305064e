// Round-trip tables of the textual form of types and attributes: each text
// parses, prints in its canonical form, and the canonical text parses back
// to the very same uniqued object. Floats of every format round-trip bit
// for bit, infinities and NaNs included.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/KovaContext.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kova;

namespace {

// Works for types and attributes alike, since all it needs is a print method taking a stream. The
// stream writes into text, which is then returned.
template <typename T>
std::string printed(T value) {
  std::string text;
  ruda::raw_string_ostream os(text);
  value.print(os);
  return text;
}

// One row of the tables below. The two texts differ where the parser accepts more than one
// spelling of the same object.
struct RoundTripCase {
  const char *input;
  const char *canonical;
};

class RoundTripTest : public ::testing::Test {
protected:
  // Must be declared before the handler, which is built with its address and has to be destroyed
  // first. Both parses of a case use this one context, which is what makes comparing uniqued
  // objects meaningful.
  KovaContext context;
  // Collects what the parser reports, so that failure messages can quote it and the tests can
  // check that nothing was reported.
  CapturingDiagnosticHandler diagnostics{&context};
};

TEST_F(RoundTripTest, Types) {
  // Rows with differing texts show what printing normalizes: the leading zero of i08, blanks
  // inside tensor<>, and the parentheses around a single result. A single result that is itself a
  // function type keeps its parentheses. In tensor<0x3xi8> the sizes are 0 and 3, although 0x3
  // could also be read as a hex number.
  const RoundTripCase cases[] = {
      {"i1", "i1"},
      {"i08", "i8"},
      {"si8", "si8"},
      {"ui8", "ui8"},
      {"i48", "i48"},
      {"i128", "i128"},
      {"index", "index"},
      {"none", "none"},
      {"f16", "f16"},
      {"bf16", "bf16"},
      {"f32", "f32"},
      {"f64", "f64"},
      {"f8E4M3FN", "f8E4M3FN"},
      {"f8E5M2", "f8E5M2"},
      {"f6E2M3FN", "f6E2M3FN"},
      {"f6E3M2FN", "f6E3M2FN"},
      {"f4E2M1FN", "f4E2M1FN"},
      {"f8E8M0FNU", "f8E8M0FNU"},
      {"complex<f32>", "complex<f32>"},
      {"complex<i8>", "complex<i8>"},
      {"vector<4xi64>", "vector<4xi64>"},
      {"vector<2x3xf16>", "vector<2x3xf16>"},
      {"tensor<2x?xi64>", "tensor<2x?xi64>"},
      {"tensor< 2 x ? x i64 >", "tensor<2x?xi64>"},
      {"tensor<*xf32>", "tensor<*xf32>"},
      {"tensor<f32>", "tensor<f32>"},
      {"tensor<0x3xi8>", "tensor<0x3xi8>"},
      {"tensor<4xf32, \"enc\">", "tensor<4xf32, \"enc\">"},
      {"tensor<4xf32, {a = 1 : i32}>", "tensor<4xf32, {a = 1 : i32}>"},
      {"tensor<99999999999x99999999999xf32>", "tensor<99999999999x99999999999xf32>"},
      {"tensor<2xcomplex<f32>>", "tensor<2xcomplex<f32>>"},
      {"(i32, f32) -> i32", "(i32, f32) -> i32"},
      {"() -> ()", "() -> ()"},
      {"(i32) -> (i32, i32)", "(i32) -> (i32, i32)"},
      {"() -> (i32)", "() -> i32"},
      {"() -> (() -> i32)", "() -> (() -> i32)"},
  };
  for (const RoundTripCase &c : cases) {
    Type type = parseType(c.input, &context);
    // Leaves the test at the first text that does not parse, so the lines below can rely on a
    // non-null type.
    ASSERT_TRUE(type) << c.input << ": " << diagnostics.str();
    EXPECT_EQ(printed(type), c.canonical) << c.input;
    // Equality here means the same uniqued object, so a detail lost in printing shows up even when
    // the printed text looks plausible.
    EXPECT_EQ(parseType(c.canonical, &context), type) << c.canonical;
  }
  // A case must also parse without leaving a diagnostic behind, not merely succeed.
  EXPECT_TRUE(diagnostics.getDiagnostics().empty()) << diagnostics.str();
}

// The scalar rows cover range and default types. 255 : i8 has all eight bits set and prints as -1,
// while ui8 keeps 255. An f64 suffix is dropped, and 1 : i1 becomes true. Hex given for a float is
// its bit pattern: 0x3C00 as f16 has exponent field 15, equal to the bias, and a zero fraction,
// hence 1.0. NaNs and infinities stay in hex.
TEST_F(RoundTripTest, Attributes) {
  // The container rows cover ordering and splats. Dictionary keys come out sorted, so b precedes
  // k. Equal elements collapse, so dense<[1, 1]> prints as dense<1>, and a tensor without elements
  // prints as dense<> however its empty lists were nested. A hex string holding just one element
  // is a splat too: 0x0200 is two bytes, low byte first, so each of the three i16 elements is 2.
  const RoundTripCase cases[] = {
      {"5", "5"},
      {"5 : i32", "5 : i32"},
      {"-5 : i8", "-5 : i8"},
      {"-128 : i8", "-128 : i8"},
      {"255 : i8", "-1 : i8"},
      {"255 : ui8", "255 : ui8"},
      {"-128 : si8", "-128 : si8"},
      {"0x10 : i32", "16 : i32"},
      {"7 : index", "7 : index"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"true", "true"},
      {"false", "false"},
      {"1 : i1", "true"},
      {"1.5 : f32", "1.5 : f32"},
      {"1.5", "1.5"},
      {"2 : f32", "2.0 : f32"},
      {"-0.0 : f32", "-0.0 : f32"},
      {"0.1 : f16", "0.1 : f16"},
      {"1.0e10 : f64", "1.0e+10"},
      {"0x7FC00000 : f32", "0x7FC00000 : f32"},
      {"0x7F800000 : f32", "0x7F800000 : f32"},
      {"0x3C00 : f16", "1.0 : f16"},
      {"\"text\"", "\"text\""},
      {"\"q\\\"\\\\\\n\\t\\01\"", "\"q\\\"\\\\\\n\\t\\01\""},
      {"unit", "unit"},
      {"i32", "i32"},
      {"tensor<2xf32>", "tensor<2xf32>"},
      {"[]", "[]"},
      {"[1, \"a\", [i8]]", "[1, \"a\", [i8]]"},
      {"{}", "{}"},
      {"{k = 1, b, \"x y\" = 2 : i8}", "{b, k = 1, \"x y\" = 2 : i8}"},
      {"array<i64: 1, 2>", "array<i64: 1, 2>"},
      {"array<i64>", "array<i64>"},
      {"array<i32: -1>", "array<i32: -1>"},
      {"array<i1: true, false>", "array<i1: true, false>"},
      {"array<i8: 127, -128>", "array<i8: 127, -128>"},
      {"array<f32: 1.5, -2.0>", "array<f32: 1.5, -2.0>"},
      {"array<f64: 0.1>", "array<f64: 0.1>"},
      {"dense<[[1, 2]]> : tensor<1x2xi32>", "dense<[[1, 2]]> : tensor<1x2xi32>"},
      {"dense<[[1, 2, 3], [4, 5, 6]]> : tensor<2x3xi8>",
       "dense<[[1, 2, 3], [4, 5, 6]]> : tensor<2x3xi8>"},
      {"dense<1> : tensor<2xi32>", "dense<1> : tensor<2xi32>"},
      {"dense<[1, 1]> : tensor<2xi32>", "dense<1> : tensor<2xi32>"},
      {"dense<> : tensor<0xi32>", "dense<> : tensor<0xi32>"},
      {"dense<[]> : tensor<0xi32>", "dense<> : tensor<0xi32>"},
      {"dense<[[], []]> : tensor<2x0xi32>", "dense<> : tensor<2x0xi32>"},
      {"dense<7> : tensor<i32>", "dense<7> : tensor<i32>"},
      {"dense<\"0x0100000002000000\"> : tensor<2xi32>", "dense<[1, 2]> : tensor<2xi32>"},
      {"dense<\"0x0200\"> : tensor<3xi16>", "dense<2> : tensor<3xi16>"},
      {"dense<[true, false]> : tensor<2xi1>", "dense<[true, false]> : tensor<2xi1>"},
      {"dense<[1, 0]> : tensor<2xi1>", "dense<[true, false]> : tensor<2xi1>"},
      {"dense<[1.5, 2.0]> : tensor<2xf16>", "dense<[1.5, 2.0]> : tensor<2xf16>"},
      {"dense<[0x7FC0, -1.0]> : tensor<2xbf16>", "dense<[0x7FC0, -1.0]> : tensor<2xbf16>"},
      {"dense<[255, 0]> : tensor<2xui8>", "dense<[255, 0]> : tensor<2xui8>"},
      {"dense<[-1, 7]> : tensor<2xi4>", "dense<[-1, 7]> : tensor<2xi4>"},
      {"dense<[1, -2]> : tensor<2xindex>", "dense<[1, -2]> : tensor<2xindex>"},
      {"dense<[1, 2]> : vector<2xi64>", "dense<[1, 2]> : vector<2xi64>"},
      {"dense<0> : tensor<1000000000000xf32>", "dense<0.0> : tensor<1000000000000xf32>"},
      {"@sym", "@sym"},
      {"@\"a b\"", "@\"a b\""},
      {"@a::@b::@c", "@a::@b::@c"},
      {"loc(\"f.kir\":1:2)", "loc(\"f.kir\":1:2)"},
      {"loc(unknown)", "loc(unknown)"},
      {"loc(\"n\")", "loc(\"n\")"},
      {"loc(\"n\"(\"f\":3:4))", "loc(\"n\"(\"f\":3:4))"},
      {"loc(fused[\"a\":1:1, \"b\":2:2])", "loc(fused[\"a\":1:1, \"b\":2:2])"},
      {"loc(fused<\"m\">[\"a\":1:1])", "loc(fused<\"m\">[\"a\":1:1])"},
  };
  for (const RoundTripCase &c : cases) {
    Attribute attr = parseAttribute(c.input, &context);
    ASSERT_TRUE(attr) << c.input << ": " << diagnostics.str();
    EXPECT_EQ(printed(attr), c.canonical) << c.input;
    // Reparsing must give the very object of the first parse, so the printed text has to carry the
    // type wherever it is not the default.
    EXPECT_EQ(parseAttribute(c.canonical, &context), attr) << c.canonical;
  }
  EXPECT_TRUE(diagnostics.getDiagnostics().empty()) << diagnostics.str();
}

// A round trip could still succeed if parser and printer shared the same mistake, so this test
// reads the stored values directly.
TEST_F(RoundTripTest, ParsedValuesAreTheWrittenOnes) {
  auto dense = ruda::dyn_cast<DenseElementsAttr>(
      parseAttribute("dense<[[1, -2], [3, 4]]> : tensor<2x2xi16>", &context));
  ASSERT_TRUE(dense);
  std::vector<int64_t> values;
  // Elements come in row-major order, and the i16 value -2 keeps its sign when read as int64_t.
  for (int64_t v : dense.getValues<int64_t>())
    values.push_back(v);
  EXPECT_EQ(values, (std::vector<int64_t>{1, -2, 3, 4}));

  // The splat of a huge type stores one element.
  auto splat = ruda::dyn_cast<DenseElementsAttr>(
      parseAttribute("dense<1.5> : tensor<1000000000000xf32>", &context));
  ASSERT_TRUE(splat);
  EXPECT_TRUE(splat.isSplat());
  // Four bytes are one f32, although the type has 1000000000000 elements.
  EXPECT_EQ(splat.getRawData().size(), 4u);

  // Hex data is the raw little-endian buffer.
  auto hex = ruda::dyn_cast<DenseElementsAttr>(
      parseAttribute("dense<\"0x0000C03F000080BF\"> : tensor<2xf32>", &context));
  ASSERT_TRUE(hex);
  std::vector<float> floats;
  for (float f : hex.getValues<float>())
    floats.push_back(f);
  // The first four bytes, 00 00 C0 3F, read low byte first give 0x3FC00000, which is 1.5. The next
  // four give 0xBF800000, which is -1.0.
  EXPECT_EQ(floats, (std::vector<float>{1.5f, -1.0f}));

  // The magnitude 9223372036854775808 does not fit in int64_t by itself. The lexer delivers the
  // minus as a separate token, so the sign has to be taken into account before the range is
  // judged.
  auto i64 = ruda::dyn_cast<IntegerAttr>(parseAttribute("-9223372036854775808", &context));
  ASSERT_TRUE(i64);
  EXPECT_EQ(i64.getInt(), INT64_MIN);
  // An integer written without a type is a signless i64.
  EXPECT_TRUE(i64.getType().isSignlessInteger(64));
}

TEST_F(RoundTripTest, LargeDenseDataPrintsAsHex) {
  std::string list = "dense<[";
  // The elements 0 to 100 all differ, so the splat form cannot hide the choice between list and
  // hex.
  for (int i = 0; i < 101; ++i)
    list += (i ? ", " : "") + std::to_string(i);
  list += "]> : tensor<101xi8>";
  Attribute attr = parseAttribute(list, &context);
  ASSERT_TRUE(attr) << diagnostics.str();
  std::string hex = "dense<\"0x";
  static const char digits[] = "0123456789ABCDEF";
  // Each i8 element is one byte, written as two uppercase digits with the high half first: 26 is
  // 0x1A and becomes "1A". The largest value, 100, is 0x64 and still fits in i8.
  for (int i = 0; i < 101; ++i) {
    hex += digits[i >> 4];
    hex += digits[i & 15];
  }
  hex += "\"> : tensor<101xi8>";
  EXPECT_EQ(printed(attr), hex);
  // The list and hex forms must lead to the same attribute.
  EXPECT_EQ(parseAttribute(hex, &context), attr);

  // Exactly at the limit the list form stays.
  std::string hundred = "dense<[";
  // With 100 elements the input is already canonical, so the same string serves as input and
  // expected output.
  for (int i = 0; i < 100; ++i)
    hundred += (i ? ", " : "") + std::to_string(i);
  hundred += "]> : tensor<100xi8>";
  EXPECT_EQ(printed(parseAttribute(hundred, &context)), hundred);
}

// The width must equal the bit size of the named format, because it sizes the integer from which
// the float is built.
struct FloatFormat {
  const char *typeName;
  unsigned width;
};

// Every bit pattern of a float format prints and parses back to itself.
TEST_F(RoundTripTest, FloatsOfEveryFormat) {
  const FloatFormat formats[] = {
      {"f4E2M1FN", 4},  {"f6E2M3FN", 6}, {"f6E3M2FN", 6}, {"f8E4M3FN", 8}, {"f8E5M2", 8},
      {"f8E8M0FNU", 8}, {"f16", 16},     {"bf16", 16},    {"f32", 32},     {"f64", 64}};
  // The fixed seed gives the same patterns in every run, so a failure can be reproduced.
  std::mt19937_64 random(42);
  for (const FloatFormat &format : formats) {
    Type type = parseType(format.typeName, &context);
    ASSERT_TRUE(type);
    const ruda::fltSemantics &semantics = ruda::cast<FloatType>(type).getFloatSemantics();
    std::vector<uint64_t> patterns;
    // Up to 16 bits every pattern is tried, at most 65536 of them. Wider formats get 20000 random
    // patterns plus the fixed ones below.
    if (format.width <= 16) {
      for (uint64_t bits = 0; bits < (uint64_t(1) << format.width); ++bits)
        patterns.push_back(bits);
    } else {
      // Shifting a 64-bit value by 64 is undefined, so that width gets its mask separately. For 32
      // bits the result is 0xFFFFFFFF.
      uint64_t mask = format.width == 64 ? ~uint64_t(0) : (uint64_t(1) << format.width) - 1;
      for (int i = 0; i < 20000; ++i)
        patterns.push_back(random() & mask);
      // Zeros, the extremes of each binade kind, infinities, NaNs.
      uint64_t sign = uint64_t(1) << (format.width - 1);
      // For f32 these are 0, 1 (the smallest denormal), 0x7FFFFFFF, 0x80000000, 0x80000001 and
      // 0xFFFFFFFF. Random picks would hardly ever hit them.
      for (uint64_t bits : {uint64_t(0), uint64_t(1), mask >> 1, sign, sign | 1, mask})
        patterns.push_back(bits);
    }
    int failures = 0;
    for (uint64_t bits : patterns) {
      // Building from an APInt takes the bits as they are, with no numeric conversion.
      ruda::APFloat value(semantics, ruda::APInt(format.width, bits));
      FloatAttr attr = FloatAttr::get(type, value);
      std::string text = printed(attr);
      Attribute back = parseAttribute(text, &context);
      // Compares uniqued attributes and not float values, since a NaN never equals itself as a
      // float. The counter rises on each mismatch, but just the first four are reported in detail.
      if (back != Attribute(attr) && ++failures < 5)
        ADD_FAILURE() << format.typeName << " bits 0x" << std::hex << bits << " printed as " << text
                      << " " << diagnostics.str();
    }
    // Gives the full number of mismatches for the format, including those not listed above.
    EXPECT_EQ(failures, 0) << format.typeName;
  }
}

}  // namespace
