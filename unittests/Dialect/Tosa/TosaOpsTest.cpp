// TOSA operation classes: builders, accessors (malformed operations
// included), declared profile and extension groups, traits, side effects,
// folds and the constant materialiser.
#include "TosaTestFixture.h"

#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/SideEffectInterfaces.h"

#include <algorithm>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Builds TOSA operations in memory and checks what the classes report about them. Well-formed
// operations come from each class's `create` and are mostly passed to `verify`. Malformed ones,
// and the bare ones used for table-driven checks, come from `generic`, which goes by name alone.
// Tests that call `source` for an input value allow unregistered dialects on the context first;
// keep that order when adding a test. The shape folding suite further down derives from this
// fixture to reuse `generic`.
class TosaOpsTest : public TosaModuleTest {
protected:
  /// A registered operation `name` built generically, for malformed shapes.
  Operation *generic(StringRef name, ValueRange operands, TypeRange results,
                     ArrayRef<NamedAttribute> attrs = {}, unsigned regions = 0) {
    // Filling an `OperationState` by hand bypasses the typed builders, so no default operand,
    // attribute or region is added and operand counts are not tied to the operation's signature.
    // Nothing here calls `verify`; a test that needs a valid operation must do so itself.
    OperationState state(loc(), name);
    state.addOperands(operands);
    state.addTypes(results);
    state.addAttributes(attrs);
    // With the default of zero the operation has no regions at all, which differs from having
    // empty ones: `getThenGraph` is then null.
    for (unsigned i = 0; i < regions; ++i)
      state.addRegion();
    return builder.create(state);
  }
};

// Passes the same kinds of argument in different forms, as plain values, as attributes or left
// out, and reads them back through the accessors. The operations collected at the end are also
// verified, so their shapes have to be consistent and not merely plausible.
TEST_F(TosaOpsTest, TableBuildersTakeAttributesOrPlainValues) {
  context.allowUnregisteredDialects();
  Type f32 = builder.getF32Type();
  auto t4 = tensor({1, 4, 4, 2}, f32);
  // The weight is laid out as output channels, height, width, input channels. With a 1x1 kernel,
  // no padding and stride 1, each spatial size is (4 - 1 + 0) / 1 + 1 = 4, and the 3 output
  // channels give the 1x4x4x3 result used below.
  Value x = source(t4), w = source(tensor({3, 1, 1, 2}, f32)), zp = source(tensor({1}, f32));
  auto bias = ConstOp::create(builder, loc(), tensor({3}, f32),
                              DenseElementsAttr::get(tensor({3}, f32), ArrayRef<float>({0, 0, 0})));

  // Plain lists and a plain type; the bias given as its constant operation.
  ruda::SmallVector<int64_t> pad = {0, 0, 0, 0}, one = {1, 1};
  // The two `one` arguments are stride and dilation. The final `true` is the optional local bound,
  // given here as a plain bool.
  auto conv = Conv2DOp::create(builder, loc(), tensor({1, 4, 4, 3}, f32), x, w, bias, zp, zp, pad,
                               one, one, f32, true);
  // The builder was handed the `ConstOp` itself, so this checks that it was converted to the
  // operation's single result.
  EXPECT_EQ(conv.getBias(), bias.getResult());
  EXPECT_EQ(conv.getPad(), ArrayRef<int64_t>(pad));
  EXPECT_EQ(conv.getAccType(), f32);
  EXPECT_TRUE(conv.getLocalBound());
  EXPECT_TRUE(conv.getLocalBoundAttr());

  // The trailing optional attribute left out: nothing stored, the default read.
  auto conv2 =
      Conv2DOp::create(builder, loc(), tensor({1, 4, 4, 3}, f32), x, w, bias, zp, zp,
                       builder.getDenseI64ArrayAttr(pad), builder.getDenseI64ArrayAttr(one),
                       builder.getDenseI64ArrayAttr(one), TypeAttr::get(f32));
  // The `Attr` accessor tells an absent attribute (null) from a stored one, while the plain
  // accessor hides the difference behind the default. Both are checked, since a builder that
  // stored an explicit `false` would pass the second test alone.
  EXPECT_FALSE(conv2.getLocalBoundAttr());
  EXPECT_FALSE(conv2.getLocalBound());

  // An enumerator is stored; a null attribute is not.
  Value v = source(tensor({2}, f32));
  auto max = MaximumOp::create(builder, loc(), tensor({2}, f32), v, v, NanPropagationMode::IGNORE);
  EXPECT_EQ(max.getNanMode(), NanPropagationMode::IGNORE);
  auto min = MinimumOp::create(builder, loc(), tensor({2}, f32), v, v);
  // Leaving out the mode must behave like the absent local bound above: a null attribute, read as
  // PROPAGATE.
  EXPECT_FALSE(min.getNanModeAttr());
  EXPECT_EQ(min.getNanMode(), NanPropagationMode::PROPAGATE);
  auto clamp = ClampOp::create(builder, loc(), tensor({2}, f32), v, builder.getF32FloatAttr(0),
                               builder.getF32FloatAttr(6), NanPropagationModeAttr());
  // Looks the attribute up by name on the operation, so the check does not depend on the typed
  // accessor treating a null attribute correctly.
  EXPECT_FALSE(clamp->getAttr("nan_mode"));
  EXPECT_EQ(clamp.getMaxVal(), builder.getF32FloatAttr(6));

  // Integers and lists of i32 for their kinds; variadic groups as ranges.
  auto argmax = ArgMaxOp::create(builder, loc(), tensor({4}, builder.getI32Type()),
                                 source(tensor({3, 4}, f32)), 0u, NanPropagationMode::PROPAGATE);
  // The plain `0u` must be stored as an i32 attribute. The width matters: an i64 `axis` is read as
  // absent, as the malformed argmax in a later test shows.
  EXPECT_EQ(argmax.getAxisAttr().getType(), builder.getI32Type());
  EXPECT_EQ(argmax.getAxis(), 0u);
  auto transpose = TransposeOp::create(builder, loc(), tensor({2, 1}, f32),
                                       source(tensor({1, 2}, f32)), ArrayRef<int32_t>({1, 0}));
  // Result dimension i takes input dimension perms[i], so {1, 0} turns 1x2 into 2x1.
  EXPECT_EQ(transpose.getPerms(), ArrayRef<int32_t>({1, 0}));
  auto concat = ConcatOp::create(builder, loc(), tensor({4}, f32), ValueRange{v, v}, 0);
  // Both operands belong to one variadic group, so `getInput1` yields a range. Two inputs of
  // length 2 joined along axis 0 give the length 4 of the result type.
  EXPECT_EQ(concat.getInput1().size(), 2u);

  // Plain values of the variable's attributes.
  auto var = VariableOp::create(builder, loc(), "v", ArrayRef<int64_t>({2, 3}), f32);
  EXPECT_EQ(var.getSymName(), "v");
  // `getType` on a variable is the element type; the shape {2, 3} is kept apart from it.
  EXPECT_EQ(var.getType(), f32);
  EXPECT_FALSE(var.getInitialValue());

  // Regions are created empty.
  auto ifOp = IfOp::create(builder, loc(), TypeRange{t4}, source(tensor({}, builder.getI1Type())),
                           ValueRange{x});
  // The regions exist but hold no block, so the pointer is non-null while the region is empty.
  // This operation is not in the list verified below.
  ASSERT_NE(ifOp.getThenGraph(), nullptr);
  EXPECT_TRUE(ifOp.getThenGraph()->empty());
  EXPECT_EQ(ifOp->getNumRegions(), 2u);

  // Runs last so that one loop covers the results of all these builder forms. On failure the
  // collected diagnostics are printed.
  for (Operation *op : {conv.getOperation(), conv2.getOperation(), max.getOperation(),
                        min.getOperation(), clamp.getOperation(), argmax.getOperation(),
                        transpose.getOperation(), concat.getOperation(), var.getOperation()})
    EXPECT_TRUE(succeeded(verify(op))) << errors();
}

