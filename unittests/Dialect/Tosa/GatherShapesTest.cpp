// Shape inference of gather, scatter, resize, the conversions and the data
// nodes.
#include "ShapeInferenceTestUtils.h"

using namespace kova::testing;

namespace {

/// The reference's resize output size:
/// idiv_check((in - 1) * scaleN - offset + border, scaleD) + 1.
int64_t resized(int64_t in, int64_t scaleN, int64_t scaleD, int64_t offset, int64_t border) {
  // For a height of 4 with scale 4/2, offset 0 and border 2, the span is 3 * 4 - 0 + 2 = 14 and
  // the size 14 / 2 + 1 = 8.
  int64_t span = (in - 1) * scaleN - offset + border;
  // The expectation checks the table's own numbers, not the inference. scaleD must not be 0 here,
  // so zero_denominator, like inexact, expects `fails` without calling this function.
  EXPECT_EQ(span % scaleD, 0) << "a case whose division is not exact";
  return span / scaleD + 1;
}

// Becomes a tosa.const operation in the built function, so inference can read the 2 from it. An
// arg of the same type hides the value, as in row_gather_row_count_unknown.
const Operand rowCount2 = constant("dense<2> : tensor<1xi32>");
// Attribute text without braces: buildFunction puts them around attrs when the string is not
// empty.
const std::string bs32 = "block_size = #tosa.block_size<BLOCK_SIZE_32>";
const std::string bilinear = "mode = #tosa.resize_mode<BILINEAR>";

// Values are [N, K, C] and indices [N, W], and gather gives [N, W, C]: 2x10x4 with 2x3 gives [2,
// 3, 4], so K = 10 drops out. Scatter keeps K and drops W. An unknown N or C is taken from another
// operand that knows it: in scatter_refined_from_input the 2 and the 4 can only come from the
// 2x3x4 updates. With block scales there are two results, joined by "; ", and the trailing 2 makes
// buildFunction write two result types.
const InferCase gatherCases[] = {
    {"gather",
     "tosa.gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>")},
     "",
     dims({2, 3, 4})},
    {"gather_batch_from_indices",
     "tosa.gather",
     {arg("tensor<?x10x4xf32>"), arg("tensor<2x3xi32>")},
     "",
     dims({2, 3, 4})},
    {"gather_batch_mismatch",
     "tosa.gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<3x3xi32>")},
     "",
     fails},
    {"gather_indices_rank_3",
     "tosa.gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3x1xi32>")},
     "",
     fails},
    // row_gather: W * row_count rows, row_count read from its constant.
    {"row_gather",
     "tosa.row_gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>"), rowCount2},
     "",
     dims({2, 3 * 2, 4})},
    {"row_gather_row_count_unknown",
     "tosa.row_gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>"), arg("tensor<1xi32>")},
     "",
     dims({2, Q, 4})},
    {"row_gather_row_count_0",
     "tosa.row_gather",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>"), constant("dense<0> : tensor<1xi32>")},
     "",
     fails},
    {"row_gather_block_scaled",
     "tosa.row_gather_block_scaled",
     {arg("tensor<2x10x64xf4E2M1FN>"), arg("tensor<2x10x2xf8E8M0FNU>"), arg("tensor<2x3xi32>"),
      rowCount2},
     bs32,
     dims({2, 6, 64}) + "; " + dims({2, 6, 2}),
     2},
    {"row_gather_block_scaled_values_only",
     "tosa.row_gather_block_scaled",
     {arg("tensor<2x10x64xf32>"), arg("tensor<2x3xi32>"), rowCount2},
     "block_size = #tosa.block_size<BLOCK_SIZE_1>",
     dims({2, 6, 64})},
    {"scatter",
     "tosa.scatter",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>"), arg("tensor<2x3x4xf32>")},
     "",
     dims({2, 10, 4})},
    {"scatter_refined_from_input",
     "tosa.scatter",
     {arg("tensor<?x10x?xf32>"), arg("tensor<?x3xi32>"), arg("tensor<2x3x4xf32>")},
     "",
     dims({2, 10, 4})},
    {"scatter_channels_mismatch",
     "tosa.scatter",
     {arg("tensor<2x10x4xf32>"), arg("tensor<2x3xi32>"), arg("tensor<2x3x5xf32>")},
     "",
     fails},
};
// caseName turns each name field into part of the test name, so names must be unique within a
// table and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gather, ShapeInferenceTest, ::testing::ValuesIn(gatherCases), caseName);

