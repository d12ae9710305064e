// The optional decompositions checked numerically: every decomposed
// convolution computes, on sampled inputs, what the reference evaluator
// computes for the original operation.
#include "ReferenceEvaluator.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"
#include "tosa-transforms/RewritePatterns.h"

#include "kova/Rewrite/PatternMatch.h"

#include <string>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Each value test writes the text of a function holding one convolution and hands it to
// checkDecomposition, which parses it twice, runs the pass on one copy and evaluates both copies
// on the same sampled arguments. The tests contribute shapes, attributes and labels; result shapes
// are worked out by hand, since the text has to name them. In these tests the zero points are
// constants in the body and the other operands are function arguments. The last test takes another
// path: it calls one pattern directly and looks at the operations left in the module instead of at
// values.
class TosaOptionalDecompositionsTest : public ValidationTest {
protected:
  /// Decomposes the function of `text`, expects `opName` gone, and compares
  /// the values before and after on three sets of sampled inputs.
  void checkDecomposition(const std::string &text, const std::string &opName,
                          const std::string &label) {
    // The pass rewrites in place, so the original needs a module of its own to be evaluated
    // afterwards.
    OwningOpRef<ModuleOp> before = parse(text), after = parse(text);
    ASSERT_TRUE(before && after) << label;
    PassManager pm(&context);
    pm.addNestedPass<func::FuncOp>(createTosaOptionalDecompositionsPass());
    ASSERT_TRUE(succeeded(pm.run(after->getOperation()))) << label << diagnostics.str();
    // Without this check a pass that changed nothing would succeed, as equal graphs give equal
    // values. One leftover anywhere in the module sets the flag.
    bool left = false;
    after->getOperation()->walk(
        [&](Operation *op) { left |= op->getName().getStringRef() == opName; });
    EXPECT_FALSE(left) << label << ": not decomposed";
    func::FuncOp original, rewritten;
    // The handle is overwritten at each function, so it ends on the last one visited; the texts
    // here hold one function.
    before->getOperation()->walk([&](func::FuncOp f) { original = f; });
    after->getOperation()->walk([&](func::FuncOp f) { rewritten = f; });
    for (unsigned seed = 1; seed <= 3; ++seed) {
      // The arguments are drawn from the original's signature and feed both functions, so the pass
      // has to keep the argument types.
      auto args = sampleArguments(original, seed);
      ASSERT_TRUE(succeeded(args)) << label;
      std::string error;
      auto expected = evaluate(original, *args, error);
      ASSERT_TRUE(succeeded(expected)) << label << " before: " << error;
      auto actual = evaluate(rewritten, *args, error);
      ASSERT_TRUE(succeeded(actual)) << label << " after: " << error;
      ASSERT_EQ(expected->size(), 1u);
      ASSERT_EQ(actual->size(), 1u);
      // Compared with ==, without a tolerance, for f32 as well as for the integers.
      EXPECT_EQ(expected->front(), actual->front())
          << label << "\nexpected " << toString(expected->front()) << "\nactual   "
          << toString(actual->front());
    }
  }
};

// Each size is followed by an x and the element type closes the text: {2, 3} with i8 gives 2x3xi8,
// an empty list just i8.
std::string dims(std::initializer_list<int64_t> sizes, const std::string &element) {
  std::string text;
  for (int64_t s : sizes)
    text += std::to_string(s) + "x";
  return text + element;
}

