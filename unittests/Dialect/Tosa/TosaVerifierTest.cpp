// The structural verifier of TOSA operations: each malformed operation gets
// its one exact message; IR that the validation and rewriting passes judge
// (types, ranks, shapes, -1 sizes, region signatures, outer values,
// duplicate indices) passes.
#include "TosaTestFixture.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// One malformed operation with the diagnostic it must produce. The strings are joined into a
// function by inFunction, so a row is readable on its own and needs no builder code.
struct RejectCase {
  // Becomes the last part of the test's name. GoogleTest accepts letters, digits and underscores
  // there and requires names to be unique within one instantiation.
  const char *name;
  // The function's arguments with their types. The body refers to them by these names, and the
  // string is empty when the body needs no outer value.
  const char *args;
  // The operation as text. Rows about wrong operand, result or region counts use the quoted
  // generic form, which spells out operands, regions and types separately and so can express a
  // count that is wrong.
  const char *body;
  // The whole expected text, not a fragment. It starts with the operation's name in quotes, so a
  // reworded diagnostic in the verifier means changing the matching rows here.
  const char *message;
};

// A row has to break one rule and keep the others, or another message would appear. Integers
// without a suffix are i64, which is why axis = 0 is refused where 0 : i32 is needed. Transposing
// 2x3 with perms [1, 0] gives 3x2, so for the result 3x3 dimension 1 is compared with input
// dimension perms[1] = 0, and 3 differs from 2. An unranked input has no rank to compare with the
// size of perms, yet [0, 2] still fails as a permutation of 0..1. Stride messages print the full
// list, so [0, 0] gives one message, not two.
const RejectCase rejectCases[] = {
    // Operand, result and region counts, and minimum group sizes.
    {"too_few_operands", "%a: tensor<2xf32>",
     "  %r = \"tosa.add\"(%a) : (tensor<2xf32>) -> tensor<2xf32>",
     "'tosa.add' op expected 2 operands, but found 1"},
    {"too_many_results", "%a: tensor<2xf32>",
     "  %r:2 = \"tosa.abs\"(%a) : (tensor<2xf32>) -> (tensor<2xf32>, tensor<2xf32>)",
     "'tosa.abs' op expected 1 result, but found 2"},
    {"result_on_zero_result_op", "%a: tensor<2xf32>",
     "  %r = \"tosa.variable_write\"(%a) {name = \"v\"} : (tensor<2xf32>) -> tensor<2xf32>",
     "'tosa.variable_write' op expected 0 results, but found 1"},
    {"empty_concat", "", "  %r = \"tosa.concat\"() {axis = 0 : i32} : () -> tensor<2xf32>",
     "'tosa.concat' op operand group 'input1' expected at least 1 value, but found 0"},
    {"cond_if_without_condition", "",
     "  \"tosa.cond_if\"() ({\n  \"tosa.yield\"() : () -> ()\n  }, {\n  \"tosa.yield\"() : () "
     "-> ()\n  }) : () -> ()",
     "'tosa.cond_if' op expected at least 1 operand, but found 0"},
    {"cond_if_one_region", "%c: tensor<i1>",
     "  \"tosa.cond_if\"(%c) ({\n  \"tosa.yield\"() : () -> ()\n  }) : (tensor<i1>) -> ()",
     "'tosa.cond_if' op expected 2 regions, but found 1"},
    {"row_gather_block_scaled_without_values", "%i: tensor<1x3xi32>, %n: tensor<1xi32>",
     "  %r = \"tosa.row_gather_block_scaled\"(%i, %n) {block_size = "
     "#tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x3xi32>, tensor<1xi32>) -> "
     "tensor<1x3x2x32xf8E4M3FN>",
     "'tosa.row_gather_block_scaled' op operand group 'values' expected at least 1 value, but "
     "found 0"},
    {"reshape_block_scaled_without_results", "%v: tensor<4x32xf8E4M3FN>, %s: !tosa.shape<2>",
     "  \"tosa.reshape_block_scaled\"(%v, %s) {block_size = #tosa.block_size<BLOCK_SIZE_32>} : "
     "(tensor<4x32xf8E4M3FN>, !tosa.shape<2>) -> ()",
     "'tosa.reshape_block_scaled' op result group 'output' expected at least 1 value, but found "
     "0"},
    {"region_on_plain_op", "%a: tensor<2xf32>",
     "  %r = \"tosa.abs\"(%a) ({\n  }) : (tensor<2xf32>) -> tensor<2xf32>",
     "'tosa.abs' op expected 0 regions, but found 1"},

    // Required attributes and attribute kinds.
    {"missing_axis", "%a: tensor<3x4xf32>",
     "  %r = tosa.argmax %a : (tensor<3x4xf32>) -> tensor<4xi32>",
     "'tosa.argmax' op requires attribute 'axis'"},
    {"axis_of_i64", "%a: tensor<3x4xf32>",
     "  %r = tosa.argmax %a {axis = 0} : (tensor<3x4xf32>) -> tensor<4xi32>",
     "'tosa.argmax' op attribute 'axis' must be a 32-bit integer attribute"},
    {"missing_const_value", "", "  %r = tosa.const : () -> tensor<2xf32>",
     "'tosa.const' op requires attribute 'values'"},
    {"stride_of_i32", "%x: tensor<1x4x4x2xf32>",
     "  %r = tosa.max_pool2d %x {kernel = array<i64: 2, 2>, pad = array<i64: 0, 0, 0, 0>, "
     "stride = array<i32: 1, 1>} : (tensor<1x4x4x2xf32>) -> tensor<1x3x3x2xf32>",
     "'tosa.max_pool2d' op attribute 'stride' must be a dense i64 array"},
    {"perms_of_i64", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i64: 1, 0>} : (tensor<2x3xf32>) -> "
     "tensor<3x2xf32>",
     "'tosa.transpose' op attribute 'perms' must be a dense i32 array"},
    {"acc_type_not_a_type", "%x: tensor<1x4x4x2xi8>, %zp: tensor<1xi8>",
     "  %r = tosa.avg_pool2d %x, %zp, %zp {acc_type = \"i32\", kernel = array<i64: 2, 2>, pad = "
     "array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x2xi8>, tensor<1xi8>, "
     "tensor<1xi8>) -> tensor<1x3x3x2xi8>",
     "'tosa.avg_pool2d' op attribute 'acc_type' must be a type attribute"},
    {"clamp_bound_string", "%a: tensor<2xf32>",
     "  %r = tosa.clamp %a {max_val = \"6\", min_val = 0.0 : f32} : (tensor<2xf32>) -> "
     "tensor<2xf32>",
     "'tosa.clamp' op attribute 'max_val' must be an integer or float attribute"},
    {"round_not_bool", "%a: tensor<2xi32>",
     "  %r = tosa.arithmetic_right_shift %a, %a {round = 1 : i32} : (tensor<2xi32>, "
     "tensor<2xi32>) -> tensor<2xi32>",
     "'tosa.arithmetic_right_shift' op attribute 'round' must be a bool attribute"},
    {"optional_nan_mode_of_other_kind", "%a: tensor<2xf32>",
     "  %r = tosa.maximum %a, %a {nan_mode = \"IGNORE\"} : (tensor<2xf32>, tensor<2xf32>) -> "
     "tensor<2xf32>",
     "'tosa.maximum' op attribute 'nan_mode' must be a #tosa.nan_mode attribute"},
    {"rounding_mode_of_other_kind",
     "%a: tensor<2xi8>, %m: tensor<1xi32>, %s: tensor<1xi8>, %zp: tensor<1xi8>",
     "  %r = tosa.rescale %a, %m, %s, %zp, %zp {input_unsigned = false, output_unsigned = false, "
     "per_channel = false, rounding_mode = #tosa.nan_mode<IGNORE>, scale32 = true} : "
     "(tensor<2xi8>, tensor<1xi32>, tensor<1xi8>, tensor<1xi8>, tensor<1xi8>) -> tensor<2xi8>",
     "'tosa.rescale' op attribute 'rounding_mode' must be a #tosa.rounding_mode attribute"},
    {"resize_mode_of_other_kind",
     "%x: tensor<1x4x4x2xf32>, %s4: !tosa.shape<4>, %s2: "
     "!tosa.shape<2>",
     "  %r = tosa.resize %x, %s4, %s2, %s2 {mode = 1 : i32} : (tensor<1x4x4x2xf32>, "
     "!tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<1x4x4x2xf32>",
     "'tosa.resize' op attribute 'mode' must be a #tosa.resize_mode attribute"},
    {"block_size_of_other_kind", "%a: tensor<2x32xf32>",
     "  %r:2 = tosa.cast_to_block_scaled %a {block_size = 32 : i32} : (tensor<2x32xf32>) -> "
     "(tensor<2x32xf6E2M3FN>, tensor<2x1xf8E8M0FNU>)",
     "'tosa.cast_to_block_scaled' op attribute 'block_size' must be a #tosa.block_size "
     "attribute"},
    {"const_shape_of_i64", "",
     "  %r = tosa.const_shape {values = dense<[1, 2]> : tensor<2xi64>} : () -> !tosa.shape<2>",
     "'tosa.const_shape' op attribute 'values' must be a dense index tensor of rank 1"},
    {"variable_name_not_string", "",
     "  %r = tosa.variable_read {name = 3 : i32} : () -> tensor<2xf32>",
     "'tosa.variable_read' op attribute 'name' must be a string attribute"},
    {"const_value_not_elements", "", "  %r = tosa.const {values = 1.0 : f32} : () -> tensor<f32>",
     "'tosa.const' op attribute 'values' must be an elements attribute"},

    // Data layout: transpose permutations.
    {"perms_of_wrong_size", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 1, 0, 2>} : (tensor<2x3xf32>) -> "
     "tensor<3x2x1xf32>",
     "'tosa.transpose' op expected perms attribute to have size 2 (the input rank), got 3"},
    {"perms_repeated", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 0, 0>} : (tensor<2x3xf32>) -> "
     "tensor<2x2xf32>",
     "'tosa.transpose' op expected perms to be a permutation of 0..1, got [0, 0]"},
    {"perms_out_of_range", "%a: tensor<*xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 0, 2>} : (tensor<*xf32>) -> tensor<*xf32>",
     "'tosa.transpose' op expected perms to be a permutation of 0..1, got [0, 2]"},
    {"perms_negative", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: -1, 0>} : (tensor<2x3xf32>) -> "
     "tensor<3x2xf32>",
     "'tosa.transpose' op expected perms to be a permutation of 0..1, got [-1, 0]"},
    {"transpose_result_rank", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<6xf32>",
     "'tosa.transpose' op expected result rank 2 (the size of perms), got 1"},
    {"transpose_result_size", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> "
     "tensor<3x3xf32>",
     "'tosa.transpose' op result dimension 1 (3) does not match input dimension 0 (2)"},

    // Data nodes.
    {"const_of_other_type", "",
     "  %r = tosa.const {values = dense<1.0> : tensor<2xf32>} : () -> tensor<3xf32>",
     "'tosa.const' op expected the value's type tensor<2xf32> to be the result type "
     "tensor<3xf32>"},
    {"const_of_other_element_type", "",
     "  %r = tosa.const {values = dense<1> : tensor<2xi8>} : () -> tensor<2xui8>",
     "'tosa.const' op expected the value's type tensor<2xi8> to be the result type "
     "tensor<2xui8>"},
    {"const_shape_of_other_rank", "",
     "  %r = tosa.const_shape {values = dense<[1, 2]> : tensor<2xindex>} : () -> "
     "!tosa.shape<3>",
     "'tosa.const_shape' op expected result type !tosa.shape<2> for 2 values, got "
     "!tosa.shape<3>"},
    {"const_shape_of_tensor", "",
     "  %r = tosa.const_shape {values = dense<[1, 2]> : tensor<2xindex>} : () -> "
     "tensor<2xindex>",
     "'tosa.const_shape' op expected result type !tosa.shape<2> for 2 values, got "
     "tensor<2xindex>"},
    {"negative_var_shape", "",
     "  tosa.variable {sym_name = \"v\", type = f32, var_shape = dense<[2, -1]> : "
     "tensor<2xindex>} : () -> ()",
     "'tosa.variable' op var_shape must hold non-negative sizes, got -1"},

    // Convolutions and pools: strides and dilations of at least 1.
    {"conv2d_stride_zero",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<3x1x1x2xf32>, %b: tensor<3xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.conv2d %x, %w, %b, %zp, %zp {acc_type = f32, dilation = array<i64: 1, 1>, pad "
     "= array<i64: 0, 0, 0, 0>, stride = array<i64: 0, 1>} : (tensor<1x4x4x2xf32>, "
     "tensor<3x1x1x2xf32>, tensor<3xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x4x4x3xf32>",
     "'tosa.conv2d' op expects all stride values to be >= 1, got [0, 1]"},
    {"conv3d_dilation_zero",
     "%x: tensor<1x2x4x4x2xi8>, %w: tensor<3x1x1x1x2xi8>, %b: tensor<3xi32>, %zp: tensor<1xi8>",
     "  %r = tosa.conv3d %x, %w, %b, %zp, %zp {acc_type = i32, dilation = array<i64: 1, 0, 1>, "
     "pad = array<i64: 0, 0, 0, 0, 0, 0>, stride = array<i64: 1, 1, 1>} : "
     "(tensor<1x2x4x4x2xi8>, tensor<3x1x1x1x2xi8>, tensor<3xi32>, tensor<1xi8>, tensor<1xi8>) "
     "-> tensor<1x2x4x4x3xi32>",
     "'tosa.conv3d' op expects all dilation values to be >= 1, got [1, 0, 1]"},
    {"depthwise_negative_dilation",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<1x1x2x3xf32>, %b: tensor<6xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.depthwise_conv2d %x, %w, %b, %zp, %zp {acc_type = f32, dilation = array<i64: "
     "-1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : "
     "(tensor<1x4x4x2xf32>, tensor<1x1x2x3xf32>, tensor<6xf32>, tensor<1xf32>, tensor<1xf32>) "
     "-> tensor<1x4x4x6xf32>",
     "'tosa.depthwise_conv2d' op expects all dilation values to be >= 1, got [-1, 1]"},
    {"transpose_conv2d_stride_zero",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<3x1x1x2xf32>, %b: tensor<3xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.transpose_conv2d %x, %w, %b, %zp, %zp {acc_type = f32, out_pad = array<i64: "
     "0, 0, 0, 0>, stride = array<i64: 1, 0>} : (tensor<1x4x4x2xf32>, tensor<3x1x1x2xf32>, "
     "tensor<3xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x4x4x3xf32>",
     "'tosa.transpose_conv2d' op expects all stride values to be >= 1, got [1, 0]"},
    {"avg_pool2d_stride_zero", "%x: tensor<1x4x4x2xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.avg_pool2d %x, %zp, %zp {acc_type = f32, kernel = array<i64: 2, 2>, pad = "
     "array<i64: 0, 0, 0, 0>, stride = array<i64: 0, 0>} : (tensor<1x4x4x2xf32>, tensor<1xf32>, "
     "tensor<1xf32>) -> tensor<1x3x3x2xf32>",
     "'tosa.avg_pool2d' op expects all stride values to be >= 1, got [0, 0]"},
    {"max_pool2d_stride_zero", "%x: tensor<1x4x4x2xf32>",
     "  %r = tosa.max_pool2d %x {kernel = array<i64: 2, 2>, pad = array<i64: 0, 0, 0, 0>, "
     "stride = array<i64: 1, 0>} : (tensor<1x4x4x2xf32>) -> tensor<1x3x3x2xf32>",
     "'tosa.max_pool2d' op expects all stride values to be >= 1, got [1, 0]"},
};

// Builds on TosaTest rather than the module fixture used for the utilities, because each test
// parses a module of its own. WithParamInterface adds the parameter to a base class that is
// already a test fixture, and TEST_P needs it for GetParam.
class TosaRejectTest : public TosaTest, public ::testing::WithParamInterface<RejectCase> {};

// Runs once for each row: the text is assembled, parsed and then verified, and the collected
// diagnostics are compared with the row's message. The order of the checks separates a mistake in
// the row's text from a wrong answer by the verifier.
TEST_P(TosaRejectTest, ReportsItsOneMessage) {
  const RejectCase &c = GetParam();
  // Kept in a variable because the checks below print it on failure, which shows the full module
  // and not just the row's name.
  std::string text = inFunction(c.args, c.body);
  // The owning reference keeps the module alive through verification and frees it when the test
  // ends, also when an ASSERT leaves the function early.
  OwningOpRef<ModuleOp> module = parse(text);
  // The malformed operation must get through the parser, as the verifier is what is being tested.
  // A syntax error in a row stops here with the parser's diagnostics, and without this check a
  // null module would be passed to verify.
  ASSERT_TRUE(module) << text << "\n" << errors();
  // Nothing may have been reported up to this point. Otherwise the final comparison would see
  // parser output mixed with the verifier's message, and the failure would be harder to trace.
  ASSERT_EQ(errors(), "") << text;
  // EXPECT lets the test go on to the message comparison, so a failing row shows both the result
  // and the text that was or wasn't reported.
  EXPECT_TRUE(failed(verify(module.get()))) << text;
  // Equality makes this stricter than a search for a substring: an extra diagnostic, a missing one
  // or a changed number fails the row. A verifier that goes on after its first error and reports a
  // second one would therefore be noticed.
  EXPECT_EQ(errors(), c.message) << text;
}

// Registers one test for each entry of the table, so a new row needs no further code. The full
// name joins the prefix, the suite, the test and the row, as in
// Structure/TosaRejectTest.ReportsItsOneMessage/too_few_operands, which can be used as a filter to
// run a single row.
INSTANTIATE_TEST_SUITE_P(Structure, TosaRejectTest, ::testing::ValuesIn(rejectCases),
                         [](const ::testing::TestParamInfo<RejectCase> &info) {
                           // Replaces the default numeric suffix, so that inserting a row in the
                           // middle doesn't rename the tests after it.
                           return std::string(info.param.name);
                         });

// IR that looks wrong but must verify. There is no message field, since success is the entire
// expectation. A row moves to the reject table, with its message, if the structural verifier
// starts to judge what it contains.
struct AcceptCase {
  const char *name;
  const char *args;
  // May hold several operations separated by line breaks, for instance a constant shape followed
  // by the reshape that uses it, or an operation with nested regions.
  const char *body;
};

// What the validation and rewriting passes judge, so the verifier must let
// it through.
const AcceptCase acceptCases[] = {
    {"mixed_element_types", "%a: tensor<2xi8>, %b: tensor<2xf32>",
     "  %r = tosa.add %a, %b : (tensor<2xi8>, tensor<2xf32>) -> tensor<2xi1>"},
    {"rank_beyond_any_level", "%a: tensor<1x1x1x1x1x1x1x1xf32>",
     "  %r = tosa.abs %a : (tensor<1x1x1x1x1x1x1x1xf32>) -> tensor<1x1x1x1x1x1x1x1xf32>"},
    {"rank_mismatch_of_unary", "%a: tensor<2x3xf32>",
     "  %r = tosa.abs %a : (tensor<2x3xf32>) -> tensor<6xf32>"},
    {"dynamic_and_unranked", "%a: tensor<?x3xf32>, %b: tensor<*xf32>",
     "  %r = tosa.sub %a, %b : (tensor<?x3xf32>, tensor<*xf32>) -> tensor<*xf32>"},
    {"inferable_sizes", "%a: tensor<2x3xf32>",
     "  %s = tosa.const_shape {values = dense<[-1, -1]> : tensor<2xindex>} : () -> "
     "!tosa.shape<2>\n"
     "  %r = tosa.reshape %a, %s : (tensor<2x3xf32>, !tosa.shape<2>) -> tensor<?x?xf32>"},
    {"negative_slice_start", "%a: tensor<4xf32>",
     "  %b = tosa.const_shape {values = dense<[-3]> : tensor<1xindex>} : () -> !tosa.shape<1>\n"
     "  %r = tosa.slice %a, %b, %b : (tensor<4xf32>, !tosa.shape<1>, !tosa.shape<1>) -> "
     "tensor<4xf32>"},
    {"axis_out_of_range", "%a: tensor<3x4xf32>",
     "  %r = tosa.argmax %a {axis = 7 : i32} : (tensor<3x4xf32>) -> tensor<4xi32>"},
    {"clamp_bounds_of_other_type", "%a: tensor<2xf32>",
     "  %r = tosa.clamp %a {max_val = 6 : i8, min_val = 0 : i8} : (tensor<2xf32>) -> "
     "tensor<2xf32>"},
    {"conv_weight_of_wrong_rank",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<3x2xf32>, %b: tensor<3xf32>, %zp: tensor<1xi8>",
     "  %r = tosa.conv2d %x, %w, %b, %zp, %zp {acc_type = i48, dilation = array<i64: 1, 1>, pad "
     "= array<i64: -1, 0, 0, 0>, stride = array<i64: 9000, 1>} : (tensor<1x4x4x2xf32>, "
     "tensor<3x2xf32>, tensor<3xf32>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x4x4x3xf32>"},
    {"duplicate_scatter_indices", "%v: tensor<1x4x2xf32>, %x: tensor<1x3x2xf32>",
     "  %i = tosa.const {values = dense<[[1, 1, 1]]> : tensor<1x3xi32>} : () -> "
     "tensor<1x3xi32>\n"
     "  %r = tosa.scatter %v, %i, %x : (tensor<1x4x2xf32>, tensor<1x3xi32>, tensor<1x3x2xf32>) "
     "-> tensor<1x4x2xf32>"},
    {"cond_if_region_signatures", "%c: tensor<i1>, %a: tensor<2xf32>",
     "  %r = \"tosa.cond_if\"(%c, %a) ({\n"
     "  ^bb0(%x: tensor<2xi8>, %y: tensor<2xi8>):\n"
     "    \"tosa.yield\"(%x, %y) : (tensor<2xi8>, tensor<2xi8>) -> ()\n"
     "  }, {\n"
     "    \"tosa.yield\"() : () -> ()\n"
     "  }) : (tensor<i1>, tensor<2xf32>) -> tensor<2xf32>"},
    {"while_loop_with_outer_values", "%a: tensor<i32>, %c: tensor<i1>",
     "  %r = \"tosa.while_loop\"(%a) ({\n"
     "  ^bb0(%x: tensor<i32>):\n"
     "    \"tosa.yield\"(%c) : (tensor<i1>) -> ()\n"
     "  }, {\n"
     "  ^bb0(%y: tensor<i32>):\n"
     "    %s = tosa.add %y, %a : (tensor<i32>, tensor<i32>) -> tensor<i32>\n"
     "    \"tosa.yield\"(%s, %s) : (tensor<i32>, tensor<i32>) -> ()\n"
     "  }) : (tensor<i32>) -> tensor<i32>"},
    {"transpose_of_dynamic_input", "%a: tensor<?x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<?x3xf32>) -> "
     "tensor<3x5xf32>"},
    {"discardable_attributes", "%a: tensor<2xf32>",
     "  %r = tosa.abs %a {other = 1 : i64, tosa.note = \"x\"} : (tensor<2xf32>) -> "
     "tensor<2xf32>"},
};

// A class separate from the reject fixture because the parameter type differs, and a fixture has
// one parameter type.
class TosaAcceptTest : public TosaTest, public ::testing::WithParamInterface<AcceptCase> {};

// The rows mark the limits of the structural checks. An axis of 7 on a rank-2 input passes, as do
// a padding of -1 and a stride of 9000, since strides are held to a lower bound of 1. Transposing
// ?x3 with perms [1, 0] to 3x5 passes because the size 5 lines up with a dynamic dimension, so
// there is no known size to contradict it. The scatter indices [[1, 1, 1]] pass as well, although
// they repeat within a row.
TEST_P(TosaAcceptTest, Verifies) {
  const AcceptCase &c = GetParam();
  // Uses the same wrapper as the reject tests, so both tables write their arguments and bodies in
  // the same way.
  std::string text = inFunction(c.args, c.body);
  OwningOpRef<ModuleOp> module = parse(text);
  // Stops before verify when the text doesn't parse, so that a typing error in a row isn't taken
  // for a verifier that is too strict.
  ASSERT_TRUE(module) << text << "\n" << errors();
  // Success of the call is the condition. The diagnostics are printed to explain a failure but,
  // unlike in the reject tests, aren't themselves compared.
  EXPECT_TRUE(succeeded(verify(module.get()))) << text << "\n" << errors();
}

// A separate prefix lets the accepted rows be filtered apart from the rejected ones. A row name
// needs to be unique within this table alone, because the suite name differs as well.
INSTANTIATE_TEST_SUITE_P(LeftToPasses, TosaAcceptTest, ::testing::ValuesIn(acceptCases),
                         [](const ::testing::TestParamInfo<AcceptCase> &info) {
                           // GoogleTest expects a std::string from the name generator, so the
                           // row's C string is converted here.
                           return std::string(info.param.name);
                         });

}  // namespace
