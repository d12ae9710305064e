// The reference evaluator against values worked out by hand from the
// operator definitions.
#include "ReferenceEvaluator.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/Diagnostics.h"
#include "kova/Parser/Parser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kova;
using namespace kova::testing;

namespace {

// Fixture that turns a source text and input tensors into one output tensor. A test calls run(),
// which parses the text into `module`, hands its function to evaluate() and leaves any error text
// in `message`. GoogleTest builds a new fixture for each TEST_F, so nothing carries over between
// tests, but `module` and `message` do persist between several run() calls inside one test.
class ReferenceEvaluatorTest : public ::testing::Test {
protected:
  ReferenceEvaluatorTest() { context.loadDialect<func::FuncDialect, tosa::TosaDialect>(); }

  /// Runs the function `@f` of `text` on `args`; its single result, or a
  /// tensor of shape [-1] holding nothing on failure (with the message kept).
  TensorValue run(const std::string &text, const std::vector<TensorValue> &args) {
    // The module is kept in a member rather than a local so that a test can still walk or alter it
    // after run() returns. The next call replaces it, so handles into the old module must not be
    // used after that.
    module = parseSourceString(text, &context);
    if (!module) {
      // A later comparison prints this text, which tells a mistake in the test's source apart from
      // an error reported by evaluate().
      message = "parse error";
      return {{-1}, {}};
    }
    func::FuncOp f;
    // The walk does not look at names: with several functions the last one visited would win, so
    // each text holds exactly one.
    module->getOperation()->walk([&](func::FuncOp op) { f = op; });
    auto results = evaluate(f, args, message);
    // A function returning zero or several values gives the same marker as a failure. No real
    // tensor has a dimension of -1, so the marker cannot equal a genuine result.
    if (failed(results) || results->size() != 1)
      return {{-1}, {}};
    return results->front();
  }

  // Must stay the first member. Members are destroyed in reverse order, so the module and the
  // diagnostic handler, which both depend on the context, go before it does.
  KovaContext context;
  CapturingDiagnosticHandler diagnostics{&context};
  OwningOpRef<ModuleOp> module;
  std::string message;
};

// Element [i][j] of the result is element [j][i] of the input, so the rows {1, 2, 3} and {4, 5, 6}
// become columns. The two sizes differ, so mixing up the strides of input and output changes the
// answer.
TEST_F(ReferenceEvaluatorTest, Transpose) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<2x3xf32>) -> tensor<3x2xf32> {
  %0 = tosa.transpose %a {perms = array<i32: 1, 0>} : (tensor<2x3xf32>) -> tensor<3x2xf32>
  func.return %0 : tensor<3x2xf32>
})",
                      {{{2, 3}, {1, 2, 3, 4, 5, 6}}});
  EXPECT_EQ(r, (TensorValue{{3, 2}, {1, 4, 2, 5, 3, 6}})) << toString(r) << message;
}

