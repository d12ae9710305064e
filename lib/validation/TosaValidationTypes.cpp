// Three checks of the validation pass: the element type of every operand
// and result must be one TOSA defines, the double and inexact rounding modes
// of tosa.rescale need their extensions, and TOSA variables are declared
// once and read and written with their declared type.
#include "TosaValidation.h"

#include "kova/IR/SymbolTable.h"
#include "kova/IR/TypeUtilities.h"

#include <cstdint>
#include <limits>
#include <optional>

using namespace kova;
using namespace kova::tosa;
using ruda::failure;
using ruda::LogicalResult;
using ruda::success;

//===----------------------------------------------------------------------===//
// Element types
//===----------------------------------------------------------------------===//

bool TosaValidation::isValidElementType(Type type, bool allowUnsigned) {
  if (ruda::isa<FloatType>(type))
    return ruda::isa<Float16Type, Float32Type, BFloat16Type, Float8E4M3FNType, Float8E5M2Type,
                     Float4E2M1FNType, Float6E2M3FNType, Float6E3M2FNType, Float8E8M0FNUType>(type);
  if (auto integer = ruda::dyn_cast<IntegerType>(type)) {
    unsigned width = integer.getWidth();
    if (integer.isSignless())
      return width == 1 || width == 4 || width == 8 || width == 16 || width == 32 || width == 48 ||
             width == 64;
    if (!allowUnsigned || !integer.isUnsigned())
      return false;
    return width == 8 || width == 16 || width == 32;
  }
  return ruda::isa<shapeType, mxint8Type>(type);
}

LogicalResult TosaValidation::checkElementTypes(Operation *op) {
  // Rescale converts to and from unsigned values, which only the relaxed
  // mode lets it spell as unsigned tensors.
  const bool allowUnsigned = !strictOpSpecAlignment && ruda::isa<RescaleOp>(op);
  auto check = [&](Value value) -> LogicalResult {
    Type type = value.getType();
    if (!allowUnsigned && legalValueTypes.contains(type))
      return success();
    Type elementType = getElementTypeOrSelf(type);
    if (isValidElementType(elementType, allowUnsigned)) {
      if (!allowUnsigned)
        legalValueTypes.insert(type);
      return success();
    }
    return op->emitOpError() << "is not profile-aligned: element type " << elementType
                             << " is not legal";
  };
  for (Value operand : op->getOperands())
    if (failed(check(operand)))
      return failure();
  for (Value result : op->getResults())
    if (failed(check(result)))
      return failure();
  return success();
}

//===----------------------------------------------------------------------===//
// Rounding modes
//===----------------------------------------------------------------------===//

LogicalResult TosaValidation::checkRoundingMode(RescaleOp op) {
  RoundingMode mode = op.getRoundingMode();
  if (mode == RoundingMode::DOUBLE_ROUND && !targetEnvironment.allows(Extension::doubleround))
    return op.emitOpError() << "failed attribute check: rounding_mode = DOUBLE_ROUND "
                            << "requires extension [doubleround]";
  if (mode == RoundingMode::INEXACT_ROUND && !targetEnvironment.allows(Extension::inexactround))
    return op.emitOpError() << "failed attribute check: rounding_mode = INEXACT_ROUND "
                            << "requires extension [inexactround]";
  return success();
}

//===----------------------------------------------------------------------===//
// Variables
//===----------------------------------------------------------------------===//

namespace {

/// The declared shape of a variable: one size per element of `var_shape`.
/// None when the attribute is missing or holds anything but non-negative
/// integer sizes (the verifier rejects those; a pass running without it must
/// not build a type from them).
std::optional<ruda::SmallVector<int64_t, 6>> readVariableShape(VariableOp op) {
  DenseIntElementsAttr shapeAttr = op.getVarShape();
  if (!shapeAttr)
    return std::nullopt;
  auto values = shapeAttr.tryGetValues<ruda::APInt>();
  if (failed(values))
    return std::nullopt;
  const bool isUnsigned = shapeAttr.getElementType().isUnsignedInteger();
  ruda::SmallVector<int64_t, 6> shape;
  for (const ruda::APInt &value : *values) {
    if (isUnsigned ? value.getZExtValue() > uint64_t(std::numeric_limits<int64_t>::max())
                   : value.getSExtValue() < 0)
      return std::nullopt;
    shape.push_back(value.getSExtValue());
  }
  return shape;
}

/// The name a read or write refers to: its "name" attribute, inherent or
/// discardable; null when it has none that is a string.
StringAttr getVariableUseName(Operation *op) {
  if (std::optional<Attribute> inherent = op->getInherentAttr("name"))
    return ruda::dyn_cast_if_present<StringAttr>(*inherent);
  return ruda::dyn_cast_if_present<StringAttr>(op->getDiscardableAttr("name"));
}

}  // namespace

LogicalResult TosaValidation::checkVariable(Operation *op) {
  if (auto variable = ruda::dyn_cast<VariableOp>(op))
    return declareVariable(variable);
  return checkVariableUse(op);
}

LogicalResult TosaValidation::declareVariable(VariableOp op) {
  StringAttr name = SymbolTable::getSymbolName(op);
  if (name && declaredVariables.contains(name))
    return op.emitOpError("name has already been declared");
  Type elementType = op.getType();
  std::optional<ruda::SmallVector<int64_t, 6>> shape = readVariableShape(op);
  // A declaration without a usable name, shape or type declares nothing, so
  // its uses are reported as undeclared.
  if (!name || !elementType || !shape)
    return success();
  declaredVariables.try_emplace(name, RankedTensorType::get(*shape, elementType));
  return success();
}

LogicalResult TosaValidation::checkVariableUse(Operation *op) {
  StringAttr name = getVariableUseName(op);
  auto it = name ? declaredVariables.find(name) : declaredVariables.end();
  if (it == declaredVariables.end())
    return op->emitOpError("name has not been declared");
  Type declaredType = it->second;
  for (Value operand : op->getOperands())
    if (operand.getType() != declaredType)
      return op->emitOpError("operand type does not equal variable type");
  for (Value result : op->getResults())
    if (result.getType() != declaredType)
      return op->emitOpError("result type does not equal variable type");
  return success();
}
