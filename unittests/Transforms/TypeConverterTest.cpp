// The type converter (callback order, declining versus failing,
// re-entrance, type attributes, materialisations, legality) and the
// legality rules of the conversion target.
#include "XtDialect.h"

#include "kova/Transforms/DialectConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kova;
using namespace kova::testing;

namespace {

class TypeConverterTest : public ::testing::Test {
protected:
  // The type helpers below read the context, so they can be used only once this has run.
  void SetUp() override { context = xt::makeContext(); }
  Type i(unsigned width) { return IntegerType::get(context.get(), width); }
  Type f32() { return Float32Type::get(context.get()); }
  /// Every type converts to itself, except i64, which becomes i32.
  void addNarrowing64(TypeConverter &converter) {
    // Registered first and therefore tried last: it picks up what the integer callback does not
    // accept, such as f32.
    converter.registerConversion([](Type type) { return type; });
    converter.registerConversion(
        [this](IntegerType type) -> Type { return type.getWidth() == 64 ? i(32) : Type(type); });
  }
  std::unique_ptr<KovaContext> context;
};

TEST_F(TypeConverterTest, CallbacksAreTriedFromTheLastRegistered) {
  TypeConverter converter;
  // Accepts any type, so it answers whenever the callback registered after it declines.
  converter.registerConversion([&](Type) { return std::optional<Type>(i(8)); });
  // Three outcomes are possible: a type is the answer, nullopt passes the question to the callback
  // registered earlier, and a null type ends the search as a failure.
  converter.registerConversion([&](IntegerType type) -> std::optional<Type> {
    // Declines widths other than 32; fails width 1.
    if (type.getWidth() == 1)
      return Type();
    if (type.getWidth() != 32)
      return std::nullopt;
    return i(16);
  });
  struct Case {
    Type input;
    Type expected;
  };
  Case cases[] = {
      {i(32), i(16)},  // the last callback answers
      {i(64), i(8)},   // it declines: the first one answers
      {f32(), i(8)},   // a type of another class is declined
      {i(1), Type()},  // a null type fails, without asking the others
  };
  for (const Case &c : cases)
    EXPECT_EQ(converter.convertType(c.input), c.expected);

  ruda::SmallVector<Type, 4> results;
  // Each of these inputs converts to one type, so two inputs give two results.
  EXPECT_TRUE(succeeded(converter.convertTypes(TypeRange({i(32), f32()}), results)));
  EXPECT_EQ(results.size(), 2u);
  // Emptied so that the second call starts from the same state as the first.
  results.clear();
  // One failing type is enough to fail the whole list: i32 converts, but i1 does not.
  EXPECT_TRUE(failed(converter.convertTypes(TypeRange({i(32), i(1)}), results)));
}

TEST_F(TypeConverterTest, TypeReturningCallbacksFailWithNull) {
  TypeConverter converter;
  converter.registerConversion([&](Type type) { return type; });
  // A callback returning a plain Type cannot decline with nullopt, so null means failure. For f32
  // this stops the search before the identity callback, which would have accepted it.
  converter.registerConversion([&](FloatType) { return Type(); });
  EXPECT_EQ(converter.convertType(i(32)), i(32));
  EXPECT_EQ(converter.convertType(f32()), Type());
  // Without callbacks there is no answer: conversion gives null, and a type that does not convert
  // is not legal either.
  TypeConverter empty;
  EXPECT_EQ(empty.convertType(i(32)), Type());
  EXPECT_FALSE(empty.isLegal(i(32)));
}

TEST_F(TypeConverterTest, CallbacksMayConvertNestedTypes) {
  TypeConverter converter;
  addNarrowing64(converter);
  converter.registerConversion([&](RankedTensorType type) -> std::optional<Type> {
    // Calls back into the converter while it is still converting the tensor, so convertType must
    // tolerate being re-entered. The element goes through the full list of callbacks: i64 becomes
    // i32, and the 2x3 shape is kept.
    Type element = converter.convertType(type.getElementType());
    if (!element)
      return std::nullopt;
    return RankedTensorType::get(type.getShape(), element, type.getEncoding());
  });
  Type wide = RankedTensorType::get({2, 3}, i(64));
  EXPECT_EQ(converter.convertType(wide), RankedTensorType::get({2, 3}, i(32)));
  // A type is legal when it converts to itself. The i64 tensor does not, while a tensor of i8
  // comes back unchanged.
  EXPECT_FALSE(converter.isLegal(wide));
  EXPECT_TRUE(converter.isLegal(RankedTensorType::get({2}, i(8))));
  EXPECT_TRUE(converter.isLegal(TypeRange({i(8), f32()})));
  EXPECT_FALSE(converter.isLegal(TypeRange({i(8), i(64)})));
  // Inputs and results both count: the next two signatures are illegal, one for an i64 result, the
  // other for an i64 input.
  EXPECT_TRUE(converter.isSignatureLegal(FunctionType::get(context.get(), {i(8)}, {f32()})));
  EXPECT_FALSE(converter.isSignatureLegal(FunctionType::get(context.get(), {i(8)}, {i(64)})));
  EXPECT_FALSE(converter.isSignatureLegal(FunctionType::get(context.get(), {i(64)}, {})));

  // Sized for the two original inputs. Each converts to exactly one type, so the second input
  // keeps position 1.
  TypeConverter::SignatureConversion signature(2);
  EXPECT_TRUE(succeeded(converter.convertSignatureArgs(TypeRange({i(64), f32()}), signature)));
  EXPECT_EQ(signature.getConvertedTypes(), ArrayRef<Type>({i(32), f32()}));
  EXPECT_EQ(signature.getInputMapping(1), 1u);
}

TEST_F(TypeConverterTest, RememberedAnswersLastUntilTheConvertersCallbacksChange) {
  TypeConverter converter;
  converter.registerConversion([](Type type) { return type; });
  // Asked before copying so that the converter has answers to remember; the copy and the later
  // changes are then tested against them.
  EXPECT_TRUE(converter.isLegal(i(32)));
  EXPECT_EQ(converter.convertType(i(32)), i(32));

  // A copy answers like the original; a callback registered on the copy
  // changes the copy only.
  TypeConverter narrowing = converter;
  // Asked before the new callback is added. If registering did not drop remembered answers, i32
  // would still count as legal below.
  EXPECT_TRUE(narrowing.isLegal(i(32)));
  narrowing.registerConversion(
      [&](IntegerType type) -> Type { return type.getWidth() == 32 ? i(16) : Type(type); });
  EXPECT_EQ(narrowing.convertType(i(32)), i(16));
  EXPECT_FALSE(narrowing.isLegal(i(32)));
  EXPECT_TRUE(converter.isLegal(i(32)));

  // Assigning takes the other converter's answers.
  converter = narrowing;
  EXPECT_FALSE(converter.isLegal(i(32)));
  EXPECT_EQ(converter.convertType(i(32)), i(16));
  // Emptying the source must not affect the converter assigned from it, which still gives i16.
  narrowing = TypeConverter();
  EXPECT_EQ(narrowing.convertType(i(32)), Type());
  EXPECT_EQ(converter.convertType(i(32)), i(16));
}

TEST_F(TypeConverterTest, OperationsAreLegalByEveryOperandAndResultType) {
  TypeConverter converter;
  addNarrowing64(converter);
  auto module = xt::parse(*context, R"(
    %a = "xt.source"() : () -> i1
    %b = "xt.source"() : () -> i8
    %c = "xt.source"() : () -> i16
    %d = "xt.source"() : () -> f32
    %e = "xt.source"() : () -> i64
    "xt.use"(%a, %a, %a) : (i1, i1, i1) -> i1
    "xt.use"(%a, %b, %a, %e) : (i1, i8, i1, i64) -> ()
    "xt.use"(%a, %b, %c, %d) : (i1, i8, i16, f32) -> i64
    "xt.use"(%a, %b, %c, %d, %a, %b) : (i1, i8, i16, f32, i1, i8) -> (f32, i1)
  )");
  // One entry per operation in block order. Index 4 is the i64 source, index 6 has an i64 as its
  // last operand and index 7 an i64 result; one such type makes the whole operation illegal.
  std::vector<bool> expected = {true, true, true, true, false, true, false, false, true};
  size_t index = 0;
  for (Operation &op : *module->getBody()) {
    // Stops the test before expected is read out of range if the module holds more operations than
    // listed.
    ASSERT_LT(index, expected.size());
    EXPECT_EQ(converter.isLegal(&op), expected[index]) << "operation " << index;
    ++index;
  }
  // Catches the opposite case, a module with fewer operations than expected.
  EXPECT_EQ(index, expected.size());
}

TEST_F(TypeConverterTest, OneConverterServesSeveralThreads) {
  TypeConverter converter;
  addNarrowing64(converter);
  std::vector<Type> types;
  for (unsigned width = 1; width <= 64; ++width)
    types.push_back(i(width));
  // Atomic because all threads count into it; the result is checked once, on the main thread.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // The first round may meet types nobody has asked about yet, and later rounds repeat the
      // same questions. Four threads doing 50 rounds over 64 types make 12800 comparisons.
      for (int round = 0; round < 50; ++round)
        for (Type type : types) {
          Type expected = type == i(64) ? i(32) : type;
          // Checks conversion and legality together: of the widths 1 to 64, only 64 changes type
          // and is thus illegal.
          if (converter.convertType(type) != expected ||
              converter.isLegal(type) != (type == expected))
            ++wrong;
        }
    });
  // Joining must come before the counter is read and before the locals that the threads captured
  // by reference go away.
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TypeConverterTest, RegionsAreLegalByTheirOwnBlockArguments) {
  TypeConverter converter;
  addNarrowing64(converter);
  auto module = xt::parse(*context, R"(
    "xt.wrap"() ({
    ^bb0(%a: i32):
      "xt.wrap"() ({
      ^bb0(%b: i64):
      }) : () -> ()
    }) : () -> ()
    "xt.wrap"() ({
    ^bb0(%a: i32):
    ^bb1(%b: i64):
    }) : () -> ()
    "xt.wrap"() ({
    }) : () -> ()
  )");
  Block *body = module->getBody();
  // Each check below takes the current wrapper and moves on to the next, so their order must
  // follow the module text.
  auto it = body->begin();
  // Nested regions do not count; every block of the region does.
  EXPECT_TRUE(converter.isLegal(&it++->getRegion(0)));
  EXPECT_FALSE(converter.isLegal(&it++->getRegion(0)));
  // A region without blocks has no arguments to object to, so it is legal.
  EXPECT_TRUE(converter.isLegal(&it++->getRegion(0)));
}

