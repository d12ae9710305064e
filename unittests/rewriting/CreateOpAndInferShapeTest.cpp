// CreateOpAndInferShape through each exported instance: the first result
// type is the join of the provisional type with what the operation infers,
// of the provisional element type and without encoding; a conflicting static
// size becomes dynamic, ranks that differ give an unranked tensor; when the
// inference fails the provisional type stays, encoding included. Each row
// prints the instance, the provisional type, the actual and the expected
// result type.
#include "tosa-transforms/TosaShapeKnowledge.h"

#include "RewritingTestSupport.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// The arguments stand for values known only by type, the constants for values that inference can
// read. The fixture finds both by position, so adding or reordering any of them shifts the indices
// in its accessors.
constexpr const char *kFunction = R"(
func.func @f(%in: tensor<2x3xf32>, %x4: tensor<1x4x4x3xf32>, %w: tensor<8x1x1x3xf32>,
             %zp: tensor<1xf32>, %unknown2: !tosa.shape<2>, %unknown4: !tosa.shape<4>) {
  %pad = tosa.const_shape {values = dense<[1, 1, 0, 2]> : tensor<4xindex>} : () -> !tosa.shape<4>
  %padc = tosa.const {values = dense<0.0> : tensor<1xf32>} : () -> tensor<1xf32>
  %bias = tosa.const {values = dense<0.0> : tensor<8xf32>} : () -> tensor<8xf32>
  %start = tosa.const_shape {values = dense<[0, 1]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %size = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  func.return
}
)";

// Holds one parsed function and hands out its values as operands. The tests create operations in
// that function's entry block, just before the return.
class CreateOpAndInferShapeTest : public ::testing::Test {
protected:
  CreateOpAndInferShapeTest() {
    // The dialects are loaded before parsing so that the func and tosa operations in the text are
    // recognised.
    context.loadDialect<func::FuncDialect, TosaDialect>();
    module = parseSourceString(kFunction, &context);
    EXPECT_TRUE(module) << diagnostics.str();
    Block &entry = module->getBody()->front().getRegion(0).front();
    for (BlockArgument arg : entry.getArguments())
      values.push_back(arg);
    // The return has no result and is skipped. The six arguments take indices 0 to 5, so the five
    // constants land on 6 to 10.
    for (Operation &op : entry)
      if (op.getNumResults() == 1)
        values.push_back(op.getResult(0));
  }

  // The function's arguments, then its constants, in order.
  Value in() { return values[0]; }
  Value x4() { return values[1]; }
  Value weight() { return values[2]; }
  Value zp() { return values[3]; }
  // This and unknown4 are block arguments with no defining constant, so shape inference cannot
  // learn their contents and has to fail.
  Value unknown2() { return values[4]; }
  Value unknown4() { return values[5]; }
  Value padding() { return values[6]; }
  Value padConst() { return values[7]; }
  // Returns the operation, not its result, because the conv2d calls below pass the bias as a
  // ConstOp.
  ConstOp bias() { return ruda::cast<ConstOp>(values[8].getDefiningOp()); }
  Value start() { return values[9]; }
  Value size() { return values[10]; }

  /// A builder right before the function's return.
  ImplicitLocOpBuilder builder() {
    Block &entry = module->getBody()->front().getRegion(0).front();
    // The location carries a name of its own, so an operation that took its location from
    // elsewhere, such as the parsed function, would be noticed.
    ImplicitLocOpBuilder b(NameLoc::get(StringAttr::get(&context, "created")), &context);
    b.setInsertionPoint(entry.getTerminator());
    return b;
  }

  Type type(StringRef text) {
    Type parsed = parseType(text, &context);
    EXPECT_TRUE(parsed) << text.str();
    return parsed;
  }

  // Members are destroyed in reverse order, so the module goes before the diagnostic handler and
  // the context it depends on. The handler also precedes the module so that it captures parse
  // errors.
  KovaContext context;
  CapturingDiagnosticHandler diagnostics{&context};
  OwningOpRef<ModuleOp> module;
  std::vector<Value> values;
};