// Chains the shape operations so that each feeds the next. %0 is read by both the reverse and the
// concat, so reversing it in place would give [[5, 6, 5, 6], [2, 3, 2, 3]] and fail. The -1 in the
// reshape is inferred from the element count: 2 * 4 = 8.
TEST_F(ReferenceEvaluatorTest, SliceConcatReverseReshape) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<2x3xi32>) -> tensor<6xi32> {
  %s = tosa.const_shape {values = dense<[0, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %z = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %0 = tosa.slice %a, %s, %z : (tensor<2x3xi32>, !tosa.shape<2>, !tosa.shape<2>) -> tensor<2x2xi32>
  %1 = tosa.reverse %0 {axis = 0 : i32} : (tensor<2x2xi32>) -> tensor<2x2xi32>
  %2 = tosa.concat %1, %0 {axis = 1 : i32} : (tensor<2x2xi32>, tensor<2x2xi32>) -> tensor<2x4xi32>
  %n = tosa.const_shape {values = dense<[-1]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %3 = tosa.reshape %2, %n : (tensor<2x4xi32>, !tosa.shape<1>) -> tensor<8xi32>
  %f = tosa.const_shape {values = dense<[2]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %six = tosa.const_shape {values = dense<[6]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %4 = tosa.slice %3, %f, %six : (tensor<8xi32>, !tosa.shape<1>, !tosa.shape<1>) -> tensor<6xi32>
  func.return %4 : tensor<6xi32>
})",
                      {{{2, 3}, {1, 2, 3, 4, 5, 6}}});
  // slice: [[2, 3], [5, 6]]; reversed rows: [[5, 6], [2, 3]]; concat:
  // [[5, 6, 2, 3], [2, 3, 5, 6]]; flattened from element 2 on.
  EXPECT_EQ(r, (TensorValue{{6}, {2, 3, 2, 3, 5, 6}})) << toString(r) << message;
}

// The upper bound of 300 lies beyond i8, so 250 passes the clamp unchanged and it is the cast that
// must saturate it to 127; wrapping would give -6. The pair 2.5 and 3.5 separates ties to even (2,
// 4) from rounding halves up (3, 4) and from truncation (2, 3).
TEST_F(ReferenceEvaluatorTest, ClampAndCast) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<5xf32>) -> tensor<5xi8> {
  %0 = tosa.clamp %a {min_val = -2.0 : f32, max_val = 300.0 : f32} : (tensor<5xf32>) -> tensor<5xf32>
  %1 = tosa.cast %0 : (tensor<5xf32>) -> tensor<5xi8>
  func.return %1 : tensor<5xi8>
})",
                      {{{5}, {-7, 2.5, 3.5, 250, NAN}}});
  // Clamp to [-2, 300] (NaN propagates), then round half to even and
  // saturate to i8 (NaN casts to 0).
  EXPECT_EQ(r, (TensorValue{{5}, {-2, 2, 4, 127, 0}})) << toString(r) << message;

  // With the IGNORE mode a NaN loses against a bound instead of propagating: the maximum of NaN
  // and 1 is 1, which is then below 2, so the result is min_val. The 5 is cut to 2 as usual.
  r = run(R"(
func.func @f(%a: tensor<2xf32>) -> tensor<2xf32> {
  %0 = tosa.clamp %a {min_val = 1.0 : f32, max_val = 2.0 : f32, nan_mode = #tosa.nan_mode<IGNORE>} : (tensor<2xf32>) -> tensor<2xf32>
  func.return %0 : tensor<2xf32>
})",
          {{{2}, {NAN, 5}}});
  EXPECT_EQ(r, (TensorValue{{2}, {1, 2}})) << toString(r) << message;
}

// Stretches size-1 dimensions in both directions: the condition's single column decides a whole
// row, and the single row of %b serves both rows. A condition of 1 takes the second operand, 0 the
// third.
TEST_F(ReferenceEvaluatorTest, SelectAndAddBroadcast) {
  TensorValue r = run(R"(
func.func @f(%c: tensor<2x1xi1>, %a: tensor<2x2xi8>, %b: tensor<1x2xi8>) -> tensor<2x2xi8> {
  %0 = tosa.select %c, %a, %b : (tensor<2x1xi1>, tensor<2x2xi8>, tensor<1x2xi8>) -> tensor<2x2xi8>
  %1 = tosa.add %0, %b : (tensor<2x2xi8>, tensor<1x2xi8>) -> tensor<2x2xi8>
  func.return %1 : tensor<2x2xi8>
})",
                      {{{2, 1}, {1, 0}}, {{2, 2}, {100, 2, 3, 4}}, {{1, 2}, {50, -1}}});
  // select: [[100, 2], [50, -1]]; add b: [[150 -> -106 (wrapped), 1], [100, -2]].
  EXPECT_EQ(r, (TensorValue{{2, 2}, {-106, 1, 100, -2}})) << toString(r) << message;
}

