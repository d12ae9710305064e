// arith.constant (builders, fold, constant materialisation), through its C++
// interfaces.
#include "ModuleTest.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Verifier.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Follows one integer attribute through the constant operation: built with the builder, read back,
// folded, and materialised by the dialect from an attribute and a type. The module, builder and
// context come from the fixture base, so the tests keep no state of their own.
class ArithOpsTest : public ModuleTest<arith::ArithDialect> {};

TEST_F(ArithOpsTest, ConstantBuildsFoldsAndIsConstantLike) {
  TypedAttr value = builder.getI32IntegerAttr(7);
  auto constant = arith::ConstantOp::create(builder, builder.getUnknownLoc(), value);
  ASSERT_TRUE(constant);
  EXPECT_EQ(constant.getValueAttr(), value);
  EXPECT_EQ(constant->getResult(0).getType(), builder.getI32Type());
  EXPECT_TRUE(constant->hasTrait<OpTrait::ConstantLike>());
  // Nothing uses the result at this point; a user added above this line could change the answer.
  EXPECT_TRUE(isOpTriviallyDead(constant.getOperation()));
  EXPECT_TRUE(constant->getInherentAttr("value").has_value());

  ruda::SmallVector<OpFoldResult, 1> folded;
  // A constant has no operands, so the list of operand constants is empty. The fold must yield the
  // attribute rather than a value.
  ASSERT_TRUE(succeeded(constant->fold({}, folded)));
  ASSERT_EQ(folded.size(), 1u);
  EXPECT_EQ(folded[0].get<Attribute>(), Attribute(value));
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
}

TEST_F(ArithOpsTest, MaterializeConstant) {
  Dialect *dialect = context.getLoadedDialect("arith");
  ASSERT_TRUE(dialect);
  Location loc = builder.getUnknownLoc();
  Type i32 = builder.getI32Type();
  Attribute value = builder.getI32IntegerAttr(3);

  Operation *op = dialect->materializeConstant(builder, value, i32, loc);
  ASSERT_TRUE(op);
  auto constant = ruda::dyn_cast<arith::ConstantOp>(op);
  ASSERT_TRUE(constant);
  EXPECT_EQ(Attribute(constant.getValueAttr()), value);

  // No constant for a value of another type, or one without a type.
  EXPECT_FALSE(dialect->materializeConstant(builder, value, builder.getI64Type(), loc));
  EXPECT_FALSE(dialect->materializeConstant(builder, builder.getStringAttr("s"), i32, loc));
  // The static predicate has to agree with materializeConstant: 3 : i32 fits i32, a unit attribute
  // does not.
  EXPECT_TRUE(arith::ConstantOp::isBuildableWith(value, i32));
  EXPECT_FALSE(arith::ConstantOp::isBuildableWith(builder.getUnitAttr(), i32));
}

}  // namespace