TEST_F(TosaOpsTest, GenericAndImplicitLocationBuilders) {
  context.allowUnregisteredDialects();
  Type f32 = builder.getF32Type();
  Value v = source(tensor({2}, f32));
  NamedAttribute attrs[] = {builder.getNamedAttr("round", builder.getBoolAttr(true))};
  // This form takes result types, operands and named attributes as lists, so the `round` attribute
  // is matched by its name and not by an argument position.
  auto shift = ArithmeticRightShiftOp::create(builder, loc(), TypeRange{tensor({2}, f32)},
                                              ValueRange{v, v}, attrs);
  EXPECT_TRUE(shift.getRound());

  // The location is held by the builder, so the `create` calls below take none. The line and
  // column are arbitrary, chosen only to be recognisable in the comparison.
  ImplicitLocOpBuilder implicit(builder.getFileLineColLoc("f", 3, 4), builder);
  auto abs = AbsOp::create(implicit, tensor({2}, f32), v);
  EXPECT_EQ(abs->getLoc(), implicit.getLoc());
  // The shape helper accepts this builder too. The target {2, 1} keeps the element count of the
  // input, 2 * 1 = 2.
  Value shape = getTosaConstShape(implicit, ArrayRef<int64_t>({2, 1}));
  auto reshape = ReshapeOp::create(implicit, tensor({2, 1}, f32), v, shape);
  EXPECT_EQ(reshape.getShape(), shape);
}

