// The arith dialect: arith.constant and the materialisation of folded values
// as constants.
#include "kova/Dialect/Arith/ArithOps.h"

using namespace kova;
using namespace kova::arith;

// Keeps one rule for constants: the result type equals the type that the value attribute carries.
// The builder given only a value takes the type from it, materializeConstant() tests the rule
// before it creates an op, and verify() reports ops that break it. fold() returns the attribute
// itself, the form from which materializeConstant() can build a constant again.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::arith::ArithDialect)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::arith::ConstantOp)

ArithDialect::ArithDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<ArithDialect>()) {
  addOperations<ConstantOp>();
}

ArithDialect::~ArithDialect() = default;

Operation *ArithDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                             Location loc) {
  // The cast to TypedAttr below relies on this test; a null result tells the caller that no
  // constant was made.
  if (!ConstantOp::isBuildableWith(value, type))
    return nullptr;
  return ConstantOp::create(builder, loc, type, ruda::cast<TypedAttr>(value)).getOperation();
}

ArrayRef<StringRef> ConstantOp::getAttributeNames() {
  static constexpr StringRef names[] = {"value"};
  return names;
}

void ConstantOp::build(OpBuilder &builder, OperationState &state, TypedAttr value) {
  build(builder, state, value.getType(), value);
}

// Stores both without comparing them, so a mismatch shows up only in verify().
void ConstantOp::build(OpBuilder &builder, OperationState &state, Type type, TypedAttr value) {
  state.addAttribute("value", value);
  state.addTypes(type);
}

bool ConstantOp::isBuildableWith(Attribute value, Type type) {
  auto typed = ruda::dyn_cast_if_present<TypedAttr>(value);
  return typed && type && typed.getType() == type;
}

// Null when the attribute is absent or untyped, which verify() reports as two separate errors.
TypedAttr ConstantOp::getValueAttr() {
  return ruda::dyn_cast_if_present<TypedAttr>(getOperation()->getAttr("value"));
}

LogicalResult ConstantOp::verify() {
  Attribute value = getOperation()->getAttr("value");
  if (!value)
    return emitOpError("requires attribute 'value'");
  auto typed = ruda::dyn_cast<TypedAttr>(value);
  if (!typed)
    return emitOpError() << "attribute 'value' must be a typed attribute, but got " << value;
  Type resultType = getOperation()->getResult(0).getType();
  if (typed.getType() != resultType)
    return emitOpError() << "value type " << typed.getType() << " does not match result type "
                         << resultType;
  return success();
}

OpFoldResult ConstantOp::fold(FoldAdaptor) {
  return getValueAttr();
}
