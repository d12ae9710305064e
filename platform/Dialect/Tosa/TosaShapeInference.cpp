// Result-shape inference of the TOSA operations: the entry point of every
// operation class, which hands the rows listing InferShapedType to their
// inference (the elementwise family's here, the others' in the family
// files), and what the inferences share.
#include "TosaShapeInferenceUtils.h"

#include "kova/Dialect/Tosa/TosaUtils.h"

#include <type_traits>

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

//===----------------------------------------------------------------------===//
// InferenceInput
//===----------------------------------------------------------------------===//

Dims InferenceInput::getDims(unsigned index) const {
  // A missing operand and one without a rank both return dims as constructed; ranked is set only
  // once a rank is known, so callers must test it before using sizes.
  Dims dims;
  if (index >= operands.size())
    return dims;
  ShapeAdaptor shape = operands.getShape(int(index));
  if (!shape || !shape.hasRank())
    return dims;
  dims.ranked = true;
  shape.getDims(dims.sizes);
  return dims;
}

// Returns a null Type for a missing operand or one that is not shaped, which callers must expect.
Type InferenceInput::getElementType(unsigned index) const {
  Value value = getOperand(index);
  auto shaped = value ? ruda::dyn_cast<ShapedType>(value.getType()) : ShapedType();
  return shaped ? shaped.getElementType() : Type();
}

// Properties take precedence; the attribute dictionary is consulted only when they are absent or
// lack the name. The result is null when neither has it.
Attribute InferenceInput::getAttr(StringRef name) const {
  if (properties)
    if (Attribute attr = properties.get(name))
      return attr;
  return attributes ? attributes.get(name) : Attribute();
}

// A missing attribute, one of another kind and one of the wrong length all fail, so on success a
// caller can index up to size without further checks.
FailureOr<ArrayRef<int64_t>> InferenceInput::getI64Array(StringRef name, size_t size) const {
  auto array = ruda::dyn_cast_if_present<DenseI64ArrayAttr>(getAttr(name));
  if (!array || array.asArrayRef().size() != size)
    return failure();
  return array.asArrayRef();
}

FailureOr<int64_t> InferenceInput::getInteger(StringRef name) const {
  auto value = ruda::dyn_cast_if_present<IntegerAttr>(getAttr(name));
  if (!value)
    return failure();
  return value.getInt();
}

FailureOr<int64_t> InferenceInput::getBlockSize() const {
  auto value = ruda::dyn_cast_if_present<BlockSizeAttr>(getAttr("block_size"));
  if (!value)
    return failure();
  return int64_t(value.getValue());
}

// Values held by a defining constant are tried first; only then is the operand's value read as a
// shape, which succeeds only if that shape has a rank.
LogicalResult InferenceInput::getShapeValues(unsigned index,
                                             ruda::SmallVectorImpl<int64_t> &values) const {
  Value value = getOperand(index);
  if (!value)
    return failure();
  if (getConstShapeValues(value.getDefiningOp(), values))
    return success();
  ShapeAdaptor shape = operands.getValueAsShape(int(index));
  if (!shape || !shape.hasRank())
    return failure();
  shape.getDims(values);
  return success();
}

// A wrong count fails after values has been filled, so callers must not use its contents on
// failure.
LogicalResult InferenceInput::getShapeValues(unsigned index, size_t size,
                                             ruda::SmallVectorImpl<int64_t> &values) const {
  if (failed(getShapeValues(index, values)) || values.size() != size)
    return failure();
  return success();
}

//===----------------------------------------------------------------------===//
// Dimension arithmetic
//===----------------------------------------------------------------------===//

std::optional<int64_t> kova::tosa::detail::addSizes(int64_t a, int64_t b) {
  // There are three outcomes: dynamicSize when either size is unknown, nothing when the sum cannot
  // be represented, and the sum otherwise. A sum equal to dynamicSize is refused because it would
  // be read as unknown.
  if (!isStaticSize(a) || !isStaticSize(b))
    return dynamicSize;
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum) || sum == dynamicSize)
    return std::nullopt;
  return sum;
}

