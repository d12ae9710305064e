// The textual form's throughput and the memory a parsed module holds:
// parsing and verifying the 100,000-operation ResNet-like module and the
// 64 MiB hex constant (MB/s of input text), printing both (MB/s of output),
// and the bytes a parsed module keeps alive, counted by the allocation
// functions of this program (the input text is allocated before the count
// starts, so it is not part of the figure).
// bench-requires: KovaIR KovaTosaDialect

#include "BenchDialects.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/Operation.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <malloc.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <set>

//===----------------------------------------------------------------------===//
// Counting allocator
//===----------------------------------------------------------------------===//
//
// The platform allocates operations and its support containers with malloc
// and the rest with operator new, so both are counted: this program defines
// the malloc family (which every library of the process then calls) on top
// of the C library's own entry points, and the global operator new and
// delete. Sizes are the usable sizes of the blocks. Sanitizer builds keep
// their own allocator, and the memory benchmarks report an error there.

#if defined(__SANITIZE_ADDRESS__)
#define KOVA_BENCH_COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_BENCH_COUNTING 0
#endif
#endif
#ifndef KOVA_BENCH_COUNTING
#define KOVA_BENCH_COUNTING 1
#endif

namespace {
// Live bytes from the malloc family and from operator new.
std::atomic<int64_t> mallocBytes{0};
std::atomic<int64_t> newBytes{0};
}  // namespace

#if KOVA_BENCH_COUNTING
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *p);
}

