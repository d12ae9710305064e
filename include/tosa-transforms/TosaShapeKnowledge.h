// What the shape-aware rewrites know about the type of a tensor value, and
// the creation of a TOSA operation whose first result type is narrowed by
// the operation's own shape inference.
//
// ValueKnowledge records whether a tensor's rank is known, the size of each
// dimension (dynamicSize where it is not static), its element type, and
// whether the facts combined into it contradict each other. join narrows
// (a static size beats a dynamic one, a known rank beats a missing one, two
// different static sizes are a contradiction); generalize widens (only what
// both agree on survives). Both treat two element types that differ as a
// contradiction.
//
// CreateOpAndInferShape<Op>(builder, type, args...) creates Op with the
// provisional result type `type` (a ranked or unranked tensor type) and the
// operands and attributes of Op's builder, then replaces the type of the
// first result by the join of `type` with what the operation infers, keeping
// the element type of `type`. It never fails: without shape inference, or
// when the inference fails, the result keeps `type`. The library exports the
// instances declared at the end of this file.
#ifndef TOSA_TRANSFORMS_TOSASHAPEKNOWLEDGE_H
#define TOSA_TRANSFORMS_TOSASHAPEKNOWLEDGE_H

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Export.h"
#include "kova/IR/ImplicitLocOpBuilder.h"
#include "kova/Interfaces/InferTypeOpInterface.h"
#include "ruda/SmallVector.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace kova::tosa {

struct ValueKnowledge {
  /// The facts combined into this knowledge contradict each other.
  bool invalid = false;
  /// The rank is known: `dims` holds one entry per dimension.
  bool ranked = false;
  /// The sizes, dynamicSize where not static; empty when unranked.
  ruda::SmallVector<int64_t, 6> dims;
  /// Null for a type that is not shaped, and after a contradiction of
  /// element types or an invalid input to join or generalize.
  Type elementType;

  /// The knowledge of `type`: empty (unranked, no element type, valid) for a
  /// type that is not shaped.
  static ValueKnowledge getKnowledgeFromType(Type type) {
    ValueKnowledge result;
    auto shaped = ruda::dyn_cast_if_present<ShapedType>(type);
    if (!shaped)
      return result;
    if (shaped.hasRank()) {
      result.ranked = true;
      ArrayRef<int64_t> shape = shaped.getShape();
      result.dims.assign(shape.begin(), shape.end());
    }
    result.elementType = shaped.getElementType();
    return result;
  }

  /// The most specific knowledge that both allow. Ranks that differ give an
  /// unranked, valid knowledge; two different static sizes of one dimension
  /// make it invalid, that dimension dynamic, and keep the element type.
  static ValueKnowledge join(const ValueKnowledge &lhs, const ValueKnowledge &rhs) {
    ValueKnowledge result = getInvalid();
    if (lhs.invalid || rhs.invalid || lhs.elementType != rhs.elementType)
      return result;
    result.invalid = false;
    result.elementType = lhs.elementType;
    if (!lhs.ranked && !rhs.ranked)
      return result;
    if (lhs.ranked != rhs.ranked) {
      result.ranked = true;
      result.dims = lhs.ranked ? lhs.dims : rhs.dims;
      return result;
    }
    if (lhs.dims.size() != rhs.dims.size())
      return result;
    result.ranked = true;
    result.dims.assign(lhs.dims.size(), dynamicSize);
    for (size_t i = 0; i < lhs.dims.size(); ++i) {
      int64_t l = lhs.dims[i], r = rhs.dims[i];
      if (l == dynamicSize)
        result.dims[i] = r;
      else if (r == dynamicSize || l == r)
        result.dims[i] = l;
      else
        result.invalid = true;
    }
    return result;
  }

  /// The most specific knowledge that covers both: sizes on which they
  /// differ become dynamic, ranks that differ or an unranked side give an
  /// unranked knowledge.
  KOVA_EXPORT static ValueKnowledge generalize(const ValueKnowledge &current,
                                               const ValueKnowledge &other);

  /// A ranked tensor type of `dims` without encoding, or an unranked tensor
  /// type; of `elementType` in both cases, whatever `invalid` says.
  KOVA_EXPORT Type toTensorType() const;

private:
  static ValueKnowledge getInvalid() {
    ValueKnowledge result;
    result.invalid = true;
    return result;
  }
};

