// Fuzz target of the narrowing passes: a module that parses and verifies goes through
// tosa-narrow-i64-to-i32 and tosa-narrow-f64-to-f32 with each combination of
// "aggressive-rewrite" and "convert-function-boundaries", each on its own copy, and the result
// is verified and printed. Neither may crash, hang or trip a sanitizer; a failed conversion must
// leave a module that prints.
#include "FuzzTarget.h"
#include "PassFuzzSupport.h"

#include "tosa-transforms/Passes.h"

using namespace kova;

int kova_fuzz_one(const uint8_t *data, size_t size) {
  fuzz::FuzzContext context;
  OwningOpRef<ModuleOp> module = fuzz::parseVerified(data, size, context);
  if (!module)
    return -1;
  for (int options = 0; options < 8; ++options) {
    bool aggressive = options & 1;
    bool boundaries = options & 2;
    bool floats = options & 4;
    fuzz::runOnCopy(context, *module, [&](PassManager &pm) {
      if (floats)
        pm.addNestedPass<func::FuncOp>(
            tosa::createTosaNarrowF64ToF32Pass({aggressive, boundaries}));
      else
        pm.addNestedPass<func::FuncOp>(
            tosa::createTosaNarrowI64ToI32Pass({aggressive, boundaries}));
    });
  }
  return 0;
}