// For a shift s above zero, half of 2^s is added to the product before an arithmetic shift right.
// The product has to be held wider than 32 bits until then: 10^10 wrapped first would be
// 1410065408 and end up as 352516352 instead of the expected value.
TEST_F(ReferenceEvaluatorTest, MulRoundsAndShifts) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<4xi32>, %b: tensor<4xi32>) -> tensor<4xi32> {
  %s = tosa.const {values = dense<2> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.mul %a, %b, %s : (tensor<4xi32>, tensor<4xi32>, tensor<1xi8>) -> tensor<4xi32>
  func.return %0 : tensor<4xi32>
})",
                      {{{4}, {5, -7, 3, 100000}}, {{4}, {3, 3, 1, 100000}}});
  // (15 + 2) >> 2, (-21 + 2) >> 2 (to minus infinity), (3 + 2) >> 2, and
  // 10^10 shifted is 2500000000, which wraps to 32 bits.
  EXPECT_EQ(r, (TensorValue{{4}, {4, -5, 1, -1794967296}})) << toString(r) << message;

  // Float multiplication still takes the shift operand, here 0. %b has the lower rank and is
  // applied to each row: {1.5 * 2, 2 * -4} and {-3 * 2, 0.25 * -4}.
  r = run(R"(
func.func @f(%a: tensor<2x2xf32>, %b: tensor<2xf32>) -> tensor<2x2xf32> {
  %s = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.mul %a, %b, %s : (tensor<2x2xf32>, tensor<2xf32>, tensor<1xi8>) -> tensor<2x2xf32>
  func.return %0 : tensor<2x2xf32>
})",
          {{{2, 2}, {1.5, 2, -3, 0.25}}, {{2}, {2, -4}}});
  EXPECT_EQ(r, (TensorValue{{2, 2}, {3, -8, -6, -1}})) << toString(r) << message;
}

