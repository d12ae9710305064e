// The validation pass "tosa-validate": checks every TOSA operation of a
// module against the TOSA specification as the module's target environment
// configures it. This header is internal to the library: the pass's checks
// are spread over several files by family (the walk and the check order;
// element types, rounding modes and variables; compile-time-constant
// operands), which share the class declared here. Users create the pass
// through createTosaValidation (Passes.h).
#ifndef TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H
#define TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H

#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/TosaProfileCompliance.h"

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinAttributes.h"
#include "ruda/Allocator.h"
#include "ruda/DenseMap.h"
#include "ruda/DenseSet.h"
#include "ruda/LogicalResult.h"
#include "ruda/SmallVector.h"

#include <functional>

namespace kova::tosa {

/// Checks that the operands of one operation class which must be known at
/// compile time are constants; succeeds for an operation of any other class.
using ConstantOperandChecker = std::function<ruda::LogicalResult(Operation *, const TargetEnv &)>;

/// Appends the compile-time-constant checkers in the order the pass runs
/// them (TosaValidationConstantOperands.cpp), and to `classes` the operation
/// class that each one answers for, at the same position.
void appendConstantOperandCheckers(ruda::SmallVectorImpl<ConstantOperandChecker> &checkers,
                                   ruda::SmallVectorImpl<TypeID> &classes);

/// The operations that passed the compliance steps (profiles, extensions and
/// the data-type combination) in the current run, by everything those steps
/// read: the operation's name, its attributes and the types of its operands
/// and results. Operations that agree on all of it get the same answers, so
/// the compliance checker runs once per kind of operation. Failures are not
/// recorded: every failing operation gets its own diagnostic.
class CompliancePassCache {
public:
  CompliancePassCache() = default;
  /// A copy starts empty: the entries belong to the run that made them.
  CompliancePassCache(const CompliancePassCache &) {}
  CompliancePassCache &operator=(const CompliancePassCache &) = delete;

  /// Whether an operation like `op` passed; remembers `op`'s key for insert.
  bool contains(Operation *op);
  /// Records the operation of the last contains() call as passed.
  void insertLast();
  void clear();

private:
  /// Keys are short lists of uniqued pointers: mixing them is enough.
  struct KeyInfo {
    static unsigned getHashValue(ruda::ArrayRef<const void *> key) {
      uint64_t hash = key.size();
      for (const void *pointer : key)
        hash = (hash ^ reinterpret_cast<uintptr_t>(pointer)) * 0x9E3779B97F4A7C15ull;
      return static_cast<unsigned>(hash ^ (hash >> 29));
    }
    static bool isEqual(ruda::ArrayRef<const void *> a, ruda::ArrayRef<const void *> b) {
      return a == b;
    }
  };

  ruda::DenseSet<ruda::ArrayRef<const void *>, KeyInfo> passed;
  ruda::BumpPtrAllocator storage;
  ruda::SmallVector<const void *, 16> key;
};

class TosaValidation : public impl::TosaValidationBase<TosaValidation> {
public:
  /// Builds the compliance tables and the list of constant-operand checkers.
  TosaValidation();
  /// Options declared afresh (the framework copies their values); every
  /// member copied.
  TosaValidation(const TosaValidation &other) = default;

  void runOnOperation() override;

  /// Whether `type` may be an element type of a TOSA operation's operand or
  /// result; unsigned 8-, 16- and 32-bit integers only with `allowUnsigned`.
  static bool isValidElementType(Type type, bool allowUnsigned);

  /// The level limits of the target: ranks, sizes and operation-specific
  /// arguments.
  ruda::LogicalResult applyLevelCheck(Operation *op);
  /// The operation's error-if conditions (strict mode only).
  static ruda::LogicalResult applyErrorIfCheck(Operation *op);

private:
  /// Fails, with an error on the first offending function, when a function
  /// of the module takes or returns a !tosa.shape value.
  ruda::LogicalResult checkFunctionSignatures(ModuleOp module);
  /// The per-operation sequence of checks on a TOSA operation.
  void validateOperation(Operation *op);
  /// The profile, extension (strict mode) and data-type combination steps.
  ruda::LogicalResult checkCompliance(Operation *op);

  // The checks of TosaValidationTypes.cpp.
  ruda::LogicalResult checkElementTypes(Operation *op);
  ruda::LogicalResult checkRoundingMode(RescaleOp op);
  ruda::LogicalResult checkVariable(Operation *op);
  ruda::LogicalResult declareVariable(VariableOp op);
  ruda::LogicalResult checkVariableUse(Operation *op);

  ruda::SmallVector<ConstantOperandChecker> constantOperandCheckers;
  /// The variables declared so far in this run: symbol name to declared type.
  ruda::DenseMap<StringAttr, Type> declaredVariables;
  TosaProfileCompliance profileCompliance;
  /// The environment of the current run (replaced at the start of each).
  TargetEnv targetEnvironment;

  /// The class each constant-operand checker answers for: a checker succeeds
  /// at once for an operation of any other class, so only the one of the
  /// operation's own class needs to be called.
  ruda::SmallVector<TypeID> constantOperandCheckerClasses;
  CompliancePassCache compliancePassed;
  /// Operand and result types of this run whose element type is legal
  /// without the unsigned allowance: most operations share a few types.
  ruda::DenseSet<Type> legalValueTypes;
};

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H
