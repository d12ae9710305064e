// Registration of the library's passes with the framework's pass registry,
// expanded from the list of passes. The library never calls it itself: it
// registers nothing until a driver asks.
#include "tosa-transforms/Passes.h"

#include "kova/Pass/PassRegistry.h"

void kova::tosa::registerTosaTransformsPasses() {
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  ::kova::registerPass([] { return create##Class(); });
#include "tosa-transforms/Passes.def"
}