// Uses the `PadOp` builder that takes no pad constant and checks that it inserts one. A float and
// an integer element type are both tried because the zero has to be of the input's own element
// type.
TEST_F(TosaOpsTest, PadWithoutPadConstantCreatesAZero) {
  context.allowUnregisteredDialects();
  for (Type element : {Type(builder.getF16Type()), Type(builder.getIntegerType(8))}) {
    Value input = source(tensor({2, 3}, element));
    // Padding is listed as a before and after pair for each dimension: 2 + 1 + 1 = 4 rows and 3 +
    // 0 + 0 = 3 columns, hence the 4x3 result.
    Value padding = getTosaConstShape(builder, loc(), ArrayRef<int64_t>({1, 1, 0, 0}));
    auto pad = PadOp::create(builder, loc(), tensor({4, 3}, element), input, padding);
    ASSERT_EQ(pad->getNumOperands(), 3u);
    // The cast tolerates a null defining operation, so a pad constant that is not produced by a
    // `ConstOp` fails the assertion instead of crashing the test.
    auto padConst = ruda::dyn_cast_if_present<ConstOp>(pad.getPadConst().getDefiningOp());
    ASSERT_TRUE(padConst);
    EXPECT_EQ(padConst.getType(), tensor({1}, element));
    EXPECT_EQ(padConst.getValues(), builder.getZeroAttr(tensor({1}, element)));
    // The new constant must precede the pad in the block, since an operand has to be defined
    // before it is used.
    EXPECT_TRUE(padConst->isBeforeInBlock(pad));
    EXPECT_TRUE(succeeded(verify(pad))) << errors();
  }
}

// Accessors must return null, empty or default values when operands, attributes or regions are
// missing, instead of reading past the end. These operations are deliberately invalid and never
// verified; the casts succeed because they depend on the operation's name and not on its shape.
TEST_F(TosaOpsTest, AccessorsOfMalformedOperationsStayInBounds) {
  context.allowUnregisteredDialects();
  Type f32 = builder.getF32Type();
  Value v = source(tensor({2}, f32));

  // Two operands where five are expected, no attributes.
  auto conv = ruda::cast<Conv2DOp>(generic("tosa.conv2d", {v, v}, {tensor({2}, f32)}));
  EXPECT_EQ(conv.getInput(), v);
  EXPECT_FALSE(conv.getBias());
  EXPECT_FALSE(conv.getWeightZp());
  // Group 4 would start at operand 4, but only two exist, so the start is held at the operand
  // count and the length is 0. The pair stays usable as an empty range.
  EXPECT_EQ(conv.getODSOperandIndexAndLength(4), std::make_pair(2u, 0u));
  EXPECT_TRUE(conv.getStride().empty());
  EXPECT_FALSE(conv.getStrideAttr());
  EXPECT_FALSE(conv.getAccType());
  // A zero point can be read only from a constant operand. With the operand missing, the query and
  // the check built on it report failure rather than dereference a null value.
  EXPECT_TRUE(failed(conv.getInputZeroPoint()));
  EXPECT_TRUE(failed(conv.getWeightZeroPoint()));
  EXPECT_TRUE(failed(conv.verifyWeightZeroPoint(1)));

  // An attribute of the wrong kind reads as absent.
  auto argmax = ruda::cast<ArgMaxOp>(
      generic("tosa.argmax", {v}, {tensor({}, f32)},
              {builder.getNamedAttr("axis", builder.getI64IntegerAttr(1)),
               builder.getNamedAttr("nan_mode", builder.getStringAttr("IGNORE"))}));
  // `axis` is i64 where i32 is expected, and `nan_mode` is a string instead of the enum attribute.
  // The value 1 must therefore not leak through: the plain accessors fall back to 0 and PROPAGATE.
  EXPECT_FALSE(argmax.getAxisAttr());
  EXPECT_EQ(argmax.getAxis(), 0u);
  EXPECT_EQ(argmax.getNanMode(), NanPropagationMode::PROPAGATE);

  // No regions, no results, no operands.
  auto ifOp = ruda::cast<IfOp>(generic("tosa.cond_if", {}, {}));
  // Without regions the accessors return a null pointer, so callers working on unverified
  // operations have to test it before looking for blocks.
  EXPECT_EQ(ifOp.getThenGraph(), nullptr);
  EXPECT_EQ(ifOp.getElseGraph(), nullptr);
  EXPECT_FALSE(ifOp.getCondition());
  EXPECT_TRUE(ifOp.getInputList().empty());
  auto concat = ruda::cast<ConcatOp>(generic("tosa.concat", {}, {}));
  EXPECT_TRUE(concat.getInput1().empty());
  EXPECT_FALSE(concat.getOutput());
  EXPECT_FALSE(concat.getType());
  auto rowGather =
      ruda::cast<RowGatherBlockScaledOp>(generic("tosa.row_gather_block_scaled", {v}, {}));
  // Group 0 is variadic and groups 1 and 2 take one operand each. With a single operand the
  // variadic share would be 1 - 2, which is held at 0. Group 1 then gets operand 0, and group 2
  // starts at 1 with nothing left.
  EXPECT_EQ(rowGather.getODSOperandIndexAndLength(0), std::make_pair(0u, 0u));
  EXPECT_EQ(rowGather.getODSOperandIndexAndLength(1), std::make_pair(0u, 1u));
  EXPECT_EQ(rowGather.getODSOperandIndexAndLength(2), std::make_pair(1u, 0u));
  EXPECT_FALSE(rowGather.getRowCount());
  // A group index beyond the last group also gives an empty range at the end of the operands.
  EXPECT_EQ(rowGather.getODSOperandIndexAndLength(7), std::make_pair(1u, 0u));
  EXPECT_TRUE(rowGather.getOutput().empty());

  auto var = ruda::cast<VariableOp>(generic("tosa.variable", {}, {}));
  EXPECT_FALSE(var.getVarShape());
  // The variable type is derived from attributes, so without them it is null; the name reads as an
  // empty string.
  EXPECT_FALSE(getVariableType(var));
  EXPECT_EQ(var.getSymName(), "");
}

