// The TOSA dialect and its operation classes, one per row of TosaOps.def.
//
// Each class XOp (operation "tosa.<mnemonic>") has, besides what TosaOpBase
// gives every operation:
//   Value getName()           an operand;  OperandRange for a variadic group
//   Value getName()           a result;    ResultRange for a variadic group
//   T getName(), getNameAttr()  an attribute: its plain value and the
//                             attribute (null when absent or of another
//                             kind); a defaulted attribute reads as its default
//   Region *getName()         a region (null when the operation lacks it)
// with names in CamelCase from the reference's argument names (input_zp ->
// getInputZp()), and the members of its family's hooks (TosaOpHooks.h).
//
// XOp::GenericAdaptor<RangeT> (XOp::Adaptor for a ValueRange) holds operands
// given apart from the operation, as the patterns of a dialect conversion
// get them, and has the same operand and attribute accessors: an operand
// group reads as an element of RangeT (a Value of a ValueRange, a ValueRange
// of an ArrayRef<ValueRange>; null when the group is not one operand), a
// variadic group as a RangeT; attributes are the operation's.
#ifndef KOVA_DIALECT_TOSA_TOSAOPS_H
#define KOVA_DIALECT_TOSA_TOSAOPS_H

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaAttributes.h"
#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/Dialect/Tosa/TosaInterfaces.h"
#include "kova/Dialect/Tosa/TosaOpBase.h"
#include "kova/Dialect/Tosa/TosaOpHooks.h"
#include "kova/Dialect/Tosa/TosaShapeInference.h"
#include "kova/Dialect/Tosa/TosaTypes.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Dialect.h"

#include <array>

namespace kova {
class RewritePatternSet;
}  // namespace kova

namespace kova::tosa {

class KOVA_EXPORT TosaDialect : public Dialect {
public:
  explicit TosaDialect(KovaContext *context);
  ~TosaDialect() override;
  static constexpr StringRef getDialectNamespace() { return "tosa"; }

  Type parseType(DialectAsmParser &parser) const override;
  void printType(Type type, DialectAsmPrinter &printer) const override;
  Attribute parseAttribute(DialectAsmParser &parser, Type type) const override;
  void printAttribute(Attribute attr, DialectAsmPrinter &printer) const override;

  /// A tosa.const for an elements attribute of a tensor type, a
  /// tosa.const_shape for an index vector of a !tosa.shape type; null
  /// otherwise.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

  /// The names of the attributes of the operation of row `opIndex`, in its
  /// schema's order, uniqued in this context: the verifier compares an
  /// operation's attribute names with them by identity.
  ArrayRef<StringAttr> getAttrNames(unsigned opIndex) const {
    return ArrayRef<StringAttr>(attrNames[opIndex].data(), detail::schemaAttrCount(opIndex));
  }

