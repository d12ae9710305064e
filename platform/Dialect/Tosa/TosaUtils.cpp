// Helpers for code that reads or builds TOSA operations.
#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/IR/TypeUtilities.h"

#include <algorithm>

using namespace kova;
using namespace kova::tosa;

bool kova::tosa::getConstShapeValues(Operation *op, ruda::SmallVectorImpl<int64_t> &values) {
  auto constShape = ruda::dyn_cast_if_present<ConstShapeOp>(op);
  if (!constShape)
    return false;
  DenseIntElementsAttr attr = constShape.getValues();
  if (!attr)
    return false;
  auto elements = attr.tryGetValues<ruda::APInt>();
  if (failed(elements))
    return false;
  values.clear();
  for (const ruda::APInt &v : *elements)
    values.push_back(v.getSExtValue());
  return true;
}

Value kova::tosa::getTosaConstShape(OpBuilder &builder, Location loc, ArrayRef<int64_t> values) {
  Type type = shapeType::get(builder.getContext(), unsigned(values.size()));
  return ConstShapeOp::create(builder, loc, type, builder.getIndexTensorAttr(values));
}

Value kova::tosa::getTosaConstShape(ImplicitLocOpBuilder &builder, ArrayRef<int64_t> values) {
  return getTosaConstShape(builder, builder.getLoc(), values);
}

LogicalResult kova::tosa::EqualizeRanks(OpBuilder &builder, Location loc, Value &input1,
                                        Value &input2) {
  auto type1 = input1 ? ruda::dyn_cast<RankedTensorType>(input1.getType()) : RankedTensorType();
  auto type2 = input2 ? ruda::dyn_cast<RankedTensorType>(input2.getType()) : RankedTensorType();
  if (!type1 || !type2)
    return failure();
  if (type1.getRank() == type2.getRank())
    return success();

  bool firstIsLower = type1.getRank() < type2.getRank();
  Value &lower = firstIsLower ? input1 : input2;
  RankedTensorType lowerType = firstIsLower ? type1 : type2;
  int64_t higherRank = firstIsLower ? type2.getRank() : type1.getRank();

  ruda::SmallVector<int64_t, 6> shape(size_t(higherRank - lowerType.getRank()), 1);
  shape.append(lowerType.getShape().begin(), lowerType.getShape().end());
  // A dynamic size is written -1, the inferable size, in the shape operand.
  ruda::SmallVector<int64_t, 6> shapeValues(shape.begin(), shape.end());
  std::replace(shapeValues.begin(), shapeValues.end(), dynamicSize, int64_t(-1));

  Value shapeValue = getTosaConstShape(builder, loc, shapeValues);
  auto reshapeType = RankedTensorType::get(shape, lowerType.getElementType());
  lower = ReshapeOp::create(builder, loc, reshapeType, lower, shapeValue);
  return success();
}

LogicalResult kova::tosa::EqualizeRanks(ImplicitLocOpBuilder &builder, Value &input1,
                                        Value &input2) {
  return EqualizeRanks(builder, builder.getLoc(), input1, input2);
}

namespace {
/// A tensor<1xE> tosa.const holding `value` converted to E; null unless E is
/// an integer or float type.
Value createScalarTensor(OpBuilder &builder, Location loc, Type elementType, int64_t value) {
  Attribute element;
  if (ruda::isa<IntegerType>(elementType))
    element = builder.getIntegerAttr(elementType, value);
  else if (ruda::isa<FloatType>(elementType))
    element = builder.getFloatAttr(elementType, double(value));
  else
    return Value();
  auto type = RankedTensorType::get({1}, elementType);
  auto attr = DenseElementsAttr::get(type, ArrayRef<Attribute>(element));
  return ConstOp::create(builder, loc, type, attr);
}
}  // namespace

std::optional<Value> kova::tosa::createZeroPointTensor(OpBuilder &builder, Location loc, Type type,
                                                       int64_t zp) {
  if (!type)
    return std::nullopt;
  // A quantized operand's zero point is held in its storage type.
  Type elementType = getElementTypeOrSelf(type);
  if (auto quantized = ruda::dyn_cast<quant::QuantizedType>(elementType))
    elementType = quantized.getStorageType();
  if (Value v = createScalarTensor(builder, loc, elementType, zp))
    return v;
  return std::nullopt;
}

Value kova::tosa::createPadConstTensor(OpBuilder &builder, Location loc, Value src, int32_t value) {
  if (!src)
    return Value();
  return createScalarTensor(builder, loc, getElementTypeOrSelf(src.getType()), value);
}

RankedTensorType kova::tosa::getVariableType(VariableOp variableOp) {
  if (!variableOp)
    return RankedTensorType();
  DenseIntElementsAttr shapeAttr = variableOp.getVarShape();
  Type elementType = variableOp.getType();
  if (!shapeAttr || !elementType)
    return RankedTensorType();
  auto values = shapeAttr.tryGetValues<ruda::APInt>();
  if (failed(values))
    return RankedTensorType();
  ruda::SmallVector<int64_t, 6> shape;
  for (const ruda::APInt &v : *values)
    shape.push_back(v.getSExtValue());
  return RankedTensorType::get(shape, elementType);
}

bool kova::tosa::hasUniqueConstantScatterIndices(ShapedType indicesType,
                                                 DenseIntElementsAttr indices) {
  if (!indices || !indices.getElementType().isIntOrIndex())
    return true;
  int64_t count = indices.getNumElements();
  if (count <= 0)
    return true;

  // A row is the last dimension when the type says what it is; otherwise
  // all indices form one row.
  int64_t rowLength = count;
  if (indicesType && indicesType.hasRank() && indicesType.getRank() >= 1) {
    int64_t last = indicesType.getShape().back();
    if (last != dynamicSize && last > 0)
      rowLength = std::min(last, count);
  }
  // A splat repeats one index: a duplicate exactly when a row holds two.
  if (indices.isSplat())
    return rowLength <= 1;

  // One row at a time, straight from the attribute's data.
  auto values = indices.getValues<int64_t>();
  ruda::SmallVector<int64_t, 16> row;
  for (int64_t start = 0; start < count; start += rowLength) {
    int64_t end = start + std::min(rowLength, count - start);
    row.assign(values.begin() + start, values.begin() + end);
    std::sort(row.begin(), row.end());
    if (std::adjacent_find(row.begin(), row.end()) != row.end())
      return false;
  }
  return true;
}