// Checks how operands are divided when a group has a variable size: the variadic group takes what
// the single-operand groups leave over.
TEST_F(TosaOpsTest, OperandGroups) {
  context.allowUnregisteredDialects();
  Type f32 = builder.getF32Type();
  Value v = source(tensor({2}, f32)), c = source(tensor({}, builder.getI1Type()));
  auto ifOp = IfOp::create(builder, loc(), TypeRange{tensor({2}, f32), tensor({2}, f32)}, c,
                           ValueRange{v, v, v});
  // Four operands less the one condition leave three for the inputs, starting at index 1. Both
  // results fall into the only result group.
  EXPECT_EQ(ifOp.getODSOperandIndexAndLength(0), std::make_pair(0u, 1u));
  EXPECT_EQ(ifOp.getODSOperandIndexAndLength(1), std::make_pair(1u, 3u));
  EXPECT_EQ(ifOp.getODSResultIndexAndLength(0), std::make_pair(0u, 2u));
  EXPECT_EQ(ifOp.getCondition(), c);

  Type f8 = builder.getFloat8E4M3FNType();
  Value values = source(tensor({1, 4, 2, 32}, f8)), scales = source(tensor({1, 4, 2, 1}, f8));
  Value indices = source(tensor({1, 3}, builder.getI32Type()));
  Value rows = source(tensor({1}, builder.getI32Type()));
  auto gather = RowGatherBlockScaledOp::create(
      builder, loc(), TypeRange{tensor({1, 3, 2, 32}, f8), tensor({1, 3, 2, 1}, f8)},
      ValueRange{values, scales}, indices, rows, BlockSize::BLOCK_SIZE_32);
  // Here the variadic group comes first, so its size shifts the others: 4 operands less 2 single
  // ones give it 2, placing the indices at 2 and the row count at 3. Without the scales, the row
  // count would be operand 2.
  EXPECT_EQ(gather.getODSOperandIndexAndLength(0), std::make_pair(0u, 2u));
  EXPECT_EQ(gather.getODSOperandIndexAndLength(1), std::make_pair(2u, 1u));
  EXPECT_EQ(gather.getODSOperandIndexAndLength(2), std::make_pair(3u, 1u));
  EXPECT_EQ(gather.getODSResultIndexAndLength(0), std::make_pair(0u, 2u));
  EXPECT_EQ(gather.getIndices(), indices);
  EXPECT_EQ(gather.getRowCount(), rows);
  EXPECT_EQ(gather.getBlockSize(), BlockSize::BLOCK_SIZE_32);
}

// Names of the declared groups; "-" for no group.
std::string groupNames(ruda::SmallVector<ArrayRef<Profile>> groups) {
  // Only an empty list of groups gives "-"; a list of groups that have no members would give an
  // empty string. Group boundaries are lost in the text, so a comparison covers members and their
  // order, not how they are grouped.
  if (groups.empty())
    return "-";
  std::string text;
  for (ArrayRef<Profile> g : groups)
    for (Profile p : g) {
      if (!text.empty())
        text += ' ';
      text += stringifyProfile(p).str();
    }
  return text;
}
std::string groupNames(ruda::SmallVector<ArrayRef<Extension>> groups) {
  // Same format as the profile overload, so one table can hold both expectations as plain strings.
  if (groups.empty())
    return "-";
  std::string text;
  for (ArrayRef<Extension> g : groups)
    for (Extension e : g) {
      if (!text.empty())
        text += ' ';
      text += stringifyExtension(e).str();
    }
  return text;
}

