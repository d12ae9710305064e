// The TOSA type rules offered to other libraries' dialect conversions.
#include "tosa-transforms/TypeConversion.h"

#include "kova/IR/BuiltinOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/Transforms/DialectConversion.h"

#include <optional>

using namespace kova;

namespace {

// Bridges exactly one value with an unrealized cast. Any other input count yields a null Value,
// which the target materialization below turns into an empty list.
Value materializeCast(OpBuilder &builder, Type resultType, ValueRange inputs, Location loc) {
  if (inputs.size() != 1)
    return Value();
  return UnrealizedConversionCastOp::create(builder, loc, TypeRange(resultType), inputs)
      ->getResult(0);
}

}  // namespace

void kova::tosa::populateTosaTypeConversion(TypeConverter &converter) {
  // Drops only the unsigned marking and keeps the width, so ui8 becomes i8. Signed, signless and
  // non-integer types pass through unchanged, shaped types included.
  converter.addConversion([](Type type) -> Type {
    if (type.isUnsignedInteger())
      return IntegerType::get(type.getContext(), type.getIntOrFloatBitWidth());
    return type;
  });
  // Converts the element type through the same converter, so tensor<4xui8> becomes tensor<4xi8>.
  // The captured reference requires `converter` to stay alive and in place while this rule is in
  // use.
  converter.addConversion([&converter](ShapedType type) -> std::optional<Type> {
    if (!ruda::isa<RankedTensorType, UnrankedTensorType>(type))
      return std::nullopt;
    Type element = converter.convertType(type.getElementType());
    if (!element)
      return std::nullopt;
    // With no shape given, the clone keeps its own, and an unranked tensor stays unranked.
    return Type(type.cloneWith(std::nullopt, element));
  });
  converter.addSourceMaterialization(materializeCast);
  converter.addTargetMaterialization([](OpBuilder &builder, TypeRange resultTypes,
                                        ValueRange inputs, Location loc,
                                        Type) -> ruda::SmallVector<Value, 1> {
    // Only one-to-one conversions are bridged; zero or several result types, or a null one, give
    // an empty list.
    if (resultTypes.size() != 1 || !resultTypes.front())
      return {};
    Value value = materializeCast(builder, resultTypes.front(), inputs, loc);
    if (!value)
      return {};
    return {value};
  });
}