// The pad runs from -(kernel - 1) to 2, which is kernel + 2 values. Kernels 1 to 4 thus give 3 + 4
// + 5 + 6 = 18 pads, and with 3 strides and 2 type sets there are 108 cases.
TEST_F(TosaOptionalDecompositionsTest, TransposeConvMatchesOriginal) {
  struct Types {
    const char *in, *acc, *zpIn, *zpWeight;
  };
  // i8 with non-zero zero points and an i32 accumulator; f32 throughout.
  const Types types[] = {{"i8", "i32", "3", "-2"}, {"f32", "f32", "0.0", "0.0"}};
  const int64_t n = 2, ih = 3, iw = 3, ic = 2, oc = 3;
  for (const Types &t : types)
    for (int64_t stride = 1; stride <= 3; ++stride)
      for (int64_t kernel = 1; kernel <= 4; ++kernel)
        for (int64_t pad = -(kernel - 1); pad <= 2; ++pad) {
          // out_pad (top, bottom, left, right); a stride of (s, s + 1) when
          // strided, so that both axes are told apart.
          int64_t sY = stride, sX = stride == 1 ? 1 : stride + 1;
          int64_t outPad[4] = {pad, 0, pad, 1};
          // For stride 2, kernel 3 and pad -2, oh = 2 * 2 - 2 + 0 + 3 = 5 and ow = 2 * 3 - 2 + 1 +
          // 3 = 8. At the lowest pad the height is 2 * sY + 1, so it stays positive.
          int64_t oh = (ih - 1) * sY + outPad[0] + outPad[1] + kernel;
          int64_t ow = (iw - 1) * sX + outPad[2] + outPad[3] + kernel;
          std::string e = t.in, acc = t.acc;
          // The weight is ordered output channels, height, width, input channels. As oc is 3 and
          // ic is 2, exchanging the two would give another type.
          std::string in = dims({n, ih, iw, ic}, e), w = dims({oc, kernel, kernel, ic}, e);
          std::string b = dims({oc}, acc), r = dims({n, oh, ow, oc}, acc);
          std::string text =
              "func.func @f(%x: tensor<" + in + ">, %w: tensor<" + w + ">, %b: tensor<" + b +
              ">) -> tensor<" + r + "> {\n" + "  %zi = tosa.const {values = dense<" + t.zpIn +
              "> : tensor<1x" + e + ">} : () -> tensor<1x" + e + ">\n" +
              "  %zw = tosa.const {values = dense<" + t.zpWeight + "> : tensor<1x" + e +
              ">} : () -> tensor<1x" + e + ">\n" +
              "  %0 = tosa.transpose_conv2d %x, %w, %b, %zi, %zw {acc_type = " + acc +
              ", out_pad = array<i64: " + std::to_string(outPad[0]) + ", " +
              std::to_string(outPad[1]) + ", " + std::to_string(outPad[2]) + ", " +
              std::to_string(outPad[3]) + ">, stride = array<i64: " + std::to_string(sY) + ", " +
              std::to_string(sX) + ">} : (tensor<" + in + ">, tensor<" + w + ">, tensor<" + b +
              ">, tensor<1x" + e + ">, tensor<1x" + e + ">) -> tensor<" + r + ">\n" +
              "  func.return %0 : tensor<" + r + ">\n}\n";
          checkDecomposition(text, "tosa.transpose_conv2d",
                             e + " stride " + std::to_string(stride) + " kernel " +
                                 std::to_string(kernel) + " out_pad " + std::to_string(pad));
        }
}