// Height and width are computed independently. The upscale case gives 8 by (4 * 6 + 2) / 2 + 1 =
// 14, and dynamic_height still knows that 14 while its height is unknown. Downscaling 9x9 gives (8
// - 1 + 1) / 2 + 1 = 5 by 8 / 4 + 1 = 3. The inexact case has a height span of 3 * 4 + 1 = 13,
// which 2 does not divide, and scale_of_3 lacks the fourth scale value.
const InferCase resizeCases[] = {
    // scale (y_n, y_d, x_n, x_d), offset (y, x), border (y, x).
    {"upscale",
     "tosa.resize",
     {arg("tensor<1x4x5x8xf32>"), shape({4, 2, 6, 2}), shape({0, 0}), shape({2, 2})},
     bilinear,
     dims({1, resized(4, 4, 2, 0, 2), resized(5, 6, 2, 0, 2), 8})},
    {"downscale_with_offset",
     "tosa.resize",
     {arg("tensor<1x9x9x3xf32>"), shape({1, 2, 1, 4}), shape({1, 0}), shape({1, 0})},
     bilinear,
     dims({1, resized(9, 1, 2, 1, 1), resized(9, 1, 4, 0, 0), 3})},
    {"dynamic_height",
     "tosa.resize",
     {arg("tensor<?x?x5x8xf32>"), shape({4, 2, 6, 2}), shape({0, 0}), shape({2, 2})},
     bilinear,
     dims({Q, Q, resized(5, 6, 2, 0, 2), 8})},
    {"zero_denominator",
     "tosa.resize",
     {arg("tensor<1x4x5x8xf32>"), shape({4, 0, 6, 2}), shape({0, 0}), shape({2, 2})},
     bilinear,
     fails},
    {"inexact",
     "tosa.resize",
     {arg("tensor<1x4x5x8xf32>"), shape({4, 2, 6, 2}), shape({0, 0}), shape({1, 2})},
     bilinear,
     fails},
    {"scale_of_3",
     "tosa.resize",
     {arg("tensor<1x4x5x8xf32>"), shape({4, 2, 6}), shape({0, 0}), shape({2, 2})},
     bilinear,
     fails},
};
INSTANTIATE_TEST_SUITE_P(Resize, ShapeInferenceTest, ::testing::ValuesIn(resizeCases), caseName);

// Block scaling works on the last dimension, with one scale for each block: 64 values in blocks of
// 32 need 2 scales. A size of 48 is no multiple of 32, and rank 0 has no last dimension to split,
// so both fail. In the other direction, unranked values get their size from the scales, 2 * 32 =
// 64, while 3 scales contradict 64 values. buildFunction declares each result as tensor<*xf32>, so
// the expected sizes cannot come from the declared types.
const InferCase conversionCases[] = {
    {"cast_to_block_scaled",
     "tosa.cast_to_block_scaled",
     {arg("tensor<4x64xf32>")},
     bs32,
     dims({4, 64}) + "; " + dims({4, 64 / 32}),
     2},
    {"cast_to_block_scaled_dynamic",
     "tosa.cast_to_block_scaled",
     {arg("tensor<?x?xf32>")},
     bs32,
     dims({Q, Q}) + "; " + dims({Q, Q}),
     2},
    {"cast_to_block_scaled_not_a_multiple",
     "tosa.cast_to_block_scaled",
     {arg("tensor<4x48xf32>")},
     bs32,
     fails,
     2},
    {"cast_to_block_scaled_rank_0",
     "tosa.cast_to_block_scaled",
     {arg("tensor<f32>")},
     bs32,
     fails,
     2},
    {"cast_from_block_scaled",
     "tosa.cast_from_block_scaled",
     {arg("tensor<4x64xf4E2M1FN>"), arg("tensor<4x2xf8E8M0FNU>")},
     bs32,
     dims({4, 64})},
    {"cast_from_block_scaled_from_scales",
     "tosa.cast_from_block_scaled",
     {arg("tensor<*xf4E2M1FN>"), arg("tensor<4x2xf8E8M0FNU>")},
     bs32,
     dims({4, 2 * 32})},
    {"cast_from_block_scaled_mismatch",
     "tosa.cast_from_block_scaled",
     {arg("tensor<4x64xf4E2M1FN>"), arg("tensor<4x3xf8E8M0FNU>")},
     bs32,
     fails},
    {"rescale",
     "tosa.rescale",
     {arg("tensor<2x?xi8>"), constant("dense<1073741824> : tensor<1xi32>"),
      constant("dense<30> : tensor<1xi8>"), constant("dense<0> : tensor<1xi8>"),
      constant("dense<0> : tensor<1xi32>")},
     "scale32 = true, rounding_mode = #tosa.rounding_mode<SINGLE_ROUND>, per_channel = false, "
     "input_unsigned = false, output_unsigned = false",
     dims({2, Q})},
    {"const", "tosa.const", {}, "values = dense<1.0> : tensor<2x3xf32>", dims({2, 3})},
    {"const_rank_0", "tosa.const", {}, "values = dense<7> : tensor<i8>", dims({})},
    {"identity", "tosa.identity", {arg("tensor<?x3xi4>")}, "", dims({Q, 3})},
};
INSTANTIATE_TEST_SUITE_P(Conversion, ShapeInferenceTest, ::testing::ValuesIn(conversionCases),
                         caseName);

}  // namespace
