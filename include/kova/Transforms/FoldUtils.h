// OperationFolder: folds single operations outside of a rewrite driver.
// A fold either updates the operation in place or replaces its results by
// existing values and by constants that the operation's dialect
// materialises right before it; the operation is then erased. Constants are
// neither hoisted nor merged.
//
// Implemented in platform/Transforms/FoldUtils.cpp.
#ifndef KOVA_TRANSFORMS_FOLDUTILS_H
#define KOVA_TRANSFORMS_FOLDUTILS_H

#include "kova/Rewrite/PatternMatch.h"

#include <climits>

namespace kova {

class KOVA_EXPORT OperationFolder {
public:
  /// `listener` (optional) hears of the constants created and of the
  /// operations replaced and erased.
  explicit OperationFolder(KovaContext *context, OpBuilder::Listener *listener = nullptr)
      : context(context), listener(listener) {}

  /// Folds `op`. An in-place fold is repeated while it succeeds, at most
  /// `maxIterations` times, and sets `*inPlaceUpdate`; a fold into values
  /// replaces and erases `op`. Constant-like operations are not folded.
  /// Returns failure when nothing folded; the IR is then unchanged.
  LogicalResult tryToFold(Operation *op, bool *inPlaceUpdate = nullptr,
                          int maxIterations = INT_MAX);

  KovaContext *getContext() const { return context; }

private:
  KovaContext *context;
  OpBuilder::Listener *listener;
};

namespace detail {
/// Folds `op` once through `rewriter`: in place (`*inPlace` set) or into
/// values, materialising attribute results right before `op` and replacing
/// and erasing it. Shared by the folder and the greedy driver.
KOVA_EXPORT LogicalResult foldOperationOnce(Operation *op, RewriterBase &rewriter, bool &inPlace);
}  // namespace detail

}  // namespace kova

#endif  // KOVA_TRANSFORMS_FOLDUTILS_H
