// The operation classes' adaptors: named operand accessors over operands
// given apart from the operation (a ValueRange, an ArrayRef of values, of
// ValueRanges or of attributes), split into the row's groups by their count;
// the operation's attributes; and their use by a dialect conversion pattern.
#include "TosaTestFixture.h"

#include "kova/Transforms/DialectConversion.h"

#include <type_traits>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

static_assert(std::is_same_v<Conv2DOp::Adaptor, Conv2DOp::GenericAdaptor<ValueRange>>);
static_assert(std::is_same_v<OpConversionPattern<Conv2DOp>::OpAdaptor, Conv2DOp::Adaptor>);
static_assert(std::is_same_v<OpConversionPattern<ConcatOp>::OneToNOpAdaptor,
                             ConcatOp::GenericAdaptor<ArrayRef<ValueRange>>>);
// A single operand reads as an element of the range, a variadic group as a
// range.
static_assert(std::is_same_v<decltype(Conv2DOp::Adaptor(ValueRange(), nullptr).getInput()), Value>);
static_assert(
    std::is_same_v<decltype(ConcatOp::Adaptor(ValueRange(), nullptr).getInput1()), ValueRange>);
static_assert(std::is_same_v<
              decltype(ConcatOp::GenericAdaptor<ArrayRef<ValueRange>>({}, nullptr).getInput1()),
              ArrayRef<ValueRange>>);
static_assert(
    std::is_same_v<decltype(MulOp::GenericAdaptor<ArrayRef<ValueRange>>({}, nullptr).getShift()),
                   ValueRange>);

class TosaAdaptorTest : public TosaModuleTest {
protected:
  TosaAdaptorTest() { context.allowUnregisteredDialects(); }
  Type f32() { return builder.getF32Type(); }
  /// `n` distinct values, results of unregistered operations.
  std::vector<Value> values(unsigned n) {
    std::vector<Value> result;
    for (unsigned i = 0; i < n; ++i)
      result.push_back(source(tensor({2}, f32())));
    return result;
  }
  /// An unverified operation `name` with `numOperands` operands and one
  /// result, for adaptors that read only their groups.
  Operation *bare(StringRef name, unsigned numOperands) {
    OperationState state(loc(), name);
    state.addOperands(ValueRange(values(numOperands)));
    state.addTypes(tensor({2}, f32()));
    return builder.create(state);
  }
};

TEST_F(TosaAdaptorTest, NamedOperandsAndAttributes) {
  std::vector<Value> own = values(5);
  Conv2DOp conv =
      Conv2DOp::create(builder, loc(), RankedTensorType::get({1, 2, 2, 3}, f32()), own[0], own[1],
                       own[2], own[3], own[4], ArrayRef<int64_t>{0, 1, 0, 1},
                       ArrayRef<int64_t>{1, 2}, ArrayRef<int64_t>{3, 4}, f32());
  // The adaptor reads the operands it is given, not the operation's.
  std::vector<Value> given = values(5);
  Conv2DOp::Adaptor adaptor(ValueRange(given), conv);
  struct Case {
    const char *name;
    Value (Conv2DOp::Adaptor::*get)() const;
    unsigned position;
  };
  const Case cases[] = {
      {"input", &Conv2DOp::Adaptor::getInput, 0},
      {"weight", &Conv2DOp::Adaptor::getWeight, 1},
      {"bias", &Conv2DOp::Adaptor::getBias, 2},
      {"input_zp", &Conv2DOp::Adaptor::getInputZp, 3},
      {"weight_zp", &Conv2DOp::Adaptor::getWeightZp, 4},
  };
  for (const Case &c : cases)
    EXPECT_EQ((adaptor.*c.get)(), given[c.position]) << c.name;
  EXPECT_EQ(adaptor.getNumOperands(), 5u);
  // Attributes are the operation's, defaults included.
  EXPECT_EQ(adaptor.getStride(), (ArrayRef<int64_t>{1, 2}));
  EXPECT_EQ(adaptor.getDilation(), (ArrayRef<int64_t>{3, 4}));
  EXPECT_EQ(adaptor.getAccType(), f32());
  EXPECT_EQ(adaptor.getAccTypeAttr(), TypeAttr::get(f32()));
  EXPECT_FALSE(adaptor.getLocalBound());
  EXPECT_FALSE(adaptor.getLocalBoundAttr());
  EXPECT_EQ(adaptor.getLoc(), conv.getLoc());
}

// Fewer operands than groups: the missing groups read as null, never as an
// operand past the end.
TEST_F(TosaAdaptorTest, MissingOperandsReadAsNull) {
  std::vector<Value> given = values(3);
  Conv2DOp::Adaptor adaptor(ValueRange(given), bare("tosa.conv2d", 0));
  EXPECT_EQ(adaptor.getBias(), given[2]);
  EXPECT_FALSE(adaptor.getInputZp());
  EXPECT_FALSE(adaptor.getWeightZp());
  EXPECT_TRUE(adaptor.getODSOperands(4).empty());
  EXPECT_EQ(adaptor.getODSOperandIndexAndLength(4), (std::pair<unsigned, unsigned>(3, 0)));
}