TEST_F(TosaOptionalDecompositionsTest, DepthwiseMatchesOriginal) {
  struct Case {
    const char *label, *in, *result, *zpIn, *zpWeight;
    int64_t pad[4];
  };
  const Case cases[] = {
      {"f32 without pad", "f32", "f32", "0.0", "0.0", {0, 0, 0, 0}},
      {"f32 with pad", "f32", "f32", "0.0", "0.0", {1, 0, 2, 1}},
      {"i8 to i32, zero points 3 and -2, without pad", "i8", "i32", "3", "-2", {0, 0, 0, 0}},
      {"i8 to i32, zero points 3 and -2, with pad", "i8", "i32", "3", "-2", {1, 2, 0, 1}},
      {"i8 to i32, zero zero points, with pad", "i8", "i32", "0", "0", {2, 2, 1, 1}},
  };
  const int64_t n = 2, h = 3, w = 4, c = 2, m = 3;
  for (const Case &k : cases) {
    std::string e = k.in, res = k.result;
    // The 1x1 kernel with stride and dilation 1 adds nothing, so the output is the padded input:
    // pads {1, 2, 0, 1} turn 3x4 into 6x5, with c * m = 6 channels.
    int64_t oh = h + k.pad[0] + k.pad[1], ow = w + k.pad[2] + k.pad[3];
    std::string in = dims({n, h, w, c}, e), wt = dims({1, 1, c, m}, e);
    std::string b = dims({c * m}, res), r = dims({n, oh, ow, c * m}, res);
    std::string text =
        "func.func @f(%x: tensor<" + in + ">, %w: tensor<" + wt + ">, %b: tensor<" + b +
        ">) -> tensor<" + r + "> {\n" + "  %zi = tosa.const {values = dense<" + k.zpIn +
        "> : tensor<1x" + e + ">} : () -> tensor<1x" + e + ">\n" +
        "  %zw = tosa.const {values = dense<" + k.zpWeight + "> : tensor<1x" + e +
        ">} : () -> tensor<1x" + e + ">\n" +
        "  %0 = tosa.depthwise_conv2d %x, %w, %b, %zi, %zw {acc_type = " + res +
        ", dilation = array<i64: 1, 1>, pad = array<i64: " + std::to_string(k.pad[0]) + ", " +
        std::to_string(k.pad[1]) + ", " + std::to_string(k.pad[2]) + ", " +
        std::to_string(k.pad[3]) + ">, stride = array<i64: 1, 1>} : (tensor<" + in + ">, tensor<" +
        wt + ">, tensor<" + b + ">, tensor<1x" + e + ">, tensor<1x" + e + ">) -> tensor<" + r +
        ">\n" + "  func.return %0 : tensor<" + r + ">\n}\n";
    checkDecomposition(text, "tosa.depthwise_conv2d", k.label);
  }
}

}  // namespace

namespace {

// The strided converter applied directly, without the greedy driver that
// erases what a decline leaves: a weight zero point held in an argument is
// only found after the weight padding's shape value was built, which stays
// behind without users while the convolution is untouched.
TEST_F(TosaOptionalDecompositionsTest, StridedDeclineLeavesWeightPadding) {
  // The result size follows from (4 - 1) * 2 + 0 + 0 + 3 = 9 on both axes.
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f(%x: tensor<1x4x4x3xi8>, %w: tensor<5x3x3x3xi8>, %b: tensor<5xi32>, %zw: tensor<1xi8>) -> tensor<1x9x9x5xi32> {
  %zi = tosa.const {values = dense<0> : tensor<1xi8>} : () -> tensor<1xi8>
  %0 = tosa.transpose_conv2d %x, %w, %b, %zi, %zw {acc_type = i32, out_pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 2, 2>} : (tensor<1x4x4x3xi8>, tensor<5x3x3x3xi8>, tensor<5xi32>, tensor<1xi8>, tensor<1xi8>) -> tensor<1x9x9x5xi32>
  func.return %0 : tensor<1x9x9x5xi32>
})");
  ASSERT_TRUE(module);
  RewritePatternSet patterns(&context);
  populateTosaDecomposeTransposeConv(&context, patterns);
  // The strided converter is taken by position below, so a change in the order of registration has
  // to be followed there.
  ASSERT_EQ(patterns.getNativePatterns().size(), 2u);
  TransposeConv2DOp conv;
  module->getOperation()->walk([&](TransposeConv2DOp op) { conv = op; });
  ASSERT_TRUE(conv);
  PatternRewriter rewriter(&context);
  // No driver sets the insertion point here. New operations go right before the convolution, which
  // fixes the order of the names compared below.
  rewriter.setInsertionPoint(conv);
  EXPECT_TRUE(failed(patterns.getNativePatterns()[1]->matchAndRewrite(conv, rewriter)));
  std::vector<std::string> left;
  module->getOperation()->walk([&](Operation *op) {
    if (op->getName().getStringRef().starts_with("tosa."))
      left.push_back(op->getName().getStringRef().str() + (op->use_empty() ? " unused" : ""));
  });
  const std::vector<std::string> expected = {"tosa.const", "tosa.const_shape unused",
                                             "tosa.transpose_conv2d"};
  EXPECT_EQ(left, expected);
}

}  // namespace
