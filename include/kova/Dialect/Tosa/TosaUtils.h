// Helpers for code that reads or builds TOSA operations: constant shape
// values, rank alignment, zero-point and pad-constant tensors, variable
// types and scatter-index uniqueness.
#ifndef KOVA_DIALECT_TOSA_TOSAUTILS_H
#define KOVA_DIALECT_TOSA_TOSAUTILS_H

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/ImplicitLocOpBuilder.h"

#include <optional>

namespace kova::tosa {

/// True when `op` (possibly null) is a tosa.const_shape; `values` is then
/// cleared and filled with its values. Left alone otherwise.
KOVA_EXPORT bool getConstShapeValues(Operation *op, ruda::SmallVectorImpl<int64_t> &values);

/// Inserts a tosa.const_shape holding `values` and gives its result
/// (of type !tosa.shape<values.size()>). A rewriter is a builder, so
/// rewrites pass theirs.
KOVA_EXPORT Value getTosaConstShape(OpBuilder &builder, Location loc, ArrayRef<int64_t> values);
KOVA_EXPORT Value getTosaConstShape(ImplicitLocOpBuilder &builder, ArrayRef<int64_t> values);

/// Brings two ranked tensors to the higher of their ranks: the lower-ranked
/// one is reshaped (tosa.reshape before the insertion point) with 1s
/// prepended, so trailing dimensions stay aligned. Fails, changing nothing,
/// when either value is not a ranked tensor.
KOVA_EXPORT LogicalResult EqualizeRanks(OpBuilder &builder, Location loc, Value &input1,
                                        Value &input2);
KOVA_EXPORT LogicalResult EqualizeRanks(ImplicitLocOpBuilder &builder, Value &input1,
                                        Value &input2);

/// A one-element tensor<1xE> tosa.const holding `zp`, E the element type of
/// `type` (a tensor type or an element type), or its storage type when that
/// is quantized; nothing for element types other than integers, floats and
/// quantized types.
KOVA_EXPORT std::optional<Value> createZeroPointTensor(OpBuilder &builder, Location loc, Type type,
                                                       int64_t zp);

/// A one-element tensor<1xE> tosa.const holding `value`, E the element type
/// of `src`: the pad constant of a tosa.pad of `src`. Null for element types
/// other than integers and floats.
KOVA_EXPORT Value createPadConstTensor(OpBuilder &builder, Location loc, Value src,
                                       int32_t value = 0);

/// The tensor type a variable declares: its var_shape and element type.
/// Null when either is missing or malformed.
KOVA_EXPORT RankedTensorType getVariableType(VariableOp variableOp);

/// True when the constant scatter indices hold no value twice within one
/// batch row: rows are the last dimension of `indicesType` ([N, W]), or all
/// indices form one row when the type gives no static last dimension. One
/// pass over the indices, holding one row at a time; a splat is answered
/// without expanding it (a duplicate exactly when a row holds two indices).
KOVA_EXPORT bool hasUniqueConstantScatterIndices(ShapedType indicesType,
                                                 DenseIntElementsAttr indices);

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TOSAUTILS_H