TEST_F(ReferenceEvaluatorTest, Pools) {
  // One batch and one channel holding a 3x3 image, rows {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, used by
  // the max and the float average pool.
  std::vector<TensorValue> input = {{{1, 3, 3, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  // The padding adds one row at the bottom and one column at the right, so each axis gives (3 + 1
  // - 2) / 2 + 1 = 2 windows, starting at 0 and 2. The windows at 2 reach into the padding, which
  // adds no candidate to the maximum.
  TensorValue r = run(R"(
func.func @f(%a: tensor<1x3x3x1xf32>) -> tensor<1x2x2x1xf32> {
  %0 = tosa.max_pool2d %a {kernel = array<i64: 2, 2>, stride = array<i64: 2, 2>, pad = array<i64: 0, 1, 0, 1>} : (tensor<1x3x3x1xf32>) -> tensor<1x2x2x1xf32>
  func.return %0 : tensor<1x2x2x1xf32>
})",
                      input);
  EXPECT_EQ(r, (TensorValue{{1, 2, 2, 1}, {5, 6, 8, 9}})) << toString(r) << message;

  // Each sum is divided by the number of real elements in its window: 12 / 4, 9 / 2, 15 / 2 and 9
  // / 1. Counting the padded cells would turn the last one into 2.25.
  r = run(R"(
func.func @f(%a: tensor<1x3x3x1xf32>) -> tensor<1x2x2x1xf32> {
  %z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %0 = tosa.avg_pool2d %a, %z, %z {kernel = array<i64: 2, 2>, stride = array<i64: 2, 2>, pad = array<i64: 0, 1, 0, 1>, acc_type = f32} : (tensor<1x3x3x1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x2x2x1xf32>
  func.return %0 : tensor<1x2x2x1xf32>
})",
          input);
  // Windows (padding not counted): {1, 2, 4, 5}, {3, 6}, {7, 8}, {9}.
  EXPECT_EQ(r, (TensorValue{{1, 2, 2, 1}, {3, 4.5, 7.5, 9}})) << toString(r) << message;

  // The input zero point comes off each element before summing, and the output zero point is added
  // after the rounded division. Leaving out the first would give 10 / 3, rounded to 3, and a
  // result of 0.
  r = run(R"(
func.func @f(%a: tensor<1x1x3x1xi8>) -> tensor<1x1x1x1xi8> {
  %in = tosa.const {values = dense<1> : tensor<1xi8>} : () -> tensor<1xi8>
  %out = tosa.const {values = dense<-3> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.avg_pool2d %a, %in, %out {kernel = array<i64: 1, 3>, stride = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, acc_type = i32} : (tensor<1x1x3x1xi8>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x1x1x1xi8>
  func.return %0 : tensor<1x1x1x1xi8>
})",
          {{{1, 1, 3, 1}, {2, 3, 5}}});
  // (1 + 2 + 4) / 3 = 2.33 rounds to 2, then -3: -1.
  EXPECT_EQ(r, (TensorValue{{1, 1, 1, 1}, {-1}})) << toString(r) << message;
}

TEST_F(ReferenceEvaluatorTest, Reductions) {
  // One reduction on one element type. `expected` holds one value per input row, since the reduced
  // axis stays in the shape with size 1.
  struct Case {
    const char *op, *type;
    std::vector<double> input;  // shape [2, 3], reduced along axis 1
    std::vector<double> expected;
  };
  // The rows are chosen so that the element type matters. 256 * 256 * 3 is a multiple of 65536 and
  // wraps to 0 in i16. In ui8, 255 is the largest value, where a signed reading would make it -1.
  // On i8, reduce_all and reduce_any work bit by bit: 1 & 3 & 5 is 1, and 1 | 2 | 4 is 7. A NaN
  // wins a float maximum.
  const Case cases[] = {
      {"reduce_sum", "i8", {100, 27, 1, -5, 5, 7}, {-128, 7}},  // 128 wraps to -128
      {"reduce_product", "i16", {256, 256, 3, -2, 4, 5}, {0, -40}},
      {"reduce_max", "i8", {-1, 1, -7, -3, -9, -4}, {1, -3}},
      {"reduce_max", "ui8", {255, 1, 0, 7, 200, 3}, {255, 200}},
      {"reduce_min", "ui8", {255, 1, 0, 7, 200, 3}, {0, 3}},
      {"reduce_all", "i1", {1, 1, 1, 1, 0, 1}, {1, 0}},
      {"reduce_any", "i1", {0, 0, 0, 0, 1, 0}, {0, 1}},
      {"reduce_all", "i8", {-1, 0x3C, 0x7F, 1, 3, 5}, {0x3C, 1}},
      {"reduce_any", "i8", {1, 2, 4, -128, 0, 1}, {7, -127}},
      {"reduce_sum", "f32", {0.5, 0.25, 2, 1, -1, 8}, {2.75, 8}},
      {"reduce_max", "f32", {1, NAN, 2, -1, -2, -3}, {NAN, -1}},
  };
  for (const Case &c : cases) {
    std::string type = c.type;
    std::string text = "func.func @f(%a: tensor<2x3x" + type + ">) -> tensor<2x1x" + type +
                       "> {\n  %0 = tosa." + c.op + " %a {axis = 1 : i32} : (tensor<2x3x" + type +
                       ">) -> tensor<2x1x" + type + ">\n  func.return %0 : tensor<2x1x" + type +
                       ">\n}\n";
    TensorValue r = run(text, {{{2, 3}, c.input}});
    // Has to be an ASSERT: a failed run returns no elements, and the loop below would then index
    // an empty vector.
    ASSERT_EQ(r.shape, (std::vector<int64_t>{2, 1})) << c.op << " " << c.type << ": " << message;
    for (size_t i = 0; i < 2; ++i) {
      // NaN is unequal to itself, so comparing whole tensors, as other tests do, would reject a
      // correct NaN. Elements are therefore checked one at a time.
      if (std::isnan(c.expected[i]))
        EXPECT_TRUE(std::isnan(r.elements[i])) << c.op << " " << c.type;
      else
        EXPECT_EQ(r.elements[i], c.expected[i]) << c.op << " " << c.type << ": " << toString(r);
    }
  }
}

// The results must be rounded to the element type although values are held as doubles. A negative
// zero keeps its sign and gives minus infinity.
TEST_F(ReferenceEvaluatorTest, ReciprocalRoundsToItsFormat) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<4xf32>) -> tensor<4xf32> {
  %0 = tosa.reciprocal %a : (tensor<4xf32>) -> tensor<4xf32>
  func.return %0 : tensor<4xf32>
})",
                      {{{4}, {2, 3, -0.0, -8}}});
  // The division is done in float and then widened, which gives the f32 value nearest 1/3; 1.0 /
  // 3.0 in double is a different number and would not compare equal.
  EXPECT_EQ(r, (TensorValue{{4}, {0.5, double(1.0f / 3.0f), -INFINITY, -0.125}})) << toString(r);
  // Between 1/4 and 1/2 neighbouring f16 values are 1/4096 apart, and 4096 / 3 = 1365.33 rounds to
  // 1365.
  r = run(R"(
func.func @f(%a: tensor<1xf16>) -> tensor<1xf16> {
  %0 = tosa.reciprocal %a : (tensor<1xf16>) -> tensor<1xf16>
  func.return %0 : tensor<1xf16>
})",
          {{{1}, {3}}});
  // The f16 value nearest 1/3: 0x3555 = 1365 / 4096.
  EXPECT_EQ(r, (TensorValue{{1}, {1365.0 / 4096.0}})) << toString(r);
}

