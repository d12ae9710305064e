// The TOSA utilities: bit widths, constant shapes, rank alignment,
// zero-point and pad-constant tensors, the convolution zero-point queries,
// variable types and scatter-index uniqueness.
#include "TosaTestFixture.h"

#include "kova/Dialect/Tosa/TosaUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Shared base for the utility tests. The tests draw on the inherited context, builder and module,
// and build their operations directly through the builder instead of parsing whole modules.
// GoogleTest creates a new fixture object for each test, so operations counted in one test cannot
// come from another.
class TosaUtilsTest : public TosaModuleTest {
protected:
  // Set in the constructor, after the base class has made the context and before a test body
  // builds or parses anything.
  TosaUtilsTest() { context.allowUnregisteredDialects(); }
  /// The values of the tosa.const_shape defining `v`.
  static std::vector<int64_t> shapeValues(Value v) {
    ruda::SmallVector<int64_t> values;
    // EXPECT rather than ASSERT, because ASSERT macros can't be used in a function that returns a
    // value. A failed read is recorded and the comparison in the caller still runs.
    EXPECT_TRUE(getConstShapeValues(v.getDefiningOp(), values));
    return std::vector<int64_t>(values.begin(), values.end());
  }
  // Counts the operations directly in the module body, not those nested in regions. Taken before
  // and after a call, it shows whether the call left anything new behind.
  size_t numOps() { return module->getBody()->getOperations().size(); }
};

TEST_F(TosaUtilsTest, BitWidths) {
  struct WidthCase {
    const char *type;
    unsigned width;
  };
  // Width 0 is the answer for a type without a bit width of its own. Containers are not looked
  // through: tensor<2xf32> gives 0, not 32.
  const WidthCase cases[] = {
      {"i1", 1},
      {"i4", 4},
      {"si8", 8},
      {"ui16", 16},
      {"i48", 48},
      {"i64", 64},
      {"f16", 16},
      {"bf16", 16},
      {"f32", 32},
      {"f64", 64},
      {"f8E4M3FN", 8},
      {"f8E5M2", 8},
      {"f8E8M0FNU", 8},
      {"f6E2M3FN", 6},
      {"f6E3M2FN", 6},
      {"f4E2M1FN", 4},
      {"!tosa.mxint8", 8},
      {"index", 0},
      {"none", 0},
      {"tensor<2xf32>", 0},
      {"!tosa.shape<2>", 0},
      {"complex<f32>", 0},
  };
  for (const WidthCase &c : cases) {
    Type type = parseType(c.type, &context);
    // A type that failed to parse would be null, and a null type also has width 0, so without this
    // stop the rows expecting 0 could pass without testing their type.
    ASSERT_TRUE(type) << c.type;
    EXPECT_EQ(getBitWidth(type), c.width) << c.type;
  }
  EXPECT_EQ(getBitWidth(Type()), 0u);
}

TEST_F(TosaUtilsTest, ConstShapeValues) {
  // Seeded with recognisable values, so that a failing call which clears or extends the vector
  // shows up in the comparison below.
  ruda::SmallVector<int64_t> values = {9, 9, 9};
  EXPECT_FALSE(getConstShapeValues(nullptr, values));
  EXPECT_FALSE(
      getConstShapeValues(source(tensor({2}, builder.getF32Type())).getDefiningOp(), values));
  EXPECT_EQ(values, (ruda::SmallVector<int64_t>{9, 9, 9}));

  Value shape = getTosaConstShape(builder, loc(), ArrayRef<int64_t>({3, -1}));
  EXPECT_EQ(shape.getType(), shapeType::get(&context, 2));
  // A successful read replaces the old contents: the three 9s become {3, -1}. Appending would have
  // given five values.
  EXPECT_TRUE(getConstShapeValues(shape.getDefiningOp(), values));
  EXPECT_EQ(values, (ruda::SmallVector<int64_t>{3, -1}));
  EXPECT_TRUE(succeeded(verify(shape.getDefiningOp())));

  // An empty shape is a valid constant of type !tosa.shape<0>. Reading it succeeds and must empty
  // the vector, which still holds {3, -1} here.
  Value empty = getTosaConstShape(builder, loc(), ArrayRef<int64_t>());
  EXPECT_EQ(empty.getType(), shapeType::get(&context, 0));
  EXPECT_TRUE(getConstShapeValues(empty.getDefiningOp(), values));
  EXPECT_TRUE(values.empty());
}

