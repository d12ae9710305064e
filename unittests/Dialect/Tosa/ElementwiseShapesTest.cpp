// Shape inference of the elementwise operations (broadcasting), of mul,
// negate and table, of the reductions and of argmax.
#include "ShapeInferenceTestUtils.h"

using namespace kova::testing;

namespace {

std::string axis(int value) {
  // The type suffix makes this an i32 attribute. Negative values are written as they are, so
  // axis(-1) gives "axis = -1 : i32" and the rejection is left to the inference.
  return "axis = " + std::to_string(value) + " : i32";
}

// Broadcasting aligns trailing dimensions; per dimension the size other
// than 1, which all static sizes other than 1 share; an unknown size meets a
// static one other than 1 as that size.
const InferCase elementwiseCases[] = {
    {"add_same", "tosa.add", {arg("tensor<2x3xf32>"), arg("tensor<2x3xf32>")}, "", dims({2, 3})},
    {"add_broadcast",
     "tosa.add",
     {arg("tensor<2x1xf32>"), arg("tensor<1x3xf32>")},
     "",
     dims({2, 3})},
    {"add_lower_rank",
     "tosa.add",
     {arg("tensor<3xf32>"), arg("tensor<4x2x3xf32>")},
     "",
     dims({4, 2, 3})},
    {"add_rank0", "tosa.add", {arg("tensor<f32>"), arg("tensor<f32>")}, "", dims({})},
    {"add_dynamic_meets_static",
     "tosa.add",
     {arg("tensor<?x3xf32>"), arg("tensor<2x1xf32>")},
     "",
     dims({2, 3})},
    {"add_dynamic_meets_one",
     "tosa.add",
     {arg("tensor<?xf32>"), arg("tensor<1xf32>")},
     "",
     dims({Q})},
    {"add_dynamic_both", "tosa.add", {arg("tensor<?xf32>"), arg("tensor<?xf32>")}, "", dims({Q})},
    {"add_unranked", "tosa.add", {arg("tensor<*xf32>"), arg("tensor<2x3xf32>")}, "", unranked},
    {"add_conflict", "tosa.add", {arg("tensor<2xf32>"), arg("tensor<3xf32>")}, "", fails},
    {"sub_broadcast_both",
     "tosa.sub",
     {arg("tensor<2x1xf32>"), arg("tensor<1x4xf32>")},
     "",
     dims({2, 4})},
    {"select_three_way",
     "tosa.select",
     {arg("tensor<2x1x1xi1>"), arg("tensor<1x3x1xf32>"), arg("tensor<1x1x4xf32>")},
     "",
     dims({2, 3, 4})},
    {"select_conflict",
     "tosa.select",
     {arg("tensor<2xi1>"), arg("tensor<2xf32>"), arg("tensor<3xf32>")},
     "",
     fails},
    {"equal", "tosa.equal", {arg("tensor<2x3xi32>"), arg("tensor<3xi32>")}, "", dims({2, 3})},
    {"maximum_nan_mode",
     "tosa.maximum",
     {arg("tensor<5x1xf32>"), arg("tensor<5x7xf32>")},
     "nan_mode = #tosa.nan_mode<IGNORE>",
     dims({5, 7})},
    {"clamp",
     "tosa.clamp",
     {arg("tensor<4x?xf32>")},
     "min_val = 0.0 : f32, max_val = 6.0 : f32",
     dims({4, Q})},
    {"tanh_unranked", "tosa.tanh", {arg("tensor<*xf32>")}, "", unranked},
    {"cast", "tosa.cast", {arg("tensor<2x3xi8>")}, "", dims({2, 3})},
    // mul broadcasts its two inputs; the one-element shift takes no part.
    {"mul_broadcast",
     "tosa.mul",
     {arg("tensor<4x1xi32>"), arg("tensor<1x5xi32>"), constant("dense<0> : tensor<1xi8>")},
     "",
     dims({4, 5})},
    {"mul_conflict",
     "tosa.mul",
     {arg("tensor<4xi32>"), arg("tensor<5xi32>"), constant("dense<0> : tensor<1xi8>")},
     "",
     fails},
    {"negate",
     "tosa.negate",
     {arg("tensor<2x?xi8>"), constant("dense<0> : tensor<1xi8>"),
      constant("dense<0> : tensor<1xi8>")},
     "",
     dims({2, Q})},
    {"table",
     "tosa.table",
     {arg("tensor<3x4xi8>"), constant("dense<1> : tensor<256xi8>")},
     "",
     dims({3, 4})},
};
// In select_three_way the sizes 2, 3 and 4 each come from a different operand, giving [2, 3, 4].
// An unknown size that meets 1 stays unknown, because the 1 stretches to whatever it turns out to
// be. A single unranked operand makes the whole result unranked, even beside [2, 3], since its
// rank might be the larger one.
INSTANTIATE_TEST_SUITE_P(Elementwise, ShapeInferenceTest, ::testing::ValuesIn(elementwiseCases),
                         caseName);

// Reductions keep the rank with dimension `axis` reduced to 1; argmax drops
// that dimension. The axis must be one of the input's dimensions.
const InferCase reductionCases[] = {
    {"reduce_sum", "tosa.reduce_sum", {arg("tensor<2x3x4xf32>")}, axis(1), dims({2, 1, 4})},
    {"reduce_max_dynamic", "tosa.reduce_max", {arg("tensor<?x3xf32>")}, axis(0), dims({1, 3})},
    {"reduce_all_unranked", "tosa.reduce_all", {arg("tensor<*xi1>")}, axis(2), unranked},
    {"reduce_min_axis_past_rank", "tosa.reduce_min", {arg("tensor<2x3xf32>")}, axis(2), fails},
    {"reduce_product_negative_axis",
     "tosa.reduce_product",
     {arg("tensor<2x3xf32>")},
     axis(-1),
     fails},
    {"reduce_any_rank1", "tosa.reduce_any", {arg("tensor<7xi1>")}, axis(0), dims({1})},
    {"argmax", "tosa.argmax", {arg("tensor<2x3x4xf32>")}, axis(1), dims({2, 4})},
    {"argmax_rank1", "tosa.argmax", {arg("tensor<5xf32>")}, axis(0), dims({})},
    {"argmax_dynamic", "tosa.argmax", {arg("tensor<?x3xf32>")}, axis(1), dims({Q})},
    {"argmax_unranked", "tosa.argmax", {arg("tensor<*xf32>")}, axis(1), unranked},
    {"argmax_axis_past_rank", "tosa.argmax", {arg("tensor<2x3xf32>")}, axis(2), fails},
    {"argmax_no_axis", "tosa.argmax", {arg("tensor<2x3xf32>")}, "", fails},
};
// For [2, 3, 4] and axis 1, a reduction gives [2, 1, 4] and argmax gives [2, 4]. Reducing an
// unknown dimension still yields a known 1, as in reduce_max_dynamic, and argmax on rank 1 leaves
// rank 0. With an unranked input the axis has nothing to be checked against, so the result is
// simply unranked. Leaving the axis out altogether fails.
INSTANTIATE_TEST_SUITE_P(Reduction, ShapeInferenceTest, ::testing::ValuesIn(reductionCases),
                         caseName);

}  // namespace

// The one body behind the parameter tables: it runs once for each row of an
// INSTANTIATE_TEST_SUITE_P of ShapeInferenceTest, including those in the convolution and
// data-layout tests. It must be defined only once in the test program, so a new table needs an
// instantiation but no further TEST_P.
TEST_P(ShapeInferenceTest, Infers) {
  // GetParam returns the row this test was instantiated with, and the fixture's runCase does the
  // building, inferring and comparing, so a change there affects every table.
  runCase(GetParam());
}