// The tensor<3xf32> acts as 1x3 and the scalar as 1x1. An empty shape means rank zero with one
// element, not an empty tensor. The subtraction gives {0, 1, 1} and {3, 4, 4}, and 10 is then
// added to each.
TEST_F(ReferenceEvaluatorTest, LowerRanksBroadcastFromTheRight) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<2x3xf32>, %b: tensor<3xf32>, %c: tensor<f32>) -> tensor<2x3xf32> {
  %0 = tosa.sub %a, %b : (tensor<2x3xf32>, tensor<3xf32>) -> tensor<2x3xf32>
  %1 = tosa.add %0, %c : (tensor<2x3xf32>, tensor<f32>) -> tensor<2x3xf32>
  func.return %1 : tensor<2x3xf32>
})",
                      {{{2, 3}, {1, 2, 3, 4, 5, 6}}, {{3}, {1, 1, 2}}, {{}, {10}}});
  EXPECT_EQ(r, (TensorValue{{2, 3}, {10, 11, 11, 13, 14, 14}})) << toString(r) << message;
}

// The comparison gives {1, 1, 0, 0, 0, 0} and the negation flips it. A true i1 is held as 1, not
// as the -1 of a sign-extended bit.
TEST_F(ReferenceEvaluatorTest, EqualAndLogicalNot) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  TensorValue r = run(R"(
func.func @f(%a: tensor<6xf32>, %b: tensor<1xf32>) -> tensor<6xi1> {
  %0 = tosa.equal %a, %b : (tensor<6xf32>, tensor<1xf32>) -> tensor<6xi1>
  %1 = tosa.logical_not %0 : (tensor<6xi1>) -> tensor<6xi1>
  func.return %1 : tensor<6xi1>
})",
                      {{{6}, {0.0, -0.0, 0.5, nan, inf, -inf}}, {{1}, {0.0}}});
  // -0.0 equals 0.0; NaN equals nothing.
  EXPECT_EQ(r, (TensorValue{{6}, {0, 0, 1, 1, 1, 1}})) << toString(r) << message;
}

// A gather index selects a whole row of channels, so {2, 0, 0, 1} yields {5, 6}, {1, 2}, {1, 2},
// {3, 4}. Repeating an index is allowed here, while a scatter rejects it.
TEST_F(ReferenceEvaluatorTest, GatherAndScatter) {
  // values [1, 3, 2]: rows {1, 2}, {3, 4}, {5, 6}.
  TensorValue gathered = run(R"(
func.func @f(%v: tensor<1x3x2xi8>, %i: tensor<1x4xi32>) -> tensor<1x4x2xi8> {
  %0 = tosa.gather %v, %i : (tensor<1x3x2xi8>, tensor<1x4xi32>) -> tensor<1x4x2xi8>
  func.return %0 : tensor<1x4x2xi8>
})",
                             {{{1, 3, 2}, {1, 2, 3, 4, 5, 6}}, {{1, 4}, {2, 0, 0, 1}}});
  EXPECT_EQ(gathered, (TensorValue{{1, 4, 2}, {5, 6, 1, 2, 1, 2, 3, 4}}))
      << toString(gathered) << message;

  // Shared by the valid run and the error cases below, so that only the indices differ between
  // them.
  const std::string scatter = R"(
func.func @f(%v: tensor<2x3x1xi8>, %i: tensor<2x2xi32>, %u: tensor<2x2x1xi8>) -> tensor<2x3x1xi8> {
  %0 = tosa.scatter %v, %i, %u : (tensor<2x3x1xi8>, tensor<2x2xi32>, tensor<2x2x1xi8>) -> tensor<2x3x1xi8>
  func.return %0 : tensor<2x3x1xi8>
})";
  // Each batch has its own indices. Batch 0 writes 7 to position 2 and 8 to position 0, turning
  // {1, 2, 3} into {8, 2, 7}; batch 1 writes 9 and 10 to positions 1 and 2 of {4, 5, 6}. Position
  // 2 is written in both batches, which does not count as a duplicate.
  TensorValue scattered =
      run(scatter,
          {{{2, 3, 1}, {1, 2, 3, 4, 5, 6}}, {{2, 2}, {2, 0, 1, 2}}, {{2, 2, 1}, {7, 8, 9, 10}}});
  EXPECT_EQ(scattered, (TensorValue{{2, 3, 1}, {8, 2, 7, 4, 9, 10}}))
      << toString(scattered) << message;

  struct ErrorCase {
    std::vector<double> indices;
    const char *message;
  };
  // Valid positions are 0 to 2, so 3 and -1 fall just outside either end. In the last case both
  // writes to position 1 belong to batch 0. The second batch is valid in each case, so the error
  // comes from the first.
  const ErrorCase errors[] = {
      {{3, 0, 1, 2}, "a gather or scatter index out of range"},
      {{-1, 0, 1, 2}, "a gather or scatter index out of range"},
      {{1, 1, 0, 2}, "a scatter that writes one position twice"},
  };
  for (const ErrorCase &e : errors) {
    TensorValue r =
        run(scatter,
            {{{2, 3, 1}, {1, 2, 3, 4, 5, 6}}, {{2, 2}, e.indices}, {{2, 2, 1}, {7, 8, 9, 10}}});
    EXPECT_EQ(r.shape, std::vector<int64_t>{-1});
    EXPECT_EQ(message, e.message);
  }
}

