// The out-of-line members of ValueKnowledge and the exported instances of
// CreateOpAndInferShape.
#include "tosa-transforms/TosaShapeKnowledge.h"

using namespace kova;
using namespace kova::tosa;

// Joins two facts about one value into what holds under both. Dimensions [2, 3] and [2, 5] give
// [2, dynamic], while equal inputs come back unchanged.
ValueKnowledge ValueKnowledge::generalize(const ValueKnowledge &current,
                                          const ValueKnowledge &other) {
  ValueKnowledge result = getInvalid();
  // An invalid input or differing element types have no common tensor type, so the result stays
  // invalid.
  if (current.invalid || other.invalid || current.elementType != other.elementType)
    return result;
  result.invalid = false;
  result.elementType = current.elementType;
  // From here the element type is agreed. Without two ranks of equal length, only that element
  // type survives, and no dimension is kept.
  if (!current.ranked || !other.ranked || current.dims.size() != other.dims.size())
    return result;
  result.ranked = true;
  // Each dimension starts as dynamic and is fixed only where both sides agree, so a static size
  // against a dynamic one stays dynamic.
  result.dims.assign(current.dims.size(), dynamicSize);
  for (size_t i = 0; i < current.dims.size(); ++i)
    if (current.dims[i] == other.dims[i])
      result.dims[i] = current.dims[i];
  return result;
}

// Reads only the rank, dimensions and element type. The invalid flag is not looked at, so callers
// must test it themselves.
Type ValueKnowledge::toTensorType() const {
  if (ranked)
    return RankedTensorType::get(dims, elementType);
  return UnrankedTensorType::get(elementType);
}

namespace kova::tosa {

// Template arguments are part of the exported symbol: Value & and const Value & name different
// instances, so a caller passing another constness or value category needs its own line here.
template KOVA_EXPORT PadOp CreateOpAndInferShape<PadOp, Value &, Value &, const Value &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, const Value &);
template KOVA_EXPORT PadOp
CreateOpAndInferShape<PadOp, kova::detail::TypedValue<TensorType> &, Value &>(
    ImplicitLocOpBuilder &, Type, kova::detail::TypedValue<TensorType> &, Value &);
template KOVA_EXPORT TransposeOp CreateOpAndInferShape<TransposeOp, Value &, DenseI32ArrayAttr &>(
    ImplicitLocOpBuilder &, Type, Value &, DenseI32ArrayAttr &);
template KOVA_EXPORT ReverseOp CreateOpAndInferShape<ReverseOp, Value &, IntegerAttr &>(
    ImplicitLocOpBuilder &, Type, Value &, IntegerAttr &);
template KOVA_EXPORT Conv2DOp
CreateOpAndInferShape<Conv2DOp, Value &, Value &, ConstOp &, Value &, Value &, DenseI64ArrayAttr &,
                      DenseI64ArrayAttr &, DenseI64ArrayAttr &, Type &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, ConstOp &, Value &, Value &,
    DenseI64ArrayAttr &, DenseI64ArrayAttr &, DenseI64ArrayAttr &, Type &);
template KOVA_EXPORT SliceOp CreateOpAndInferShape<SliceOp, Value &, Value &, Value &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, Value &);

}  // namespace kova::tosa