TEST_F(TypeConverterTest, TypeAttributeConversions) {
  TypeConverter converter;
  using Result = TypeConverter::AttributeConversionResult;
  converter.registerTypeAttributeConversion(
      [&](Type, Attribute attr) { return Result::result(StringAttr::get(context.get(), "any")); });
  // Runs only if both the type and the attribute are of the named classes. Abort ends the search
  // without a result, while na passes the attribute on to the callback registered earlier.
  converter.registerTypeAttributeConversion([&](IntegerType type, IntegerAttr attr) {
    if (attr.getInt() < 0)
      return Result::abort();
    if (attr.getInt() == 0)
      return Result::na();
    return Result::result(IntegerAttr::get(i(32), attr.getInt()));
  });
  Attribute five = IntegerAttr::get(i(64), 5);
  EXPECT_EQ(converter.convertTypeAttribute(i(64), five), Attribute(IntegerAttr::get(i(32), 5)));
  // The negative value aborts, so the catch-all is not asked. Zero, in the next check, does reach
  // it and becomes "any".
  EXPECT_EQ(converter.convertTypeAttribute(i(64), IntegerAttr::get(i(64), -1)), std::nullopt);
  EXPECT_EQ(converter.convertTypeAttribute(i(64), IntegerAttr::get(i(64), 0)),
            Attribute(StringAttr::get(context.get(), "any")));
  // The attribute is an integer but the type is not, so the integer callback is skipped.
  EXPECT_EQ(converter.convertTypeAttribute(f32(), five),
            Attribute(StringAttr::get(context.get(), "any")));
  TypeConverter none;
  // With no callbacks the answer is nullopt, the same as after an abort.
  EXPECT_EQ(none.convertTypeAttribute(i(64), five), std::nullopt);
}