// The text itself has to parse; otherwise the message would be "parse error" and say nothing about
// how unknown operations are handled.
TEST_F(ReferenceEvaluatorTest, NamesWhatItCannotRun) {
  TensorValue r = run(R"(
func.func @f(%a: tensor<2xf32>) -> tensor<2xf32> {
  %0 = tosa.exp %a : (tensor<2xf32>) -> tensor<2xf32>
  func.return %0 : tensor<2xf32>
})",
                      {{{2}, {1, 2}}});
  EXPECT_EQ(r.shape, std::vector<int64_t>{-1});
  EXPECT_EQ(message, "the evaluator does not know 'tosa.exp'");
}

// Needs no context, so it is a plain TEST. Equal arguments must repeat the same sequence, which
// lets a failing comparison be reproduced from its seed.
TEST(SampleValuesTest, DeterministicAndInRange) {
  std::vector<double> a = sampleValues(64, 3, -4, 4, false);
  EXPECT_EQ(a, sampleValues(64, 3, -4, 4, false));
  EXPECT_NE(a, sampleValues(64, 4, -4, 4, false));
  for (double v : a) {
    EXPECT_GE(v, -4);
    EXPECT_LE(v, 4);
    // Multiplying by 8 is exact in binary floating point, so this holds precisely for multiples of
    // 1/8: 0.375 gives 3, while 0.3 gives about 2.4 and fails.
    EXPECT_EQ(v * 8, std::floor(v * 8));
  }
  // In integer mode the range [0, 1] leaves just its two ends, which suits i1 inputs; a fraction
  // such as 0.5 would fail here.
  for (double v : sampleValues(64, 1, 0, 1, true))
    EXPECT_TRUE(v == 0 || v == 1);
}

}  // namespace