TEST_F(TosaUtilsTest, EqualizeRanksReshapesTheLowerRankedValue) {
  Type f32 = builder.getF32Type();
  // Runs both argument orders, since either argument may be the one that needs the reshape.
  for (bool lowerFirst : {true, false}) {
    Value low = source(tensor({2, 3}, f32)), high = source(tensor({4, 5, 2, 3}, f32));
    Value a = lowerFirst ? low : high, b = lowerFirst ? high : low;
    // Both values are passed by reference, and the lower-ranked one is replaced by the result of a
    // new reshape. Sizes of 1 are added in front: {2, 3} against rank 4 becomes {1, 1, 2, 3}.
    ASSERT_TRUE(succeeded(EqualizeRanks(builder, loc(), a, b)));
    Value reshaped = lowerFirst ? a : b;
    // The higher-ranked argument must still be the very same value, not merely one of equal type.
    EXPECT_EQ(lowerFirst ? b : a, high);
    EXPECT_EQ(reshaped.getType(), tensor({1, 1, 2, 3}, f32));
    auto reshape = ruda::dyn_cast_if_present<ReshapeOp>(reshaped.getDefiningOp());
    ASSERT_TRUE(reshape);
    EXPECT_EQ(reshape.getInput1(), low);
    EXPECT_EQ(shapeValues(reshape.getShape()), (std::vector<int64_t>{1, 1, 2, 3}));
    EXPECT_TRUE(succeeded(verify(reshape)));
  }
}

TEST_F(TosaUtilsTest, EqualizeRanksEdgeCases) {
  Type f32 = builder.getF32Type();
  // Equal ranks: nothing to do.
  Value a = source(tensor({2}, f32)), b = source(tensor({3}, f32));
  // Read after both sources exist, so that a difference can come only from the call under test.
  size_t before = numOps();
  ASSERT_TRUE(succeeded(EqualizeRanks(builder, loc(), a, b)));
  EXPECT_EQ(numOps(), before);

  // A dynamic size is -1 in the shape operand and stays dynamic in the type.
  Value dyn = source(tensor({dynamicSize, 3}, f32)), c = source(tensor({1, 1, 1}, f32));
  // Rank 2 against rank 3 adds one leading 1, so {?, 3} becomes {1, ?, 3}.
  ASSERT_TRUE(succeeded(EqualizeRanks(builder, loc(), dyn, c)));
  EXPECT_EQ(dyn.getType(), tensor({1, dynamicSize, 3}, f32));
  EXPECT_EQ(shapeValues(ruda::cast<ReshapeOp>(dyn.getDefiningOp()).getShape()),
            (std::vector<int64_t>{1, -1, 3}));

  // A rank-0 value gains all dimensions.
  Value scalar = source(tensor({}, f32)), d = source(tensor({2, 2}, f32));
  ASSERT_TRUE(succeeded(EqualizeRanks(builder, loc(), scalar, d)));
  EXPECT_EQ(scalar.getType(), tensor({1, 1}, f32));

  // Unranked or non-tensor values: failure, nothing built, values unchanged.
  for (Type other : {Type(UnrankedTensorType::get(f32)), Type(shapeType::get(&context, 2))}) {
    Value u = source(other), r = source(tensor({2, 2}, f32));
    // Copies of the handles are needed because the call can overwrite its arguments. They let the
    // checks below detect a change made before the failure.
    Value u0 = u, r0 = r;
    before = numOps();
    EXPECT_TRUE(failed(EqualizeRanks(builder, loc(), r, u)));
    EXPECT_EQ(numOps(), before);
    EXPECT_EQ(u, u0);
    EXPECT_EQ(r, r0);
  }
}

