// Fuzz target of the shape-inference pass: a module that parses and verifies goes through
// tosa-infer-shapes with each combination of "fold-shape-expressions" and
// "convert-function-boundaries", each on its own copy, and the result is verified and printed.
// Neither may crash, hang or trip a sanitizer; the result need not verify (a refined value can
// reach an operation that was not refined, and changed function results no longer match their
// callers), but it must print.
#include "FuzzTarget.h"
#include "PassFuzzSupport.h"

#include "tosa-transforms/Passes.h"

using namespace kova;

int kova_fuzz_one(const uint8_t *data, size_t size) {
  fuzz::FuzzContext context;
  OwningOpRef<ModuleOp> module = fuzz::parseVerified(data, size, context);
  if (!module)
    return -1;
  for (int options = 0; options < 4; ++options) {
    tosa::TosaInferShapesPassOptions record;
    record.foldShapeExpressions = options & 1;
    record.convertFunctionBoundaries = options & 2;
    fuzz::runOnCopy(context, *module, [&](PassManager &pm) {
      pm.addNestedPass<func::FuncOp>(tosa::createTosaInferShapesPass(record));
    });
  }
  return 0;
}
