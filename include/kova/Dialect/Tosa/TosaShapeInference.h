// Result-type inference of the TOSA operations: the two trait names the rows
// of TosaOps.def list.
//
// - InferShapedType: the operation computes the shapes of its results from
//   its operands' shapes, the values of its shape operands (read through
//   their defining tosa.const_shape), its attributes and its regions. The
//   class's static inferReturnTypeComponents is defined by family in
//   platform/Dialect/Tosa/TosaShapeInference*.cpp. It fails, building
//   nothing, on input that contradicts itself (a rank an attribute rules
//   out, an axis out of range, a shape operand that is not constant, a list
//   of the wrong length, two static sizes that must agree and do not), and
//   keeps unknown sizes as dynamicSize.
// - InferType: the result types follow wholly (shape and element type), and
//   are those components made into tensor types, without encoding.
#ifndef KOVA_DIALECT_TOSA_TOSASHAPEINFERENCE_H
#define KOVA_DIALECT_TOSA_TOSASHAPEINFERENCE_H

#include "kova/Interfaces/InferTypeOpInterface.h"

namespace kova::tosa {

template <typename ConcreteOp>
using InferShapedType = InferShapedTypeOpInterface::Trait<ConcreteOp>;

namespace detail {
/// One tensor type per component: ranked or unranked as the component is,
/// of its element type. Fails when a component has no element type.
KOVA_EXPORT LogicalResult buildInferredTypes(ArrayRef<ShapedTypeComponents> components,
                                             ruda::SmallVectorImpl<Type> &inferredReturnTypes);
}  // namespace detail

template <typename ConcreteOp>
class InferType : public InferTypeOpInterface::Trait<ConcreteOp> {
public:
  static LogicalResult inferReturnTypes(KovaContext *context, std::optional<Location> location,
                                        ValueRange operands, DictionaryAttr attributes,
                                        DictionaryAttr properties,
                                        ruda::MutableArrayRef<Region> regions,
                                        ruda::SmallVectorImpl<Type> &inferredReturnTypes) {
    ruda::SmallVector<ShapedTypeComponents, 2> components;
    if (failed(ConcreteOp::inferReturnTypeComponents(context, location, ValueShapeRange(operands),
                                                     attributes, properties, regions, components)))
      return failure();
    return detail::buildInferredTypes(components, inferredReturnTypes);
  }
};

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TOSASHAPEINFERENCE_H