// A variadic group takes what the single groups leave, wherever it stands.
TEST_F(TosaAdaptorTest, VariadicGroups) {
  std::vector<Value> v = values(4);
  struct Case {
    const char *label;
    unsigned numValues;  // operands of the leading values group
  };
  for (Case c : {Case{"one value", 1}, Case{"values with block scales", 2}}) {
    SCOPED_TRACE(c.label);
    ArrayRef<Value> given = ArrayRef<Value>(v).take_front(c.numValues + 2);
    RowGatherBlockScaledOp::GenericAdaptor<ArrayRef<Value>> adaptor(
        given, bare("tosa.row_gather_block_scaled", 0));
    EXPECT_EQ(adaptor.getValues(), given.take_front(c.numValues));
    EXPECT_EQ(adaptor.getIndices(), v[c.numValues]);
    EXPECT_EQ(adaptor.getRowCount(), v[c.numValues + 1]);
  }

  // A variadic group after a single one, and an empty variadic group.
  IfOp::GenericAdaptor<ArrayRef<Value>> withInputs(ArrayRef<Value>(v).take_front(3),
                                                   bare("tosa.cond_if", 0));
  EXPECT_EQ(withInputs.getCondition(), v[0]);
  EXPECT_EQ(withInputs.getInputList(), ArrayRef<Value>(v).slice(1, 2));
  IfOp::GenericAdaptor<ArrayRef<Value>> conditionOnly(ArrayRef<Value>(v).take_front(1),
                                                      bare("tosa.cond_if", 0));
  EXPECT_EQ(conditionOnly.getCondition(), v[0]);
  EXPECT_TRUE(conditionOnly.getInputList().empty());

  ConcatOp::Adaptor concat(ValueRange(v), bare("tosa.concat", 0));
  ValueRange inputs = concat.getInput1();
  ASSERT_EQ(inputs.size(), 4u);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(inputs[i], v[i]) << i;
}

// Other ranges: the values of a one-to-many conversion, the constant
// operands of a fold.
TEST_F(TosaAdaptorTest, RangesOfRangesAndOfAttributes) {
  std::vector<Value> v = values(3);
  std::vector<ValueRange> groups = {ValueRange(ArrayRef<Value>(v).take_front(2)),
                                    ValueRange(ArrayRef<Value>(v).drop_front(2))};
  MulOp::GenericAdaptor<ArrayRef<ValueRange>> oneToN(groups, bare("tosa.mul", 0));
  ValueRange first = oneToN.getInput1();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], v[0]);
  EXPECT_EQ(first[1], v[1]);
  ASSERT_EQ(oneToN.getInput2().size(), 1u);
  EXPECT_EQ(oneToN.getInput2()[0], v[2]);
  EXPECT_TRUE(oneToN.getShift().empty());

  Attribute one = builder.getI32IntegerAttr(1), two = builder.getI32IntegerAttr(2);
  std::vector<Attribute> constants = {one, Attribute(), two};
  MulOp::GenericAdaptor<ArrayRef<Attribute>> fold(constants, bare("tosa.mul", 0));
  EXPECT_EQ(fold.getInput1(), one);
  EXPECT_FALSE(fold.getInput2());
  EXPECT_EQ(fold.getShift(), two);
}

/// tosa.sub a, b => tosa.add b, a, built from the adaptor's named operands.
class SwapSubIntoAdd : public OpConversionPattern<SubOp> {
public:
  using OpConversionPattern::OpConversionPattern;
  LogicalResult matchAndRewrite(SubOp op, OpAdaptor adaptor,
                                ConversionPatternRewriter &rewriter) const override {
    rewriter.replaceOp(op, AddOp::create(rewriter, op.getLoc(), op.getType(), adaptor.getInput2(),
                                         adaptor.getInput1())
                               .getOperation());
    return success();
  }
};

TEST_F(TosaAdaptorTest, ConversionPatternsReadNamedOperands) {
  OwningOpRef<ModuleOp> parsed =
      parse(inFunction("%a: tensor<2xf32>, %b: tensor<2xf32>",
                       "  %0 = tosa.sub %a, %b : (tensor<2xf32>, tensor<2xf32>) -> tensor<2xf32>"));
  ASSERT_TRUE(parsed);
  ConversionTarget target(context);
  target.addLegalOp("builtin.module");
  target.addLegalDialect<TosaDialect, func::FuncDialect>();
  target.addIllegalOp("tosa.sub");
  RewritePatternSet patterns(&context);
  patterns.add<SwapSubIntoAdd>(&context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  ASSERT_TRUE(succeeded(applyFullConversion(parsed->getOperation(), target, frozen)));
  Operation *add = findOp(*parsed, "tosa.add");
  ASSERT_NE(add, nullptr);
  auto function = ruda::cast<func::FuncOp>(add->getParentOp());
  EXPECT_EQ(add->getOperand(0), function.getArgument(1));
  EXPECT_EQ(add->getOperand(1), function.getArgument(0));
  EXPECT_EQ(findOp(*parsed, "tosa.sub"), nullptr);
  EXPECT_EQ(errors(), "");
}

}  // namespace
