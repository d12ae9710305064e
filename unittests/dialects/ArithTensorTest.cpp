// arith.constant (builders, fold, constant materialisation) and tensor.cast
// (the cast-compatibility rule), through their C++ interfaces.
#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace kova;

namespace {

// Builds constants and tensor casts in a module and checks their accessors, folding, cast rule and
// verification. The constructor loads both dialects before any of their operations is created and
// points the builder at the end of the module body, so what a test creates lands there and is
// covered when it verifies the module. The tests of materialisation and cast compatibility also
// ask for refusals, where no operation or a false answer is expected.
class ArithTensorTest : public ::testing::Test {
protected:
  ArithTensorTest() : builder(&context) {
    context.loadDialect<arith::ArithDialect, tensor::TensorDialect>();
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module->getBody());
  }

  // The order of these members matters: the builder is constructed from the context, and the
  // module is destroyed before the context that its operations belong to.
  KovaContext context;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
};

TEST_F(ArithTensorTest, ConstantBuildsFoldsAndIsConstantLike) {
  TypedAttr value = builder.getI32IntegerAttr(7);
  auto constant = arith::ConstantOp::create(builder, builder.getUnknownLoc(), value);
  ASSERT_TRUE(constant);
  EXPECT_EQ(constant.getValueAttr(), value);
  // No result type is passed to the builder; it comes from the attribute, here i32.
  EXPECT_EQ(constant->getResult(0).getType(), builder.getI32Type());
  EXPECT_TRUE(constant->hasTrait<OpTrait::ConstantLike>());
  // Holds because the result has no uses yet and the operation has no side effects.
  EXPECT_TRUE(isOpTriviallyDead(constant.getOperation()));
  EXPECT_TRUE(constant->getInherentAttr("value").has_value());

  ruda::SmallVector<OpFoldResult, 1> folded;
  // A constant has no operands, hence the empty list. Folding yields the attribute itself, not a
  // value.
  ASSERT_TRUE(succeeded(constant->fold({}, folded)));
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_EQ(folded[0].get<Attribute>(), Attribute(value));
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
}

TEST_F(ArithTensorTest, MaterializeConstant) {
  Dialect *dialect = context.getLoadedDialect("arith");
  ASSERT_TRUE(dialect);
  Location loc = builder.getUnknownLoc();
  Type i32 = builder.getI32Type();
  Attribute value = builder.getI32IntegerAttr(3);

  // Goes through the generic dialect hook, which returns a plain operation, so the cast below
  // checks which kind was built.
  Operation *op = dialect->materializeConstant(builder, value, i32, loc);
  ASSERT_TRUE(op);
  auto constant = ruda::dyn_cast<arith::ConstantOp>(op);
  ASSERT_TRUE(constant);
  EXPECT_EQ(Attribute(constant.getValueAttr()), value);

  // No constant for a value of another type, or one without a type.
  EXPECT_FALSE(dialect->materializeConstant(builder, value, builder.getI64Type(), loc));
  EXPECT_FALSE(dialect->materializeConstant(builder, builder.getStringAttr("s"), i32, loc));
  // Answers the same question as the hook without creating an operation: i32 matches the type of
  // the value, and a unit attribute has no type to match.
  EXPECT_TRUE(arith::ConstantOp::isBuildableWith(value, i32));
  EXPECT_FALSE(arith::ConstantOp::isBuildableWith(builder.getUnitAttr(), i32));
}

TEST_F(ArithTensorTest, CastCompatibility) {
  Type f32 = builder.getF32Type(), i32 = builder.getI32Type();
  Attribute encoding = builder.getStringAttr("enc");
  // A null element type stands for f32, and a null encoding means none.
  auto tensor = [&](ArrayRef<int64_t> shape, Type element = {}, Attribute enc = {}) -> Type {
    return RankedTensorType::get(shape, element ? element : f32, enc);
  };
  const int64_t dyn = ShapedType::kDynamic;
  struct Case {
    const char *name;
    Type from, to;
    bool compatible;
  };
  // Element types must agree, and two ranked tensors need equal ranks whose sizes agree or are
  // dynamic on at least one side. So 2x? casts to ?x3, while 2x3 to 2x4 fails on 3 against 4.
  // Encodings do not count, and types other than tensors are refused even when both are the same.
  const Case cases[] = {
      {"same", tensor({2, 3}), tensor({2, 3}), true},
      {"dynamic to static", tensor({dyn, 3}), tensor({2, 3}), true},
      {"static to dynamic", tensor({2, 3}), tensor({2, dyn}), true},
      {"dynamic both ways", tensor({2, dyn}), tensor({dyn, 3}), true},
      {"size differs", tensor({2, 3}), tensor({2, 4}), false},
      {"rank differs", tensor({2, 3}), tensor({2, 3, 1}), false},
      {"to unranked", tensor({2, 3}), UnrankedTensorType::get(f32), true},
      {"from unranked", UnrankedTensorType::get(f32), tensor({4}), true},
      {"element differs", tensor({2}), tensor({2}, i32), false},
      {"unranked element differs", UnrankedTensorType::get(f32), UnrankedTensorType::get(i32),
       false},
      {"encoding added", tensor({2}), tensor({2}, f32, encoding), true},
      {"encoding dropped", tensor({dyn}, f32, encoding), tensor({2}), true},
      {"scalar", f32, f32, false},
      {"vector", VectorType::get({2}, f32), tensor({2}), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tensor::CastOp::areCastCompatible(c.from, c.to), c.compatible) << c.name;
  // The list form rejects two inputs for one output, though each pair of types would be
  // compatible.
  EXPECT_FALSE(tensor::CastOp::areCastCompatible(TypeRange{tensor({2}), tensor({2})},
                                                 TypeRange{tensor({2})}));
}

TEST_F(ArithTensorTest, CastBuilderAndAccessors) {
  Location loc = builder.getUnknownLoc();
  Type f32 = builder.getF32Type();
  // The source has the static type of two f32 elements, so the cast below erases a known size,
  // which the compatibility rule allows.
  auto source = arith::ConstantOp::create(
      builder, loc, DenseElementsAttr::get(RankedTensorType::get({2}, f32), ArrayRef<float>{1, 2}));
  Type dynamic = RankedTensorType::get({ShapedType::kDynamic}, f32);
  auto cast = tensor::CastOp::create(builder, loc, dynamic, source->getResult(0));
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast.getSource(), source->getResult(0));
  EXPECT_EQ(cast.getDest().getType(), dynamic);
  // The cast is dead because nothing uses its result.
  EXPECT_TRUE(isOpTriviallyDead(cast.getOperation()));
  // Verifies the constant and the cast together, since both were inserted into this module.
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
}

}  // namespace
