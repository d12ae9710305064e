// Shared helpers of the benchmark programs: the synthetic models of
// gen-model.py, produced once per process by running the script, and a main
// that prints ratios between the runs of one program (the figures the
// performance goals are stated in).

#ifndef KOVA_BENCH_BENCHCOMMON_H
#define KOVA_BENCH_BENCHCOMMON_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kova::bench {

// Returns the module text that `gen-model.py <args>` writes, e.g.
// generateModel("--kind resnet --ops 100000"). The text is cached per
// argument string; a failing generator aborts the benchmark.
inline const std::string &generateModel(const std::string &args) {
  static std::map<std::string, std::string> cache;
  auto it = cache.find(args);
  if (it != cache.end())
    return it->second;
  std::string command = std::string(KOVA_BENCH_PYTHON) + " " + KOVA_BENCH_GEN_MODEL + " " + args;
  std::FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    std::fprintf(stderr, "cannot run '%s'\n", command.c_str());
    std::abort();
  }
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, n);
  if (::pclose(pipe) != 0 || text.empty()) {
    std::fprintf(stderr, "'%s' failed\n", command.c_str());
    std::abort();
  }
  return cache.emplace(args, std::move(text)).first->second;
}

// A ratio printed after all runs: numerator / denominator of two runs named
// exactly as Google Benchmark names them ("BM_Verify", "BM_X/threads:8").
// By default the ratio is of real time per iteration; with `itemsPerSecond`
// it is of the items_per_second counters (a throughput, e.g. for scaling).
struct Ratio {
  const char *label;
  const char *numerator;
  const char *denominator;
  bool itemsPerSecond = false;
};

// Console output as usual, and the runs remembered by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
        continue;
      Figures &figures = byName[run.benchmark_name()];
      figures.secondsPerIteration = run.real_accumulated_time / double(run.iterations);
      auto it = run.counters.find("items_per_second");
      figures.itemsPerSecond = it == run.counters.end() ? 0.0 : double(it->second);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios(const std::vector<Ratio> &ratios) {
    for (const Ratio &ratio : ratios) {
      auto num = byName.find(ratio.numerator);
      auto den = byName.find(ratio.denominator);
      if (num == byName.end() || den == byName.end())
        continue;  // One of the runs was filtered out.
      double a =
          ratio.itemsPerSecond ? num->second.itemsPerSecond : num->second.secondsPerIteration;
      double b =
          ratio.itemsPerSecond ? den->second.itemsPerSecond : den->second.secondsPerIteration;
      std::printf("%-58s %8.2f   (%s / %s)\n", ratio.label, b != 0.0 ? a / b : 0.0, ratio.numerator,
                  ratio.denominator);
    }
    std::fflush(stdout);
  }

private:
  struct Figures {
    double secondsPerIteration = 0.0;
    double itemsPerSecond = 0.0;
  };
  std::map<std::string, Figures> byName;
};

// The body of a benchmark program's main: runs the selected benchmarks, then
// prints the ratios whose two runs both ran.
inline int runBenchmarks(int argc, char **argv, const std::vector<Ratio> &ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kova::bench

#endif  // KOVA_BENCH_BENCHCOMMON_H
