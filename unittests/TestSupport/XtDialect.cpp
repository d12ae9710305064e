// The xt test dialect.
#include "XtDialect.h"

#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

namespace kova::testing::xt {

// The array is static because the returned ArrayRef merely points at it; a plain local array would
// be gone by the time the caller reads the names.
ArrayRef<StringRef> ConstantOp::getAttributeNames() {
  static constexpr StringRef names[] = {"value"};
  return names;
}

// The result type comes from the attribute, so the value that fold() hands back has the type of
// the result it stands for.
void ConstantOp::build(OpBuilder &builder, OperationState &state, TypedAttr value) {
  state.addAttribute("value", value);
  state.addTypes(value.getType());
}

OpFoldResult ConstantOp::fold(FoldAdaptor) {
  return getOperation()->getAttr("value");
}

// The result takes the type of `lhs`; `rhs` is not compared with it here.
void AddOp::build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs) {
  state.addOperands({lhs, rhs});
  state.addTypes(lhs.getType());
}

OpFoldResult AddOp::fold(FoldAdaptor adaptor) {
  auto lhs = ruda::dyn_cast_if_present<IntegerAttr>(adaptor.getOperand(0));
  auto rhs = ruda::dyn_cast_if_present<IntegerAttr>(adaptor.getOperand(1));
  // Tested before the sum, so 3 + 0 gives back the existing left operand instead of a new
  // attribute. The test is one-sided: 0 + x folds only when x is a constant too.
  if (rhs && rhs.getInt() == 0)
    return getOperation()->getOperand(0);
  if (lhs && rhs)
    return IntegerAttr::get(getOperation()->getResult(0).getType(), lhs.getInt() + rhs.getInt());
  return {};
}

OpFoldResult CountdownOp::fold(FoldAdaptor) {
  auto n = getOperation()->getAttrOfType<IntegerAttr>("n");
  if (!n || n.getInt() <= 0)
    return {};
  // Returning the operation's own result after changing it tells the folder that it was updated in
  // place. From n = 2, two folds leave 1 and then 0, and the third returns an empty result, which
  // ends the folding.
  getOperation()->setAttr("n", IntegerAttr::get(n.getType(), n.getInt() - 1));
  return getOperation()->getResult(0);
}

void EffectOp::build(OpBuilder &builder, OperationState &state, TypeRange results,
                     ValueRange operands) {
  state.addTypes(results);
  state.addOperands(operands);
}

// The write names no value or resource, so the operation counts as having an effect and is kept
// even when its results are unused.
void EffectOp::getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
  effects.push_back(MemoryEffects::EffectInstance(MemoryEffects::EffectKind::Write));
}

void PureOp::build(OpBuilder &builder, OperationState &state, TypeRange results,
                   ValueRange operands) {
  state.addTypes(results);
  state.addOperands(operands);
}

void WrapOp::getEffects(ruda::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
  effects.push_back(MemoryEffects::EffectInstance(MemoryEffects::EffectKind::Write));
}

XtDialect::XtDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<XtDialect>()) {
  addOperations<ConstantOp, AddOp, CountdownOp, EffectOp, PureOp, WrapOp>();
}

XtDialect::~XtDialect() = default;

Operation *XtDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                          Location loc) {
  auto typed = ruda::dyn_cast_if_present<TypedAttr>(value);
  // ConstantOp takes its result type from the attribute, so a mismatch would yield a constant of a
  // type other than the one asked for. Null reports that no constant could be made.
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, typed).getOperation();
}

std::unique_ptr<KovaContext> makeContext() {
  DialectRegistry registry;
  registry.insert<func::FuncDialect, arith::ArithDialect, XtDialect>();
  auto context = std::make_unique<KovaContext>(registry);
  // The registry just makes the dialects available; loading them up front means the operations are
  // known before any text is parsed.
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects();
  return context;
}

OwningOpRef<ModuleOp> parse(KovaContext &context, StringRef text) {
  // The buffer name shows up in locations, and tests compare against it, as in "test.kir:3:7".
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "test.kir");
  // A parse error is recorded as a test failure but does not stop the test, so the caller then
  // holds a null module.
  EXPECT_TRUE(bool(module)) << "cannot parse:\n" << text.str();
  return module;
}

std::string print(Operation *op) {
  std::string text;
  ruda::raw_string_ostream os(text);
  op->print(os);
  os.flush();
  return text;
}

}  // namespace kova::testing::xt