TEST_F(TosaOpsTest, DeclaredProfilesAndExtensions) {
  // From the compliance tables (distinct members in order of first
  // appearance), and for unlisted operations from the reference.
  struct GroupCase {
    const char *op;
    // Expected output of `groupNames`, compared as text: a change in the order of the declared
    // names fails the test just as a missing name does.
    const char *profiles;
    const char *extensions;
  };
  const GroupCase cases[] = {
      {"tosa.conv2d", "pro_int pro_fp", "int4 int16 fp8e4m3 fp8e5m2 bf16"},
      {"tosa.argmax", "pro_int pro_fp", "int16 int64 fp8e4m3 fp8e5m2 bf16"},
      {"tosa.rescale", "pro_int", "int16"},
      {"tosa.const", "pro_int pro_fp", "int4 int16 int64 fp8e4m3 fp8e5m2 bf16 mxfp"},
      {"tosa.cast_to_block_scaled", "-", "mxfp bf16"},
      {"tosa.logical_and", "pro_int pro_fp", "-"},
      {"tosa.dim", "-", "shape fp8e4m3 fp8e5m2 bf16 mxfp int64"},
      {"tosa.conv2d_block_scaled", "-", "mxfp_conv"},
      {"tosa.variable_read", "pro_int pro_fp", "variable"},
      {"tosa.fft2d", "-", "fft"},
      {"tosa.cond_if", "-", "controlflow"},
      {"tosa.while_loop", "-", "controlflow"},
      {"tosa.const_shape", "pro_int pro_fp", "-"},
      {"tosa.custom", "pro_int pro_fp", "-"},
      {"tosa.slice_shape", "-", "shape"},
      {"tosa.assert_equal_shape", "-", "shape"},
      {"tosa.reshape_block_scaled", "-", "mxfp"},
      {"tosa.yield", "-", "-"},
  };
  for (const GroupCase &c : cases) {
    // The operation has no operands, results or attributes, so the interfaces are queried on what
    // is declared for its name alone.
    Operation *op = generic(c.op, {}, {});
    auto profiles = ruda::dyn_cast<QueryProfileInterface>(op);
    auto extensions = ruda::dyn_cast<QueryExtensionInterface>(op);
    // Both interfaces are required even of operations that declare no group, such as `tosa.yield`,
    // which answers with empty lists.
    ASSERT_TRUE(profiles && extensions) << c.op;
    EXPECT_EQ(groupNames(profiles.getProfiles()), c.profiles) << c.op;
    EXPECT_EQ(groupNames(extensions.getExtensions()), c.extensions) << c.op;
  }
}

TEST_F(TosaOpsTest, TraitsByFamily) {
  std::vector<std::string> elementwise, sameRank, shapeOps, constants, nonTosa;
// The macro is expanded once for each row of the included table, so a new row is tested without
// editing this block. It then has to appear in the expected lists for each trait it carries.
// `drop_front(5)` removes the five characters of "tosa.".
#define TOSA_OP(Class, ...)                                                 \
  {                                                                         \
    Operation *op = generic(Class::getOperationName(), {}, {});             \
    if (!ruda::isa<TosaOp>(op))                                             \
      nonTosa.push_back(Class::getOperationName().str());                   \
    if (op->hasTrait<OpTrait::tosa::TosaElementwiseOperator>())             \
      elementwise.push_back(Class::getOperationName().drop_front(5).str()); \
    if (op->hasTrait<OpTrait::SameOperandsAndResultRank>())                 \
      sameRank.push_back(Class::getOperationName().drop_front(5).str());    \
    if (op->hasTrait<OpTrait::tosa::TosaShapeOperator>())                   \
      shapeOps.push_back(Class::getOperationName().drop_front(5).str());    \
    if (op->hasTrait<OpTrait::ConstantLike>())                              \
      constants.push_back(Class::getOperationName().drop_front(5).str());   \
  }
#include "kova/Dialect/Tosa/TosaOps.def"
  // Sorting a copy makes the comparison independent of table order, while duplicates are kept and
  // would show up as a mismatch.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_TRUE(nonTosa.empty());
  // activation, elementwise-unary/binary/ternary, comparison, and cast; not
  // mul, negate or table.
  EXPECT_EQ(sorted(elementwise), sorted({"clamp",
                                         "erf",
                                         "sigmoid",
                                         "tanh",
                                         "add",
                                         "arithmetic_right_shift",
                                         "bitwise_and",
                                         "bitwise_or",
                                         "bitwise_xor",
                                         "intdiv",
                                         "logical_and",
                                         "logical_left_shift",
                                         "logical_right_shift",
                                         "logical_or",
                                         "logical_xor",
                                         "maximum",
                                         "minimum",
                                         "pow",
                                         "sub",
                                         "abs",
                                         "bitwise_not",
                                         "ceil",
                                         "clz",
                                         "cos",
                                         "exp",
                                         "floor",
                                         "log",
                                         "logical_not",
                                         "reciprocal",
                                         "rsqrt",
                                         "sin",
                                         "select",
                                         "equal",
                                         "greater",
                                         "greater_equal",
                                         "cast"}));
  // These are the elementwise operations with one input, except `cast`.
  EXPECT_EQ(sorted(sameRank),
            sorted({"clamp", "erf", "sigmoid", "tanh", "abs", "bitwise_not", "ceil", "clz", "cos",
                    "exp", "floor", "log", "logical_not", "reciprocal", "rsqrt", "sin"}));
  EXPECT_EQ(
      sorted(shapeOps),
      sorted({"add_shape", "assert_equal_shape", "concat_shape", "div_ceil_shape",
              "div_floor_shape", "exp2_shape", "log2_ceil_shape", "log2_floor_shape", "max_shape",
              "min_shape", "mod_shape", "mul_shape", "slice_shape", "sub_shape"}));
  // `const_shape` is listed here and not among the shape operators above, so code that looks for
  // shape operators by trait does not find it.
  EXPECT_EQ(sorted(constants), sorted({"const", "const_shape"}));
}