std::optional<int64_t> kova::tosa::detail::mulSizes(int64_t a, int64_t b) {
  if (!isStaticSize(a) || !isStaticSize(b))
    return dynamicSize;
  int64_t product;
  // The same outcomes as addSizes: overflow is reported as nothing, kept apart from an unknown
  // product.
  if (__builtin_mul_overflow(a, b, &product) || product == dynamicSize)
    return std::nullopt;
  return product;
}

// Merges two statements about one size. An unknown size takes the other, a known one is kept, and
// only two different known sizes fail: unknown with 8 becomes 8, 8 with unknown stays 8, 8 with 7
// fails.
LogicalResult kova::tosa::detail::refineSize(int64_t &size, int64_t other) {
  if (!isStaticSize(size)) {
    size = other;
    return success();
  }
  return success(!isStaticSize(other) || other == size);
}

// An unranked shape is replaced by one of the wanted rank, so after success sizes can be indexed
// up to rank. A shape already ranked is only checked.
LogicalResult kova::tosa::detail::requireRank(Dims &dims, int64_t rank) {
  if (!dims.ranked) {
    dims = Dims::ofRank(rank);
    return success();
  }
  return success(dims.rank() == rank);
}

FailureOr<int64_t> kova::tosa::detail::windowOutputSize(int64_t in, int64_t padBefore,
                                                        int64_t padAfter, int64_t kernel,
                                                        int64_t stride, int64_t dilation) {
  // These parameters are checked before the sizes, so a bad stride fails even when the input size
  // is unknown. It also keeps the remainder and division below from dividing by zero.
  if (stride < 1 || dilation < 1 || padBefore < 0 || padAfter < 0)
    return failure();
  if (!isStaticSize(in) || !isStaticSize(kernel))
    return dynamicSize;
  if (kernel < 1)
    return failure();
  std::optional<int64_t> extent = mulSizes(kernel - 1, dilation);
  std::optional<int64_t> padded = addSizes(in, padBefore);
  // With static sizes and non-negative padding, an empty optional here can only mean the
  // arithmetic did not fit.
  if (!extent || !padded || !(padded = addSizes(*padded, padAfter)))
    return failure();
  // The window's extent is (kernel - 1) * dilation + 1.
  int64_t span = *padded - *extent - 1;
  // The window must fit and its steps must end exactly at the padded edge. Input 7, padding 1 and
  // 1, kernel 3, stride 2 and dilation 1 give a span of 9 - 2 - 1 = 6 and 6 / 2 + 1 = 4 positions;
  // input 8 gives a span of 7, which stride 2 does not divide, and fails.
  if (span < 0 || span % stride != 0)
    return failure();
  return span / stride + 1;
}

LogicalResult kova::tosa::detail::broadcastShapes(ArrayRef<Dims> shapes, Dims &result) {
  int64_t rank = 0;
  for (const Dims &shape : shapes) {
    // One unranked shape makes the whole result unranked, since its rank could exceed the others.
    // This is a success, and conflicts among the remaining shapes are not looked for.
    if (!shape.ranked) {
      result = Dims::unranked();
      return success();
    }
    rank = std::max(rank, shape.rank());
  }
  result = Dims::ofRank(rank);
  for (int64_t i = 0; i < rank; ++i) {
    // Unknown until a size other than 1 is seen; 1 when all are 1.
    int64_t size = 1;
    bool unknown = false;
    for (const Dims &shape : shapes) {
      // Shapes are aligned at their last dimension. For 4x1x3 and 5x3, the second has j = -1 at i
      // = 0 and is skipped, then supplies 5 at i = 1, giving 4x5x3.
      int64_t j = i - (rank - shape.rank());
      if (j < 0)
        continue;
      int64_t s = shape.sizes[size_t(j)];
      if (!isStaticSize(s)) {
        unknown = true;
        continue;
      }
      if (s == 1)
        continue;
      // Size 1 never conflicts, so this compares only static sizes other than 1: 4 against 5
      // fails. result may be partly filled by then.
      if (size != 1 && size != s)
        return failure();
      size = s;
    }
    // An unknown size broadcasts to a static one other than 1; otherwise it
    // stays unknown (it may be 1 or anything).
    result.sizes[size_t(i)] = unknown && size == 1 ? dynamicSize : size;
  }
  return success();
}