TEST_F(TosaUtilsTest, ZeroPointAndPadConstTensors) {
  struct TensorCase {
    Type type;  // a tensor type or an element type
    int64_t value;
    Attribute expected;  // null: none can be made
  };
  Type i8 = builder.getIntegerType(8), ui8 = builder.getIntegerType(8, false);
  Type bf16 = builder.getBF16Type();
  // The input may be a tensor type or a bare element type, and the result has shape {1} either
  // way. The quantized row yields its i8 storage type. The value 200 exceeds the int8_t range, so
  // that row builds its expected value from a ui8 integer attribute.
  const TensorCase cases[] = {
      {tensor({1, 4}, i8), -3, DenseElementsAttr::get(tensor({1}, i8), ArrayRef<int8_t>({-3}))},
      {ui8, 200,
       DenseElementsAttr::get(tensor({1}, ui8),
                              ArrayRef<Attribute>(builder.getIntegerAttr(ui8, 200)))},
      {tensor({2}, bf16), 0, builder.getZeroAttr(tensor({1}, bf16))},
      {parseType("tensor<2x!quant.uniform<i8:f32, 0.5:3>>", &context), 3,
       DenseElementsAttr::get(tensor({1}, i8), ArrayRef<int8_t>({3}))},
      {mxint8Type::get(&context), 0, Attribute()},
      {builder.getIndexType(), 0, Attribute()},
  };
  for (const TensorCase &c : cases) {
    std::optional<Value> zp = createZeroPointTensor(builder, loc(), c.type, c.value);
    // A null expectation means that no constant exists for the element type, which is reported as
    // an empty optional.
    if (!c.expected) {
      EXPECT_FALSE(zp.has_value()) << print(c.type);
      continue;
    }
    ASSERT_TRUE(zp.has_value()) << print(c.type);
    auto constOp = ruda::dyn_cast_if_present<ConstOp>(zp->getDefiningOp());
    ASSERT_TRUE(constOp);
    // Comparing whole attributes checks the element type and the shape together with the number.
    EXPECT_EQ(Attribute(constOp.getValues()), c.expected) << print(c.type);
    EXPECT_TRUE(succeeded(verify(constOp))) << errors();
  }

  Value src = source(tensor({2, 2}, builder.getF16Type()));
  // The integer 5 becomes 5.0 in the source's element type, f16. The result has shape {1},
  // whatever the source's shape.
  Value padConst = createPadConstTensor(builder, loc(), src, 5);
  ASSERT_TRUE(padConst);
  EXPECT_EQ(padConst.getType(), tensor({1}, builder.getF16Type()));
  EXPECT_EQ(Attribute(ruda::cast<ConstOp>(padConst.getDefiningOp()).getValues()),
            Attribute(DenseElementsAttr::get(
                tensor({1}, builder.getF16Type()),
                ArrayRef<Attribute>(builder.getFloatAttr(builder.getF16Type(), 5.0)))));
  // Unlike the zero-point helper with its optional, this one signals failure with a null value,
  // both for an unsupported element type and for a null source.
  EXPECT_FALSE(
      createPadConstTensor(builder, loc(), source(tensor({2}, mxint8Type::get(&context))), 0));
  EXPECT_FALSE(createPadConstTensor(builder, loc(), Value(), 0));
}

