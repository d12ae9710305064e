// An entry for the library's own tests: the validation pass run against a
// given target environment in place of the module's, so that a test can give
// limits that no named level has (a MAX_KERNEL of 8, a MAX_NESTING of 1).
// The header is not installed, and no pass option or pipeline text reaches
// the entry.
#ifndef TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATIONTESTING_H
#define TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATIONTESTING_H

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Tosa/TargetEnv.h"

#include <memory>

namespace kova::tosa::detail {

/// A validation pass with the options of `options` whose every run checks
/// against `target` instead of the module's environment. Null, refusing the
/// target, when a limit is negative, MAX_RANK is below 1 or MAX_LOG2_SIZE is
/// above 63: the checks form MAX_RANK - 1 and 1 << MAX_LOG2_SIZE.
KOVA_EXPORT std::unique_ptr<Pass> createTosaValidationForTarget(TosaValidationOptions options,
                                                                const TargetEnv &target);

}  // namespace kova::tosa::detail

#endif  // TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATIONTESTING_H
