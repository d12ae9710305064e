// Shape inference of the convolutions, pools, matmuls and FFTs, against the
// reference's formulas (computed here, not copied from the inference).
#include "ShapeInferenceTestUtils.h"

using namespace kova::testing;

namespace {

/// The reference's output size of a window operation:
/// idiv_check(in - 1 + padBefore + padAfter - (kernel - 1) * dilation, stride) + 1.
int64_t window(int64_t in, int64_t padBefore, int64_t padAfter, int64_t kernel, int64_t stride,
               int64_t dilation = 1) {
  // With in = 9, padding 1 and 1, kernel 3, stride 2 and dilation 1, the span is 9 - 1 + 2 - 2 = 8
  // and the size 8 / 2 + 1 = 5. This is the height of conv2d_strided; its width is (13 - 1 - 4) /
  // 4 + 1 = 3.
  int64_t span = in - 1 + padBefore + padAfter - (kernel - 1) * dilation;
  // This checks the table, not the inference. Integer division drops the remainder, so an inexact
  // case would otherwise yield a believable number: 8 with kernel 3 and stride 2 has span 5, and 5
  // / 2 + 1 is 3. Cases meant to be inexact expect `fails` and do not call this function.
  EXPECT_EQ(span % stride, 0) << "a case whose division is not exact";
  return span / stride + 1;
}

/// The reference's output size of a transposed convolution:
/// (in - 1) * stride + outPadBefore + outPadAfter + kernel.
int64_t transposed(int64_t in, int64_t stride, int64_t outPadBefore, int64_t outPadAfter,
                   int64_t kernel) {
  // For the height of transpose_conv2d this is (4 - 1) * 2 + 0 + 1 + 3 = 10, and for its width (5
  // - 1) * 2 + 0 + 0 + 3 = 11. Negative output padding shrinks the result: (4 - 1) * 1 - 1 - 1 + 3
  // = 4.
  return (in - 1) * stride + outPadBefore + outPadAfter + kernel;
}

// Must stay above the tables. Their initializers read this string, and namespace-scope objects of
// one source file that are initialized at run time are set up in the order of their definitions.
const std::string f32Zp = "dense<0.0> : tensor<1xf32>";

// Builds the operand list shared by the convolutions whose padding and stride are attributes. The
// caller gives types only: input, weight and bias become arguments without known values, and the
// two constants close the list in the order the operations take them.
std::vector<Operand> convOperands(std::string input, std::string weight, std::string bias) {
  return {arg(std::move(input)), arg(std::move(weight)), arg(std::move(bias)), constant(f32Zp),
          constant(f32Zp)};
}

// The lists are passed as text so that a case can write a malformed one, such as three pads or a
// stride of 0. The pads come as before and after for the height, then before and after for the
// width. All parameters are strings, so swapped arguments still compile.
std::string convAttrs(std::string pad, std::string stride, std::string dilation) {
  // acc_type is fixed to f32, matching the f32 inputs of the cases that use this helper. Cases
  // that leave out the dilation or use out_pad write their attributes by hand.
  return "pad = array<i64: " + pad + ">, stride = array<i64: " + stride +
         ">, dilation = array<i64: " + dilation + ">, acc_type = f32";
}

// Rows hold the name, operation, operands, attributes and expected shapes. Images are [N, H, W, C]
// and conv2d weights [OC, KH, KW, C], so the output channels come from the weight's first size.
// Most failing rows spoil one rule: 8 with kernel 3 and stride 2 leaves 5, which 2 does not
// divide; kernel 3 over size 2 gives -1 + 1 = 0. The transposed case with out_pad -1 also reaches
// 0, and an empty output fails. An unknown size in one place leaves the others known, and
// conv2d_block_scaled needs constant shape operands for its padding.
const InferCase convCases[] = {
    {"conv2d_same", "tosa.conv2d",
     convOperands("tensor<1x56x56x64xf32>", "tensor<32x3x3x64xf32>", "tensor<32xf32>"),
     convAttrs("1, 1, 1, 1", "1, 1", "1, 1"),
     dims({1, window(56, 1, 1, 3, 1), window(56, 1, 1, 3, 1), 32})},
    {"conv2d_strided", "tosa.conv2d",
     convOperands("tensor<2x9x13x8xf32>", "tensor<16x3x5x8xf32>", "tensor<16xf32>"),
     convAttrs("1, 1, 0, 0", "2, 4", "1, 1"),
     dims({2, window(9, 1, 1, 3, 2), window(13, 0, 0, 5, 4), 16})},
    {"conv2d_dilated", "tosa.conv2d",
     convOperands("tensor<1x10x12x4xf32>", "tensor<8x3x3x4xf32>", "tensor<8xf32>"),
     convAttrs("0, 0, 1, 1", "1, 1", "2, 3"),
     dims({1, window(10, 0, 0, 3, 1, 2), window(12, 1, 1, 3, 1, 3), 8})},
    {"conv2d_dynamic_batch_and_height", "tosa.conv2d",
     convOperands("tensor<?x?x16x8xf32>", "tensor<4x3x3x8xf32>", "tensor<4xf32>"),
     convAttrs("1, 1, 1, 1", "1, 1", "1, 1"), dims({Q, Q, window(16, 1, 1, 3, 1), 4})},
    {"conv2d_unranked_input", "tosa.conv2d",
     convOperands("tensor<*xf32>", "tensor<4x3x3x8xf32>", "tensor<4xf32>"),
     convAttrs("1, 1, 1, 1", "1, 1", "1, 1"), dims({Q, Q, Q, 4})},
    // The bias tells the output channels when the weight does not; a bias of
    // one element broadcasts.
    {"conv2d_channels_from_bias", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<*xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), dims({1, Q, Q, 6})},
    {"conv2d_bias_of_one", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<1xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), dims({1, 8, 8, 6})},
    {"conv2d_bias_mismatch", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<5xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_input_channels_mismatch", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x3xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_inexact_division", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x3x3x4xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "2, 2", "1, 1"), fails},
    {"conv2d_kernel_larger_than_input", "tosa.conv2d",
     convOperands("tensor<1x2x2x4xf32>", "tensor<6x3x3x4xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_input_rank_3", "tosa.conv2d",
     convOperands("tensor<8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_pad_of_3", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_negative_pad", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<6xf32>"),
     convAttrs("-1, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"conv2d_stride_0", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<6xf32>"),
     convAttrs("0, 0, 0, 0", "0, 1", "1, 1"), fails},
    {"conv2d_no_dilation", "tosa.conv2d",
     convOperands("tensor<1x8x8x4xf32>", "tensor<6x1x1x4xf32>", "tensor<6xf32>"),
     "pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>, acc_type = f32", fails},
    {"conv3d", "tosa.conv3d",
     convOperands("tensor<1x8x16x16x4xf32>", "tensor<8x3x3x3x4xf32>", "tensor<8xf32>"),
     convAttrs("0, 0, 1, 0, 1, 0", "1, 2, 2", "1, 1, 1"),
     dims({1, window(8, 0, 0, 3, 1), window(16, 1, 0, 3, 2), window(16, 1, 0, 3, 2), 8})},
    {"conv3d_rank_4_weight", "tosa.conv3d",
     convOperands("tensor<1x8x16x16x4xf32>", "tensor<8x3x3x4xf32>", "tensor<8xf32>"),
     convAttrs("0, 0, 0, 0, 0, 0", "1, 1, 1", "1, 1, 1"), fails},
    // depthwise: weight [KH, KW, C, M], output channels C * M.
    {"depthwise", "tosa.depthwise_conv2d",
     convOperands("tensor<1x10x10x4xf32>", "tensor<3x3x4x2xf32>", "tensor<8xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"),
     dims({1, window(10, 0, 0, 3, 1), window(10, 0, 0, 3, 1), 4 * 2})},
    {"depthwise_channels_mismatch", "tosa.depthwise_conv2d",
     convOperands("tensor<1x10x10x4xf32>", "tensor<3x3x5x2xf32>", "tensor<10xf32>"),
     convAttrs("0, 0, 0, 0", "1, 1", "1, 1"), fails},
    {"depthwise_unknown_multiplier", "tosa.depthwise_conv2d",
     convOperands("tensor<1x10x10x4xf32>", "tensor<3x3x4x?xf32>", "tensor<1xf32>"),
     convAttrs("1, 1, 1, 1", "1, 1", "1, 1"), dims({1, 10, 10, Q})},
    {"transpose_conv2d", "tosa.transpose_conv2d",
     convOperands("tensor<1x4x5x8xf32>", "tensor<16x3x3x8xf32>", "tensor<16xf32>"),
     "out_pad = array<i64: 0, 1, 0, 0>, stride = array<i64: 2, 2>, acc_type = f32",
     dims({1, transposed(4, 2, 0, 1, 3), transposed(5, 2, 0, 0, 3), 16})},
    {"transpose_conv2d_negative_out_pad", "tosa.transpose_conv2d",
     convOperands("tensor<1x4x5x8xf32>", "tensor<16x3x3x8xf32>", "tensor<16xf32>"),
     "out_pad = array<i64: -1, -1, -2, 0>, stride = array<i64: 1, 1>, acc_type = f32",
     dims({1, transposed(4, 1, -1, -1, 3), transposed(5, 1, -2, 0, 3), 16})},
    {"transpose_conv2d_empty_output", "tosa.transpose_conv2d",
     convOperands("tensor<1x1x1x8xf32>", "tensor<16x1x1x8xf32>", "tensor<16xf32>"),
     "out_pad = array<i64: -1, 0, 0, 0>, stride = array<i64: 1, 1>, acc_type = f32", fails},
    {"transpose_conv2d_dynamic_width", "tosa.transpose_conv2d",
     convOperands("tensor<1x4x?x8xf32>", "tensor<16x3x3x8xf32>", "tensor<*xf32>"),
     "out_pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>, acc_type = f32",
     dims({1, transposed(4, 1, 0, 0, 3), Q, 16})},
    {"conv2d_block_scaled",
     "tosa.conv2d_block_scaled",
     {arg("tensor<1x8x8x64xf8E4M3FN>"), arg("tensor<1x8x8x2xf8E8M0FNU>"),
      arg("tensor<16x3x3x64xf8E4M3FN>"), arg("tensor<16x3x3x2xf8E8M0FNU>"), arg("tensor<16xf32>"),
      shape({0, 0, 1, 1}), shape({1, 1}), shape({1, 1})},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>",
     dims({1, window(8, 0, 0, 3, 1), window(8, 1, 1, 3, 1), 16})},
    {"conv2d_block_scaled_pad_not_constant",
     "tosa.conv2d_block_scaled",
     {arg("tensor<1x8x8x64xf8E4M3FN>"), arg("tensor<1x8x8x2xf8E8M0FNU>"),
      arg("tensor<16x3x3x64xf8E4M3FN>"), arg("tensor<16x3x3x2xf8E8M0FNU>"), arg("tensor<16xf32>"),
      arg("!tosa.shape<4>"), shape({1, 1}), shape({1, 1})},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>",
     fails},
};
// The test body is the TEST_P named Infers, defined once for the whole suite; this line only
// supplies its parameters. The first argument prefixes the test names and keeps the tables apart.
// caseName supplies the suffix, and GoogleTest wants suffixes that are unique within an
// instantiation and made of letters, digits and underscores, so case names should keep to that.
INSTANTIATE_TEST_SUITE_P(Convolution, ShapeInferenceTest, ::testing::ValuesIn(convCases), caseName);