TEST_F(CreateOpAndInferShapeTest, EachInstance) {
  // Builds through one instance with the provisional type; `failing` makes
  // the operation's inference fail (an unknown padding, slice start and
  // size, a permutation of another rank, an axis beyond the rank, a pad
  // array of three values).
  using Build = std::function<Operation *(ImplicitLocOpBuilder &, Type, bool failing)>;
  // The argument types help choose the instance being called, so the named locals and their exact
  // types matter here and in the builders below. Inlining them or dropping the const could select
  // a different instance.
  Build pad3 = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    Value input = in(), paddingValue = failing ? unknown4() : padding();
    const Value constant = padConst();
    return CreateOpAndInferShape<PadOp>(b, t, input, paddingValue, constant).getOperation();
  };
  Build pad2 = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    // The typed value, in place of a plain Value, is part of what sets this two-operand form apart
    // from pad3.
    kova::detail::TypedValue<TensorType> input = in();
    Value paddingValue = failing ? unknown4() : padding();
    return CreateOpAndInferShape<PadOp>(b, t, input, paddingValue).getOperation();
  };
  // Swapping the dimensions of the 2x3 input gives 3x2. The failing permutation has one entry for
  // an input of rank 2.
  Build transpose = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    Value input = in();
    DenseI32ArrayAttr perms =
        failing ? b.getDenseI32ArrayAttr({0}) : b.getDenseI32ArrayAttr({1, 0});
    return CreateOpAndInferShape<TransposeOp>(b, t, input, perms).getOperation();
  };
  // Reversing keeps the 2x3 shape whatever the valid axis; axis 5 lies outside rank 2.
  Build reverse = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    Value input = in();
    IntegerAttr axis = b.getI32IntegerAttr(failing ? 5 : 1);
    return CreateOpAndInferShape<ReverseOp>(b, t, input, axis).getOperation();
  };
  // A 1x1 kernel with stride 1 and no padding keeps the 4x4 image, and the eight filters set the
  // last dimension, giving 1x4x4x8. The failing pad array has three values where four are needed.
  Build conv = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    Value input = x4(), w = weight(), inputZp = zp(), weightZp = zp();
    ConstOp biasOp = bias();
    DenseI64ArrayAttr padArray =
        failing ? b.getDenseI64ArrayAttr({0, 0, 0}) : b.getDenseI64ArrayAttr({0, 0, 0, 0});
    DenseI64ArrayAttr stride = b.getDenseI64ArrayAttr({1, 1});
    DenseI64ArrayAttr dilation = b.getDenseI64ArrayAttr({1, 1});
    Type acc = b.getF32Type();
    return CreateOpAndInferShape<Conv2DOp>(b, t, input, w, biasOp, inputZp, weightZp, padArray,
                                           stride, dilation, acc)
        .getOperation();
  };
  // Starting at (0, 1) with size (2, 2) ends at column 3, just inside the 2x3 input, so the
  // inferred type is 2x2.
  Build slice = [&](ImplicitLocOpBuilder &b, Type t, bool failing) {
    Value input = in(), s = failing ? unknown2() : start(), n = failing ? unknown2() : size();
    return CreateOpAndInferShape<SliceOp>(b, t, input, s, n).getOperation();
  };

  struct Case {
    const char *instance;
    Build *build;
    bool failing;
    const char *provisional;
    const char *expected;
  };
  // The join works per dimension. For pad, ?x6 against the inferred 4x5 gives 4x?: the unknown
  // size takes 4, while 6 and 5 conflict. The element type comes from the provisional type, so an
  // i32 request stays i32 although the input is f32. In the failing rows the expected type equals
  // the provisional one.
  const Case cases[] = {
      // pad of 2x3 by (1, 1) and (0, 2): 4x5.
      {"pad, three operands", &pad3, false, "tensor<*xf32>", "tensor<4x5xf32>"},
      {"pad, three operands", &pad3, false, "tensor<4x?xf32>", "tensor<4x5xf32>"},
      {"pad, three operands", &pad3, false, "tensor<?x6xf32>", "tensor<4x?xf32>"},
      {"pad, three operands", &pad3, false, "tensor<?x?x?xf32>", "tensor<*xf32>"},
      {"pad, three operands", &pad3, false, "tensor<*xi32>", "tensor<4x5xi32>"},
      {"pad, three operands", &pad3, false, "tensor<4x5xf32, \"e\">", "tensor<4x5xf32>"},
      {"pad, three operands", &pad3, true, "tensor<?x5xf32, \"e\">", "tensor<?x5xf32, \"e\">"},
      {"pad, two operands", &pad2, false, "tensor<*xf32>", "tensor<4x5xf32>"},
      {"pad, two operands", &pad2, false, "tensor<5x?xf32>", "tensor<?x5xf32>"},
      {"pad, two operands", &pad2, true, "tensor<*xf32>", "tensor<*xf32>"},
      {"transpose", &transpose, false, "tensor<*xf32>", "tensor<3x2xf32>"},
      {"transpose", &transpose, false, "tensor<2x2xf32>", "tensor<?x2xf32>"},
      {"transpose", &transpose, true, "tensor<3x2xf32, \"e\">", "tensor<3x2xf32, \"e\">"},
      {"reverse", &reverse, false, "tensor<*xf32>", "tensor<2x3xf32>"},
      {"reverse", &reverse, false, "tensor<?x?xf32, \"e\">", "tensor<2x3xf32>"},
      {"reverse", &reverse, true, "tensor<?x?xf32, \"e\">", "tensor<?x?xf32, \"e\">"},
      {"conv2d", &conv, false, "tensor<*xf32>", "tensor<1x4x4x8xf32>"},
      {"conv2d", &conv, false, "tensor<1x4x4x9xf32>", "tensor<1x4x4x?xf32>"},
      {"conv2d", &conv, true, "tensor<*xf32>", "tensor<*xf32>"},
      {"slice", &slice, false, "tensor<*xf32>", "tensor<2x2xf32>"},
      {"slice", &slice, false, "tensor<2x2x2xf32>", "tensor<*xf32>"},
      {"slice", &slice, true, "tensor<?x2xf32, \"e\">", "tensor<?x2xf32, \"e\">"},
  };
  for (const Case &c : cases) {
    // A fresh builder for each row puts the insertion point back right before the return, after
    // all the constants, so every operand is defined before its use.
    ImplicitLocOpBuilder b = builder();
    Operation *op = (*c.build)(b, type(c.provisional), c.failing);
    ASSERT_TRUE(op);
    EXPECT_EQ(printType(op->getResult(0).getType()), c.expected)
        << c.instance << (c.failing ? " (failing inference)" : "") << ", provisional "
        << c.provisional;
    // Created at the builder's insertion point with its location.
    EXPECT_EQ(&*std::next(Block::iterator(op)), b.getInsertionBlock()->getTerminator())
        << c.instance;
    EXPECT_EQ(op->getLoc(), b.getLoc()) << c.instance;
    // Erasing the result keeps the rows independent. The pad constant that the two-operand form
    // creates stays in the block, which does no harm: the operands were collected in the
    // constructor, and the next operation still goes directly before the return.
    op->erase();
  }
  // Falling back to the provisional type is silent: even the rows whose inference fails must
  // report no diagnostic.
  EXPECT_EQ(diagnostics.str(), "");
}

