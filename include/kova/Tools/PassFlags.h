// The pass flags of a driver such as kova-opt:
//   --pipeline='builtin.module(...)'   the pipeline as text
//   --<pass-argument>[='opt=value ...'] one pass; consecutive function passes
//                                       share one func.func(...) pipeline
//   --list-passes                       print the registered passes
//   --threads=N                         threads for function pipelines (1: none)
//   --no-verify                         do not verify after each pass
//   --timing                            print per-pass times
//   --print-match-failures              every match-failure notice of the
//                                       rewrite drivers as a remark
// Everything is checked when the flags are read, before anything runs: the
// passes are made then, once, and a driver puts them into one pass manager
// that runs on every module it reads.
//
// Implemented in platform/Tools/PassFlags.cpp.
#ifndef KOVA_TOOLS_PASSFLAGS_H
#define KOVA_TOOLS_PASSFLAGS_H

#include "kova/Pass/PassManager.h"
#include "kova/Pass/PassRegistry.h"

#include <string>
#include <vector>

namespace kova {

class KOVA_EXPORT PassFlags {
public:
  explicit PassFlags(const PassRegistry &registry = PassRegistry::global()) : registry(registry) {}

  /// Reads `args` (each `--name` or `--name=value`, in command-line order).
  /// An argument that is not a pass flag, an unknown pass, an invalid option
  /// value or a malformed pipeline fails with one message in `error`.
  LogicalResult parse(ArrayRef<std::string> args, std::string &error);

  /// Whether --list-passes was given.
  bool shouldListPasses() const { return listPasses; }
  /// Prints every registered pass with its description and options.
  void printPassList(ruda::raw_ostream &os) const;
  /// Describes the flags (for --help).
  static void printHelp(ruda::raw_ostream &os);

  /// The pipeline to run, as text (empty when no pass was given): the
  /// --pipeline value, or what the pass flags make, their options as given.
  const std::string &getPipeline() const { return pipeline; }
  /// Adds a copy of the pipeline's passes to `pm` and applies the verifier,
  /// thread and timing settings; with --print-match-failures, an
  /// instrumentation gives every pass, on its thread, a rewrite listener
  /// that reports each match failure as a remark at its location.
  void configure(PassManager &pm) const;
  /// Runs the pipeline on `module` with a pass manager configured so.
  LogicalResult run(Operation *module) const;

private:
  const PassRegistry &registry;
  std::string pipeline;
  /// The passes, made once when the flags are read.
  OpPassManager passes{"builtin.module"};
  bool listPasses = false;
  bool verifyPasses = true;
  bool timing = false;
  bool printMatchFailures = false;
  unsigned threads = 0;
};

}  // namespace kova

#endif  // KOVA_TOOLS_PASSFLAGS_H