// The order here is kernel, stride, pad, while convAttrs begins with the pad. All three are
// strings, so a mix-up compiles and shows only as a wrong shape. The pads again run before and
// after for the height, then for the width.
std::string poolAttrs(std::string kernel, std::string stride, std::string pad) {
  // No acc_type is written, since max_pool2d takes none; the avg_pool2d cases append it
  // themselves.
  return "kernel = array<i64: " + kernel + ">, stride = array<i64: " + stride +
         ">, pad = array<i64: " + pad + ">";
}

// Pools leave batch and channels as they are and apply the window formula to height and width.
// max_pool2d_padded gives (7 - 1 + 2 - 2) / 2 + 1 = 4 and (6 - 1 + 1 - 1) / 1 + 1 = 6. An unranked
// input still gives rank 4 with four unknown sizes. The adaptive operations take kernel, stride
// and pad as shape operands in that order, and an operand that is not a constant fails instead of
// leaving sizes unknown. max_pool2d_adaptive uses different kernels per dimension, giving 4 and 2,
// so mixed-up dimensions would be noticed.
const InferCase poolCases[] = {
    {"max_pool2d",
     "tosa.max_pool2d",
     {arg("tensor<1x56x56x64xf32>")},
     poolAttrs("2, 2", "2, 2", "0, 0, 0, 0"),
     dims({1, window(56, 0, 0, 2, 2), window(56, 0, 0, 2, 2), 64})},
    {"max_pool2d_padded",
     "tosa.max_pool2d",
     {arg("tensor<2x7x6x3xf32>")},
     poolAttrs("3, 2", "2, 1", "1, 1, 0, 1"),
     dims({2, window(7, 1, 1, 3, 2), window(6, 0, 1, 2, 1), 3})},
    {"max_pool2d_dynamic",
     "tosa.max_pool2d",
     {arg("tensor<?x?x8x3xf32>")},
     poolAttrs("2, 2", "2, 2", "0, 0, 0, 0"),
     dims({Q, Q, 4, 3})},
    {"max_pool2d_inexact",
     "tosa.max_pool2d",
     {arg("tensor<1x7x7x3xf32>")},
     poolAttrs("2, 2", "2, 2", "0, 0, 0, 0"),
     fails},
    {"max_pool2d_kernel_of_1",
     "tosa.max_pool2d",
     {arg("tensor<1x7x7x3xf32>")},
     poolAttrs("2", "2, 2", "0, 0, 0, 0"),
     fails},
    {"max_pool2d_rank_3",
     "tosa.max_pool2d",
     {arg("tensor<7x7x3xf32>")},
     poolAttrs("1, 1", "1, 1", "0, 0, 0, 0"),
     fails},
    {"avg_pool2d",
     "tosa.avg_pool2d",
     {arg("tensor<1x7x7x8xf32>"), constant(f32Zp), constant(f32Zp)},
     poolAttrs("3, 3", "2, 2", "1, 1, 1, 1") + ", acc_type = f32",
     dims({1, window(7, 1, 1, 3, 2), window(7, 1, 1, 3, 2), 8})},
    {"avg_pool2d_unranked",
     "tosa.avg_pool2d",
     {arg("tensor<*xf32>"), constant(f32Zp), constant(f32Zp)},
     poolAttrs("3, 3", "2, 2", "1, 1, 1, 1") + ", acc_type = f32",
     dims({Q, Q, Q, Q})},
    {"avg_pool2d_adaptive",
     "tosa.avg_pool2d_adaptive",
     {arg("tensor<1x9x9x8xf32>"), constant(f32Zp), constant(f32Zp), shape({3, 3}), shape({3, 3}),
      shape({0, 0, 0, 0})},
     "acc_type = f32",
     dims({1, window(9, 0, 0, 3, 3), window(9, 0, 0, 3, 3), 8})},
    {"avg_pool2d_adaptive_kernel_not_constant",
     "tosa.avg_pool2d_adaptive",
     {arg("tensor<1x9x9x8xf32>"), constant(f32Zp), constant(f32Zp), arg("!tosa.shape<2>"),
      shape({3, 3}), shape({0, 0, 0, 0})},
     "acc_type = f32",
     fails},
    {"max_pool2d_adaptive",
     "tosa.max_pool2d_adaptive",
     {arg("tensor<1x8x8x2xf32>"), shape({2, 4}), shape({2, 4}), shape({0, 0, 0, 0})},
     "",
     dims({1, window(8, 0, 0, 2, 2), window(8, 0, 0, 4, 4), 2})},
    {"max_pool2d_adaptive_pad_of_2",
     "tosa.max_pool2d_adaptive",
     {arg("tensor<1x8x8x2xf32>"), shape({2, 2}), shape({2, 2}), shape({0, 0})},
     "",
     fails},
};
// Runs the same Infers body over the pool rows, under names that start with Pool.
INSTANTIATE_TEST_SUITE_P(Pool, ShapeInferenceTest, ::testing::ValuesIn(poolCases), caseName);

