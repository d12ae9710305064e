// The func dialect: functions and calls.
//
// `func.func` is a symbol (`sym_name`) with a function type (`function_type`)
// and an optional body: one region whose entry-block arguments are the
// function's arguments, or an empty region for a declaration. It is isolated
// from above. `func.return` ends a function body with the values it returns;
// `func.call` calls a function of the enclosing symbol table by name.
//
// Text forms: `func.func @f(%arg0: T) -> T attributes {...} { ... }`,
// `func.func private @decl(T) -> T`, `func.return %x : T`; `func.call` uses
// the short form `%r = func.call %a {callee = @f} : (T) -> T`.
#ifndef KOVA_DIALECT_FUNC_FUNCOPS_H
#define KOVA_DIALECT_FUNC_FUNCOPS_H

#include "kova/IR/Builders.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/FunctionInterfaces.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"
#include "kova/IR/SymbolTable.h"

#include <optional>

namespace kova {
class OpAsmParser;
class OpAsmPrinter;
}  // namespace kova

namespace kova::func {

class KOVA_EXPORT FuncDialect : public Dialect {
public:
  explicit FuncDialect(KovaContext *context);
  ~FuncDialect() override;
  static constexpr StringRef getDialectNamespace() { return "func"; }
};

class KOVA_EXPORT FuncOp : public Op<FuncOp, OpTrait::ZeroOperands, OpTrait::ZeroResults,
                                     OpTrait::OneRegion, OpTrait::IsIsolatedFromAbove,
                                     SymbolOpInterface::Trait, FunctionOpInterface::Trait> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "func.func"; }
  static ArrayRef<StringRef> getAttributeNames();
  static StringRef getFunctionTypeAttrName() { return "function_type"; }

  /// A function without a body (add one with addEntryBlock); `attrs` are
  /// added to the operation.
  static void build(OpBuilder &builder, OperationState &state, StringRef name, FunctionType type,
                    ArrayRef<NamedAttribute> attrs = {});
  /// A detached function (not inserted anywhere).
  static FuncOp create(Location loc, StringRef name, FunctionType type,
                       ArrayRef<NamedAttribute> attrs = {});
  using Op::create;

  /// Adds the entry block with one argument per input type, at the
  /// function's location, and returns it. The function must have no body.
  Block *addEntryBlock();

  // Name and visibility.
  StringAttr getSymNameAttr() { return getOperation()->getAttrOfType<StringAttr>("sym_name"); }
  /// The name; empty when `sym_name` is missing.
  StringRef getSymName();
  StringRef getName() { return getSymName(); }
  void setSymName(StringRef name);
  /// `sym_visibility` ("public", "private", "nested"), if set.
  std::optional<StringRef> getSymVisibility();
  void setSymVisibility(std::optional<StringRef> visibility);
  bool isPrivate() { return getSymVisibility() == StringRef("private"); }
  bool isPublic() { return !getSymVisibility() || *getSymVisibility() == "public"; }
  void setPrivate() { setSymVisibility(StringRef("private")); }

  // Type.
  TypeAttr getFunctionTypeAttr() {
    return getOperation()->getAttrOfType<TypeAttr>(getFunctionTypeAttrName());
  }
  /// The function type; null when `function_type` is missing or does not
  /// hold a function type.
  FunctionType getFunctionType();
  void setFunctionTypeAttr(TypeAttr type);
  void setFunctionType(FunctionType type) { setFunctionTypeAttr(TypeAttr::get(type)); }
  /// Sets the function type (a FunctionType; other types are ignored). The
  /// entry-block arguments are not changed.
  void setType(Type type);
  ArrayRef<Type> getArgumentTypes();
  ArrayRef<Type> getResultTypes();
  unsigned getNumArguments() { return unsigned(getArgumentTypes().size()); }
  unsigned getNumResults() { return unsigned(getResultTypes().size()); }

  // Body.
  Region &getBody() { return getOperation()->getRegion(0); }
  Region &getFunctionBody() { return getBody(); }
  bool isDeclaration() { return getBody().empty(); }
  bool isExternal() { return isDeclaration(); }
  /// The entry block; the function must have a body.
  Block &front() { return getBody().front(); }
  /// Entry-block argument `i`; null for a declaration or out of range.
  BlockArgument getArgument(unsigned i);
  /// The entry-block arguments; empty for a declaration.
  Block::BlockArgListType getArguments();

  LogicalResult verify();
  static ParseResult parse(OpAsmParser &parser, OperationState &result);
  void print(OpAsmPrinter &printer);
};

class KOVA_EXPORT ReturnOp
    : public Op<ReturnOp, OpTrait::VariadicOperands, OpTrait::ZeroResults, OpTrait::ZeroRegions,
                OpTrait::IsTerminator, OpTrait::HasParent<FuncOp>::Impl, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "func.return"; }

  static void build(OpBuilder &builder, OperationState &state, ValueRange operands = {});

  OperandRange getOperands() { return getOperation()->getOperands(); }

  /// Checks the returned values against the enclosing function's results.
  LogicalResult verify();
  static ParseResult parse(OpAsmParser &parser, OperationState &result);
  void print(OpAsmPrinter &printer);
};

class KOVA_EXPORT CallOp
    : public Op<CallOp, OpTrait::VariadicOperands, OpTrait::VariadicResults, OpTrait::ZeroRegions> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "func.call"; }
  static ArrayRef<StringRef> getAttributeNames();

  /// A call of `callee` with its result types.
  static void build(OpBuilder &builder, OperationState &state, FuncOp callee,
                    ValueRange operands = {});
  static void build(OpBuilder &builder, OperationState &state, StringRef callee, TypeRange results,
                    ValueRange operands = {});
  static void build(OpBuilder &builder, OperationState &state, FlatSymbolRefAttr callee,
                    TypeRange results, ValueRange operands = {});

  FlatSymbolRefAttr getCalleeAttr() {
    return getOperation()->getAttrOfType<FlatSymbolRefAttr>("callee");
  }
  /// The callee's name; empty when `callee` is missing.
  StringRef getCallee();
  OperandRange getArgOperands() { return getOperation()->getOperands(); }
  OperandRange getOperands() { return getOperation()->getOperands(); }
  ResultRange getResults() { return getOperation()->getResults(); }

  /// Checks the callee attribute.
  LogicalResult verify();
  /// When the call is inside a symbol table, checks that the callee is a
  /// function whose type matches the call.
  LogicalResult verifySymbolUses();
};

}  // namespace kova::func

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::func::FuncDialect)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::func::FuncOp)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::func::ReturnOp)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::func::CallOp)

#endif  // KOVA_DIALECT_FUNC_FUNCOPS_H
