// Freezing a pattern set: filtering by label, ordering by benefit and
// indexing by root operation.
#include "kova/Rewrite/FrozenRewritePatternSet.h"

#include <algorithm>

namespace kova {

// An empty set still gets its own Impl, because the lookups below dereference impl without a null
// check.
FrozenRewritePatternSet::FrozenRewritePatternSet() : impl(std::make_shared<Impl>()) {}
FrozenRewritePatternSet::~FrozenRewritePatternSet() = default;

namespace {
// Compares whole strings, first with the debug name and then with each debug label. An empty
// `labels` list mentions nothing.
bool mentions(const RewritePattern &pattern, ArrayRef<std::string> labels) {
  for (const std::string &label : labels) {
    if (pattern.getDebugName() == StringRef(label))
      return true;
    for (StringRef patternLabel : pattern.getDebugLabels())
      if (patternLabel == StringRef(label))
        return true;
  }
  return false;
}

// The sort is stable, so patterns of equal benefit keep the order in which they were added.
void sortByBenefit(FrozenRewritePatternSet::PatternList &list) {
  std::stable_sort(list.begin(), list.end(), [](const RewritePattern *a, const RewritePattern *b) {
    return a->getBenefit() > b->getBenefit();
  });
}
}  // namespace

FrozenRewritePatternSet::FrozenRewritePatternSet(RewritePatternSet &&patterns,
                                                 ArrayRef<std::string> disabledPatternLabels,
                                                 ArrayRef<std::string> enabledPatternLabels) {
  auto frozen = std::make_shared<Impl>();
  for (std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns()) {
    if (!pattern || pattern->getBenefit().isImpossibleToMatch())
      continue;
    // Disabling is tested first, so a pattern named in both lists is dropped.
    if (mentions(*pattern, disabledPatternLabels))
      continue;
    // An empty enabled list means no restriction, not that everything is rejected.
    if (!enabledPatternLabels.empty() && !mentions(*pattern, enabledPatternLabels))
      continue;
    // The raw pointer is taken before ownership moves into `frozen->patterns`. It stays valid
    // because only the unique_ptr moves, not the pattern it owns.
    const RewritePattern *kept = pattern.get();
    frozen->patterns.push_back(std::move(pattern));
    frozen->all.push_back(kept);
    if (std::optional<OperationName> root = kept->getRootKind())
      frozen->byRoot[*root].push_back(kept);
    else
      frozen->anyOp.push_back(kept);
  }
  patterns.clear();
  for (auto &entry : frozen->byRoot)
    sortByBenefit(entry.getSecond());
  // `all` is left unsorted and keeps insertion order.
  sortByBenefit(frozen->anyOp);
  impl = std::move(frozen);
}

// Patterns that match any operation are not merged in here, so a caller has to consult
// getMatchAnyOpPatterns() as well.
ArrayRef<const RewritePattern *> FrozenRewritePatternSet::getOpSpecificPatterns(
    OperationName name) const {
  auto it = impl->byRoot.find(name);
  if (it == impl->byRoot.end())
    return {};
  return it->getSecond();
}

ArrayRef<const RewritePattern *> FrozenRewritePatternSet::getMatchAnyOpPatterns() const {
  return impl->anyOp;
}

ArrayRef<const RewritePattern *> FrozenRewritePatternSet::getAllPatterns() const {
  return impl->all;
}

}  // namespace kova