// matmul takes [N, H, C] and [N, C, W] to [N, H, W]. A size unknown in one operand is filled in
// from the other, as with the batch of matmul_dynamic and with fft2d, where [1, 8, ?] and [?, 8,
// 16] make [1, 8, 16]. Block-scaled values with 64 channels come with 64 / 32 = 2 scales, and a
// second batch of 1 serves a first batch of 2 while 3 does not. rfft2d keeps 16 / 2 + 1 = 9
// columns. Rows ending in 2 have two results, whose expected shapes are joined by "; ".
const InferCase matmulCases[] = {
    {"matmul",
     "tosa.matmul",
     {arg("tensor<2x3x4xf32>"), arg("tensor<2x4x5xf32>"), constant(f32Zp), constant(f32Zp)},
     "",
     dims({2, 3, 5})},
    {"matmul_dynamic",
     "tosa.matmul",
     {arg("tensor<?x3x4xf32>"), arg("tensor<2x4x?xf32>"), constant(f32Zp), constant(f32Zp)},
     "",
     dims({2, 3, Q})},
    {"matmul_inner_mismatch",
     "tosa.matmul",
     {arg("tensor<2x3x4xf32>"), arg("tensor<2x5x5xf32>"), constant(f32Zp), constant(f32Zp)},
     "",
     fails},
    {"matmul_rank_2",
     "tosa.matmul",
     {arg("tensor<3x4xf32>"), arg("tensor<4x5xf32>"), constant(f32Zp), constant(f32Zp)},
     "",
     fails},
    // matmul_t_block_scaled: B is [D, W, C] with D = N or 1.
    {"matmul_t_block_scaled",
     "tosa.matmul_t_block_scaled",
     {arg("tensor<2x3x64xf4E2M1FN>"), arg("tensor<2x3x2xf8E8M0FNU>"),
      arg("tensor<1x5x64xf4E2M1FN>"), arg("tensor<1x5x2xf8E8M0FNU>")},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>",
     dims({2, 3, 5})},
    {"matmul_t_block_scaled_batch_mismatch",
     "tosa.matmul_t_block_scaled",
     {arg("tensor<2x3x64xf4E2M1FN>"), arg("tensor<2x3x2xf8E8M0FNU>"),
      arg("tensor<3x5x64xf4E2M1FN>"), arg("tensor<3x5x2xf8E8M0FNU>")},
     "block_size = #tosa.block_size<BLOCK_SIZE_32>",
     fails},
    {"fft2d",
     "tosa.fft2d",
     {arg("tensor<1x8x?xf32>"), arg("tensor<?x8x16xf32>")},
     "inverse = false",
     dims({1, 8, 16}) + "; " + dims({1, 8, 16}),
     2},
    {"fft2d_mismatch",
     "tosa.fft2d",
     {arg("tensor<1x8x16xf32>"), arg("tensor<1x4x16xf32>")},
     "inverse = false",
     fails,
     2},
    {"rfft2d",
     "tosa.rfft2d",
     {arg("tensor<1x8x16xf32>")},
     "",
     dims({1, 8, 16 / 2 + 1}) + "; " + dims({1, 8, 16 / 2 + 1}),
     2},
    {"rfft2d_dynamic_width",
     "tosa.rfft2d",
     {arg("tensor<1x8x?xf32>")},
     "",
     dims({1, 8, Q}) + "; " + dims({1, 8, Q}),
     2},
};
// Runs the Infers body over the matmul and FFT rows. The row name is what a failing test reports,
// so it should say what the case is about.
INSTANTIATE_TEST_SUITE_P(Matmul, ShapeInferenceTest, ::testing::ValuesIn(matmulCases), caseName);

}  // namespace