namespace {

TEST_F(ReferenceEvaluatorTest, PadAndConvolutions) {
  // A complete function with its inputs and result. The label names the case in a failure, since
  // all cases share one assertion.
  struct Case {
    const char *label, *text;
    std::vector<TensorValue> args;
    TensorValue expected;
  };
  // The pad shape lists the amounts before and after: one 7 in front, two behind. For the
  // transposed convolutions, input row i adds its products from output row 2 * i on. With inputs 1
  // and 2 and weights 3 and 4 that gives {3, 4, 6, 8}, plus the bias 10 in the float case. An
  // out_pad of -1 at the top drops the first row, leaving {4, 6, 8}.
  const Case cases[] = {
      {"pad with a pad constant",
       R"(
func.func @f(%a: tensor<2xi32>) -> tensor<5xi32> {
  %p = tosa.const_shape {values = dense<[1, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %c = tosa.const {values = dense<7> : tensor<1xi32>} : () -> tensor<1xi32>
  %0 = tosa.pad %a, %p, %c : (tensor<2xi32>, !tosa.shape<2>, tensor<1xi32>) -> tensor<5xi32>
  func.return %0 : tensor<5xi32>
})",
       {{{2}, {1, 2}}},
       {{5}, {7, 1, 2, 7, 7}}},
      {"conv2d with an input zero point",
       R"(
func.func @f(%x: tensor<1x3x1x1xi8>, %w: tensor<1x2x1x1xi8>) -> tensor<1x2x1x1xi32> {
  %zi = tosa.const {values = dense<1> : tensor<1xi8>} : () -> tensor<1xi8>
  %zw = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %b = tosa.const {values = dense<5> : tensor<1xi32>} : () -> tensor<1xi32>
  %0 = tosa.conv2d %x, %w, %b, %zi, %zw {acc_type = i32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x3x1x1xi8>, tensor<1x2x1x1xi8>, tensor<1xi32>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x2x1x1xi32>
  func.return %0 : tensor<1x2x1x1xi32>
})",
       {{{1, 3, 1, 1}, {1, 2, 3}}, {{1, 2, 1, 1}, {1, 2}}},
       // (1-1)*1 + (2-1)*2 + 5, (2-1)*1 + (3-1)*2 + 5
       {{1, 2, 1, 1}, {7, 10}}},
      {"depthwise_conv2d with a weight zero point and padding",
       R"(
func.func @f(%x: tensor<1x1x2x2xi8>, %w: tensor<1x1x2x2xi8>) -> tensor<1x1x3x4xi32> {
  %zi = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %zw = tosa.const {values = dense<1> : tensor<1xi8>} : () -> tensor<1xi8>
  %b = tosa.const {values = dense<[0, 100, 200, 300]> : tensor<4xi32>} : () -> tensor<4xi32>
  %0 = tosa.depthwise_conv2d %x, %w, %b, %zi, %zw {acc_type = i32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 1>, stride = array<i64: 1, 1>} : (tensor<1x1x2x2xi8>, tensor<1x1x2x2xi8>, tensor<4xi32>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x1x3x4xi32>
  func.return %0 : tensor<1x1x3x4xi32>
})",
       {{{1, 1, 2, 2}, {1, 2, 3, 4}}, {{1, 1, 2, 2}, {2, 3, 4, 5}}},
       // channel c * 2 + m: x[c] * (w[c][m] - 1) + bias; the padded column gives the bias
       {{1, 1, 3, 4}, {1, 102, 206, 308, 3, 106, 212, 316, 0, 100, 200, 300}}},
      {"transpose_conv2d with stride 2",
       R"(
func.func @f(%x: tensor<1x2x1x1xf32>, %w: tensor<1x2x1x1xf32>) -> tensor<1x4x1x1xf32> {
  %z = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %b = tosa.const {values = dense<10.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %0 = tosa.transpose_conv2d %x, %w, %b, %z, %z {acc_type = f32, out_pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 2, 1>} : (tensor<1x2x1x1xf32>, tensor<1x2x1x1xf32>, tensor<1xf32>, tensor<1xf32>, tensor<1xf32>) -> tensor<1x4x1x1xf32>
  func.return %0 : tensor<1x4x1x1xf32>
})",
       {{{1, 2, 1, 1}, {1, 2}}, {{1, 2, 1, 1}, {3, 4}}},
       {{1, 4, 1, 1}, {13, 14, 16, 18}}},
      {"transpose_conv2d with a negative out_pad and an i8 zero point",
       R"(
func.func @f(%x: tensor<1x2x1x1xi8>, %w: tensor<1x2x1x1xi8>) -> tensor<1x3x1x1xi32> {
  %zi = tosa.const {values = dense<1> : tensor<1xi8>} : () -> tensor<1xi8>
  %zw = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %b = tosa.const {values = dense<0> : tensor<1xi32>} : () -> tensor<1xi32>
  %0 = tosa.transpose_conv2d %x, %w, %b, %zi, %zw {acc_type = i32, out_pad = array<i64: -1, 0, 0, 0>, stride = array<i64: 2, 1>} : (tensor<1x2x1x1xi8>, tensor<1x2x1x1xi8>, tensor<1xi32>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x3x1x1xi32>
  func.return %0 : tensor<1x3x1x1xi32>
})",
       {{{1, 2, 1, 1}, {2, 3}}, {{1, 2, 1, 1}, {3, 4}}},
       // inputs 1 and 2 after the zero point; the first row is cut away
       {{1, 3, 1, 1}, {4, 6, 8}}},
  };
  for (const Case &c : cases) {
    TensorValue r = run(c.text, c.args);
    // An EXPECT, so that one wrong case does not keep the remaining ones from running.
    EXPECT_EQ(r, c.expected) << c.label << ": " << toString(r) << " " << message;
  }
}

}  // namespace

// Resource constants are read from their blob's bytes in the signedness and
// format of their element type; a missing blob, or one whose size does not
// suit the type, is an error.
TEST_F(ReferenceEvaluatorTest, ResourceConstants) {
  struct Case {
    const char *type;
    const char *blob;      // nullptr: the resources section does not define it.
    TensorValue expected;  // Shape [-1]: the evaluation fails with `error`.
    const char *error;
  };
  // The zero-element tensor has a blob with no bytes and must succeed, unlike the last case, which
  // has no blob at all. In the i32 row the byte 80 comes last in its element and so is the most
  // significant one, giving the smallest i32.
  const Case cases[] = {
      {"tensor<2xi64>",
       "align(8) \"0xFFFFFFFFFFFFFFFF0000008000000000\"",
       {{2}, {-1, 2147483648.0}},
       ""},
      {"tensor<1xui64>", "align(8) \"0xFFFFFFFF00000000\"", {{1}, {4294967295.0}}, ""},
      {"tensor<2xi32>", "align(4) \"0x00000080FFFFFF7F\"", {{2}, {-2147483648.0, 2147483647}}, ""},
      {"tensor<2xi16>", "align(2) \"0xFFFF0080\"", {{2}, {-1, -32768}}, ""},
      {"tensor<2xf64>", "align(8) \"0x0000000000000080000000000000F83F\"", {{2}, {-0.0, 1.5}}, ""},
      {"tensor<1xf32>", "align(4) \"0x0000C0BF\"", {{1}, {-1.5}}, ""},
      {"tensor<0xi64>", "align(8) \"0x\"", {{0}, {}}, ""},
      {"tensor<2xi64>", nullptr, {{-1}, {}}, "a resource constant without data"},
  };
  for (const Case &c : cases) {
    std::string text = std::string("func.func @f() -> ") + c.type +
                       " {\n  %0 = tosa.const {values = dense_resource<r> : " + c.type +
                       "} : () -> " + c.type + "\n  func.return %0 : " + c.type + "\n}\n";
    // Without this section the constant still refers to `r`, but nothing defines its data. The
    // text must parse even so, as the expected error comes from evaluate().
    if (c.blob)
      text += std::string("resources {\n  r = ") + c.blob + "\n}\n";
    // run() does not reset the message on success, so text from an earlier failure would break the
    // comparison with an empty `error`.
    message.clear();
    TensorValue r = run(text, {});
    EXPECT_EQ(r, c.expected) << c.type << ": " << toString(r) << " " << message;
    // -0.0 == 0.0 holds, so the tensor comparison above cannot see a lost sign; the f64 case needs
    // this check. The guard skips results without elements, where front() would be undefined.
    if (!r.elements.empty()) {
      EXPECT_EQ(std::signbit(r.elements.front()), std::signbit(c.expected.elements.front()))
          << c.type;
    }
    EXPECT_EQ(message, c.error) << c.type;
  }

  // A blob that lost its last element after parsing.
  TensorValue r = run(R"(
func.func @f() -> tensor<2xi64> {
  %0 = tosa.const {values = dense_resource<r> : tensor<2xi64>} : () -> tensor<2xi64>
  func.return %0 : tensor<2xi64>
}
resources {
  r = align(8) "0x01000000000000000200000000000000"
})",
                      {});
  // Confirms that the constant reads correctly before its data is changed. It must stop the test
  // on failure, because `module` is null after a parse error and is dereferenced next.
  ASSERT_EQ(r, (TensorValue{{2}, {1, 2}})) << message;
  DenseResourceElementsAttr attr;
  module->getOperation()->walk([&](tosa::ConstOp op) {
    attr = ruda::cast<DenseResourceElementsAttr>(Attribute(op.getValues()));
  });
  // Stays null if the walk met no constant, and the next statements go through it.
  ASSERT_TRUE(attr);
  const int64_t one = 1;
  // Replaces the data behind the handle, so the constant already in the module sees it without
  // being parsed again. The new blob has 8 bytes where two i64 elements need 16.
  attr.getRawHandle().getResource()->setBlob(
      HeapAsmResourceBlob::allocateAndCopyInferAlign(ArrayRef<int64_t>(&one, 1)));
  func::FuncOp f;
  module->getOperation()->walk([&](func::FuncOp op) { f = op; });
  // Calls evaluate() directly because run() would parse a text again and replace the altered
  // module.
  EXPECT_TRUE(failed(evaluate(f, {}, message)));
  EXPECT_EQ(message, "a resource constant whose data does not match its type");
}
