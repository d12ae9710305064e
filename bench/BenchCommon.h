// Shared helpers of the benchmark programs: the synthetic models of
// gen-model.py, produced once per process by running the script.

#ifndef KOVA_BENCH_BENCHCOMMON_H
#define KOVA_BENCH_BENCHCOMMON_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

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

} // namespace kova::bench

#endif // KOVA_BENCH_BENCHCOMMON_H
