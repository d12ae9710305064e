// FunctionOpInterface: the interface of operations that are functions: a
// symbol with a function type held in the `function_type` attribute and a
// body region whose entry-block arguments are the function's arguments (an
// empty region for a declaration). Passes and conversion patterns work on
// functions through it without naming `func.func`.
//
// An op class implements it by listing FunctionOpInterface::Trait and
// defining getFunctionType(), setFunctionTypeAttr(TypeAttr) and
// getFunctionBody().
#ifndef KOVA_IR_FUNCTIONINTERFACES_H
#define KOVA_IR_FUNCTIONINTERFACES_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/OpDefinition.h"

namespace kova {

namespace detail {
struct FunctionOpInterfaceTraits {
  struct Concept {
    FunctionType (*getFunctionType)(Operation *op);
    void (*setFunctionTypeAttr)(Operation *op, TypeAttr type);
    Region &(*getFunctionBody)(Operation *op);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model()
        : Concept{[](Operation *op) { return ConcreteOp(op).getFunctionType(); },
                  [](Operation *op, TypeAttr type) { ConcreteOp(op).setFunctionTypeAttr(type); },
                  [](Operation *op) -> Region & { return ConcreteOp(op).getFunctionBody(); }} {}
  };
};
}  // namespace detail

class KOVA_EXPORT FunctionOpInterface
    : public OpInterface<FunctionOpInterface, detail::FunctionOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;

  /// The function type; null when the attribute is missing or malformed.
  FunctionType getFunctionType() { return getImpl()->getFunctionType(getOperation()); }
  /// Sets the `function_type` attribute; the body is left as it is.
  void setFunctionTypeAttr(TypeAttr type) { getImpl()->setFunctionTypeAttr(getOperation(), type); }
  Region &getFunctionBody() { return getImpl()->getFunctionBody(getOperation()); }

  /// The argument and result types of the function type (empty when it is
  /// missing).
  ArrayRef<Type> getArgumentTypes() {
    FunctionType type = getFunctionType();
    return type ? type.getInputs() : ArrayRef<Type>();
  }
  ArrayRef<Type> getResultTypes() {
    FunctionType type = getFunctionType();
    return type ? type.getResults() : ArrayRef<Type>();
  }
  unsigned getNumArguments() { return unsigned(getArgumentTypes().size()); }
  unsigned getNumResults() { return unsigned(getResultTypes().size()); }

  /// Whether the function has no body (a declaration).
  bool isExternal() { return getFunctionBody().empty(); }
  bool isDeclaration() { return isExternal(); }
  /// The entry block; the function must have a body.
  Block &front() { return getFunctionBody().front(); }
  /// Entry-block argument `i`; null for a declaration or out of range.
  BlockArgument getArgument(unsigned i) {
    Region &body = getFunctionBody();
    if (body.empty() || i >= body.front().getNumArguments())
      return BlockArgument();
    return body.front().getArgument(i);
  }
  /// The function's name (`sym_name`), or empty.
  StringRef getName() {
    StringAttr name = getOperation()->getAttrOfType<StringAttr>("sym_name");
    return name ? name.getValue() : StringRef();
  }
};

namespace function_interface_impl {
/// Sets the function type of `op` (a FunctionType) without touching its
/// body or its entry-block arguments. A type that is not a function type is
/// ignored.
KOVA_EXPORT void setFunctionType(FunctionOpInterface op, Type newType);
}  // namespace function_interface_impl

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::FunctionOpInterface)

#endif  // KOVA_IR_FUNCTIONINTERFACES_H
