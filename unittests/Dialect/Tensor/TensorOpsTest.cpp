// tensor.cast (the cast-compatibility rule, the builder and accessors),
// through its C++ interfaces.
#include "ModuleTest.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Checks the cast rule first on bare types and then on an operation built into a module. The
// compatibility table needs no operations: it makes pairs of types and asks the static query. The
// builder test makes a constant as the source, casts its result to a dynamic shape and verifies
// the whole module. The builder and the module come from the base fixture, which is given the two
// dialects used here.
class TensorOpsTest : public ModuleTest<arith::ArithDialect, tensor::TensorDialect> {};

TEST_F(TensorOpsTest, CastCompatibility) {
  Type f32 = builder.getF32Type(), i32 = builder.getI32Type();
  Attribute encoding = builder.getStringAttr("enc");
  // An element left out is a null type, which the lambda replaces with f32; an encoding left out
  // stays null.
  auto tensor = [&](ArrayRef<int64_t> shape, Type element = {}, Attribute enc = {}) -> Type {
    return RankedTensorType::get(shape, element ? element : f32, enc);
  };
  const int64_t dyn = ShapedType::kDynamic;
  struct Case {
    const char *name;
    Type from, to;
    bool compatible;
  };
  // Two sizes clash only when both are static and differ: 3 against 4 fails, while a dynamic size
  // matches either.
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
  // The list form also compares counts, so two inputs and one output are refused although the
  // types match.
  EXPECT_FALSE(tensor::CastOp::areCastCompatible(TypeRange{tensor({2}), tensor({2})},
                                                 TypeRange{tensor({2})}));
}

TEST_F(TensorOpsTest, CastBuilderAndAccessors) {
  Location loc = builder.getUnknownLoc();
  Type f32 = builder.getF32Type();
  auto source = arith::ConstantOp::create(
      builder, loc, DenseElementsAttr::get(RankedTensorType::get({2}, f32), ArrayRef<float>{1, 2}));
  Type dynamic = RankedTensorType::get({ShapedType::kDynamic}, f32);
  auto cast = tensor::CastOp::create(builder, loc, dynamic, source->getResult(0));
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast.getSource(), source->getResult(0));
  EXPECT_EQ(cast.getDest().getType(), dynamic);
  // This holds while nothing uses the cast's result; a user added above this line would make it
  // fail.
  EXPECT_TRUE(isOpTriviallyDead(cast.getOperation()));
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
}

}  // namespace
