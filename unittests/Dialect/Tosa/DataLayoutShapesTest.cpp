// Shape inference of the data-layout operations. Shape operands come from
// tosa.const_shape operations; -1 in them is a value not known yet.
#include "ShapeInferenceTestUtils.h"

using namespace kova::testing;

namespace {

// Writes the attribute text, so axis(1) gives "axis = 1 : i32". The value is not checked, which
// lets cases name an axis past the rank.
std::string axis(int value) { return "axis = " + std::to_string(value) + " : i32"; }

// Shared last operand of the pad cases. It has to be defined above padCases, whose initializer
// copies it.
const Operand padConst = constant("dense<0.0> : tensor<1xf32>");

// Sizes add up along the axis and must agree elsewhere. Off the axis, an unknown size is refined
// by the other inputs: [?, 3] with [2, 3] along axis 1 gives [2, 6]. On the axis one unknown
// addend makes the sum unknown, so the same inputs along axis 0 give [?, 3]. One ranked input is
// enough to fix the rank.
const InferCase concatCases[] = {
    {"axis_0", "tosa.concat", {arg("tensor<2x3xf32>"), arg("tensor<4x3xf32>")}, axis(0),
     dims({2 + 4, 3})},
    {"axis_1_three_inputs", "tosa.concat",
     {arg("tensor<2x3xf32>"), arg("tensor<2x5xf32>"), arg("tensor<2x1xf32>")}, axis(1),
     dims({2, 3 + 5 + 1})},
    {"refines_other_dimensions", "tosa.concat", {arg("tensor<?x3xf32>"), arg("tensor<2x3xf32>")},
     axis(1), dims({2, 6})},
    {"dynamic_axis_size", "tosa.concat", {arg("tensor<?x3xf32>"), arg("tensor<2x3xf32>")},
     axis(0), dims({Q, 3})},
    {"one_unranked", "tosa.concat", {arg("tensor<*xf32>"), arg("tensor<2x3xf32>")}, axis(0),
     dims({Q, 3})},
    {"all_unranked", "tosa.concat", {arg("tensor<*xf32>"), arg("tensor<*xf32>")}, axis(0),
     unranked},
    {"single_input", "tosa.concat", {arg("tensor<2x3xf32>")}, axis(1), dims({2, 3})},
    {"axis_past_rank", "tosa.concat", {arg("tensor<2x3xf32>"), arg("tensor<2x3xf32>")}, axis(2),
     fails},
    {"rank_mismatch", "tosa.concat", {arg("tensor<2x3xf32>"), arg("tensor<2x3x1xf32>")},
     axis(0), fails},
    {"other_dimension_mismatch", "tosa.concat", {arg("tensor<2x3xf32>"), arg("tensor<3x3xf32>")},
     axis(1), fails},
};
// Feeds the rows to the shared Infers test; the prefix Concat keeps names such as "axis_0" apart
// from those of other tables.
INSTANTIATE_TEST_SUITE_P(Concat, ShapeInferenceTest, ::testing::ValuesIn(concatCases),
                         caseName);

// The amounts are pairs of before and after, one pair per dimension, so {1, 1, 0, 2} turns [2, 3]
// into [4, 5]. For an unranked input the number of pairs gives the rank, 4 / 2 = 2. An amount of
// -1 only makes its own dimension unknown, whereas -2 is an invalid amount and fails.
const InferCase padCases[] = {
    {"static", "tosa.pad", {arg("tensor<2x3xf32>"), shape({1, 1, 0, 2}), padConst}, "",
     dims({1 + 2 + 1, 0 + 3 + 2})},
    {"unknown_amount", "tosa.pad", {arg("tensor<2x3xf32>"), shape({1, -1, 0, 2}), padConst}, "",
     dims({Q, 5})},
    {"dynamic_input", "tosa.pad", {arg("tensor<?x3xf32>"), shape({1, 1, 0, 2}), padConst}, "",
     dims({Q, 5})},
    {"unranked_input", "tosa.pad", {arg("tensor<*xf32>"), shape({1, 1, 0, 2}), padConst}, "",
     dims({Q, Q})},
    {"wrong_length", "tosa.pad", {arg("tensor<2x3xf32>"), shape({1, 1, 0, 2, 0, 0}), padConst},
     "", fails},
    {"negative", "tosa.pad", {arg("tensor<2x3xf32>"), shape({-2, 1, 0, 2}), padConst}, "", fails},
    {"not_constant", "tosa.pad", {arg("tensor<2x3xf32>"), arg("!tosa.shape<4>"), padConst}, "",
     fails},
};
// "static" and "not_constant" also name reshape cases, which works because the prefixes Pad and
// Reshape differ.
INSTANTIATE_TEST_SUITE_P(Pad, ShapeInferenceTest, ::testing::ValuesIn(padCases), caseName);

// A single -1 is solved from the element count, 24 / 4 = 6; two of them, or an input of unknown
// size, stay unknown. The failing rows pin separate checks: 5 * 5 is not 24, and 5 does not divide
// 24. {-2, -12} multiplies to 24, so comparing products alone would accept it, and the sign must
// be tested per value. Likewise {16, 16} has the 256 elements of [4, 64], so that row fails only
// because 16 is not a multiple of the block size 32.
const InferCase reshapeCases[] = {
    {"static", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({6, 4})}, "", dims({6, 4})},
    {"minus_one_resolved", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({-1, 4})}, "",
     dims({2 * 3 * 4 / 4, 4})},
    {"minus_one_to_rank_1", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({-1})}, "",
     dims({24})},
    {"to_rank_0", "tosa.reshape", {arg("tensor<1x1xf32>"), shape({})}, "", dims({})},
    {"two_unknown", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({2, -1, -1})}, "",
     dims({2, Q, Q})},
    {"dynamic_input", "tosa.reshape", {arg("tensor<?x4xf32>"), shape({-1, 2})}, "",
     dims({Q, 2})},
    {"unranked_input", "tosa.reshape", {arg("tensor<*xf32>"), shape({3, -1})}, "", dims({3, Q})},
    {"zero_elements", "tosa.reshape", {arg("tensor<0x4xf32>"), shape({4, 0})}, "", dims({4, 0})},
    {"count_mismatch", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({5, 5})}, "", fails},
    {"minus_one_not_dividing", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({5, -1})}, "",
     fails},
    {"minus_two", "tosa.reshape", {arg("tensor<2x3x4xf32>"), shape({-2, -12})}, "", fails},
    {"not_constant", "tosa.reshape", {arg("tensor<2x3x4xf32>"), arg("!tosa.shape<2>")}, "", fails},
    // reshape_block_scaled: the scales take the new shape with the last size
    // divided by the block size.
    {"block_scaled", "tosa.reshape_block_scaled",
     {arg("tensor<4x64xf4E2M1FN>"), arg("tensor<4x2xf8E8M0FNU>"), shape({8, 32})},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>",
     dims({8, 32}) + "; " + dims({8, 32 / 32}), 2},
    {"block_scaled_values_only", "tosa.reshape_block_scaled",
     {arg("tensor<4x64xf32>"), shape({-1})}, "block_size = #tosa.block_size<BLOCK_SIZE_1>",
     dims({256})},
    {"block_scaled_last_not_a_multiple", "tosa.reshape_block_scaled",
     {arg("tensor<4x64xf4E2M1FN>"), arg("tensor<4x2xf8E8M0FNU>"), shape({16, 16})},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>", fails, 2},
};
// The block-scaled rows run through the same test body as the plain ones; the trailing 2 in a row
// stands for values and scales as two results.
INSTANTIATE_TEST_SUITE_P(Reshape, ShapeInferenceTest, ::testing::ValuesIn(reshapeCases),
                         caseName);

