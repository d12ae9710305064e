// The full conversion: successful conversions with materialisations both
// ways, failing patterns undone, operations left illegal (the IR restored
// exactly and the error reported), patterns on what patterns built, region
// signatures, and the function signature and return patterns.
#include "XtDialect.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Func/Transforms/FuncConversions.h"
#include "kova/IR/Verifier.h"
#include "kova/Transforms/DialectConversion.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

/// i64 => i32; every other type stays. `t.cast` bridges in both
/// directions.
class NarrowConverter : public TypeConverter {
public:
  // The catch-all identity is registered first and the integer rule second, and the integer rule
  // must be asked first for i64 to become i32. With the order swapped, the identity would accept
  // i64 as it is and nothing would narrow.
  explicit NarrowConverter(KovaContext *context) {
    registerConversion([](Type type) { return type; });
    // The three kinds of answer differ: a type is the result, a null Type says the conversion
    // fails, and nullopt passes the question on to the identity rule. So i64 gives i32, i1 fails,
    // and i8 falls through and stays i8. The context is captured as a raw pointer and must outlive
    // the converter.
    registerConversion([context](IntegerType type) -> std::optional<Type> {
      if (type.getWidth() == 1)
        return Type();  // i1 never converts
      if (type.getWidth() == 64)
        return Type(IntegerType::get(context, 32));
      return std::nullopt;
    });
    // Source materialisation leads from a converted value back to the original type, here i32 to
    // i64, for users that were not converted.
    addSourceMaterialization(
        [](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
          return cast(builder, type, inputs, loc);
        });
    // Target materialisation goes the other way, here i64 to i32, for converted operations whose
    // operand still has its old type.
    addTargetMaterialization(
        [](OpBuilder &builder, Type type, ValueRange inputs, Location loc) -> Value {
          return cast(builder, type, inputs, loc);
        });
  }
  static Value cast(OpBuilder &builder, Type type, ValueRange inputs, Location loc) {
    // A null value tells the conversion that no bridge exists; one cast is built from exactly one
    // value.
    if (inputs.size() != 1)
      return Value();
    OperationState state(loc, "t.cast");
    state.addOperands(inputs);
    state.addTypes(type);
    return builder.create(state)->getResult(0);
  }
};

/// `FROM` => `TO` with the remapped operands and converted result types
/// (the attributes are kept).
class Rename : public ConversionPattern {
public:
  // `to` is copied into a string of the pattern's own, so it does not depend on the caller's text.
  // A higher benefit makes the pattern be tried earlier.
  Rename(const TypeConverter &converter, KovaContext *context, StringRef from, StringRef to,
         PatternBenefit benefit = 1)
      : ConversionPattern(converter, from, benefit, context), to(to) {}
  // `operands` holds the remapped values, while op->getOperands() would still give the old ones.
  // For "t.old"(%0) : (i64) -> i64 the pattern receives an i32 operand and builds a t.new with an
  // i32 result. The types are converted first, so a type such as i1 makes it decline before
  // anything is built.
  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    ruda::SmallVector<Type, 2> types;
    if (failed(typeConverter->convertTypes(op->getResultTypes(), types)))
      return failure();
    OperationState state(op->getLoc(), to);
    state.addOperands(ValueRange(operands));
    state.addTypes(types);
    state.addAttributes(op->getAttrs());
    // Replacing maps the old results to the new ones even though their types may differ; the
    // conversion adds casts for users that still need the old type.
    rewriter.replaceOp(op, rewriter.create(state));
    return success();
  }

private:
  std::string to;
};

class DialectConversionTest : public ::testing::Test {
protected:
  void SetUp() override {
    context = xt::makeContext();
    // The converter keeps the raw context pointer, so the context has to exist first.
    converter = std::make_unique<NarrowConverter>(context.get());
  }

  // Expected text goes through the same parser and printer as the result, so layout and value
  // numbers need not match what the test wrote. Text that does not parse gives an empty string,
  // which then differs from the printed module.
  std::string canonical(StringRef text) {
    OwningOpRef<ModuleOp> module = xt::parse(*context, text);
    return module ? xt::print(module->getOperation()) : std::string();
  }

