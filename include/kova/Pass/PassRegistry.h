// The pass registry and pipeline text. A registry maps a pass argument
// ("tosa-validate") to a function that makes the pass; the library
// registers nothing by itself: a driver registers the passes it offers, at
// start, through one explicit function.
//
// Pipeline text: `builtin.module(a{x=1}, func.func(b, c{list=p,q}))`, an
// anchor with a parenthesised list of passes (with options in braces) and
// nested pipelines. Unknown passes, options, values and enumeration names
// are rejected with one message naming the pass and the option.
//
// Implemented in platform/Pass/PassRegistry.cpp.
#ifndef KOVA_PASS_PASSREGISTRY_H
#define KOVA_PASS_PASSREGISTRY_H

#include "kova/Pass/PassManager.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kova {

using PassAllocatorFunction = std::function<std::unique_ptr<Pass>()>;

/// A registered pass: its argument, its description and its maker.
class KOVA_EXPORT PassInfo {
public:
  PassInfo(StringRef argument, StringRef description, PassAllocatorFunction allocator)
      : argument(argument.str()), description(description.str()), allocator(std::move(allocator)) {}

  StringRef getArgument() const { return argument; }
  StringRef getDescription() const { return description; }
  std::unique_ptr<Pass> create() const { return allocator(); }
  /// Prints the argument, the description and each option (name, type,
  /// default, description), indented by `indent`.
  void printHelp(ruda::raw_ostream &os, unsigned indent = 2) const;

private:
  std::string argument;
  std::string description;
  PassAllocatorFunction allocator;
};

class KOVA_EXPORT PassRegistry {
public:
  PassRegistry();
  ~PassRegistry();

  /// The registry of the process (made on first use).
  static PassRegistry &global();

  /// Registers the pass that `allocator` makes, under its argument; a
  /// second registration of an argument replaces the first.
  void registerPass(const PassAllocatorFunction &allocator);
  /// The pass registered as `argument`, or null.
  const PassInfo *lookup(StringRef argument) const;
  /// Every registered pass, sorted by argument.
  std::vector<const PassInfo *> getPasses() const;

private:
  std::map<std::string, PassInfo, std::less<>> passes;
};

/// Registers a pass in the global registry.
KOVA_EXPORT void registerPass(const PassAllocatorFunction &allocator);

/// Parses `pipeline` (`<anchor>(...)`, the anchor being `pm`'s) and appends
/// its passes to `pm`. On failure prints one message to `errorStream`
/// (without a trailing line feed) and leaves `pm` as it was.
KOVA_EXPORT LogicalResult parsePassPipeline(StringRef pipeline, OpPassManager &pm,
                                            ruda::raw_ostream &errorStream,
                                            const PassRegistry &registry = PassRegistry::global());

}  // namespace kova

#endif  // KOVA_PASS_PASSREGISTRY_H