// A slice must satisfy start + size <= input size: start 3 and size 2 reach 5 in a dimension of 4
// and fail. A size of -1 is unknown, but 0 fails. For transpose, output dimension i is input
// dimension perms[i], so {2, 0, 1} takes [2, 3, 4] to [4, 2, 3]. The length of perms gives the
// rank when the input has none. An axis cannot be checked against an unranked input, so reverse
// with axis 3 passes there.
const InferCase layoutCases[] = {
    {"reverse", "tosa.reverse", {arg("tensor<2x?xf32>")}, axis(1), dims({2, Q})},
    {"reverse_unranked", "tosa.reverse", {arg("tensor<*xf32>")}, axis(3), unranked},
    {"reverse_axis_past_rank", "tosa.reverse", {arg("tensor<2x3xf32>")}, axis(2), fails},
    {"slice", "tosa.slice", {arg("tensor<4x5xf32>"), shape({1, 2}), shape({2, 3})}, "",
     dims({2, 3})},
    {"slice_unknown_size", "tosa.slice", {arg("tensor<4x5xf32>"), shape({1, 2}), shape({2, -1})},
     "", dims({2, Q})},
    {"slice_unranked_input", "tosa.slice", {arg("tensor<*xf32>"), shape({1, 2}), shape({2, 3})},
     "", dims({2, 3})},
    {"slice_past_the_end", "tosa.slice", {arg("tensor<4x5xf32>"), shape({3, 0}), shape({2, 5})},
     "", fails},
    {"slice_size_0", "tosa.slice", {arg("tensor<4x5xf32>"), shape({0, 0}), shape({0, 5})}, "",
     fails},
    {"slice_negative_start", "tosa.slice", {arg("tensor<4x5xf32>"), shape({-3, 0}), shape({1, 5})},
     "", fails},
    {"slice_length_mismatch", "tosa.slice", {arg("tensor<4x5xf32>"), shape({0}), shape({1, 5})},
     "", fails},
    {"slice_rank_mismatch", "tosa.slice", {arg("tensor<4x5x1xf32>"), shape({0, 0}), shape({1, 5})},
     "", fails},
    {"tile", "tosa.tile", {arg("tensor<2x3xf32>"), shape({2, 1})}, "", dims({2 * 2, 3 * 1})},
    {"tile_unknown_multiple", "tosa.tile", {arg("tensor<2x3xf32>"), shape({-1, 1})}, "",
     dims({Q, 3})},
    {"tile_dynamic_input", "tosa.tile", {arg("tensor<?x3xf32>"), shape({2, 2})}, "",
     dims({Q, 6})},
    {"tile_wrong_length", "tosa.tile", {arg("tensor<2x3xf32>"), shape({2})}, "", fails},
    {"transpose", "tosa.transpose", {arg("tensor<2x3x4xf32>")}, "perms = array<i32: 2, 0, 1>",
     dims({4, 2, 3})},
    {"transpose_unranked", "tosa.transpose", {arg("tensor<*xf32>")},
     "perms = array<i32: 1, 0>", dims({Q, Q})},
    {"transpose_rank_mismatch", "tosa.transpose", {arg("tensor<2x3x4xf32>")},
     "perms = array<i32: 1, 0>", fails},
    {"transpose_not_a_permutation", "tosa.transpose", {arg("tensor<2x3x4xf32>")},
     "perms = array<i32: 0, 0, 1>", fails},
    {"transpose_out_of_range", "tosa.transpose", {arg("tensor<2x3xf32>")},
     "perms = array<i32: 0, 2>", fails},
};
// Covers reverse, slice, tile and transpose in one instantiation, so the row names begin with the
// operation to stay unique and readable.
INSTANTIATE_TEST_SUITE_P(Layout, ShapeInferenceTest, ::testing::ValuesIn(layoutCases),
                         caseName);

} // namespace
