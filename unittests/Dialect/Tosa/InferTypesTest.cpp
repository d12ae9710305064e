// The result types of the operations whose types follow wholly
// (InferTypeOpInterface): the inferred shape in the element type the
// operation gives, without encoding; other operations do not offer it.
#include "ShapeInferenceTestUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Only parseCase reads `op`, which leaves its own name and expected text unused; the table leaves
// both empty, and the fields of this struct take their place.
struct TypeCase {
  const char *name;
  InferCase op;
  const char *expected;  // the printed types, or "none" without the interface
};

// Lets GoogleTest print a parameter by its case name in place of a raw byte dump.
std::ostream &operator<<(std::ostream &os, const TypeCase &c) {
  return os << c.name;
}

// ShapeInferenceTest is itself parameterised by InferCase; this suite reuses
// its builder and parser only.
class InferTypesFixture : public ::testing::TestWithParam<TypeCase> {
protected:
  // The using declarations make protected members of the base public, so the test can reach
  // parseCase. The helper also owns the context, which as part of the fixture outlives the module
  // local to the test body.
  struct Helper : ShapeInferenceTest {
    // TestBody is pure virtual in ::testing::Test; without an override Helper could not be a
    // member object. GoogleTest does not run it.
    void TestBody() override {}
    using ShapeInferenceTest::context;
    using ShapeInferenceTest::parseCase;
  } helper;
};

TEST_P(InferTypesFixture, ResultTypes) {
  const TypeCase &c = GetParam();
  // Owns the parsed operation, so it has to live as long as `op` is used.
  OwningOpRef<ModuleOp> module;
  Operation *op = helper.parseCase(c.op, module);
  ASSERT_TRUE(op);
  // A null result means the operation lacks the interface. It is kept apart from "failure", where
  // the interface exists but rejects the operands.
  auto iface = ruda::dyn_cast<InferTypeOpInterface>(op);
  std::string text;
  if (!iface) {
    text = "none";
  } else {
    ruda::SmallVector<Type, 2> types;
    // Inherent attributes go in as properties and the others as the dictionary, the same split as
    // infer makes with asProperties set.
    if (failed(iface.inferReturnTypes(op->getContext(), op->getLoc(), op->getOperands(),
                                      op->getDiscardableAttrDictionary(),
                                      op->getPropertiesStorage(), op->getRegions(), types))) {
      text = "failure";
    } else {
      ruda::raw_string_ostream os(text);
      for (size_t i = 0; i < types.size(); ++i) {
        if (i)
          os << ", ";
        types[i].print(os);
      }
      // Everything printed must have reached `text` before the comparison below reads it.
      os.flush();
    }
  }
  EXPECT_EQ(text, c.expected);
}

// Sizes broadcast as in the shape tests, 2x1 with 3 giving 2x3, while sizes 2 and 3 conflict and
// give "failure". The element type is the operands' for add, i1 for equal, and for select that of
// the two branches, not of the i1 condition.
const TypeCase typeCases[] = {
    {"add",
     {"", "tosa.add", {arg("tensor<2x1xf16>"), arg("tensor<3xf16>")}, "", ""},
     "tensor<2x3xf16>"},
    {"add_drops_encoding",
     {"", "tosa.add", {arg("tensor<3xf32, \"enc\">"), arg("tensor<3xf32, \"enc\">")}, "", ""},
     "tensor<3xf32>"},
    {"equal_gives_i1",
     {"", "tosa.equal", {arg("tensor<4xi8>"), arg("tensor<4xi8>")}, "", ""},
     "tensor<4xi1>"},
    {"select_gives_the_branches_type",
     {"",
      "tosa.select",
      {arg("tensor<4xi1>"), arg("tensor<4xbf16>"), arg("tensor<4xbf16>")},
      "",
      ""},
     "tensor<4xbf16>"},
    {"unranked", {"", "tosa.abs", {arg("tensor<*xi32>")}, "", ""}, "tensor<*xi32>"},
    {"reduce",
     {"", "tosa.reduce_sum", {arg("tensor<2x3xi32>")}, "axis = 0 : i32", ""},
     "tensor<1x3xi32>"},
    {"transpose",
     {"", "tosa.transpose", {arg("tensor<2x3xi8>")}, "perms = array<i32: 1, 0>", ""},
     "tensor<3x2xi8>"},
    {"const", {"", "tosa.const", {}, "values = dense<1> : tensor<2xi16>", ""}, "tensor<2xi16>"},
    {"fft2d_two_results",
     {"",
      "tosa.fft2d",
      {arg("tensor<1x4x4xf32>"), arg("tensor<1x4x4xf32>")},
      "inverse = true",
      "",
      2},
     "tensor<1x4x4xf32>, tensor<1x4x4xf32>"},
    {"inference_fails",
     {"", "tosa.add", {arg("tensor<2xf32>"), arg("tensor<3xf32>")}, "", ""},
     "failure"},
    // The element types of these depend on more than their operands.
    {"cast_has_none", {"", "tosa.cast", {arg("tensor<2xi8>")}, "", ""}, "none"},
    {"mul_has_none",
     {"",
      "tosa.mul",
      {arg("tensor<2xi8>"), arg("tensor<2xi8>"), constant("dense<0> : tensor<1xi8>")},
      "",
      ""},
     "none"},
    {"argmax_has_none",
     {"", "tosa.argmax", {arg("tensor<2x3xf32>")}, "axis = 0 : i32", ""},
     "none"},
};
// caseName accepts only InferCase parameters, so this suite needs its own naming function.
INSTANTIATE_TEST_SUITE_P(Types, InferTypesFixture, ::testing::ValuesIn(typeCases),
                         [](const ::testing::TestParamInfo<TypeCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
