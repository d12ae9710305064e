// The pattern sets of the graph rewrites, for libraries that apply them with
// their own drivers, and the typed view of resource-blob constants that the
// folds and the narrowing passes read.
#ifndef TOSA_TRANSFORMS_REWRITEPATTERNS_H
#define TOSA_TRANSFORMS_REWRITEPATTERNS_H

#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/Export.h"
#include "ruda/ArrayRef.h"

#include <cstdint>
#include <optional>

namespace kova {
class KovaContext;
class RewritePatternSet;
}  // namespace kova

namespace kova::tosa {

/// Folds tosa.reduce_all, reduce_any, reduce_max, reduce_min, reduce_product
/// and reduce_sum of an integer tosa.const into a tosa.const. Without
/// `aggressiveReduceConstant` a constant with other users is left alone.
KOVA_EXPORT void populateTosaConstantReduction(KovaContext *context, RewritePatternSet &patterns,
                                               bool aggressiveReduceConstant);

/// Folds a tosa.transpose of a constant that has no other use into a
/// tosa.const holding the permuted values.
KOVA_EXPORT void populateTosaFoldConstantTransposePatterns(KovaContext *context,
                                                           RewritePatternSet &patterns);

/// Folds a tosa.reciprocal of a floating-point tosa.const into a tosa.const
/// holding 1 / x of every element, rounded to nearest in its own format.
KOVA_EXPORT void populateTosaFoldConstantReciprocalPatterns(KovaContext *context,
                                                            RewritePatternSet &patterns);

/// Rewrites tosa.transpose_conv2d into a tosa.conv2d: with every stride 1
/// on the weight reversed along both spatial axes, otherwise on the weight
/// split into one sub-kernel per stride phase, the sub-results interleaved
/// into the output grid, trimmed or extended as out_pad asks, and the bias
/// added.
KOVA_EXPORT void populateTosaDecomposeTransposeConv(KovaContext *context,
                                                    RewritePatternSet &patterns);

/// Rewrites a tosa.depthwise_conv2d with a 1 x 1 kernel and stride 1 into a
/// broadcasting tosa.mul of the reshaped input and the weight, followed by
/// a reshape to the result shape and the addition of the bias.
KOVA_EXPORT void populateTosaDecomposeDepthwise(KovaContext *context, RewritePatternSet &patterns);

/// The bytes of the blob behind a dense resource attribute viewed as T, in
/// place: present only when `attr` is a DenseResourceElementsAttr whose
/// handle holds a blob, the blob is a valid raw buffer for the attribute's
/// type, its data is aligned for T and, for bool, every byte is 0 or 1. The
/// length is the blob's byte count divided by sizeof(T). The attribute's
/// element type is not consulted. The view lives as long as the blob.
/// Instances: bool, int8_t, int16_t, int32_t, int64_t and float.
template <typename T>
std::optional<ruda::ArrayRef<T>> tryGetDenseResourceValues(ElementsAttr attr);

extern template KOVA_EXPORT std::optional<ruda::ArrayRef<bool>> tryGetDenseResourceValues<bool>(
    ElementsAttr);
extern template KOVA_EXPORT std::optional<ruda::ArrayRef<int8_t>> tryGetDenseResourceValues<int8_t>(
    ElementsAttr);
extern template KOVA_EXPORT std::optional<ruda::ArrayRef<int16_t>>
    tryGetDenseResourceValues<int16_t>(ElementsAttr);
extern template KOVA_EXPORT std::optional<ruda::ArrayRef<int32_t>>
    tryGetDenseResourceValues<int32_t>(ElementsAttr);
extern template KOVA_EXPORT std::optional<ruda::ArrayRef<int64_t>>
    tryGetDenseResourceValues<int64_t>(ElementsAttr);
extern template KOVA_EXPORT std::optional<ruda::ArrayRef<float>> tryGetDenseResourceValues<float>(
    ElementsAttr);

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_REWRITEPATTERNS_H
