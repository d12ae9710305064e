// FrozenRewritePatternSet: the patterns of a RewritePatternSet fixed for
// application. Patterns are kept by decreasing benefit, in insertion order
// among equals, and looked up by the name of their root operation; a
// disabled or not-enabled pattern (by debug name or label) is dropped. The
// frozen set is immutable and cheap to copy (copies share the patterns), so
// drivers on several threads may use one set.
//
// Implemented in platform/Rewrite/FrozenRewritePatternSet.cpp.
#ifndef KOVA_REWRITE_FROZENREWRITEPATTERNSET_H
#define KOVA_REWRITE_FROZENREWRITEPATTERNSET_H

#include "kova/Rewrite/PatternMatch.h"
#include "ruda/DenseMap.h"

#include <memory>
#include <string>
#include <vector>

namespace kova {

class KOVA_EXPORT FrozenRewritePatternSet {
public:
  using PatternList = std::vector<const RewritePattern *>;

  /// An empty set.
  FrozenRewritePatternSet();
  /// Takes the patterns of `patterns`. A pattern whose debug name or one of
  /// whose labels is in `disabledPatternLabels` is dropped; when
  /// `enabledPatternLabels` is not empty, only patterns whose name or a
  /// label is in it are kept. Patterns that can never match are dropped.
  FrozenRewritePatternSet(RewritePatternSet &&patterns,
                          ArrayRef<std::string> disabledPatternLabels = {},
                          ArrayRef<std::string> enabledPatternLabels = {});
  FrozenRewritePatternSet(const FrozenRewritePatternSet &) = default;
  FrozenRewritePatternSet(FrozenRewritePatternSet &&) = default;
  FrozenRewritePatternSet &operator=(const FrozenRewritePatternSet &) = default;
  FrozenRewritePatternSet &operator=(FrozenRewritePatternSet &&) = default;
  ~FrozenRewritePatternSet();

  /// The patterns rooted at `name`, by decreasing benefit (insertion order
  /// among equals); empty when there are none.
  ArrayRef<const RewritePattern *> getOpSpecificPatterns(OperationName name) const;
  /// The patterns that match any operation, in the same order.
  ArrayRef<const RewritePattern *> getMatchAnyOpPatterns() const;
  /// Every kept pattern, in insertion order.
  ArrayRef<const RewritePattern *> getAllPatterns() const;

private:
  struct Impl {
    std::vector<std::unique_ptr<RewritePattern>> patterns;
    PatternList all;
    ruda::DenseMap<OperationName, PatternList> byRoot;
    PatternList anyOp;
  };
  std::shared_ptr<const Impl> impl;
};

}  // namespace kova

#endif  // KOVA_REWRITE_FROZENREWRITEPATTERNSET_H
