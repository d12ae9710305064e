// One well-formed instance of every TOSA operation: it parses, verifies,
// prints and parses back to the same operation and the same text, in the
// short and the generic form. The table must cover every row of TosaOps.def.
#include "IRStructure.h"
#include "TosaTestFixture.h"

#include <set>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// One row of the round-trip table. The three fields are filled by position and point at string
// literals, which live for the whole program, so the copies the test framework makes of a row stay
// valid without owning any memory. A row describes the body of one function; the test turns it
// into module text with inFunction, and the coverage test reads just the op field.
struct Case {
  // This is the full name with the "tosa." prefix. It serves three purposes: findOp searches the
  // parsed module for it, the test name is cut from it, and the coverage test compares it with the
  // operation table. It must therefore match the registered name exactly and occur in one row
  // only.
  const char *op;    // the operation under test
  // Written as a comma-separated list of "%name: type" and left empty for operations that take no
  // function arguments. The names are visible in the body, and a body may use one argument several
  // times: the pooling and convolution rows pass a single %zp for both zero points.
  const char *args;  // the arguments of @f
  // The operation under test need not come first or stand at the top level. Shape operands are
  // defined by constants ahead of it, and the tosa.yield row has it inside the regions of a
  // tosa.cond_if. The last line of a body carries no newline, and no row writes a return.
  const char *body;  // the body of @f
};

// Frequently used constant shapes.
#define SHAPE2(name, a, b)                                      \
  "  %" name " = tosa.const_shape {values = dense<[" #a ", " #b \
  "]> : tensor<2xindex>} : () -> "                              \
  "!tosa.shape<2>\n"
// Like SHAPE2, this expands to adjacent string literals that the compiler joins with the text
// after them. SHAPE2("k", 2, 2) becomes the line "%k = tosa.const_shape {values = dense<[2, 2]> :
// tensor<2xindex>} : () -> !tosa.shape<2>". The name must be a quoted literal because it is pasted
// by concatenation, while the numbers are turned into text by #, so -1 works too. The closing
// newline puts the next operation on its own line. Don't put a comma after a use inside a body:
// the comma would start a fourth initializer for Case and the row would not compile.
#define SHAPE4(name, a, b, c, d)                                                \
  "  %" name " = tosa.const_shape {values = dense<[" #a ", " #b ", " #c ", " #d \
  "]> : tensor<4xindex>} : () -> !tosa.shape<4>\n"