TEST_F(TosaOpsTest, SideEffects) {
  context.allowUnregisteredDialects();
  Type f32 = builder.getF32Type();
  Value v = source(tensor({2}, f32));
  // Nothing uses the result and the operation has no effects, so it may be erased. This is the
  // contrast for the checks that follow.
  EXPECT_TRUE(isOpTriviallyDead(AbsOp::create(builder, loc(), tensor({2}, f32), v)));
  auto read = VariableReadOp::create(builder, loc(), tensor({2}, f32), "v");
  EXPECT_FALSE(isMemoryEffectFree(read));
  // A read whose result is unused is still kept, because it counts as having an effect.
  EXPECT_FALSE(isOpTriviallyDead(read));
  EXPECT_FALSE(isMemoryEffectFree(VariableWriteOp::create(builder, loc(), v, "v")));
  EXPECT_FALSE(
      isMemoryEffectFree(VariableOp::create(builder, loc(), "v", ArrayRef<int64_t>({2}), f32)));
  EXPECT_FALSE(isMemoryEffectFree(
      CustomOp::create(builder, loc(), TypeRange{}, ValueRange{v}, "o", "d", "")));

  // Control flow has the effects of its bodies.
  OwningOpRef<ModuleOp> parsed =
      parse(inFunction("%c: tensor<i1>, %a: tensor<2xf32>",
                       "  %r = \"tosa.cond_if\"(%c, %a) ({\n"
                       "  ^bb0(%x: tensor<2xf32>):\n"
                       "    \"tosa.yield\"(%x) : (tensor<2xf32>) -> ()\n"
                       "  }, {\n"
                       "  ^bb0(%y: tensor<2xf32>):\n"
                       "    %w = tosa.variable_read {name = \"v\"} : () -> tensor<2xf32>\n"
                       "    \"tosa.yield\"(%w) : (tensor<2xf32>) -> ()\n"
                       "  }) : (tensor<i1>, tensor<2xf32>) -> tensor<2xf32>\n"
                       "  %s = \"tosa.cond_if\"(%c, %a) ({\n"
                       "  ^bb0(%x: tensor<2xf32>):\n"
                       "    \"tosa.yield\"(%x) : (tensor<2xf32>) -> ()\n"
                       "  }, {\n"
                       "  ^bb0(%y: tensor<2xf32>):\n"
                       "    \"tosa.yield\"(%y) : (tensor<2xf32>) -> ()\n"
                       "  }) : (tensor<i1>, tensor<2xf32>) -> tensor<2xf32>"));
  ASSERT_TRUE(parsed) << errors();
  // The two conditionals are siblings, so the walk meets them in textual order: `ifs[0]` is `%r`,
  // whose else branch reads a variable, and `ifs[1]` is `%s`, whose branches only yield.
  std::vector<Operation *> ifs, yields;
  parsed->walk([&](Operation *op) {
    if (ruda::isa<IfOp>(op))
      ifs.push_back(op);
    if (ruda::isa<YieldOp>(op))
      yields.push_back(op);
  });
  ASSERT_EQ(ifs.size(), 2u);
  // One effect in either branch is enough to keep the whole conditional, even though its result is
  // unused.
  EXPECT_FALSE(isOpTriviallyDead(ifs[0]));
  EXPECT_TRUE(isOpTriviallyDead(ifs[1]));
  // A yield has no results to be used, yet it must not count as dead: erasing it would leave its
  // block without a terminator.
  for (Operation *yield : yields)
    EXPECT_FALSE(isOpTriviallyDead(yield));
}

TEST_F(TosaOpsTest, ConstantsFoldToTheirValues) {
  auto type = tensor({2}, builder.getI32Type());
  auto values = DenseElementsAttr::get(type, ArrayRef<int32_t>({1, 2}));
  auto constOp = ConstOp::create(builder, loc(), type, values);
  ruda::SmallVector<OpFoldResult, 1> results;
  // A constant has no operands, so the list of operand attributes is empty. The fold returns the
  // stored attribute.
  ASSERT_TRUE(succeeded(constOp->fold({}, results)));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].get<Attribute>(), Attribute(values));

  // A -1 dimension is returned unchanged here, whereas the arithmetic shape operators decline to
  // fold when an input holds one.
  Value shape = getTosaConstShape(builder, loc(), ArrayRef<int64_t>({4, -1}));
  results.clear();
  ASSERT_TRUE(succeeded(shape.getDefiningOp()->fold({}, results)));
  EXPECT_EQ(results[0].get<Attribute>(), Attribute(builder.getIndexTensorAttr({4, -1})));

  // Elementwise operations do not fold.
  auto add = AddOp::create(builder, loc(), type, constOp, constOp);
  results.clear();
  // Both operands are constants, so a missing input value cannot be the reason for the failure.
  EXPECT_TRUE(failed(add->fold(results)));
}

// One row of the shape folding table: the operation, its constant inputs and the outcome of the
// fold.
struct ShapeFoldCase {
  // Becomes part of the test's name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char *name;
  const char *op;
  std::vector<std::vector<int64_t>> inputs;  // shape values, then i32 tensors for slice_shape
  // `std::nullopt` means that the fold must fail, not that it gives an empty shape.
  std::optional<std::vector<int64_t>> expected;
};

