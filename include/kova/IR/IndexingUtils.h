// Index arithmetic over shapes and permutations: row-major strides and the
// inverse of a permutation, as rewrites that move tensor data compute them.
#ifndef KOVA_IR_INDEXINGUTILS_H
#define KOVA_IR_INDEXINGUTILS_H

#include "ruda/ArrayRef.h"
#include "ruda/SmallVector.h"

#include <cstdint>

namespace kova {

/// The suffix products of `sizes`: entry i is the product of the sizes after
/// i, so the last entry is 1 (row-major strides of a shape). Empty for an
/// empty list. Products wrap like unsigned 64-bit arithmetic; callers pass
/// shapes whose element count fits.
inline ruda::SmallVector<int64_t> computeSuffixProduct(ruda::ArrayRef<int64_t> sizes) {
  ruda::SmallVector<int64_t> strides(sizes.size(), 1);
  for (size_t i = sizes.size(); i-- > 1;)
    strides[i - 1] = int64_t(uint64_t(strides[i]) * uint64_t(sizes[i]));
  return strides;
}

/// The inverse of `permutation`: entry permutation[j] holds j. `permutation`
/// must hold each of 0 to size - 1 exactly once; entries outside that range
/// are skipped, so no position outside the result is written.
inline ruda::SmallVector<int64_t> invertPermutationVector(ruda::ArrayRef<int64_t> permutation) {
  ruda::SmallVector<int64_t> inverse(permutation.size(), 0);
  for (size_t j = 0; j < permutation.size(); ++j) {
    int64_t at = permutation[j];
    if (at >= 0 && uint64_t(at) < permutation.size())
      inverse[size_t(at)] = int64_t(j);
  }
  return inverse;
}

/// Whether `permutation` holds each of 0 to size - 1 exactly once.
inline bool isPermutationVector(ruda::ArrayRef<int64_t> permutation) {
  ruda::SmallVector<bool> seen(permutation.size(), false);
  for (int64_t at : permutation) {
    if (at < 0 || uint64_t(at) >= permutation.size() || seen[size_t(at)])
      return false;
    seen[size_t(at)] = true;
  }
  return true;
}

}  // namespace kova

#endif  // KOVA_IR_INDEXINGUTILS_H