// Result types must agree with operands and attributes, since each row has to verify. For
// avg_pool2d, size 4 with kernel 2, stride 1 and no padding gives (4 - 2) / 1 + 1 = 3; the
// max_pool2d row with stride 2 gives 2. Pad amounts 1, 1, 0, 2 turn 2x3 into 4x5, because 2 + 1 +
// 1 = 4 and 3 + 0 + 2 = 5. Reshaping 2x3 to [3, -1] leaves 6 / 3 = 2 for the open dimension.
// Resize with scale 2/1 gives (4 - 1) * 2 + 1 = 7. Concat along axis 0 adds 2 + 1 + 2 = 5.
const Case cases[] = {
    // tensor operators
    {"tosa.argmax", "%a: tensor<3x4xf32>",
     "  %r = tosa.argmax %a {axis = 0 : i32} : (tensor<3x4xf32>) -> tensor<4xi32>"},
    {"tosa.avg_pool2d", "%x: tensor<1x4x4x2xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.avg_pool2d %x, %zp, %zp {acc_type = f32, kernel = array<i64: 2, 2>, pad = "
     "array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x2xf32>, tensor<1xf32>, "
     "tensor<1xf32>) -> tensor<1x3x3x2xf32>"},
    {"tosa.avg_pool2d_adaptive", "%x: tensor<1x4x4x2xi8>, %zp: tensor<1xi8>",
     SHAPE2("k", 2, 2) SHAPE2("s", 1, 1) SHAPE4(
         "p", 0, 0, 0,
         0) "  %r = tosa.avg_pool2d_adaptive %x, %zp, %zp, %k, %s, %p {acc_type = i32} : "
            "(tensor<1x4x4x2xi8>, tensor<1xi8>, tensor<1xi8>, !tosa.shape<2>, !tosa.shape<2>, "
            "!tosa.shape<4>) -> tensor<1x3x3x2xi8>"},
    {"tosa.conv2d",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<3x1x1x2xf32>, %b: tensor<3xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.conv2d %x, %w, %b, %zp, %zp {acc_type = f32, dilation = array<i64: 1, 1>, pad "
     "= array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x2xf32>, "
     "tensor<3x1x1x2xf32>, tensor<3xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x4x4x3xf32>"},
    {"tosa.conv2d_block_scaled",
     "%x: tensor<1x4x4x32xf8E4M3FN>, %xs: tensor<1x4x4x1xf8E8M0FNU>, %w: "
     "tensor<3x1x1x32xf8E4M3FN>, %ws: tensor<3x1x1x1xf8E8M0FNU>, %b: tensor<3xf32>",
     SHAPE4("p", 0, 0, 0, 0) SHAPE2("s", 1, 1) SHAPE2(
         "d", 1,
         1) "  %r = tosa.conv2d_block_scaled %x, %xs, %w, %ws, %b, %p, %s, %d {block_size = "
            "#tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x4x4x32xf8E4M3FN>, "
            "tensor<1x4x4x1xf8E8M0FNU>, tensor<3x1x1x32xf8E4M3FN>, tensor<3x1x1x1xf8E8M0FNU>, "
            "tensor<3xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> "
            "tensor<1x4x4x3xf32>"},
    {"tosa.conv3d",
     "%x: tensor<1x2x4x4x2xi8>, %w: tensor<3x1x1x1x2xi8>, %b: tensor<3xi32>, %zp: tensor<1xi8>",
     "  %r = tosa.conv3d %x, %w, %b, %zp, %zp {acc_type = i32, dilation = array<i64: 1, 1, 1>, "
     "pad = array<i64: 0, 0, 0, 0, 0, 0>, stride = array<i64: 1, 1, 1>} : "
     "(tensor<1x2x4x4x2xi8>, tensor<3x1x1x1x2xi8>, tensor<3xi32>, tensor<1xi8>, tensor<1xi8>) "
     "-> tensor<1x2x4x4x3xi32>"},
    {"tosa.depthwise_conv2d",
     "%x: tensor<1x4x4x2xf16>, %w: tensor<1x1x2x3xf16>, %b: tensor<6xf16>, %zp: tensor<1xf16>",
     "  %r = tosa.depthwise_conv2d %x, %w, %b, %zp, %zp {acc_type = f32, dilation = array<i64: "
     "1, 1>, local_bound = true, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : "
     "(tensor<1x4x4x2xf16>, tensor<1x1x2x3xf16>, tensor<6xf16>, tensor<1xf16>, tensor<1xf16>) "
     "-> tensor<1x4x4x6xf16>"},
    {"tosa.fft2d", "%re: tensor<1x4x4xf32>, %im: tensor<1x4x4xf32>",
     "  %r:2 = tosa.fft2d %re, %im {inverse = false} : (tensor<1x4x4xf32>, tensor<1x4x4xf32>) "
     "-> (tensor<1x4x4xf32>, tensor<1x4x4xf32>)"},
    {"tosa.matmul", "%a: tensor<1x2x3xf32>, %b: tensor<1x3x4xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.matmul %a, %b, %zp, %zp : (tensor<1x2x3xf32>, tensor<1x3x4xf32>, "
     "tensor<1xf32>, tensor<1xf32>) -> tensor<1x2x4xf32>"},
    {"tosa.matmul_t_block_scaled",
     "%a: tensor<1x2x32xf4E2M1FN>, %as: tensor<1x2x1xf8E8M0FNU>, %b: tensor<1x4x32xf4E2M1FN>, "
     "%bs: tensor<1x4x1xf8E8M0FNU>",
     "  %r = tosa.matmul_t_block_scaled %a, %as, %b, %bs {block_size = "
     "#tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x2x32xf4E2M1FN>, tensor<1x2x1xf8E8M0FNU>, "
     "tensor<1x4x32xf4E2M1FN>, tensor<1x4x1xf8E8M0FNU>) -> tensor<1x2x4xf32>"},
    {"tosa.max_pool2d", "%x: tensor<1x4x4x2xf32>",
     "  %r = tosa.max_pool2d %x {kernel = array<i64: 2, 2>, nan_mode = "
     "#tosa.nan_mode<IGNORE>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 2, 2>} : "
     "(tensor<1x4x4x2xf32>) -> tensor<1x2x2x2xf32>"},
    {"tosa.max_pool2d_adaptive", "%x: tensor<1x4x4x2xf32>",
     SHAPE2("k", 2, 2) SHAPE2("s", 2, 2)
         SHAPE4("p", 0, 0, 0, 0) "  %r = tosa.max_pool2d_adaptive %x, %k, %s, %p : "
                                 "(tensor<1x4x4x2xf32>, !tosa.shape<2>, "
                                 "!tosa.shape<2>, !tosa.shape<4>) -> tensor<1x2x2x2xf32>"},
    {"tosa.rfft2d", "%x: tensor<1x4x4xf32>",
     "  %r:2 = tosa.rfft2d %x : (tensor<1x4x4xf32>) -> (tensor<1x4x3xf32>, tensor<1x4x3xf32>)"},
    {"tosa.transpose_conv2d",
     "%x: tensor<1x4x4x2xf32>, %w: tensor<3x1x1x2xf32>, %b: tensor<3xf32>, %zp: tensor<1xf32>",
     "  %r = tosa.transpose_conv2d %x, %w, %b, %zp, %zp {acc_type = f32, out_pad = array<i64: "
     "0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x2xf32>, tensor<3x1x1x2xf32>, "
     "tensor<3xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x4x4x3xf32>"},
    // activation functions
    {"tosa.clamp", "%a: tensor<2xf32>",
     "  %r = tosa.clamp %a {max_val = 6.0 : f32, min_val = 0.0 : f32} : (tensor<2xf32>) -> "
     "tensor<2xf32>"},
    {"tosa.erf", "%a: tensor<2xf32>", "  %r = tosa.erf %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.sigmoid", "%a: tensor<2xf32>",
     "  %r = tosa.sigmoid %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.tanh", "%a: tensor<2xf32>", "  %r = tosa.tanh %a : (tensor<2xf32>) -> tensor<2xf32>"},
    // elementwise binary operators (operands of different ranks are allowed)
    {"tosa.add", "%a: tensor<2x3xf32>, %b: tensor<3xf32>",
     "  %r = tosa.add %a, %b : (tensor<2x3xf32>, tensor<3xf32>) -> tensor<2x3xf32>"},
    {"tosa.arithmetic_right_shift", "%a: tensor<2xi32>",
     "  %r = tosa.arithmetic_right_shift %a, %a {round = true} : (tensor<2xi32>, "
     "tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.bitwise_and", "%a: tensor<2xi32>",
     "  %r = tosa.bitwise_and %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.bitwise_or", "%a: tensor<2xi32>",
     "  %r = tosa.bitwise_or %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.bitwise_xor", "%a: tensor<2xi32>",
     "  %r = tosa.bitwise_xor %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.intdiv", "%a: tensor<2xi32>",
     "  %r = tosa.intdiv %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.logical_and", "%a: tensor<2xi1>",
     "  %r = tosa.logical_and %a, %a : (tensor<2xi1>, tensor<2xi1>) -> tensor<2xi1>"},
    {"tosa.logical_left_shift", "%a: tensor<2xi32>",
     "  %r = tosa.logical_left_shift %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.logical_right_shift", "%a: tensor<2xi32>",
     "  %r = tosa.logical_right_shift %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.logical_or", "%a: tensor<2xi1>",
     "  %r = tosa.logical_or %a, %a : (tensor<2xi1>, tensor<2xi1>) -> tensor<2xi1>"},
    {"tosa.logical_xor", "%a: tensor<2xi1>",
     "  %r = tosa.logical_xor %a, %a : (tensor<2xi1>, tensor<2xi1>) -> tensor<2xi1>"},
    {"tosa.maximum", "%a: tensor<2xf32>",
     "  %r = tosa.maximum %a, %a {nan_mode = #tosa.nan_mode<PROPAGATE>} : (tensor<2xf32>, "
     "tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.minimum", "%a: tensor<2xf32>",
     "  %r = tosa.minimum %a, %a : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.mul", "%a: tensor<2xi32>, %s: tensor<1xi8>",
     "  %r = tosa.mul %a, %a, %s : (tensor<2xi32>, tensor<2xi32>, tensor<1xi8>) -> "
     "tensor<2xi32>"},
    {"tosa.pow", "%a: tensor<2xf32>",
     "  %r = tosa.pow %a, %a : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.sub", "%a: tensor<2xf32>",
     "  %r = tosa.sub %a, %a : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.table", "%a: tensor<2xi8>, %t: tensor<256xi8>",
     "  %r = tosa.table %a, %t : (tensor<2xi8>, tensor<256xi8>) -> tensor<2xi8>"},
    // elementwise unary operators
    {"tosa.abs", "%a: tensor<2xf32>", "  %r = tosa.abs %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.bitwise_not", "%a: tensor<2xi32>",
     "  %r = tosa.bitwise_not %a : (tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.ceil", "%a: tensor<2xf32>", "  %r = tosa.ceil %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.clz", "%a: tensor<2xi32>", "  %r = tosa.clz %a : (tensor<2xi32>) -> tensor<2xi32>"},
    {"tosa.cos", "%a: tensor<2xf32>", "  %r = tosa.cos %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.exp", "%a: tensor<2xf32>", "  %r = tosa.exp %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.floor", "%a: tensor<2xf32>", "  %r = tosa.floor %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.log", "%a: tensor<2xf32>", "  %r = tosa.log %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.logical_not", "%a: tensor<2xi1>",
     "  %r = tosa.logical_not %a : (tensor<2xi1>) -> tensor<2xi1>"},
    {"tosa.negate", "%a: tensor<2xi8>, %zp: tensor<1xi8>",
     "  %r = tosa.negate %a, %zp, %zp : (tensor<2xi8>, tensor<1xi8>, tensor<1xi8>) -> "
     "tensor<2xi8>"},
    {"tosa.reciprocal", "%a: tensor<2xf32>",
     "  %r = tosa.reciprocal %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.rsqrt", "%a: tensor<2xf32>", "  %r = tosa.rsqrt %a : (tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.sin", "%a: tensor<2xf32>", "  %r = tosa.sin %a : (tensor<2xf32>) -> tensor<2xf32>"},
    // elementwise ternary and comparison operators
    {"tosa.select", "%p: tensor<2xi1>, %a: tensor<2xf32>",
     "  %r = tosa.select %p, %a, %a : (tensor<2xi1>, tensor<2xf32>, tensor<2xf32>) -> "
     "tensor<2xf32>"},
    {"tosa.equal", "%a: tensor<2xi32>",
     "  %r = tosa.equal %a, %a : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi1>"},
    {"tosa.greater", "%a: tensor<2xf32>",
     "  %r = tosa.greater %a, %a : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xi1>"},
    {"tosa.greater_equal", "%a: tensor<2xf32>",
     "  %r = tosa.greater_equal %a, %a : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xi1>"},
    // reductions
    {"tosa.reduce_all", "%a: tensor<2x3xi1>",
     "  %r = tosa.reduce_all %a {axis = 1 : i32} : (tensor<2x3xi1>) -> tensor<2x1xi1>"},
    {"tosa.reduce_any", "%a: tensor<2x3xi1>",
     "  %r = tosa.reduce_any %a {axis = 1 : i32} : (tensor<2x3xi1>) -> tensor<2x1xi1>"},
    {"tosa.reduce_max", "%a: tensor<2x3xf32>",
     "  %r = tosa.reduce_max %a {axis = 0 : i32} : (tensor<2x3xf32>) -> tensor<1x3xf32>"},
    {"tosa.reduce_min", "%a: tensor<2x3xf32>",
     "  %r = tosa.reduce_min %a {axis = 0 : i32, nan_mode = #tosa.nan_mode<IGNORE>} : "
     "(tensor<2x3xf32>) -> tensor<1x3xf32>"},
    {"tosa.reduce_product", "%a: tensor<2x3xf32>",
     "  %r = tosa.reduce_product %a {axis = 0 : i32} : (tensor<2x3xf32>) -> tensor<1x3xf32>"},
    {"tosa.reduce_sum", "%a: tensor<2x3xi32>",
     "  %r = tosa.reduce_sum %a {axis = 1 : i32} : (tensor<2x3xi32>) -> tensor<2x1xi32>"},
    // data layout
    {"tosa.concat", "%a: tensor<2x3xf32>, %b: tensor<1x3xf32>",
     "  %r = tosa.concat %a, %b, %a {axis = 0 : i32} : (tensor<2x3xf32>, tensor<1x3xf32>, "
     "tensor<2x3xf32>) -> tensor<5x3xf32>"},
    {"tosa.pad", "%a: tensor<2x3xf32>, %c: tensor<1xf32>",
     SHAPE4("p", 1, 1, 0,
            2) "  %r = tosa.pad %a, %p, %c : (tensor<2x3xf32>, !tosa.shape<4>, tensor<1xf32>) -> "
               "tensor<4x5xf32>"},
    {"tosa.reshape", "%a: tensor<2x3xf32>",
     SHAPE2(
         "s", 3,
         -1) "  %r = tosa.reshape %a, %s : (tensor<2x3xf32>, !tosa.shape<2>) -> tensor<3x2xf32>"},
    {"tosa.reshape_block_scaled", "%v: tensor<4x32xf8E4M3FN>, %s: tensor<4x1xf8E8M0FNU>",
     SHAPE2("n", 2,
            64) "  %r:2 = tosa.reshape_block_scaled %v, %s, %n {block_size = "
                "#tosa.block_size<BLOCK_SIZE_32>} : (tensor<4x32xf8E4M3FN>, tensor<4x1xf8E8M0FNU>, "
                "!tosa.shape<2>) -> (tensor<2x64xf8E4M3FN>, tensor<2x2xf8E8M0FNU>)"},
    {"tosa.reverse", "%a: tensor<2x3xf32>",
     "  %r = tosa.reverse %a {axis = 1 : i32} : (tensor<2x3xf32>) -> tensor<2x3xf32>"},
    {"tosa.slice", "%a: tensor<4x5xf32>",
     SHAPE2("b", 1, 0) SHAPE2(
         "z", 2,
         5) "  %r = tosa.slice %a, %b, %z : (tensor<4x5xf32>, !tosa.shape<2>, !tosa.shape<2>) -> "
            "tensor<2x5xf32>"},
    {"tosa.tile", "%a: tensor<2x3xf32>",
     SHAPE2("m", 2,
            1) "  %r = tosa.tile %a, %m : (tensor<2x3xf32>, !tosa.shape<2>) -> tensor<4x3xf32>"},
    {"tosa.transpose", "%a: tensor<2x3xf32>",
     "  %r = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> "
     "tensor<3x2xf32>"},
    // scatter and gather
    {"tosa.gather", "%v: tensor<1x4x2xf32>, %i: tensor<1x3xi32>",
     "  %r = tosa.gather %v, %i : (tensor<1x4x2xf32>, tensor<1x3xi32>) -> tensor<1x3x2xf32>"},
    {"tosa.row_gather", "%v: tensor<1x4x2xf32>, %i: tensor<1x3xi32>, %n: tensor<1xi32>",
     "  %r = tosa.row_gather %v, %i, %n : (tensor<1x4x2xf32>, tensor<1x3xi32>, tensor<1xi32>) "
     "-> tensor<1x6x2xf32>"},
    {"tosa.row_gather_block_scaled",
     "%v: tensor<1x4x2x32xf8E4M3FN>, %s: tensor<1x4x2x1xf8E8M0FNU>, %i: tensor<1x3xi32>, %n: "
     "tensor<1xi32>",
     "  %r:2 = tosa.row_gather_block_scaled %v, %s, %i, %n {block_size = "
     "#tosa.block_size<BLOCK_SIZE_32>} : (tensor<1x4x2x32xf8E4M3FN>, "
     "tensor<1x4x2x1xf8E8M0FNU>, tensor<1x3xi32>, tensor<1xi32>) -> "
     "(tensor<1x3x2x32xf8E4M3FN>, tensor<1x3x2x1xf8E8M0FNU>)"},
    {"tosa.scatter", "%v: tensor<1x4x2xf32>, %i: tensor<1x3xi32>, %x: tensor<1x3x2xf32>",
     "  %r = tosa.scatter %v, %i, %x : (tensor<1x4x2xf32>, tensor<1x3xi32>, tensor<1x3x2xf32>) "
     "-> tensor<1x4x2xf32>"},
    // image
    {"tosa.resize", "%x: tensor<1x4x4x2xf32>",
     SHAPE4("sc", 2, 1, 2, 1) SHAPE2("o", 0, 0) SHAPE2(
         "b", 0, 0) "  %r = tosa.resize %x, %sc, %o, %b {mode = #tosa.resize_mode<BILINEAR>} : "
                    "(tensor<1x4x4x2xf32>, !tosa.shape<4>, !tosa.shape<2>, !tosa.shape<2>) -> "
                    "tensor<1x7x7x2xf32>"},
    // type conversion
    {"tosa.cast", "%a: tensor<2xf32>", "  %r = tosa.cast %a : (tensor<2xf32>) -> tensor<2xi32>"},
    {"tosa.cast_from_block_scaled", "%d: tensor<2x32xf8E5M2>, %s: tensor<2x1xf8E8M0FNU>",
     "  %r = tosa.cast_from_block_scaled %d, %s {block_size = #tosa.block_size<BLOCK_SIZE_32>} "
     ": (tensor<2x32xf8E5M2>, tensor<2x1xf8E8M0FNU>) -> tensor<2x32xbf16>"},
    {"tosa.cast_to_block_scaled", "%a: tensor<2x32xf32>",
     "  %r:2 = tosa.cast_to_block_scaled %a {block_size = #tosa.block_size<BLOCK_SIZE_32>} : "
     "(tensor<2x32xf32>) -> (tensor<2x32xf6E2M3FN>, tensor<2x1xf8E8M0FNU>)"},
    {"tosa.rescale",
     "%a: tensor<2xi8>, %m: tensor<1xi32>, %s: tensor<1xi8>, %zp: tensor<1xi8>, %ozp: "
     "tensor<1xi16>",
     "  %r = tosa.rescale %a, %m, %s, %zp, %ozp {input_unsigned = false, output_unsigned = "
     "false, per_channel = false, rounding_mode = #tosa.rounding_mode<DOUBLE_ROUND>, scale32 = "
     "true} : (tensor<2xi8>, tensor<1xi32>, tensor<1xi8>, tensor<1xi8>, tensor<1xi16>) -> "
     "tensor<2xi16>"},
    // data nodes
    {"tosa.const", "",
     "  %r = tosa.const {values = dense<[1.5, 2.0]> : tensor<2xf32>} : () -> tensor<2xf32>"},
    {"tosa.identity", "%a: tensor<2xui8>",
     "  %r = tosa.identity %a : (tensor<2xui8>) -> tensor<2xui8>"},
    // custom
    {"tosa.custom", "%a: tensor<2xf32>",
     "  %r:2 = tosa.custom %a {domain_name = \"d\", implementation_attrs = \"\", operator_name "
     "= \"op\"} : (tensor<2xf32>) -> (tensor<2xf32>, tensor<2xi8>)"},
    // control flow (the regions may use outer values)
    {"tosa.cond_if", "%c: tensor<i1>, %a: tensor<2xf32>",
     "  %r = \"tosa.cond_if\"(%c, %a) ({\n"
     "  ^bb0(%x: tensor<2xf32>):\n"
     "    \"tosa.yield\"(%x) : (tensor<2xf32>) -> ()\n"
     "  }, {\n"
     "  ^bb0(%y: tensor<2xf32>):\n"
     "    %n = tosa.negate %a, %a, %a : (tensor<2xf32>, tensor<2xf32>, tensor<2xf32>) -> "
     "tensor<2xf32>\n"
     "    \"tosa.yield\"(%n) : (tensor<2xf32>) -> ()\n"
     "  }) : (tensor<i1>, tensor<2xf32>) -> tensor<2xf32>"},
    {"tosa.while_loop", "%a: tensor<i32>",
     "  %r = \"tosa.while_loop\"(%a) ({\n"
     "  ^bb0(%x: tensor<i32>):\n"
     "    %g = tosa.greater %x, %x : (tensor<i32>, tensor<i32>) -> tensor<i1>\n"
     "    \"tosa.yield\"(%g) : (tensor<i1>) -> ()\n"
     "  }, {\n"
     "  ^bb0(%y: tensor<i32>):\n"
     "    %s = tosa.add %y, %y : (tensor<i32>, tensor<i32>) -> tensor<i32>\n"
     "    \"tosa.yield\"(%s) : (tensor<i32>) -> ()\n"
     "  }) : (tensor<i32>) -> tensor<i32>"},
    {"tosa.yield", "%c: tensor<i1>",
     "  \"tosa.cond_if\"(%c) ({\n"
     "    \"tosa.yield\"() : () -> ()\n"
     "  }, {\n"
     "    \"tosa.yield\"() : () -> ()\n"
     "  }) : (tensor<i1>) -> ()"},
    // variables
    {"tosa.variable", "",
     "  tosa.variable {sym_name = \"v\", type = f32, var_shape = dense<[2, 3]> : "
     "tensor<2xindex>} : () -> ()"},
    {"tosa.variable_write", "%a: tensor<2x3xf32>",
     "  tosa.variable_write %a {name = \"v\"} : (tensor<2x3xf32>) -> ()"},
    {"tosa.variable_read", "", "  %r = tosa.variable_read {name = \"v\"} : () -> tensor<2x3xf32>"},
    // shape operators
    {"tosa.add_shape", "",
     SHAPE2("a", 1, 2) "  %r = tosa.add_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
    {"tosa.assert_equal_shape", "",
     SHAPE2("a", 1, 2) "  tosa.assert_equal_shape %a, %a {allow_broadcast = false} : "
                       "(!tosa.shape<2>, !tosa.shape<2>) -> ()"},
    {"tosa.concat_shape", "",
     SHAPE2("a", 1, 2) "  %r = tosa.concat_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<4>"},
    {"tosa.const_shape", "",
     "  %r = tosa.const_shape {values = dense<[1, -1]> : tensor<2xindex>} : () -> "
     "!tosa.shape<2>"},
    {"tosa.dim", "%a: tensor<2x3xf32>",
     "  %r = tosa.dim %a {axis = 1 : i32} : (tensor<2x3xf32>) -> !tosa.shape<1>"},
    {"tosa.div_ceil_shape", "",
     SHAPE2("a", 7, 2) "  %r = tosa.div_ceil_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) "
                       "-> !tosa.shape<2>"},
    {"tosa.div_floor_shape", "",
     SHAPE2("a", 7, 2) "  %r = tosa.div_floor_shape %a, %a : (!tosa.shape<2>, "
                       "!tosa.shape<2>) -> !tosa.shape<2>"},
    {"tosa.exp2_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.exp2_shape %a : (!tosa.shape<2>) -> !tosa.shape<2>"},
    {"tosa.log2_ceil_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.log2_ceil_shape %a : (!tosa.shape<2>) -> !tosa.shape<2>"},
    {"tosa.log2_floor_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.log2_floor_shape %a : (!tosa.shape<2>) -> !tosa.shape<2>"},
    {"tosa.max_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.max_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
    {"tosa.min_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.min_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
    {"tosa.mod_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.mod_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
    {"tosa.mul_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.mul_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
    {"tosa.slice_shape", "%s: tensor<1xi32>",
     SHAPE4("a", 1, 2, 3, 4) "  %r = tosa.slice_shape %a, %s, %s : (!tosa.shape<4>, "
                             "tensor<1xi32>, tensor<1xi32>) -> !tosa.shape<1>"},
    {"tosa.sub_shape", "",
     SHAPE2("a", 3, 2) "  %r = tosa.sub_shape %a, %a : (!tosa.shape<2>, !tosa.shape<2>) -> "
                       "!tosa.shape<2>"},
};

// The fixture supplies parsing, printing and the collected diagnostics, and WithParamInterface
// adds GetParam without bringing in a second test base class. The framework builds a fresh fixture
// object for each row, so messages left by one operation can't show up in the error check of
// another.
class TosaRoundTripTest : public TosaTest, public ::testing::WithParamInterface<Case> {};

// The row's text is parsed and verified once, and that module is the reference for the rest of the
// test. Each printed form is then parsed into a second module, which is compared with the
// reference by structure and printed again to compare the text. Checks whose failure would make
// later steps meaningless, such as a null module, use ASSERT and end the test; the others use
// EXPECT so that one run reports as much as possible.
TEST_P(TosaRoundTripTest, ParsesVerifiesAndPrintsBack) {
  const Case &c = GetParam();
  // The complete text is kept in a variable because the failure messages below show it; a row
  // holds just fragments, which are hard to match with a parser diagnostic.
  std::string text = inFunction(c.args, c.body);
  // The owning reference keeps the module alive until the end of the test. It has to outlive the
  // loop below, where the module is printed and compared once for each form, and also op, which
  // points into it.
  OwningOpRef<ModuleOp> module = parse(text);
  // A failed parse gives a null reference, and the following steps use module.get(), so the test
  // must stop here. The collected diagnostics are part of the message because the null result
  // alone doesn't tell the reason.
  ASSERT_TRUE(module) << text << "\n" << errors();
  // Verifying before anything is printed keeps the two kinds of failure apart. A row with a wrong
  // result type stops here with its own text, instead of appearing later as a failure of the
  // printed form.
  ASSERT_TRUE(succeeded(verify(module.get()))) << text << "\n" << errors();

  // The search goes by name because the first operation of a body is often a helper. In the
  // tosa.pad row it must pass the tosa.const_shape that defines %p, and in the tosa.yield row it
  // must look inside the regions of tosa.cond_if.
  Operation *op = findOp(module.get(), c.op);
  // This guards the member calls below against a null pointer. It also catches a row whose op
  // field and body disagree, for example after a row was copied and only one of the two was
  // changed.
  ASSERT_NE(op, nullptr) << c.op;
  // The control flow rows write their operations by quoted name in the generic form. This check
  // shows that such a name was resolved to a registered operation and not merely accepted as text.
  EXPECT_TRUE(op->isRegistered());
  // Registration doesn't tell whether the operation can be treated as a TosaOp, so that is checked
  // separately. Code that handles operations through TosaOp would pass over one that fails this
  // cast.
  EXPECT_TRUE(ruda::isa<TosaOp>(op)) << c.op;

  // The short form is tested first, then the generic one. Both start from the original module and
  // not from the result of the other pass, so a loss of information in one form can't hide behind
  // the other. A failed ASSERT in the short form ends the test before the generic form is tried.
  for (bool generic : {false, true}) {
    // This first printed text is the reference for the text comparison, not the text of the row. A
    // row is therefore free to use spacing, value names or a form that the printer would not
    // choose itself.
    std::string printed = print(module.get(), generic);
    // Each pass owns its reparsed module and destroys it at the end of the iteration, while the
    // reference module stays untouched for the next pass.
    OwningOpRef<ModuleOp> reparsed = parse(printed);
    // The message shows the printed text and not the row, because at this point the row has
    // already parsed and what is in question is the printer's output.
    ASSERT_TRUE(reparsed) << printed << "\n" << errors();
    // A failure here doesn't end the test: the reparsed module exists, so the structural
    // comparison below can still run and often shows which part of the operation changed.
    EXPECT_TRUE(succeeded(verify(reparsed.get()))) << printed << "\n" << errors();
    // The printed text holds the IR the case wrote, and prints the same again.
    EXPECT_EQ(structuralDifference(module->getOperation(), reparsed->getOperation()), "")
        << printed;
    // The structural comparison finds information lost between the two modules, while this one
    // requires the printed text to be stable: printing, parsing and printing again must give the
    // same characters. The same value of generic has to be used for both prints, since the two
    // forms are different texts.
    EXPECT_EQ(print(reparsed.get(), generic), printed);
  }
  // Success results don't rule out that something was reported on the way. This last check covers
  // the first parse, the verifications and both passes of the loop, and fails if any of them left
  // a diagnostic behind.
  EXPECT_EQ(errors(), "");
}

// ValuesIn copies the rows, and each becomes a test of its own that can be run by name, for
// example AllOperations/TosaRoundTripTest.ParsesVerifiesAndPrintsBack/conv2d. The names made by
// the function below must be unique, which holds as long as no operation has two rows.
INSTANTIATE_TEST_SUITE_P(AllOperations, TosaRoundTripTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           // Drops the five characters of "tosa.", so "tosa.max_pool2d" becomes
                           // "max_pool2d". The prefix has to go because GoogleTest doesn't accept
                           // a dot in a parameter name; letters, digits and underscores are fine.
                           // A row whose name lacked the prefix would lose its first five letters
                           // instead.
                           std::string name = StringRef(info.param.op).drop_front(5).str();
                           return name;
                         });

// Builds two sets of names, one from the rows above and one from the operation table, and requires
// them to be equal. No IR is parsed, so it is a plain test without the fixture. It fails when an
// operation is added to the table without a row, and also when a row names something the table
// doesn't hold.
TEST(TosaRoundTripCoverage, EveryOperationOfTheTableHasACase) {
  // Holding std::string and not const char * makes the set compare the characters. With pointers,
  // two equal names stored at different addresses would count as different.
  std::set<std::string> covered;
  // The second member of insert's result is false when the name was already present, so a repeated
  // row is reported by name. Without this check the set would silently merge the two rows.
  for (const Case &c : cases)
    EXPECT_TRUE(covered.insert(c.op).second) << "two cases for " << c.op;
  // The names are gathered in an ordered set as well, so the rows may stay grouped by kind and
  // need not follow the order of the table.
  std::set<std::string> table;
// Each TOSA_OP entry of the included file turns into one insert statement, which is why the
// include stands inside the function body. Only the class is needed here; the variadic part takes
// up the remaining columns, so a change in their number doesn't affect this test. The class names
// are found through the using directive for kova::tosa.
#define TOSA_OP(Class, ...) table.insert(Class::getOperationName().str());
#include "kova/Dialect/Tosa/TosaOps.def"
  // Comparing the sets alone would not notice an operation removed from both the table and the
  // rows, since they would still be equal. The fixed count catches that, as well as two entries
  // that return the same name and merge in the set. It has to be changed together with the table.
  EXPECT_EQ(table.size(), 100u);
  // Equality works in both directions, unlike a check that each table entry is covered: an extra
  // name on either side makes it fail.
  EXPECT_EQ(covered, table);
}

}  // namespace
