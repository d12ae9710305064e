// The permuted copy of a constant's elements, shared by the constant
// transpose fold and transpose reduction.
#ifndef TOSA_TRANSFORMS_REWRITING_ELEMENTPERMUTATION_H
#define TOSA_TRANSFORMS_REWRITING_ELEMENTPERMUTATION_H

#include "ruda/ArrayRef.h"

#include <cstddef>
#include <cstdint>

namespace kova::tosa::impl {

/// Writes the elements of `src` (row-major over `inputShape`, each
/// `elementBytes` wide: 1, 2, 4 or 8) to `dst` in row-major order of the
/// permuted shape: output dimension j is input dimension perm[j]. `perm`
/// must be a permutation of the input's rank and the element count must be
/// positive.
void permuteElements(const char *src, char *dst, size_t elementBytes,
                     ruda::ArrayRef<int64_t> inputShape, ruda::ArrayRef<int64_t> perm);

}  // namespace kova::tosa::impl

#endif  // TOSA_TRANSFORMS_REWRITING_ELEMENTPERMUTATION_H