TEST_F(TypeConverterTest, MaterialisationsAreTriedFromTheLastRegistered) {
  auto module = xt::parse(*context, "%0 = xt.effect : () -> i64");
  Value input = module->getBody()->front().getResult(0);
  TypeConverter converter;
  std::vector<std::string> calls;
  // Stands in for a conversion: an xt.pure that takes the inputs and yields one value of the
  // requested type.
  auto cast = [&](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
    return xt::PureOp::create(builder, loc, TypeRange(type), inputs)->getResult(0);
  };
  converter.addSourceMaterialization(
      [&](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
        calls.push_back("source 1");
        return cast(builder, type, inputs, loc);
      });
  // A null value declines, so the callback registered before it gets its turn.
  converter.addSourceMaterialization([&](OpBuilder &, Type, ValueRange, Location) -> Value {
    calls.push_back("source 2 declines");
    return Value();
  });
  // This form takes a range of types and also receives the original type. The recorded text
  // depends on whether one was passed, which shows that it reaches the callback.
  converter.addTargetMaterialization(
      [&](OpBuilder &builder, TypeRange types, ValueRange inputs, Location loc, Type original) {
        calls.push_back(original ? "target with original" : "target");
        ruda::SmallVector<Value, 1> values;
        if (types.size() == 1)
          values.push_back(cast(builder, types.front(), inputs, loc));
        return values;
      });
  // Registered last, so tried first. It returns an i16 where i32 was requested; the converter does
  // not accept that and goes on to the callback above.
  converter.addTargetMaterialization(
      [&](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
        calls.push_back("target of the wrong type");
        return cast(builder, i(16), inputs, loc);
      });
  // New operations go to the end of the block, after the effect that defines the input.
  OpBuilder builder = OpBuilder::atBlockEnd(module->getBody());
  Location loc = UnknownLoc::get(context.get());
  Value source = converter.materializeSourceConversion(builder, loc, i(8), input);
  // Asserted, as the next line would call getType on a null value.
  ASSERT_TRUE(bool(source));
  EXPECT_EQ(source.getType(), i(8));
  Value target = converter.materializeTargetConversion(builder, loc, i(32), input, i(64));
  ASSERT_TRUE(bool(target));
  EXPECT_EQ(target.getType(), i(32));
  std::vector<std::string> expected = {"source 2 declines", "source 1", "target of the wrong type",
                                       "target with original"};
  EXPECT_EQ(calls, expected);
}

