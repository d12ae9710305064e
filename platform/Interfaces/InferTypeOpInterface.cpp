// The shapes that result-type inference reads and gives. The interfaces are
// the framework's; their identities live here because the TOSA operations
// are the only ones that implement them.
#include "kova/Interfaces/InferTypeOpInterface.h"
#include "kova/IR/Matchers.h"

using namespace kova;

KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::InferShapedTypeOpInterface)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::InferTypeOpInterface)

ShapedTypeComponents::ShapedTypeComponents(Type t) {
  auto type = t ? ruda::dyn_cast<ShapedType>(t) : ShapedType();
  if (!type) {
    // A type without a shape is kept as the element type itself, unranked; a null type leaves the
    // element type null.
    elementType = t;
    return;
  }
  elementType = type.getElementType();
  if (type.hasRank()) {
    ranked = true;
    ArrayRef<int64_t> shape = type.getShape();
    dims.assign(shape.begin(), shape.end());
  }
}

ShapeAdaptor::ShapeAdaptor(Type t) : type(t ? ruda::dyn_cast<ShapedType>(t) : ShapedType()) {}

ShapeAdaptor::ShapeAdaptor(Attribute attr) {
  auto dense = attr ? ruda::dyn_cast<DenseIntElementsAttr>(attr) : DenseIntElementsAttr();
  // Only a rank-1 integer constant can stand for a shape; for anything else the adaptor stays
  // empty.
  if (dense && dense.getType().hasRank() && dense.getType().getRank() == 1)
    values = dense;
}

// The sources are tried in a fixed order: type, constant values, components. The other queries
// follow it too, so they agree on which one answers.
bool ShapeAdaptor::hasRank() const {
  if (type)
    return type.hasRank();
  if (values)
    return true;
  return components && components->hasRank();
}

Type ShapeAdaptor::getElementType() const {
  if (type)
    return type.getElementType();
  if (components)
    return components->getElementType();
  return Type();
}

int64_t ShapeAdaptor::getRank() const {
  // Zero means either unranked or a true rank of 0, and hasRank() tells them apart.
  if (!hasRank())
    return 0;
  if (type)
    return type.getRank();
  // The constant's elements are the dimensions, so the values [2, 3, 4] describe a shape of rank
  // 3.
  if (values)
    return values.getNumElements();
  return int64_t(components->getDims().size());
}

int64_t ShapeAdaptor::getDimSize(int64_t index) const {
  // Passing this check also means that `components` is non-null when the last line is reached.
  if (!hasRank() || index < 0 || index >= getRank())
    return dynamicSize;
  if (type)
    return type.getDimSize(unsigned(index));
  if (values) {
    auto elements = values.tryGetValues<ruda::APInt>();
    // Elements that cannot be read give a dynamic size; the others are sign-extended, so a
    // negative entry stays negative.
    return succeeded(elements) ? (*elements)[size_t(index)].getSExtValue() : dynamicSize;
  }
  return components->getDims()[size_t(index)];
}

void ShapeAdaptor::getDims(ruda::SmallVectorImpl<int64_t> &result) const {
  result.clear();
  if (!hasRank())
    return;
  int64_t rank = getRank();
  for (int64_t i = 0; i < rank; ++i)
    result.push_back(getDimSize(i));
}

void ShapeAdaptor::getDims(ShapedTypeComponents &result) const {
  if (!hasRank()) {
    // Without a rank only the element type carries over.
    result = ShapedTypeComponents(getElementType());
    return;
  }
  ruda::SmallVector<int64_t, 4> dims;
  getDims(dims);
  result = ShapedTypeComponents(dims, getElementType());
}

bool ShapeAdaptor::hasStaticShape() const {
  // Unranked is not static, whereas rank 0 is, since the loop finds no dynamic size.
  if (!hasRank())
    return false;
  int64_t rank = getRank();
  for (int64_t i = 0; i < rank; ++i)
    if (getDimSize(i) == dynamicSize)
      return false;
  return true;
}

int64_t ShapeAdaptor::getNumElements() const {
  // Sizes [2, 3, 4] give 24 and rank 0 gives 1. An unranked shape also gives 1, and dynamic sizes
  // are multiplied as they are, so the result is a count only if hasStaticShape() holds.
  int64_t n = 1;
  int64_t rank = getRank();
  for (int64_t i = 0; i < rank; ++i)
    n *= getDimSize(i);
  return n;
}

ShapeAdaptor ValueShapeRange::getShape(Value value) const {
  // A shape supplied by the callback wins over the value's own type; an empty answer falls through
  // to the type.
  if (operandShape)
    if (ShapeAdaptor shape = operandShape(value))
      return shape;
  return value ? ShapeAdaptor(value.getType()) : ShapeAdaptor();
}

ShapeAdaptor ValueShapeRange::getShape(int index) const {
  if (index < 0 || size_t(index) >= size())
    return nullptr;
  return getShape((*this)[size_t(index)]);
}

ShapeAdaptor ValueShapeRange::getValueAsShape(int index) const {
  if (index < 0 || size_t(index) >= size())
    return nullptr;
  Value value = (*this)[size_t(index)];
  // The callback is asked first, and only then is the value matched as an integer constant.
  if (valueToShape)
    if (ShapeAdaptor shape = valueToShape(value))
      return shape;
  DenseIntElementsAttr attr;
  if (!value || !matchPattern(value, m_Constant(&attr)))
    return nullptr;
  // The match accepts constants of other ranks, but the constructor turns those into an empty
  // adaptor.
  return ShapeAdaptor(Attribute(attr));
}
