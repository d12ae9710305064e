// The pass "tosa-convert-integer-type-to-signless": every tensor whose
// element type is a signed or unsigned integer becomes the same tensor of the
// signless integer of that width, in the function's signature, in block
// arguments, in the operands and results of every operation and in the values
// of constants. A full conversion: an operation left illegal fails the pass.
#include "tosa-transforms/PassesBase.h"

#include "kova/Dialect/Func/Transforms/FuncConversions.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/Rewrite/FrozenRewritePatternSet.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/DialectConversion.h"

using namespace kova;
using namespace kova::tosa;

namespace kova::tosa {
namespace {

class ToSignlessTensorTypeConverter : public TypeConverter {
public:
  static Type convertType(Type type) {
    if (!ruda::isa<RankedTensorType, UnrankedTensorType>(type))
      return type;
    auto shaped = ruda::cast<ShapedType>(type);
    auto intType = ruda::dyn_cast<IntegerType>(shaped.getElementType());
    if (!intType || intType.isSignless())
      return type;
    return shaped.cloneWith(std::nullopt, IntegerType::get(type.getContext(), intType.getWidth()));
  }

  ToSignlessTensorTypeConverter() {
    addConversion([](Type type) { return convertType(type); });
  }
  ~ToSignlessTensorTypeConverter() override = default;
};

// Whether `attr`, or an attribute nested in it through arrays and
// dictionaries, has a type that the converter changes.
bool holdsConvertedType(const TypeConverter &converter, Attribute attr) {
  if (auto typeAttr = ruda::dyn_cast<TypeAttr>(attr))
    return converter.convertType(typeAttr.getValue()) != typeAttr.getValue();
  if (auto typed = ruda::dyn_cast<TypedAttr>(attr))
    return converter.convertType(typed.getType()) != typed.getType();
  if (auto array = ruda::dyn_cast<ArrayAttr>(attr)) {
    for (Attribute element : array.getValue())
      if (holdsConvertedType(converter, element))
        return true;
    return false;
  }
  if (auto dict = ruda::dyn_cast<DictionaryAttr>(attr)) {
    for (const NamedAttribute &named : dict.getValue())
      if (holdsConvertedType(converter, named.getValue()))
        return true;
  }
  return false;
}

// Rebuilds any operation with converted operand, result and block argument
// types. A dense elements attribute whose type converts is rebuilt from its
// raw data with the converted type; an operation holding any other attribute
// whose type converts is not rebuilt, since the result would contradict its
// own types.
class ConvertGenericOpWithIntegerTensorType : public ConversionPattern {
public:
  ConvertGenericOpWithIntegerTensorType(const TypeConverter &converter, KovaContext *context)
      : ConversionPattern(converter, MatchAnyOpTypeTag(), /*benefit=*/0, context) {}

  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    const TypeConverter &converter = *getTypeConverter();
    ruda::SmallVector<Type, 4> resultTypes;
    if (failed(converter.convertTypes(op->getResultTypes(), resultTypes)))
      return failure();

    NamedAttrList attributes;
    for (const NamedAttribute &named : op->getAttrs()) {
      Attribute value = named.getValue();
      if (auto dense = ruda::dyn_cast<DenseElementsAttr>(value)) {
        Type converted = converter.convertType(dense.getType());
        if (converted && converted != dense.getType())
          value = DenseElementsAttr::getFromRawBuffer(ruda::cast<ShapedType>(converted),
                                                      dense.getRawData());
      } else if (holdsConvertedType(converter, value)) {
        return rewriter.notifyMatchFailure(
            op, "Cannot keep an attribute whose type follows the converted types.");
      }
      attributes.append(named.getName(), value);
    }

    ruda::SmallVector<Block *, 2> successors(op->getSuccessors().begin(),
                                             op->getSuccessors().end());
    Operation *newOp = Operation::create(op->getLoc(), op->getName(), resultTypes, operands,
                                         std::move(attributes), successors, op->getNumRegions());
    // Inserted first, so that the driver undoes the moves below when a
    // block conversion fails.
    rewriter.insert(newOp);
    for (auto [oldRegion, newRegion] : ruda::zip(op->getRegions(), newOp->getRegions())) {
      rewriter.inlineRegionBefore(oldRegion, newRegion, newRegion.end());
      if (failed(rewriter.convertRegionTypes(&newRegion, converter)))
        return failure();
    }
    rewriter.replaceOp(op, newOp->getResults());
    return success();
  }
};

class ConvertTosaConstWithIntegerTensorType : public OpConversionPattern<ConstOp> {
public:
  using OpConversionPattern<ConstOp>::OpConversionPattern;

  LogicalResult matchAndRewrite(ConstOp op, OpAdaptor,
                                ConversionPatternRewriter &rewriter) const override {
    ElementsAttr values = op.getValues();
    Type oldType = values.getType();
    Type newType = getTypeConverter()->convertType(oldType);
    // A constant illegal only through its result type is left to the
    // generic pattern.
    if (newType == oldType)
      return failure();
    auto dense = ruda::dyn_cast<DenseElementsAttr>(Attribute(values));
    if (!dense)
      return rewriter.notifyMatchFailure(op, "unknown elements attribute type");
    auto newValues =
        DenseElementsAttr::getFromRawBuffer(ruda::cast<ShapedType>(newType), dense.getRawData());
    auto newOp = ConstOp::create(rewriter, op.getLoc(), newType, ElementsAttr(newValues));
    rewriter.replaceOp(op, newOp.getOperation());
    return success();
  }
};

class TosaConvertIntegerTypeToSignless
    : public impl::TosaConvertIntegerTypeToSignlessBase<TosaConvertIntegerTypeToSignless> {
public:
  void runOnOperation() override;
};

void TosaConvertIntegerTypeToSignless::runOnOperation() {
  func::FuncOp func = getOperation();
  KovaContext *context = func->getContext();
  ToSignlessTensorTypeConverter converter;

  ConversionTarget target(*context);
  target.addDynamicallyLegalOp<func::FuncOp>([&](func::FuncOp op) {
    return converter.isSignatureLegal(op.getFunctionType()) && converter.isLegal(&op.getBody());
  });
  target.addDynamicallyLegalOp<ConstOp>([&](ConstOp op) {
    return converter.isLegal(op->getResult(0).getType()) &&
           converter.isLegal(op.getValues().getType());
  });
  target.setLegalityCallback([&](Operation *op) {
    return converter.isLegal(op->getOperandTypes()) && converter.isLegal(op->getResultTypes());
  });

  RewritePatternSet patterns(context);
  populateFunctionOpInterfaceTypeConversionPattern(func::FuncOp::getOperationName(), patterns,
                                                   converter);
  patterns.add<ConvertGenericOpWithIntegerTensorType>(converter, context);
  patterns.add<ConvertTosaConstWithIntegerTensorType>(converter, context);
  FrozenRewritePatternSet frozen(std::move(patterns));

  if (failed(applyFullConversion(func, target, frozen)))
    markPassFailed();
}

}  // namespace
}  // namespace kova::tosa

TOSA_PASS_CONSTRUCTORS(TosaConvertIntegerTypeToSignless, TosaConvertIntegerTypeToSignless)