class TosaShapeFoldTest : public TosaOpsTest,
                          public ::testing::WithParamInterface<ShapeFoldCase> {};

// Creates each input as a constant, builds the operation on them and compares its fold with the
// row. The operation is verified first, so a failing fold is due to the input values and not to a
// malformed operation.
TEST_P(TosaShapeFoldTest, FoldsWhenDefined) {
  const ShapeFoldCase &c = GetParam();
  ruda::SmallVector<Value> operands;
  bool isSlice = StringRef(c.op) == "tosa.slice_shape";
  for (size_t i = 0; i < c.inputs.size(); ++i) {
    // Start and size of a slice are ordinary i32 tensors, not shape values, so they need a
    // `ConstOp` and a narrowing copy of the row's int64 numbers.
    if (isSlice && i > 0) {
      auto type = tensor({int64_t(c.inputs[i].size())}, builder.getI32Type());
      ruda::SmallVector<int32_t> values(c.inputs[i].begin(), c.inputs[i].end());
      operands.push_back(ConstOp::create(builder, loc(), type,
                                         DenseElementsAttr::get(type, ArrayRef<int32_t>(values))));
    } else {
      operands.push_back(getTosaConstShape(builder, loc(), c.inputs[i]));
    }
  }
  // A case without an expected shape has no length to take the rank from, so 1 is used; the fold
  // is expected to fail before the rank matters.
  unsigned rank = c.expected ? unsigned(c.expected->size()) : 1;
  Operation *op = generic(c.op, operands, {shapeType::get(&context, rank)});
  ASSERT_TRUE(succeeded(verify(op))) << errors();
  ruda::SmallVector<OpFoldResult, 1> results;
  LogicalResult folded = op->fold(results);
  if (!c.expected) {
    EXPECT_TRUE(failed(folded));
    return;
  }
  ASSERT_TRUE(succeeded(folded));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].get<Attribute>(), Attribute(builder.getIndexTensorAttr(*c.expected)));
}

