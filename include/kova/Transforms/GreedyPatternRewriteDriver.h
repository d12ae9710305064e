// The greedy rewrite driver: applies a frozen pattern set to a region until
// nothing changes, folding operations and erasing dead ones on the way.
//
// One sweep fills a worklist with every operation of the region (nested
// ones included) in pre-order and takes operations from its front. An
// operation that is trivially dead is erased; otherwise its fold hook is
// tried (never on constant-like operations), folded constants being
// materialised through the dialect right before it; otherwise the patterns
// rooted at its name, and those matching any operation, are tried by
// decreasing benefit until one succeeds. The operations a declining pattern
// built are erased at once, newest first, without counting a change. New
// operations, users of replaced values and the defining operations of an
// erased operation's operands go back on the worklist. Sweeps repeat until
// one changes nothing; the run fails (did not converge) when the last
// allowed sweep still changed something.
//
// Implemented in platform/Transforms/GreedyPatternRewriteDriver.cpp.
#ifndef KOVA_TRANSFORMS_GREEDYPATTERNREWRITEDRIVER_H
#define KOVA_TRANSFORMS_GREEDYPATTERNREWRITEDRIVER_H

#include "kova/Rewrite/FrozenRewritePatternSet.h"

#include <cstdint>

namespace kova {

class KOVA_EXPORT GreedyRewriteConfig {
public:
  /// The number of sweeps after which a run that still changes something
  /// gives up (at least one sweep always runs).
  int64_t maxIterations = 10;
  /// Told about every change and match failure; when null, the context's
  /// rewrite listener (if one is set) is told instead.
  RewriterBase::Listener *listener = nullptr;

  GreedyRewriteConfig &setMaxIterations(int64_t iterations) {
    maxIterations = iterations;
    return *this;
  }
  GreedyRewriteConfig &setListener(RewriterBase::Listener *newListener) {
    listener = newListener;
    return *this;
  }
};

/// Applies `patterns` to `region` as the file comment says. Returns failure
/// when the run did not converge; `changed` (when given) tells whether the
/// IR changed at all.
KOVA_EXPORT LogicalResult applyPatternsGreedily(Region &region,
                                                const FrozenRewritePatternSet &patterns,
                                                GreedyRewriteConfig config = GreedyRewriteConfig(),
                                                bool *changed = nullptr);

/// Applies `patterns` to each region of `op` in turn; fails when any region
/// did not converge (every region is processed).
KOVA_EXPORT LogicalResult applyPatternsGreedily(Operation *op,
                                                const FrozenRewritePatternSet &patterns,
                                                GreedyRewriteConfig config = GreedyRewriteConfig(),
                                                bool *changed = nullptr);

}  // namespace kova

#endif  // KOVA_TRANSFORMS_GREEDYPATTERNREWRITEDRIVER_H
