// The growth policy of SmallVector.
#include "ruda/SmallVector.h"

#include <algorithm>
#include <limits>

namespace ruda::detail {

// Picks the next capacity: roughly double, at least minSize, and capped so that the byte count
// fits in size_t.
size_t smallVectorNewCapacity(size_t minSize, size_t oldCapacity, size_t elemSize) {
  size_t maxCapacity = std::numeric_limits<size_t>::max() / elemSize;
  if (minSize > maxCapacity)
    reportFatalInternalError("SmallVector size overflow", __FILE__, __LINE__);
  // The added one lets capacity 0 grow; 4 becomes 9.
  size_t doubled = oldCapacity > maxCapacity / 2 ? maxCapacity : 2 * oldCapacity + 1;
  return std::max(doubled, minSize);
}

}  // namespace ruda::detail