namespace detail {

/// Creates Op as CreateOpAndInferShape's instances call its builder.
template <typename Op, typename... Args>
Op createForShapeInference(ImplicitLocOpBuilder &builder, Type resultType, Args &&...args) {
  if constexpr (std::is_same_v<Op, Conv2DOp>) {
    // The three arrays by their values; the local-bound flag cleared.
    return [&](auto &&input, auto &&weight, ConstOp &bias, auto &&inputZp, auto &&weightZp,
               DenseI64ArrayAttr &pad, DenseI64ArrayAttr &stride, DenseI64ArrayAttr &dilation,
               Type &accType) {
      return Conv2DOp::create(builder, resultType, input, weight, bias.getResult(), inputZp,
                              weightZp, pad.asArrayRef(), stride.asArrayRef(),
                              dilation.asArrayRef(), accType, false);
    }(std::forward<Args>(args)...);
  } else {
    return Op::create(builder, resultType, std::forward<Args>(args)...);
  }
}

}  // namespace detail

template <typename Op, typename... Args>
Op CreateOpAndInferShape(ImplicitLocOpBuilder &builder, Type resultType, Args &&...args) {
  Op op = detail::createForShapeInference<Op>(builder, resultType, std::forward<Args>(args)...);
  Operation *operation = op.getOperation();
  auto iface = ruda::dyn_cast<InferShapedTypeOpInterface>(operation);
  // A provisional type that is not a tensor has no element type to keep.
  auto provisional = ruda::dyn_cast_if_present<TensorType>(resultType);
  if (!iface || !provisional)
    return op;
  ruda::SmallVector<ShapedTypeComponents, 1> components;
  if (failed(iface.inferReturnTypeComponents(
          operation->getContext(), builder.getLoc(), ValueShapeRange(operation->getOperands()),
          operation->getAttrDictionary(), operation->getPropertiesStorage(),
          operation->getRegions(), components)) ||
      components.empty())
    return op;
  const ShapedTypeComponents &first = components.front();
  ValueKnowledge current = ValueKnowledge::getKnowledgeFromType(resultType);
  ValueKnowledge inferred;
  inferred.elementType = provisional.getElementType();
  inferred.ranked = first.hasRank();
  if (first.hasRank())
    inferred.dims.assign(first.getDims().begin(), first.getDims().end());
  operation->getResult(0).setType(ValueKnowledge::join(current, inferred).toTensorType());
  return op;
}

// The instances the library exports.
extern template KOVA_EXPORT PadOp CreateOpAndInferShape<PadOp, Value &, Value &, const Value &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, const Value &);
extern template KOVA_EXPORT PadOp
CreateOpAndInferShape<PadOp, kova::detail::TypedValue<TensorType> &, Value &>(
    ImplicitLocOpBuilder &, Type, kova::detail::TypedValue<TensorType> &, Value &);
extern template KOVA_EXPORT TransposeOp
CreateOpAndInferShape<TransposeOp, Value &, DenseI32ArrayAttr &>(ImplicitLocOpBuilder &, Type,
                                                                 Value &, DenseI32ArrayAttr &);
extern template KOVA_EXPORT ReverseOp CreateOpAndInferShape<ReverseOp, Value &, IntegerAttr &>(
    ImplicitLocOpBuilder &, Type, Value &, IntegerAttr &);
extern template KOVA_EXPORT Conv2DOp
CreateOpAndInferShape<Conv2DOp, Value &, Value &, ConstOp &, Value &, Value &, DenseI64ArrayAttr &,
                      DenseI64ArrayAttr &, DenseI64ArrayAttr &, Type &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, ConstOp &, Value &, Value &,
    DenseI64ArrayAttr &, DenseI64ArrayAttr &, DenseI64ArrayAttr &, Type &);
extern template KOVA_EXPORT SliceOp CreateOpAndInferShape<SliceOp, Value &, Value &, Value &>(
    ImplicitLocOpBuilder &, Type, Value &, Value &, Value &);

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_TOSASHAPEKNOWLEDGE_H
