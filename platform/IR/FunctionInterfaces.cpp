// The function interface's identity and its out-of-line helpers. They live
// with the func dialect, whose func.func is the platform's function.
#include "kova/IR/FunctionInterfaces.h"

using namespace kova;

KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FunctionOpInterface)

void function_interface_impl::setFunctionType(FunctionOpInterface op, Type newType) {
  if (auto type = ruda::dyn_cast_if_present<FunctionType>(newType))
    op.setFunctionTypeAttr(TypeAttr::get(type));
}