// Rows ending in `std::nullopt` mark where folding must stop. INT64_MAX + 1 and 2^62 * 4 overflow,
// 1 - 2 is negative, and a divisor of 0 has no result. 2^62 is the largest power of two an int64
// holds, so an exponent of 63 fails. Rounding shows in 7 / 2, which is 3 or 4, and in log2 of 5,
// which is 2 or 3. A slice from 3 of size 2 would end at 5, past the 4 entries. Only `concat`
// passes a -1 through.
const ShapeFoldCase shapeFoldCases[] = {
    {"add", "tosa.add_shape", {{1, 2}, {3, 4}}, std::vector<int64_t>{4, 6}},
    {"add_unknown", "tosa.add_shape", {{1, -1}, {3, 4}}, std::nullopt},
    {"add_lengths_differ", "tosa.add_shape", {{1, 2}, {3}}, std::nullopt},
    {"add_overflow", "tosa.add_shape", {{INT64_MAX}, {1}}, std::nullopt},
    {"sub", "tosa.sub_shape", {{5, 4}, {3, 4}}, std::vector<int64_t>{2, 0}},
    {"sub_below_zero", "tosa.sub_shape", {{1}, {2}}, std::nullopt},
    {"mul", "tosa.mul_shape", {{3, 4}, {5, 6}}, std::vector<int64_t>{15, 24}},
    {"mul_overflow", "tosa.mul_shape", {{int64_t(1) << 62}, {4}}, std::nullopt},
    {"div_floor", "tosa.div_floor_shape", {{7, 8}, {2, 3}}, std::vector<int64_t>{3, 2}},
    {"div_ceil", "tosa.div_ceil_shape", {{7, 8, 9}, {2, 3, 3}}, std::vector<int64_t>{4, 3, 3}},
    {"div_by_zero", "tosa.div_ceil_shape", {{7}, {0}}, std::nullopt},
    {"mod", "tosa.mod_shape", {{7, 8}, {2, 3}}, std::vector<int64_t>{1, 2}},
    {"mod_by_zero", "tosa.mod_shape", {{7}, {0}}, std::nullopt},
    {"max", "tosa.max_shape", {{1, 5}, {3, 2}}, std::vector<int64_t>{3, 5}},
    {"min", "tosa.min_shape", {{1, 5}, {3, 2}}, std::vector<int64_t>{1, 2}},
    {"min_unknown", "tosa.min_shape", {{-1}, {3}}, std::nullopt},
    {"exp2", "tosa.exp2_shape", {{0, 3, 62}}, std::vector<int64_t>{1, 8, int64_t(1) << 62}},
    {"exp2_too_large", "tosa.exp2_shape", {{63}}, std::nullopt},
    {"log2_ceil", "tosa.log2_ceil_shape", {{1, 5, 8}}, std::vector<int64_t>{0, 3, 3}},
    {"log2_floor", "tosa.log2_floor_shape", {{1, 5, 8}}, std::vector<int64_t>{0, 2, 3}},
    {"log2_of_zero", "tosa.log2_floor_shape", {{0}}, std::nullopt},
    {"concat", "tosa.concat_shape", {{1, -1}, {3}}, std::vector<int64_t>{1, -1, 3}},
    {"slice", "tosa.slice_shape", {{1, 2, 3, 4}, {1}, {2}}, std::vector<int64_t>{2, 3}},
    {"slice_to_end", "tosa.slice_shape", {{1, 2, 3, 4}, {3}, {1}}, std::vector<int64_t>{4}},
    {"slice_past_end", "tosa.slice_shape", {{1, 2, 3, 4}, {3}, {2}}, std::nullopt},
    {"slice_empty", "tosa.slice_shape", {{1, 2, 3, 4}, {1}, {0}}, std::nullopt},
    {"slice_negative_start", "tosa.slice_shape", {{1, 2, 3, 4}, {-1}, {1}}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(ShapeOperators, TosaShapeFoldTest, ::testing::ValuesIn(shapeFoldCases),
                         [](const ::testing::TestParamInfo<ShapeFoldCase> &info) {
                           // Replaces the default numeric suffix, so a failure names its row, for
                           // example `add_overflow`.
                           return std::string(info.param.name);
                         });

// One known operand is not enough: the fold needs the value of both, and it must fail cleanly when
// one comes from an operation that is not a constant.
TEST_F(TosaOpsTest, ShapeOperatorWithNonConstantInputDoesNotFold) {
  context.allowUnregisteredDialects();
  Value known = getTosaConstShape(builder, loc(), ArrayRef<int64_t>({1, 2}));
  Value unknown = source(shapeType::get(&context, 2));
  auto add = AddShapeOp::create(builder, loc(), shapeType::get(&context, 2), known, unknown);
  ruda::SmallVector<OpFoldResult, 1> results;
  EXPECT_TRUE(failed(add->fold(results)));
}

TEST_F(TosaOpsTest, MaterializesConstants) {
  auto *dialect = context.getLoadedDialect<TosaDialect>();
  auto type = tensor({2}, builder.getF32Type());
  auto values = DenseElementsAttr::get(type, ArrayRef<float>({1, 2}));
  // The type picks the operation: a tensor type gives a `ConstOp`, and a shape type gives a
  // `ConstShapeOp` below.
  Operation *op = dialect->materializeConstant(builder, values, type, loc());
  ASSERT_TRUE(op && ruda::isa<ConstOp>(op));
  EXPECT_EQ(ruda::cast<ConstOp>(op).getValues(), ElementsAttr(values));

  Type shape = shapeType::get(&context, 2);
  // The two values match the rank of 2 in the shape type, which the rejected case below breaks.
  op = dialect->materializeConstant(builder, builder.getIndexTensorAttr({3, 4}), shape, loc());
  ASSERT_TRUE(op && ruda::isa<ConstShapeOp>(op));

  // A value of another type, or of the wrong length, is not materialised.
  EXPECT_EQ(dialect->materializeConstant(builder, values, tensor({3}, builder.getF32Type()), loc()),
            nullptr);
  // One value cannot fill a shape of rank 2. The result is null, so a caller has to test for it.
  EXPECT_EQ(dialect->materializeConstant(builder, builder.getIndexTensorAttr({3}), shape, loc()),
            nullptr);
  // A single integer attribute is not an elements attribute, so it cannot be the value of a tensor
  // constant.
  EXPECT_EQ(dialect->materializeConstant(builder, builder.getI32IntegerAttr(1), type, loc()),
            nullptr);
}

TEST_F(TosaOpsTest, ReciprocalOfOneElement) {
  using ruda::APFloat;
  EXPECT_EQ(ReciprocalOp::calcOneElement(APFloat(4.0f)).convertToDouble(), 0.25);
  // Division by zero yields an infinity that keeps the sign of the zero, so 0.0 and -0.0 must give
  // different results.
  APFloat inf = ReciprocalOp::calcOneElement(APFloat(0.0f));
  EXPECT_TRUE(inf.isInfinity() && !inf.isNegative());
  APFloat negInf = ReciprocalOp::calcOneElement(APFloat(-0.0f));
  EXPECT_TRUE(negInf.isInfinity() && negInf.isNegative());
  // 1/3 in f16, rounded to nearest: 0x3555.
  const ruda::fltSemantics &half = builder.getF16Type().getFloatSemantics();
  // This constructor takes the integer as a value, so the operand is 3.0 in f16 and not the bit
  // pattern 3.
  APFloat third = ReciprocalOp::calcOneElement(APFloat(half, uint64_t(3)));
  // Semantics objects are compared by address; the result must stay in f16 and not be widened
  // along the way.
  EXPECT_EQ(&third.getSemantics(), &half);
  // 0x3555 has exponent field 13 and fraction 341, which is 2^-2 * (1 + 341/1024), about 0.33325.
  // Comparing bits avoids a tolerance.
  EXPECT_EQ(third.bitcastToAPInt().getZExtValue(), 0x3555u);
}

}  // namespace