  /// t.src, t.keep, t.cast and t.new are legal; t.old, t.mid and anything
  /// else is not (the module is).
  ConversionTarget makeTarget() {
    ConversionTarget target(*context);
    target.addLegalOp("builtin.module");
    for (StringRef name : {"t.src", "t.keep", "t.cast", "t.new"})
      target.addLegalOp(name);
    return target;
  }

  // The patterns are moved from, so a test that converts twice has to build a second set.
  LogicalResult convert(Operation *op, const ConversionTarget &target,
                        RewritePatternSet &&patterns) {
    FrozenRewritePatternSet frozen(std::move(patterns));
    return applyFullConversion(op, target, frozen);
  }

  // Declared before the converter so that it is destroyed after it.
  std::unique_ptr<KovaContext> context;
  std::unique_ptr<NarrowConverter> converter;
};

// The first t.old needs an i32, so %0 is cast once. The second t.old reuses that cast and takes
// the i32 result of the first directly, with no cast between them. Both t.keep operations are
// legal and still want an i64, so the last result is cast back once.
TEST_F(DialectConversionTest, ConvertsWithMaterialisationsBothWays) {
  auto module = xt::parse(*context, R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.old"(%0) : (i64) -> i64
    %2 = "t.old"(%0, %1) : (i64, i64) -> i64
    "t.keep"(%2) : (i64) -> ()
    "t.keep"(%2) : (i64) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
  EXPECT_TRUE(succeeded(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  // The unconverted t.src result reaches the new operations through one
  // target cast right after it, shared; the unconverted users of the last
  // result share one source cast right after the new definition.
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.cast"(%0) : (i64) -> i32
    %2 = "t.new"(%1) : (i32) -> i32
    %3 = "t.new"(%1, %2) : (i32, i32) -> i32
    %4 = "t.cast"(%3) : (i32) -> i64
    "t.keep"(%4) : (i64) -> ()
    "t.keep"(%4) : (i64) -> ()
  )"));
}

TEST_F(DialectConversionTest, AnOperationLeftIllegalRestoresTheIRExactly) {
  // The operation that has no pattern comes last, so a good deal may already be rewritten when it
  // is reached, including operations inside the moved region. That gives the rollback something to
  // restore.
  const char *text = R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.old"(%0) : (i64) -> i64
    "xt.wrap"() ({
    ^bb0(%a: i64):
      %2 = "t.old"(%a) : (i64) -> i64
      "t.keep"(%2, %1) : (i64, i64) -> ()
    }) : () -> ()
    "t.unknown"(%1) : (i64) -> ()
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  struct ConvertWrap : public ConversionPattern {
    ConvertWrap(const TypeConverter &converter, KovaContext *context)
        : ConversionPattern(converter, "xt.wrap", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                  ConversionPatternRewriter &rewriter) const override {
      OperationState state(op->getLoc(), "t.new");
      Region *region = state.addRegion();
      // The blocks are moved, not copied, and this has to happen before create(), which builds the
      // operation from the region held in `state`.
      rewriter.inlineRegionBefore(op->getRegion(0), *region, region->end());
      // A failure here comes after the blocks have moved; the pattern does not put them back
      // itself but relies on the conversion to undo the move.
      if (failed(rewriter.convertRegionTypes(region, *typeConverter)))
        return failure();
      rewriter.replaceOp(op, rewriter.create(state));
      return success();
    }
  };
  RewritePatternSet patterns(context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
  patterns.add<ConvertWrap>(*converter, context.get());
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(failed(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  // Asserted, not just expected, because the next check indexes the first diagnostic. A single
  // error is wanted, with no follow-up messages for the operations that were rolled back.
  ASSERT_EQ(diagnostics.getDiagnostics().size(), 1u);
  EXPECT_EQ(diagnostics.getDiagnostics()[0].str(),
            "test.kir:9:5: error: failed to legalize operation 't.unknown'");
  EXPECT_EQ(xt::print(module->getOperation()), before);
  // The restored IR is the parsed IR, not merely its text: it verifies and
  // converts once the unknown operation is gone.
  module->getBody()->back().erase();
  // The first set was consumed by the failed conversion, so the same two patterns are built again.
  RewritePatternSet again(context.get());
  again.add<Rename>(*converter, context.get(), "t.old", "t.new");
  again.add<ConvertWrap>(*converter, context.get());
  EXPECT_TRUE(succeeded(convert(module->getOperation(), makeTarget(), std::move(again))));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.cast"(%0) : (i64) -> i32
    %2 = "t.new"(%1) : (i32) -> i32
    %3 = "t.cast"(%2) : (i32) -> i64
    "t.new"() ({
    ^bb0(%a: i32):
      %5 = "t.new"(%a) : (i32) -> i32
      %6 = "t.cast"(%5) : (i32) -> i64
      "t.keep"(%6, %3) : (i64, i64) -> ()
    }) : () -> ()
  )"));
}

TEST_F(DialectConversionTest, UnconvertedUsersOfConvertedBlockArgumentsAreBridged) {
  // xt.wrap keeps its place; only its block's arguments convert. The
  // legal user of the old argument reads it through one cast at the start
  // of the block; the converted user takes the new argument as it is.
  struct ConvertArguments : public ConversionPattern {
    ConvertArguments(const TypeConverter &converter, KovaContext *context)
        : ConversionPattern(converter, "xt.wrap", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value>,
                                  ConversionPatternRewriter &rewriter) const override {
      // The region is converted where it stands, so xt.wrap itself is neither rebuilt nor
      // replaced.
      if (failed(rewriter.convertRegionTypes(&op->getRegion(0), *typeConverter)))
        return failure();
      // The attribute is what makes the operation legal for the callback below. Without it xt.wrap
      // would still be illegal after the pattern succeeded. Going through modifyOpInPlace lets the
      // conversion record the change and undo it if need be.
      rewriter.modifyOpInPlace(op, [&] { op->setAttr("converted", rewriter.getUnitAttr()); });
      return success();
    }
  };
  auto module = xt::parse(*context, R"(
    "xt.wrap"() ({
    ^bb0(%a: i64, %b: i8):
      "t.keep"(%a, %b) : (i64, i8) -> ()
      %0 = "t.old"(%a) : (i64) -> i64
      "t.keep"(%a) : (i64) -> ()
    }) : () -> ()
  )");
  ConversionTarget target = makeTarget();
  // makeTarget() does not list xt.wrap, so it gets a rule of its own here: illegal as parsed,
  // legal once the pattern has marked it.
  target.addDynamicallyLegalOp("xt.wrap", [](Operation *op) { return op->hasAttr("converted"); });
  RewritePatternSet patterns(context.get());
  patterns.add<ConvertArguments>(*converter, context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
  EXPECT_TRUE(succeeded(convert(module->getOperation(), target, std::move(patterns))));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    "xt.wrap"() ({
    ^bb0(%a: i32, %b: i8):
      %1 = "t.cast"(%a) : (i32) -> i64
      "t.keep"(%1, %b) : (i64, i8) -> ()
      %0 = "t.new"(%a) : (i32) -> i32
      "t.keep"(%1) : (i64) -> ()
    }) {converted} : () -> ()
  )"));
}

TEST_F(DialectConversionTest, AFailingPatternIsUndoneBeforeTheNextOneRuns) {
  // Builds, inlines nothing, changes its root in place and replaces
  // another operation, then declines.
  struct MessUpThenFail : public ConversionPattern {
    // Benefit 2 puts this pattern ahead of Rename, which has the default of 1. In the other order
    // Rename would succeed at once and this one would not run.
    MessUpThenFail(const TypeConverter &converter, KovaContext *context)
        : ConversionPattern(converter, "t.old", 2, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                  ConversionPatternRewriter &rewriter) const override {
      // The built t.src is legal, so if it were not undone it would stay in the module and show up
      // in the final comparison.
      OperationState state(op->getLoc(), "t.src");
      state.addTypes(rewriter.getI32Type());
      Operation *built = rewriter.create(state);
      rewriter.modifyOpInPlace(op, [&] {
        op->setAttr("touched", rewriter.getUnitAttr());
        // The operand now has type i32 instead of i64. Rename must see the original operand again,
        // or the result would read the stray t.src instead of the cast of %0.
        op->setOperand(0, built->getResult(0));
      });
      // Declining after changing the IR is allowed here because the conversion takes back the new
      // operation, the attribute and the operand. The {tag = "x"} in the expected text shows that
      // the original attributes survive while "touched" does not.
      return rewriter.notifyMatchFailure(op, "changed my mind");
    }
  };
  auto module = xt::parse(*context, R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.old"(%0) {tag = "x"} : (i64) -> i64
    "t.keep"(%1) : (i64) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<MessUpThenFail>(*converter, context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
  EXPECT_TRUE(succeeded(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.cast"(%0) : (i64) -> i32
    %2 = "t.new"(%1) {tag = "x"} : (i32) -> i32
    %3 = "t.cast"(%2) : (i32) -> i64
    "t.keep"(%3) : (i64) -> ()
  )"));
}

TEST_F(DialectConversionTest, ASuccessThatLeavesTheRootIllegalDoesNotCount) {
  struct Touch : public ConversionPattern {
    // No converter is passed, as the pattern changes no types.
    Touch(KovaContext *context) : ConversionPattern("t.old", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value>,
                                  ConversionPatternRewriter &rewriter) const override {
      rewriter.modifyOpInPlace(op, [&] { op->setAttr("touched", rewriter.getUnitAttr()); });
      return success();
    }
  };
  const char *text = R"(
    %0 = "t.src"() : () -> i64
    %1 = "t.old"(%0) : (i64) -> i64
  )";
  // In-place changes are visible to the legality callback at once.
  for (bool touchMakesLegal : {false, true}) {
    auto module = xt::parse(*context, text);
    ConversionTarget target = makeTarget();
    // The pattern reports success in both rounds; what differs is the verdict of this callback. In
    // the first round t.old stays illegal, so the success is rejected, the attribute is taken off
    // again and one error is reported. In the second round the attribute makes it legal and stays.
    target.addDynamicallyLegalOp(
        "t.old", [&](Operation *op) { return touchMakesLegal && op->hasAttr("touched"); });
    RewritePatternSet patterns(context.get());
    patterns.add<Touch>(context.get());
    CapturingDiagnosticHandler diagnostics(context.get());
    EXPECT_EQ(succeeded(convert(module->getOperation(), target, std::move(patterns))),
              touchMakesLegal);
    // The module body has no terminator, so its last operation is t.old.
    EXPECT_EQ(module->getBody()->back().hasAttr("touched"), touchMakesLegal);
    EXPECT_EQ(diagnostics.getDiagnostics().size(), touchMakesLegal ? 0u : 1u);
  }
}

// t.mid is not legal either, so the chain t.old, t.mid, t.new works only if the conversion goes on
// to the operation a pattern has just built. The values are i32, which the converter leaves alone,
// so no casts appear.
TEST_F(DialectConversionTest, WhatAPatternBuildsIsLegalisedInTurn) {
  auto module = xt::parse(*context, R"(
    %0 = "t.src"() : () -> i32
    %1 = "t.old"(%0) : (i32) -> i32
    "t.keep"(%1) : (i32) -> ()
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.mid");
  patterns.add<Rename>(*converter, context.get(), "t.mid", "t.new");
  EXPECT_TRUE(succeeded(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    %0 = "t.src"() : () -> i32
    %1 = "t.new"(%0) : (i32) -> i32
    "t.keep"(%1) : (i32) -> ()
  )"));
}

// The replacement is again an illegal t.old that the same pattern matches. Applied without limit,
// the pattern would go on building new ones; the conversion has to give up, restore the IR and
// report the failure.
TEST_F(DialectConversionTest, APatternIsNotAppliedAgainToWhatItBuilt) {
  const char *text = R"(
    %0 = "t.src"() : () -> i32
    %1 = "t.old"(%0) : (i32) -> i32
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  RewritePatternSet patterns(context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.old");
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(failed(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  EXPECT_EQ(xt::print(module->getOperation()), before);
  ASSERT_EQ(diagnostics.getDiagnostics().size(), 1u);
  EXPECT_EQ(diagnostics.getDiagnostics()[0].message, "failed to legalize operation 't.old'");
}

TEST_F(DialectConversionTest, AMissingMaterialisationFailsTheConversion) {
  // Without a converter nothing can bridge the unconverted user.
  struct RenameToI32 : public ConversionPattern {
    // With no converter the pattern has no materialisations to offer, although the fixture owns a
    // converter that could cast.
    RenameToI32(KovaContext *context) : ConversionPattern("t.old", 1, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                  ConversionPatternRewriter &rewriter) const override {
      OperationState state(op->getLoc(), "t.new");
      state.addTypes(rewriter.getI32Type());
      // The new result is i32 while the legal t.keep still expects i64. Nothing can turn one into
      // the other, so replacing t.old succeeds and the failure surfaces later, at the user.
      rewriter.replaceOp(op, rewriter.create(state));
      return success();
    }
  };
  const char *text = R"(
    %0 = "t.old"() : () -> i64
    "t.keep"(%0) : (i64) -> ()
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  RewritePatternSet patterns(context.get());
  patterns.add<RenameToI32>(context.get());
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(failed(convert(module->getOperation(), makeTarget(), std::move(patterns))));
  EXPECT_EQ(xt::print(module->getOperation()), before);
  ASSERT_EQ(diagnostics.getDiagnostics().size(), 1u);
  // The error names the user that could not get its operand, not the t.old whose pattern did its
  // work.
  EXPECT_EQ(diagnostics.getDiagnostics()[0].message, "failed to legalize operation 't.keep'");
}

TEST_F(DialectConversionTest, MatchFailuresReachTheConfiguredListener) {
  struct Listener : public RewriterBase::Listener {
    std::vector<std::string> reasons;
    int inserted = 0, erased = 0;
    // The reason comes as a callback that writes into a diagnostic, so the listener makes one of
    // its own, lets the callback fill it and keeps the text.
    void notifyMatchFailure(Location loc, ruda::function_ref<void(Diagnostic &)> reason) override {
      Diagnostic diag(loc, DiagnosticSeverity::Remark);
      reason(diag);
      reasons.push_back(diag.str());
    }
    void notifyOperationInserted(Operation *, InsertPoint) override { ++inserted; }
    void notifyOperationErased(Operation *) override { ++erased; }
  };
  struct Decline : public ConversionPattern {
    // Benefit 2 makes this pattern decline before Rename gets its turn, so the conversion succeeds
    // and still has one reason to report.
    Decline(KovaContext *context) : ConversionPattern("t.old", 2, context) {}
    LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value>,
                                  ConversionPatternRewriter &rewriter) const override {
      return rewriter.notifyMatchFailure(op, "not this one");
    }
  };
  auto module = xt::parse(*context, R"(
    %0 = "t.src"() : () -> i32
    %1 = "t.old"(%0) : (i32) -> i32
  )");
  RewritePatternSet patterns(context.get());
  patterns.add<Decline>(context.get());
  patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
  Listener listener;
  ConversionConfig config;
  // The configuration holds a pointer, so the listener has to stay alive until the conversion
  // returns.
  config.listener = &listener;
  FrozenRewritePatternSet frozen(std::move(patterns));
  // Called directly because the fixture's convert() takes no configuration.
  EXPECT_TRUE(succeeded(applyFullConversion(module->getOperation(), makeTarget(), frozen, config)));
  EXPECT_EQ(listener.reasons, std::vector<std::string>{"not this one"});
  // One t.new goes in and one t.old goes out. The values are i32, so no cast adds to the counts.
  EXPECT_EQ(listener.inserted, 1);
  EXPECT_EQ(listener.erased, 1);
}

//===----------------------------------------------------------------------===//
// Function signatures and returns
//===----------------------------------------------------------------------===//

class FuncConversionTest : public DialectConversionTest {
protected:
  ConversionTarget makeFuncTarget() {
    ConversionTarget target = makeTarget();
    // Both parts must agree: the types in the signature and those of the body's block arguments.
    // The callbacks capture the fixture, so the target must not outlive it.
    target.addDynamicallyLegalOp("func.func", [this](Operation *op) {
      auto function = ruda::cast<func::FuncOp>(op);
      return converter->isSignatureLegal(function.getFunctionType()) &&
             converter->isLegal(&function.getBody());
    });
    // A return is legal once the values it returns have legal types: returning an i64 is illegal,
    // returning an i32 or i8 is not.
    target.addDynamicallyLegalOp("func.return",
                                 [this](Operation *op) { return converter->isLegal(op); });
    return target;
  }
  // Returns a new set on each call, which suits convert(), as that consumes its patterns. The
  // patterns refer to the fixture's converter instead of owning one.
  RewritePatternSet makeFuncPatterns() {
    RewritePatternSet patterns(context.get());
    populateFunctionOpInterfaceTypeConversionPattern("func.func", patterns, *converter);
    populateReturnOpTypeConversionPattern(patterns, *converter);
    patterns.add<Rename>(*converter, context.get(), "t.old", "t.new");
    return patterns;
  }
};

TEST_F(FuncConversionTest, SignaturesBodiesAndReturnsConvert) {
  auto module = xt::parse(*context, R"(
    func.func @f(%a: i64, %b: i8) -> (i64, i8) {
      %0 = "t.old"(%a) : (i64) -> i64
      func.return %0, %b : i64, i8
    }
    func.func private @decl(i64) -> i64
  )");
  // The conversion is rooted at each function in turn instead of at the module, so a function must
  // be convertible as the root itself. The private declaration covers the case without a body,
  // where just the signature changes.
  for (Operation &function : *module->getBody())
    EXPECT_TRUE(succeeded(convert(&function, makeFuncTarget(), makeFuncPatterns())));
  // Argument, operation and return all move to i32 together, so no casts remain; the i8 argument
  // passes through unchanged.
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    func.func @f(%a: i32, %b: i8) -> (i32, i8) {
      %0 = "t.new"(%a) : (i32) -> i32
      func.return %0, %b : i32, i8
    }
    func.func private @decl(i32) -> i32
  )"));
}

TEST_F(FuncConversionTest, KeptSignaturesAreBridged) {
  // With the function and its return legal as they are, the narrowed
  // operation reads the argument through a cast at the start of the body
  // and the return reads its result through a cast back.
  auto module = xt::parse(*context, R"(
    func.func @f(%a: i64) -> i64 {
      %0 = "t.old"(%a) : (i64) -> i64
      func.return %0 : i64
    }
  )");
  ConversionTarget target = makeTarget();
  // These rules replace the dynamic ones of makeFuncTarget(). The signature and return patterns
  // are still in the set, but they are not needed for operations that are already legal.
  target.addLegalOp("func.func");
  target.addLegalOp("func.return");
  EXPECT_TRUE(succeeded(convert(&module->getBody()->front(), target, makeFuncPatterns())));
  EXPECT_EQ(xt::print(module->getOperation()), canonical(R"(
    func.func @f(%a: i64) -> i64 {
      %0 = "t.cast"(%a) : (i64) -> i32
      %1 = "t.new"(%0) : (i32) -> i32
      %2 = "t.cast"(%1) : (i32) -> i64
      func.return %2 : i64
    }
  )"));
}

// The converter gives a null type for i1, so the signature as a whole cannot convert, although the
// i64 beside it could. The function is left illegal and the error names func.func, with no
// half-converted signature behind.
TEST_F(FuncConversionTest, ASignatureThatDoesNotConvertIsDeclined) {
  const char *text = R"(
    func.func @f(%a: i1, %b: i64) -> i64 {
      func.return %b : i64
    }
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  CapturingDiagnosticHandler diagnostics(context.get());
  EXPECT_TRUE(failed(convert(&module->getBody()->front(), makeFuncTarget(), makeFuncPatterns())));
  EXPECT_EQ(xt::print(module->getOperation()), before);
  ASSERT_EQ(diagnostics.getDiagnostics().size(), 1u);
  EXPECT_EQ(diagnostics.getDiagnostics()[0].message, "failed to legalize operation 'func.func'");
}

TEST_F(FuncConversionTest, AFailureAfterTheSignatureChangedRestoresIt) {
  const char *text = R"(
    func.func @f(%a: i64) -> i64 {
      %0 = "t.old"(%a) : (i64) -> i64
      "t.unknown"() : () -> ()
      func.return %0 : i64
    }
  )";
  auto module = xt::parse(*context, text);
  std::string before = xt::print(module->getOperation());
  CapturingDiagnosticHandler diagnostics(context.get());
  Operation *function = &module->getBody()->front();
  // t.old and the signature have patterns, but t.unknown has none, so the conversion as a whole
  // fails and the function must get back its i64 argument and its i64 function type.
  EXPECT_TRUE(failed(convert(function, makeFuncTarget(), makeFuncPatterns())));
  EXPECT_EQ(xt::print(module->getOperation()), before);
  // Equal text alone would not prove the structure sound, so the verifier also checks the restored
  // module, for instance that the function type and the entry block's arguments agree.
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
  ASSERT_EQ(diagnostics.getDiagnostics().size(), 1u);
  EXPECT_EQ(diagnostics.getDiagnostics()[0].message, "failed to legalize operation 't.unknown'");
}

}  // namespace
