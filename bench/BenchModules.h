// The parsed models the benchmark programs run over, and the two loops most
// of them measure against: the bare walk (every operation, each operand and
// result type read), the reference cost of touching the IR at all, and the
// whole verifier.

#ifndef KOVA_BENCH_BENCHMODULES_H
#define KOVA_BENCH_BENCHMODULES_H

#include "BenchDialects.h"

#include "kova/IR/Operation.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace kova::bench {

// A module of gen-model.py, parsed into a context of its own.
struct ParsedModel {
  std::unique_ptr<KovaContext> context;
  OwningOpRef<ModuleOp> module;
  int64_t numOps = 0;  // Every operation nested in the module, not the module.

  Operation *root() const { return module->getOperation(); }
};

// The module `gen-model.py <args>` writes, parsed once per program and kept
// until exit (never torn down, so exit costs nothing). A module that does not
// parse aborts the benchmark.
inline ParsedModel &parsedModel(const std::string &args) {
  static auto *models = new std::map<std::string, ParsedModel>;
  auto it = models->find(args);
  if (it != models->end())
    return it->second;
  ParsedModel &m = (*models)[args];
  m.context = makeContext();
  m.module = parseSourceString(generateModel(args), m.context.get(), "model.kir");
  if (!m.module) {
    std::fprintf(stderr, "the generated module '%s' does not parse\n", args.c_str());
    std::abort();
  }
  m.module->getOperation()->walk([&](Operation *) { ++m.numOps; });
  return m;
}

// The 100,000-operation ResNet-like module.
inline ParsedModel &resnet() {
  return parsedModel("--kind resnet --ops 100000");
}

// items_per_second in operations, and the operation count as counter "ops".
inline void setPerOpCounters(benchmark::State &state, int64_t numOps) {
  state.SetItemsProcessed(int64_t(state.iterations()) * numOps);
  state.counters["ops"] = double(numOps);
}

// The timed loop of a bare walk over `root`.
inline void runBareWalk(benchmark::State &state, Operation *root) {
  for (auto _ : state) {
    root->walk([](Operation *op) {
      for (Value operand : op->getOperands())
        benchmark::DoNotOptimize(operand.getType());
      for (Value result : op->getResults())
        benchmark::DoNotOptimize(result.getType());
    });
  }
}

// The timed loop of the verifier over `root`; a failure ends the run with an
// error.
inline void runVerify(benchmark::State &state, Operation *root) {
  for (auto _ : state) {
    if (failed(verify(root))) {
      state.SkipWithError("the generated module does not verify");
      break;
    }
  }
}

}  // namespace kova::bench

#endif  // KOVA_BENCH_BENCHMODULES_H
