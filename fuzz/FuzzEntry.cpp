// The libFuzzer entry point of a fuzz target. Its fixed name is given by the build as
// KOVA_FUZZ_ENTRY (fuzz/CMakeLists.txt).

#include "FuzzTarget.h"

#ifndef KOVA_FUZZ_ENTRY
#error "KOVA_FUZZ_ENTRY must name the libFuzzer entry point"
#endif

extern "C" int KOVA_FUZZ_ENTRY(const uint8_t *data, size_t size) {
  return kova_fuzz_one(data, size);
}