//===----------------------------------------------------------------------===//
// ConversionTarget
//===----------------------------------------------------------------------===//

TEST_F(TypeConverterTest, LegalityPrecedence) {
  auto module = xt::parse(*context, R"(
    %0 = xt.pure {tag = "yes"} : () -> i32
    %1 = xt.pure : () -> i32
    %2 = xt.add %0, %1 : (i32, i32) -> i32
    xt.effect : () -> ()
    "other.op"() : () -> ()
    "other.op"() {tag = "yes"} : () -> ()
    "third.op"() : () -> ()
  )");
  using Action = ConversionTarget::LegalizationAction;
  auto tagged = [](Operation *op) { return op->hasAttr("tag"); };
  // Positions in this list match the legal vectors below: 0 is the tagged xt.pure, 1 the untagged
  // one, 2 the addition, 3 the effect, 4 and 5 the untagged and tagged "other.op", and 6
  // "third.op".
  std::vector<Operation *> ops;
  for (Operation &op : *module->getBody())
    ops.push_back(&op);

  struct Case {
    const char *what;
    std::function<void(ConversionTarget &)> setUp;
    std::vector<bool> legal;
  };
  std::vector<Case> cases = {
      {"no rule: illegal",
       [](ConversionTarget &) {},
       {false, false, false, false, false, false, false}},
      {"dialect legal, one op illegal",
       [](ConversionTarget &t) {
         t.setDialectAction({"xt"}, Action::Legal);
         // A rule for one operation name outranks the rule of its dialect, so index 2 is illegal
         // while the rest of xt is legal.
         t.addIllegalOp("xt.add");
       },
       {true, true, false, true, false, false, false}},
      {"dialect dynamic with its callback; the op's own callback wins",
       [&](ConversionTarget &t) {
         t.setDialectAction({"xt"}, Action::Dynamic);
         t.setLegalityCallback({"xt"}, tagged);
         // The effect has no tag, so the dialect's callback would reject it; its own callback
         // makes index 3 legal.
         t.addDynamicallyLegalOp("xt.effect", [](Operation *) { return true; });
       },
       {true, false, false, true, false, false, false}},
      {"the unknown-operation callback decides only unnamed operations",
       [&](ConversionTarget &t) {
         // Asked only where no rule names the operation or its dialect. Index 0 passes by its tag,
         // index 2 is legal by name without one, and index 5 is illegal despite its tag because
         // its dialect is.
         t.setLegalityCallback(tagged);
         t.addLegalOp("xt.add");
         t.setDialectAction({"other"}, Action::Illegal);
       },
       {true, false, true, false, false, false, false}},
      {"a callback per operation name and dialect name",
       [&](ConversionTarget &t) {
         t.setOpAction("xt.pure", Action::Dynamic);
         t.setDialectAction({"other"}, Action::Dynamic);
         // One call attaches the callback to an operation name and a dialect name alike. Indices 1
         // and 4 fail for want of a tag, while the catch-all set next accepts 2, 3 and 6.
         t.setLegalityCallback({"xt.pure", "other"}, tagged);
         t.setLegalityCallback([](Operation *) { return true; });
       },
       {true, false, true, true, false, true, true}},
  };
  for (const Case &c : cases) {
    // A new target for each case keeps the rules of one case from leaking into the next.
    ConversionTarget target(*context);
    c.setUp(target);
    for (size_t i = 0; i < ops.size(); ++i) {
      EXPECT_EQ(target.isLegal(ops[i]), c.legal[i]) << c.what << ", operation " << i;
      // The rules found once for a name decide the same way.
      EXPECT_EQ(target.isLegal(ops[i], target.findRules(ops[i]->getName())), c.legal[i])
          << c.what << ", operation " << i;
    }
  }
}

}  // namespace