TEST_F(TosaUtilsTest, ConvolutionZeroPoints) {
  Type f32 = builder.getF32Type(), i8 = builder.getIntegerType(8);
  auto constant = [&](const char *text) -> Value {
    auto attr = ruda::cast<ElementsAttr>(parseAttribute(text, &context));
    return ConstOp::create(builder, loc(), attr.getType(), attr);
  };
  // Builds a depthwise convolution whose other operands stay f32 whatever the zero points are. It
  // is never passed to verify here, so mismatched element types don't matter to the queries.
  auto conv = [&](Value inputZp, Value weightZp) {
    Value x = source(tensor({1, 2, 2, 1}, f32)), w = source(tensor({1, 1, 1, 1}, f32));
    Value b = source(tensor({1}, f32));
    ruda::SmallVector<int64_t> pad = {0, 0, 0, 0}, one = {1, 1};
    return DepthwiseConv2DOp::create(builder, loc(), tensor({1, 2, 2, 1}, f32), x, w, b, inputZp,
                                     weightZp, pad, one, one, f32);
  };

  struct ZeroPointCase {
    const char *value;  // the constant; null: a value of no constant
    std::optional<int64_t> expected;
  };
  // A constant has a readable zero point when it comes down to one whole number: -2.0 gives -2,
  // while 0.5 and the list [1, 2] fail. A splat counts as one value even with three elements.
  const ZeroPointCase cases[] = {
      {"dense<-3> : tensor<1xi8>", -3},
      {"dense<200> : tensor<1xui8>", 200},
      {"dense<7> : tensor<3xi16>", 7},  // a splat
      {"dense<[1, 2]> : tensor<2xi8>", std::nullopt},
      {"dense<0.0> : tensor<1xf32>", 0},
      {"dense<-2.0> : tensor<1xf16>", -2},
      {"dense<0.5> : tensor<1xf32>", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const ZeroPointCase &c : cases) {
    Value zp = c.value ? constant(c.value) : source(tensor({1}, i8));
    auto op = conv(zp, zp);
    FailureOr<int64_t> input = op.getInputZeroPoint(), weight = op.getWeightZeroPoint();
    if (c.expected) {
      // Has to stop the test on failure, since the next line dereferences the result.
      ASSERT_TRUE(succeeded(input)) << (c.value ? c.value : "non-constant");
      EXPECT_EQ(*input, *c.expected);
      ASSERT_TRUE(succeeded(weight));
      EXPECT_EQ(*weight, *c.expected);
    } else {
      EXPECT_TRUE(failed(input)) << (c.value ? c.value : "non-constant");
      EXPECT_TRUE(failed(weight));
    }
  }

  // A non-zero zero point only for 8-bit integer zero-point operands.
  struct VerifyCase {
    Type element;
    int64_t zp;
    bool ok;
  };
  // The element width decides, not the range of the value: -1 is accepted for ui8, while 5 is
  // refused for i16. Zero passes for i16 and f32 as well.
  const VerifyCase verifyCases[] = {
      {i8, 5, true},
      {builder.getIntegerType(8, false), -1, true},
      {builder.getI16Type(), 5, false},
      {builder.getI16Type(), 0, true},
      {f32, 0, true},
      {f32, 1, false},
  };
  for (const VerifyCase &c : verifyCases) {
    // Not a constant, because these checks take the zero point as an argument.
    Value zp = source(tensor({1}, c.element));
    auto op = conv(zp, zp);
    EXPECT_EQ(succeeded(op.verifyInputZeroPoint(c.zp)), c.ok) << print(c.element) << " " << c.zp;
    EXPECT_EQ(succeeded(op.verifyWeightZeroPoint(c.zp)), c.ok) << print(c.element) << " " << c.zp;
  }
  // The refused pairs above report through their return value alone and leave no diagnostic.
  EXPECT_EQ(errors(), "");
}

TEST_F(TosaUtilsTest, VariableType) {
  auto var =
      VariableOp::create(builder, loc(), "v", ArrayRef<int64_t>({2, 3}), builder.getF16Type());
  EXPECT_EQ(getVariableType(var), tensor({2, 3}, builder.getF16Type()));
  // An empty shape list describes a rank-0 tensor, not a missing shape.
  auto scalar = VariableOp::create(builder, loc(), "s", ArrayRef<int64_t>(), builder.getI8Type());
  EXPECT_EQ(getVariableType(scalar), tensor({}, builder.getI8Type()));
  // A null operation gives a null type.
  EXPECT_FALSE(getVariableType(VariableOp()));
}

TEST_F(TosaUtilsTest, UniqueScatterIndices) {
  struct IndicesCase {
    const char *type;    // the indices type
    const char *values;  // the constant indices
    bool unique;
  };
  // Each row along the last dimension is judged separately, so [0, 1, 2] may appear twice as a
  // row, but [2, 0, 2] repeats an index. The row length comes from the type column, which may be
  // less static than the constant: for tensor<2x?xi32> the values 0, 1, 1, 2 are one row and 1
  // repeats. In the i64 row, 4294967296 is 2^32, which would collide with 0 if cut to 32 bits.
  const IndicesCase cases[] = {
      {"tensor<2x3xi32>", "dense<[[0, 1, 2], [0, 1, 2]]> : tensor<2x3xi32>", true},
      {"tensor<2x3xi32>", "dense<[[0, 1, 2], [2, 0, 2]]> : tensor<2x3xi32>", false},
      {"tensor<1x3xi32>", "dense<[[5, 1, 5]]> : tensor<1x3xi32>", false},
      {"tensor<3x1xi32>", "dense<[[4], [4], [4]]> : tensor<3x1xi32>", true},
      {"tensor<2x3xi32>", "dense<1> : tensor<2x3xi32>", false},
      {"tensor<2x1xi32>", "dense<1> : tensor<2x1xi32>", true},
      {"tensor<*xi32>", "dense<[[0, 1], [1, 2]]> : tensor<2x2xi32>", false},
      {"tensor<0x3xi32>", "dense<> : tensor<0x3xi32>", true},
      // Values that differ only above 32 bits are different indices.
      {"tensor<1x2xi64>", "dense<[[4294967296, 0]]> : tensor<1x2xi64>", true},
      // Without a static last dimension all indices form one row.
      {"tensor<2x?xi32>", "dense<[[0, 1], [1, 2]]> : tensor<2x2xi32>", false},
      // Splats: a duplicate exactly when a row holds two indices. The large
      // ones would cost time and memory in proportion to their size if expanded.
      {"tensor<1x1xi32>", "dense<3> : tensor<1x1xi32>", true},
      {"tensor<*xi32>", "dense<3> : tensor<2x2xi32>", false},
      {"tensor<0x3xi32>", "dense<3> : tensor<0x3xi32>", true},
      {"tensor<1x100000000xi32>", "dense<7> : tensor<1x100000000xi32>", false},
      {"tensor<100000000x1xi32>", "dense<7> : tensor<100000000x1xi32>", true},
  };
  for (const IndicesCase &c : cases) {
    auto type = ruda::cast<ShapedType>(parseType(c.type, &context));
    auto values = ruda::cast<DenseIntElementsAttr>(parseAttribute(c.values, &context));
    EXPECT_EQ(hasUniqueConstantScatterIndices(type, values), c.unique) << c.values;
  }
}

}  // namespace