namespace {
void *counted(std::atomic<int64_t> &counter, void *p) {
  if (p)
    counter.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}

void uncount(std::atomic<int64_t> &counter, void *p) {
  if (p)
    counter.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

bool isPowerOfTwo(size_t n) {
  return n && !(n & (n - 1));
}
}  // namespace

extern "C" {
void *malloc(size_t size) noexcept {
  return counted(mallocBytes, __libc_malloc(size));
}
void *calloc(size_t count, size_t size) noexcept {
  return counted(mallocBytes, __libc_calloc(count, size));
}
void *realloc(void *p, size_t size) noexcept {
  int64_t old = p ? int64_t(malloc_usable_size(p)) : 0;
  void *q = __libc_realloc(p, size);
  if (q)
    mallocBytes.fetch_add(int64_t(malloc_usable_size(q)) - old, std::memory_order_relaxed);
  else if (p && size == 0)
    mallocBytes.fetch_sub(old, std::memory_order_relaxed);  // realloc(p, 0) freed p.
  return q;
}
void *memalign(size_t alignment, size_t size) noexcept {
  return counted(mallocBytes, __libc_memalign(alignment, size));
}
void *aligned_alloc(size_t alignment, size_t size) noexcept {
  return counted(mallocBytes, __libc_memalign(alignment, size));
}
int posix_memalign(void **result, size_t alignment, size_t size) noexcept {
  if (!isPowerOfTwo(alignment) || alignment % sizeof(void *) != 0)
    return EINVAL;
  void *p = counted(mallocBytes, __libc_memalign(alignment, size));
  if (!p)
    return ENOMEM;
  *result = p;
  return 0;
}
void *valloc(size_t size) noexcept {
  return counted(mallocBytes, __libc_valloc(size));
}
void *pvalloc(size_t size) noexcept {
  return counted(mallocBytes, __libc_pvalloc(size));
}
void free(void *p) noexcept {
  uncount(mallocBytes, p);
  __libc_free(p);
}
}

namespace {
void *allocate(size_t size) {
  void *p = __libc_malloc(size ? size : 1);
  if (!p)
    std::abort();  // No exceptions here: running out of memory ends the benchmark.
  return counted(newBytes, p);
}

void *allocateAligned(size_t size, std::align_val_t align) {
  void *p = __libc_memalign(size_t(align), size ? size : 1);
  if (!p)
    std::abort();
  return counted(newBytes, p);
}

void release(void *p) {
  uncount(newBytes, p);
  __libc_free(p);
}
}  // namespace

void *operator new(size_t size) {
  return allocate(size);
}
void *operator new[](size_t size) {
  return allocate(size);
}
void *operator new(size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void *operator new[](size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void operator delete(void *p) noexcept {
  release(p);
}
void operator delete[](void *p) noexcept {
  release(p);
}
void operator delete(void *p, size_t) noexcept {
  release(p);
}
void operator delete[](void *p, size_t) noexcept {
  release(p);
}
void operator delete(void *p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void *p, size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void *p, size_t, std::align_val_t) noexcept {
  release(p);
}
#endif  // KOVA_BENCH_COUNTING

using namespace kova;

namespace {

const char *kResnetArgs = "--kind resnet --ops 100000";
const char *kDenseHexArgs = "--kind dense-hex --mib 64";

OwningOpRef<ModuleOp> parseAndVerify(const std::string &text, KovaContext *context) {
  OwningOpRef<ModuleOp> module = parseSourceString(text, context, "bench.kir");
  if (!module || failed(verify(module->getOperation()))) {
    std::fprintf(stderr, "the generated module does not parse and verify\n");
    std::abort();
  }
  return module;
}

// Parse and verify with a fresh context each time (as the driver does); the
// context's construction and the module's destruction are not timed.
void parseBenchmark(benchmark::State &state, const char *args) {
  const std::string &text = bench::generateModel(args);
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto context = bench::makeContext();
      state.ResumeTiming();
      OwningOpRef<ModuleOp> module = parseAndVerify(text, context.get());
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ParseVerifyResnet(benchmark::State &state) {
  parseBenchmark(state, kResnetArgs);
}
BENCHMARK(BM_ParseVerifyResnet)->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_ParseVerifyDenseHex(benchmark::State &state) {
  parseBenchmark(state, kDenseHexArgs);
}
BENCHMARK(BM_ParseVerifyDenseHex)->MinTime(2.0)->Unit(benchmark::kMillisecond);

void printBenchmark(benchmark::State &state, const char *args) {
  auto context = bench::makeContext();
  OwningOpRef<ModuleOp> module = parseAndVerify(bench::generateModel(args), context.get());
  size_t printed = 0;
  for (auto _ : state) {
    std::string out;
    out.reserve(printed);
    ruda::raw_string_ostream os(out);
    module->getOperation()->print(os);
    printed = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(printed));
  state.counters["printed_bytes"] = double(printed);
}

void BM_PrintResnet(benchmark::State &state) {
  printBenchmark(state, kResnetArgs);
}
BENCHMARK(BM_PrintResnet)->Unit(benchmark::kMillisecond);

void BM_PrintDenseHex(benchmark::State &state) {
  printBenchmark(state, kDenseHexArgs);
}
BENCHMARK(BM_PrintDenseHex)->Unit(benchmark::kMillisecond);

// The raw bytes of the distinct dense constants a module holds.
int64_t tensorDataBytes(Operation *root) {
  std::set<const void *> seen;
  int64_t bytes = 0;
  root->walk([&](Operation *op) {
    for (NamedAttribute named : op->getAttrDictionary()) {
      auto dense = ruda::dyn_cast<DenseElementsAttr>(named.getValue());
      if (dense && seen.insert(dense.getAsOpaquePointer()).second)
        bytes += int64_t(dense.getRawData().size());
    }
  });
  return bytes;
}

// What the parsed module holds: the growth of live heap bytes from before the
// parse to after it, with the module alive. The context exists and has its
// dialects loaded before the count starts; the input text was allocated
// before too.
void memoryBenchmark(benchmark::State &state, const char *args) {
  if (!KOVA_BENCH_COUNTING) {
    state.SkipWithError("allocations are not counted in a sanitizer build");
    return;
  }
  const std::string &text = bench::generateModel(args);
  for (auto _ : state) {
    auto context = bench::makeContext();
    int64_t mallocBefore = mallocBytes.load();
    int64_t newBefore = newBytes.load();
    OwningOpRef<ModuleOp> module = parseAndVerify(text, context.get());
    int64_t viaNew = newBytes.load() - newBefore;
    int64_t held = mallocBytes.load() - mallocBefore + viaNew;
    int64_t ops = 0;
    module->getOperation()->walk([&](Operation *) { ++ops; });
    int64_t data = tensorDataBytes(module->getOperation());
    // What stays after the module is gone is what the parse added to the
    // context: uniqued types, attributes and locations.
    module = nullptr;
    int64_t uniqued = mallocBytes.load() - mallocBefore + newBytes.load() - newBefore;
    state.counters["ops"] = double(ops);
    state.counters["held_bytes"] = double(held);
    state.counters["held_by_context"] = double(uniqued);
    state.counters["held_via_new"] = double(viaNew);
    state.counters["tensor_data"] = double(data);
    state.counters["bytes_per_op"] = double(held) / double(ops);
    state.counters["held_over_data"] = data ? double(held) / double(data) : 0.0;
    // The goal: at most 1.5 times the tensor data plus 200 bytes per operation.
    state.counters["held_over_budget"] = double(held) / (1.5 * double(data) + 200.0 * double(ops));
  }
}

void BM_MemoryResnet(benchmark::State &state) {
  memoryBenchmark(state, kResnetArgs);
}
BENCHMARK(BM_MemoryResnet)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryDenseHex(benchmark::State &state) {
  memoryBenchmark(state, kDenseHexArgs);
}
BENCHMARK(BM_MemoryDenseHex)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  return bench::runBenchmarks(argc, argv, {});
}
