// A fuzz target: one function that takes any byte string and must neither crash, nor hang, nor
// leak, nor trip a sanitizer on it. Each target defines it in its own sources and is added with
// kova_add_fuzzer (fuzz/CMakeLists.txt), which turns it into a libFuzzer binary or, without
// clang, into a test that runs it over its seeds and a bounded series of their mutations.

#ifndef KOVA_FUZZ_FUZZTARGET_H
#define KOVA_FUZZ_FUZZTARGET_H

#include <cstddef>
#include <cstdint>

// Runs the target on one input. Returns 0; -1 asks libFuzzer not to keep the input in its corpus.
int kova_fuzz_one(const uint8_t *data, size_t size);

#endif  // KOVA_FUZZ_FUZZTARGET_H
