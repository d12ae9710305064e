// Conversion patterns for functions: the signature of a function-like
// operation and the operands of `func.return`, converted with a type
// converter during a dialect conversion.
//
// Implemented in platform/Dialect/Func/Transforms/FuncConversions.cpp.
#ifndef KOVA_DIALECT_FUNC_TRANSFORMS_FUNCCONVERSIONS_H
#define KOVA_DIALECT_FUNC_TRANSFORMS_FUNCCONVERSIONS_H

#include "kova/Transforms/DialectConversion.h"

namespace kova {

/// Adds a pattern for the function-like operation `functionLikeOpName`
/// (one implementing FunctionOpInterface): it converts the inputs and
/// results of the function type (declining when one does not convert),
/// converts the body's entry-block arguments with that signature (and the
/// other blocks' arguments with `converter`), and sets the new function
/// type in place. A declaration only has its type converted.
KOVA_EXPORT void populateFunctionOpInterfaceTypeConversionPattern(StringRef functionLikeOpName,
                                                                  RewritePatternSet &patterns,
                                                                  const TypeConverter &converter,
                                                                  PatternBenefit benefit = 1);

/// Adds a pattern that replaces the operands of `func.return` in place by
/// its remapped, converted operands.
KOVA_EXPORT void populateReturnOpTypeConversionPattern(RewritePatternSet &patterns,
                                                       const TypeConverter &converter,
                                                       PatternBenefit benefit = 1);

}  // namespace kova

#endif  // KOVA_DIALECT_FUNC_TRANSFORMS_FUNCCONVERSIONS_H