// Looks at the operands and attributes of the created operations, which the type table above does
// not check.
TEST_F(CreateOpAndInferShapeTest, BuilderArguments) {
  ImplicitLocOpBuilder b = builder();
  // The two-operand pad creates its zero pad constant first.
  kova::detail::TypedValue<TensorType> input = in();
  Value paddingValue = padding();
  PadOp pad = CreateOpAndInferShape<PadOp>(b, type("tensor<*xf32>"), input, paddingValue);
  // The caller passes only the input and the padding, so the third operand can come only from the
  // helper.
  EXPECT_EQ(pad->getNumOperands(), 3u);
  EXPECT_TRUE(ruda::isa_and_present<ConstOp>(pad->getOperand(2).getDefiningOp()));

  // conv2d takes the bias constant's result and a cleared local-bound flag.
  Value xv = x4(), w = weight(), inputZp = zp(), weightZp = zp();
  ConstOp biasOp = bias();
  DenseI64ArrayAttr padArray = b.getDenseI64ArrayAttr({0, 0, 0, 0});
  DenseI64ArrayAttr ones = b.getDenseI64ArrayAttr({1, 1});
  Type acc = b.getF32Type();
  Conv2DOp conv = CreateOpAndInferShape<Conv2DOp>(b, type("tensor<*xf32>"), xv, w, biasOp, inputZp,
                                                  weightZp, padArray, ones, ones, acc);
  // The helper receives the ConstOp itself, and the convolution must use that constant's own
  // result, not a copy of it.
  EXPECT_EQ(conv->getOperand(2), biasOp.getResult());
  EXPECT_EQ(conv->getAttr("local_bound"), Attribute(b.getBoolAttr(false)));
  EXPECT_EQ(conv->getAttr("pad"), Attribute(padArray));
}

}  // namespace
