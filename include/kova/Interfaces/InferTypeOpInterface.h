// Result-type inference of operations.
//
// - InferShapedTypeOpInterface: an operation computes the shapes of its
//   results (ShapedTypeComponents: a rank and sizes, or no rank; optionally
//   an element type) from its operands' shapes, attributes, properties and
//   regions, without building anything.
// - InferTypeOpInterface: an operation computes its result types wholly.
//
// An operation class implements one by listing `Iface::Trait` and defining
// the static function the interface names, with the interface's signature.
// Operand shapes come as a ValueShapeRange: the operands plus optional
// callbacks that give a better-known shape of an operand, or the values of
// an operand that holds a shape (by default, a constant defining it).
#ifndef KOVA_INTERFACES_INFERTYPEOPINTERFACE_H
#define KOVA_INTERFACES_INFERTYPEOPINTERFACE_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/OpDefinition.h"
#include "ruda/STLExtras.h"
#include "ruda/SmallVector.h"

#include <optional>

namespace kova {

/// The inferred shape of one result.
class KOVA_EXPORT ShapedTypeComponents {
public:
  /// Unranked, element type unknown.
  ShapedTypeComponents() = default;
  /// For a shaped type (ranked or not), its shape and element type; for any
  /// other type, unranked with that element type.
  ShapedTypeComponents(Type type);
  /// Ranked with `dims` (dynamicSize for an unknown size).
  ShapedTypeComponents(ArrayRef<int64_t> dims, Type elementType = {}, Attribute attr = {})
      : dims(dims.begin(), dims.end()), elementType(elementType), attr(attr), ranked(true) {}

  bool hasRank() const { return ranked; }
  ArrayRef<int64_t> getDims() const { return dims; }
  Type getElementType() const { return elementType; }
  Attribute getAttribute() const { return attr; }

private:
  ruda::SmallVector<int64_t, 4> dims;
  Type elementType;
  Attribute attr;
  bool ranked = false;
};

/// A read-only view of a shape held by a shaped type, by a rank-1 dense
/// integer attribute (the sizes of a shape value), or by components. A null
/// adaptor stands for nothing known.
class KOVA_EXPORT ShapeAdaptor {
public:
  ShapeAdaptor() = default;
  ShapeAdaptor(std::nullptr_t) {}
  ShapeAdaptor(Type type);
  ShapeAdaptor(Attribute attr);
  ShapeAdaptor(const ShapedTypeComponents *components) : components(components) {}

  explicit operator bool() const { return type || values || components; }

  bool hasRank() const;
  /// Null for an attribute.
  Type getElementType() const;
  /// The rank; 0 when unranked (ask hasRank first).
  int64_t getRank() const;
  /// The size of dimension `index`: dynamicSize when unknown, unranked or
  /// out of range.
  int64_t getDimSize(int64_t index) const;
  /// Clears `result` and fills it with the sizes (nothing when unranked).
  void getDims(ruda::SmallVectorImpl<int64_t> &result) const;
  void getDims(ShapedTypeComponents &result) const;
  bool hasStaticShape() const;
  /// The product of the sizes; meaningful for a static shape only.
  int64_t getNumElements() const;

private:
  ShapedType type;
  DenseIntElementsAttr values;
  const ShapedTypeComponents *components = nullptr;
};

/// The operands of an operation whose shapes an inference reads.
class KOVA_EXPORT ValueShapeRange : public ValueRange {
public:
  using ValueShapeFn = ruda::function_ref<ShapeAdaptor(Value)>;

  ValueShapeRange(ValueRange values, ValueShapeFn operandShape = nullptr,
                  ValueShapeFn valueToShape = nullptr)
      : ValueRange(values), operandShape(operandShape), valueToShape(valueToShape) {}
  template <typename Range>
  requires(std::is_constructible_v<ValueRange, const Range &>) ValueShapeRange(const Range &values)
      : ValueShapeRange(ValueRange(values)) {}

  /// The shape of `value`: the callback's when it gives one, else its type's.
  ShapeAdaptor getShape(Value value) const;
  ShapeAdaptor getShape(int index) const;
  /// The sizes `operand #index` holds as a shape value: the callback's when
  /// it gives some, else those of a rank-1 dense integer constant defining
  /// it; null otherwise.
  ShapeAdaptor getValueAsShape(int index) const;

  const ValueRange &getValues() const { return *this; }

private:
  ValueShapeFn operandShape;
  ValueShapeFn valueToShape;
};

namespace detail {
struct InferShapedTypeOpInterfaceTraits {
  struct Concept {
    LogicalResult (*inferReturnTypeComponents)(
        KovaContext *context, std::optional<Location> location, ValueShapeRange operands,
        DictionaryAttr attributes, DictionaryAttr properties, ruda::MutableArrayRef<Region> regions,
        ruda::SmallVectorImpl<ShapedTypeComponents> &inferredReturnShapes);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model() : Concept{&ConcreteOp::inferReturnTypeComponents} {}
  };
};

struct InferTypeOpInterfaceTraits {
  struct Concept {
    LogicalResult (*inferReturnTypes)(KovaContext *context, std::optional<Location> location,
                                      ValueRange operands, DictionaryAttr attributes,
                                      DictionaryAttr properties,
                                      ruda::MutableArrayRef<Region> regions,
                                      ruda::SmallVectorImpl<Type> &inferredReturnTypes);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model() : Concept{&ConcreteOp::inferReturnTypes} {}
  };
};
}  // namespace detail

class KOVA_EXPORT InferShapedTypeOpInterface
    : public OpInterface<InferShapedTypeOpInterface, detail::InferShapedTypeOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  /// Calls the class's static inference (an interface handle carries no
  /// operation here: the inference reads only its arguments).
  LogicalResult inferReturnTypeComponents(
      KovaContext *context, std::optional<Location> location, ValueShapeRange operands,
      DictionaryAttr attributes, DictionaryAttr properties, ruda::MutableArrayRef<Region> regions,
      ruda::SmallVectorImpl<ShapedTypeComponents> &inferredReturnShapes) {
    return getImpl()->inferReturnTypeComponents(context, location, operands, attributes, properties,
                                                regions, inferredReturnShapes);
  }
};

class KOVA_EXPORT InferTypeOpInterface
    : public OpInterface<InferTypeOpInterface, detail::InferTypeOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  LogicalResult inferReturnTypes(KovaContext *context, std::optional<Location> location,
                                 ValueRange operands, DictionaryAttr attributes,
                                 DictionaryAttr properties, ruda::MutableArrayRef<Region> regions,
                                 ruda::SmallVectorImpl<Type> &inferredReturnTypes) {
    return getImpl()->inferReturnTypes(context, location, operands, attributes, properties, regions,
                                       inferredReturnTypes);
  }
};

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::InferShapedTypeOpInterface)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::InferTypeOpInterface)

#endif  // KOVA_INTERFACES_INFERTYPEOPINTERFACE_H
