// Canonicalization patterns of the TOSA operations, one function per
// operation class. An operation without patterns registers none.
#include "kova/Dialect/Tosa/TosaOps.h"

using namespace kova;
using namespace kova::tosa;

#define TOSA_OP(Class, ...)                                                                   \
  void Class::getCanonicalizationPatterns(RewritePatternSet &, KovaContext *) {}
#include "kova/Dialect/Tosa/TosaOps.def"
