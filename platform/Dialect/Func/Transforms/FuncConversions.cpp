// The function signature and return conversion patterns.
#include "kova/Dialect/Func/Transforms/FuncConversions.h"

#include "kova/IR/FunctionInterfaces.h"

namespace kova {

namespace {

/// func(args: T...) -> R... => func(args: convert(T)...) -> convert(R)...
class FunctionSignatureConversion : public ConversionPattern {
public:
  // The op name goes to the base pattern, so one instance covers one kind of function-like op;
  // each further kind needs its own instance.
  FunctionSignatureConversion(StringRef functionLikeOpName, const TypeConverter &converter,
                              KovaContext *context, PatternBenefit benefit)
      : ConversionPattern(converter, functionLikeOpName, benefit, context) {}

  // All type conversions run before anything is rewritten, so a type the converter rejects makes
  // the match fail with the op still unchanged. The operands are not used, because only the
  // signature and the body's block arguments change.
  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    auto function = ruda::dyn_cast<FunctionOpInterface>(op);
    if (!function)
      return failure();
    FunctionType type = function.getFunctionType();
    if (!type)
      return failure();
    // Sized by the original inputs, since the mapping is recorded per old argument even where the
    // converted list has a different length.
    TypeConverter::SignatureConversion signature(type.getNumInputs());
    ruda::SmallVector<Type, 4> results;
    if (failed(typeConverter->convertSignatureArgs(TypeRange(type.getInputs()), signature)) ||
        failed(typeConverter->convertTypes(TypeRange(type.getResults()), results)))
      return failure();
    Region &body = function.getFunctionBody();
    // A function without a body, such as a declaration, skips this step and only gets the new
    // type. The same signature object drives both the region conversion and the new function type,
    // which keeps the entry block arguments and the declared inputs in agreement.
    if (!body.empty() && failed(rewriter.convertRegionTypes(&body, *typeConverter, &signature)))
      return failure();
    auto newType = FunctionType::get(op->getContext(), signature.getConvertedTypes(), results);
    // The attribute is set inside modifyOpInPlace so that the rewriter learns of the change.
    rewriter.modifyOpInPlace(op, [&] { function.setFunctionTypeAttr(TypeAttr::get(newType)); });
    return success();
  }
};

/// return(values) => return(remapped values)
class ReturnOpTypeConversion : public ConversionPattern {
public:
  // The op name is fixed here, so return-like ops of other names are not matched.
  ReturnOpTypeConversion(const TypeConverter &converter, KovaContext *context,
                         PatternBenefit benefit)
      : ConversionPattern(converter, "func.return", benefit, context) {}

  // The operands passed in are the remapped values, while the op still holds the old ones. Putting
  // them on the existing op is the whole conversion, and it does not fail.
  LogicalResult matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                ConversionPatternRewriter &rewriter) const override {
    rewriter.modifyOpInPlace(op, [&] { op->setOperands(ValueRange(operands)); });
    return success();
  }
};

}  // namespace

void populateFunctionOpInterfaceTypeConversionPattern(StringRef functionLikeOpName,
                                                      RewritePatternSet &patterns,
                                                      const TypeConverter &converter,
                                                      PatternBenefit benefit) {
  // Adds a pattern for the given op name only; call this once for each function-like op that needs
  // converting.
  patterns.add<FunctionSignatureConversion>(functionLikeOpName, converter, patterns.getContext(),
                                            benefit);
}

void populateReturnOpTypeConversionPattern(RewritePatternSet &patterns,
                                           const TypeConverter &converter, PatternBenefit benefit) {
  patterns.add<ReturnOpTypeConversion>(converter, patterns.getContext(), benefit);
}

}  // namespace kova