  /// The attribute class every attribute of `kind` has, when that alone
  /// decides the kind (null otherwise): a fast path of the verifier.
  TypeID getAttrKindClass(AttrKind kind) const { return attrKindClasses[unsigned(kind)]; }

private:
  std::array<StringAttr, maxAttrs> attrNames[detail::numOps];
  TypeID attrKindClasses[numAttrKinds];
};

/// Makes the dialect loadable in contexts that use `registry`.
KOVA_EXPORT void registerTosaDialect(DialectRegistry &registry);

#define TOSA_OPS_UNPAREN(...) __VA_ARGS__

#define TOSA_OP(Class, mnemonic, Hooks, Operands, Results, Attrs, Regions, Traits, Profiles,   \
                Extensions, Constants, Collected)                                              \
  class KOVA_EXPORT Class : public TosaOpBase<Class, detail::Hooks, TOSA_OPS_UNPAREN Traits> { \
  public:                                                                                      \
    using TosaOpBase::TosaOpBase;                                                              \
    static constexpr StringRef getOperationName() { return "tosa." #mnemonic; }                \
    static constexpr const OpSchema &getSchema() { return detail::schema_##Class::schema; }    \
    /* Patterns of the greedy rewriter (TosaCanonicalizations.cpp). */                         \
    static void getCanonicalizationPatterns(RewritePatternSet &results, KovaContext *context); \
    /* Result shapes for rows listing InferShapedType, failure for the others */               \
    /* (TosaShapeInference*.cpp). */                                                           \
    static LogicalResult inferReturnTypeComponents(                                            \
        KovaContext *context, std::optional<Location> location, ValueShapeRange operands,      \
        DictionaryAttr attributes, DictionaryAttr properties,                                  \
        ruda::MutableArrayRef<Region> regions,                                                 \
        ruda::SmallVectorImpl<ShapedTypeComponents> &inferredReturnShapes);                    \
    template <typename RangeT>                                                                 \
    class GenericAdaptor;                                                                      \
    using Adaptor = GenericAdaptor<ValueRange>;                                                \
    TOSA_OPS_UNPAREN Operands TOSA_OPS_UNPAREN Results TOSA_OPS_UNPAREN Attrs TOSA_OPS_UNPAREN \
        Regions                                                                                \
  };

#define OPD(Name, name)                                                              \
  Value get##Name() {                                                                \
    auto [start, length] =                                                           \
        getODSOperandIndexAndLength(detail::findGroup(getSchema().operands, #name)); \
    return length == 1 ? getOperation()->getOperand(start) : Value();                \
  }
#define OPDS(Name, name, min)                                              \
  OperandRange get##Name() {                                               \
    return getODSOperands(detail::findGroup(getSchema().operands, #name)); \
  }
#define RES(Name, name)                                                            \
  Value get##Name() {                                                              \
    auto [start, length] =                                                         \
        getODSResultIndexAndLength(detail::findGroup(getSchema().results, #name)); \
    return length == 1 ? Value(getOperation()->getResult(start)) : Value();        \
  }
#define RESS(Name, name, min)                                            \
  ResultRange get##Name() {                                              \
    return getODSResults(detail::findGroup(getSchema().results, #name)); \
  }
#define ATTR(Name, name, Kind)                                             \
  detail::AttrKindInfo<AttrKind::Kind>::AttrType get##Name##Attr() {       \
    return getAttrOfKind<AttrKind::Kind>(#name);                           \
  }                                                                        \
  detail::AttrKindInfo<AttrKind::Kind>::ValueType get##Name() {            \
    return detail::AttrKindInfo<AttrKind::Kind>::value(get##Name##Attr()); \
  }
#define OPT_ATTR(Name, name, Kind)                                   \
  detail::AttrKindInfo<AttrKind::Kind>::AttrType get##Name##Attr() { \
    return getAttrOfKind<AttrKind::Kind>(#name);                     \
  }                                                                  \
  detail::AttrKindInfo<AttrKind::Kind>::AttrType get##Name() {       \
    return get##Name##Attr();                                        \
  }
#define DEF_ATTR(Name, name, Kind, defaultValue)                                 \
  detail::AttrKindInfo<AttrKind::Kind>::AttrType get##Name##Attr() {             \
    return getAttrOfKind<AttrKind::Kind>(#name);                                 \
  }                                                                              \
  detail::AttrKindInfo<AttrKind::Kind>::ValueType get##Name() {                  \
    auto attr = get##Name##Attr();                                               \
    return attr ? detail::AttrKindInfo<AttrKind::Kind>::value(attr)              \
                : detail::AttrKindInfo<AttrKind::Kind>::ValueType(defaultValue); \
  }
#define REGION(Name, name)                                                                        \
  Region *get##Name() {                                                                           \
    constexpr unsigned index = detail::findRegion(getSchema().regions, #name);                    \
    return index < getOperation()->getNumRegions() ? &getOperation()->getRegion(index) : nullptr; \
  }
#include "kova/Dialect/Tosa/TosaOps.def"

#define TOSA_OP(Class, mnemonic, Hooks, Operands, Results, Attrs, ...)          \
  template <typename RangeT>                                                    \
  class Class::GenericAdaptor : public detail::TosaAdaptorBase<RangeT, Class> { \
    using Base = detail::TosaAdaptorBase<RangeT, Class>;                        \
    using OpClass = Class;                                                      \
                                                                                \
  public:                                                                       \
    using Base::Base;                                                           \
    TOSA_OPS_UNPAREN Operands TOSA_OPS_UNPAREN Attrs                            \
  };
#define OPD(Name, name)                                                                     \
  typename Base::ValueT get##Name() const {                                                 \
    return this->getSingleOperand(detail::findGroup(OpClass::getSchema().operands, #name)); \
  }
#define OPDS(Name, name, min)                                                             \
  RangeT get##Name() const {                                                              \
    return this->getODSOperands(detail::findGroup(OpClass::getSchema().operands, #name)); \
  }
#define ATTR(Name, name, Kind)              \
  auto get##Name##Attr() const {            \
    return this->getOp().get##Name##Attr(); \
  }                                         \
  auto get##Name() const {                  \
    return this->getOp().get##Name();       \
  }
#define OPT_ATTR(Name, name, Kind) ATTR(Name, name, Kind)
#define DEF_ATTR(Name, name, Kind, value) ATTR(Name, name, Kind)
#include "kova/Dialect/Tosa/TosaOps.def"
#undef TOSA_OPS_UNPAREN

}  // namespace kova::tosa

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::TosaDialect)
#define TOSA_OP(Class, ...) KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::Class)
#include "kova/Dialect/Tosa/TosaOps.def"

#endif  // KOVA_DIALECT_TOSA_TOSAOPS_H