LogicalResult kova::tosa::detail::buildInferredTypes(
    ArrayRef<ShapedTypeComponents> components, ruda::SmallVectorImpl<Type> &inferredReturnTypes) {
  for (const ShapedTypeComponents &component : components) {
    Type elementType = component.getElementType();
    // A null element type, as inferElementwise leaves for a cast, cannot form a tensor type. Types
    // appended for earlier components remain in the output on this failure.
    if (!elementType)
      return failure();
    if (component.hasRank())
      inferredReturnTypes.push_back(RankedTensorType::get(component.getDims(), elementType));
    else
      inferredReturnTypes.push_back(UnrankedTensorType::get(elementType));
  }
  return success();
}

//===----------------------------------------------------------------------===//
// The elementwise family
//===----------------------------------------------------------------------===//

namespace {

/// Every operand broadcasts against the others. The element type is i1 for
/// the comparisons, the branches' for select, unknown for cast (its result
/// type says what it converts to) and the first operand's otherwise.
template <typename OpT>
LogicalResult inferElementwise(const InferenceInput &input, Components &results) {
  ruda::SmallVector<Dims, 3> shapes;
  for (unsigned i = 0; i < input.getNumOperands(); ++i)
    shapes.push_back(input.getDims(i));
  // Without operands the broadcast would yield a rank-0 shape, and there would be no element type
  // to take.
  if (shapes.empty())
    return failure();
  Dims shape;
  if (failed(broadcastShapes(shapes, shape)))
    return failure();
  // Stays null for a cast. For select, operand 1 is read because operand 0 is the condition.
  Type elementType;
  if constexpr (std::is_same_v<OpT, EqualOp> || std::is_same_v<OpT, GreaterOp> ||
                std::is_same_v<OpT, GreaterEqualOp>)
    elementType = IntegerType::get(input.getContext(), 1);
  else if constexpr (std::is_same_v<OpT, SelectOp>)
    elementType = input.getElementType(1);
  else if constexpr (!std::is_same_v<OpT, CastOp>)
    elementType = input.getElementType(0);
  pushDims(results, shape, elementType);
  return success();
}

// The tests are made at compile time, so inferShapes is named only for operations that list
// InferShapedType and are not elementwise. OpTag selects the overload by type, and such an
// operation needs one to build.
template <typename OpT>
LogicalResult dispatchInference(const InferenceInput &input, Components &results) {
  if constexpr (!OpT::template hasTrait<InferShapedType>())
    return failure();
  else if constexpr (OpT::template hasTrait<OpTrait::tosa::TosaElementwiseOperator>())
    return inferElementwise<OpT>(input, results);
  else
    return inferShapes(OpTag<OpT>(), input, results);
}

}  // namespace

// Each row of the included list expands to one member definition; only the class name is used.
// Results are gathered locally and appended after success, so a failed inference leaves
// inferredReturnShapes as it was.
#define TOSA_OP(Class, ...)                                                                        \
  LogicalResult Class::inferReturnTypeComponents(                                                  \
      KovaContext *context, std::optional<Location> location, ValueShapeRange operands,            \
      DictionaryAttr attributes, DictionaryAttr properties, ruda::MutableArrayRef<Region> regions, \
      ruda::SmallVectorImpl<ShapedTypeComponents> &inferredReturnShapes) {                         \
    InferenceInput input(context, operands, attributes, properties, regions);                      \
    ruda::SmallVector<ShapedTypeComponents, 2> results;                                            \
    if (failed(dispatchInference<Class>(input, results)))                                          \
      return failure();                                                                            \
    inferredReturnShapes.append(results.begin(), results.end());                                   \
    return success();                                                                              \
  }
#include "kova/Dialect/Tosa/TosaOps.def"
