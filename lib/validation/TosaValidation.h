// The validation pass "tosa-validate": checks every TOSA operation of a
// module against the TOSA specification as the module's target environment
// configures it. This header is internal to the library: the pass's checks
// are spread over several files by family (the walk and the check order;
// element types, rounding modes and variables; compile-time-constant
// operands; level limits; error-if conditions), which share the class
// declared here. Users create the pass through createTosaValidation
// (Passes.h).
#ifndef TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H
#define TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H

#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/TosaProfileCompliance.h"

#include "WideInteger.h"

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinAttributes.h"
#include "ruda/Allocator.h"
#include "ruda/DenseMap.h"
#include "ruda/DenseSet.h"
#include "ruda/LogicalResult.h"
#include "ruda/SmallVector.h"

#include <array>
#include <functional>
#include <optional>
#include <type_traits>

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
/// recorded: every failing operation gets its own diagnostic. A kind also
/// records whether it passed the level step, for the classes whose level
/// checks read nothing else.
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
  /// Whether the kind of the last contains() or insertLast() call is known,
  /// and passed the level step.
  bool lastPassedLevels() const { return last && (*last & levelsPassed); }
  /// Records that the kind known from the last call passed the level step.
  void markLastPassedLevels() {
    if (last)
      *last |= levelsPassed;
  }
  /// Forgets the last call: the next operation's kind is not known yet.
  void forgetLast() { last = nullptr; }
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

  static constexpr uint8_t levelsPassed = 1;

  /// Each kind that passed, with what else it passed.
  ruda::DenseMap<ruda::ArrayRef<const void *>, uint8_t, KeyInfo> passed;
  ruda::BumpPtrAllocator storage;
  ruda::SmallVector<const void *, 16> key;
  /// The flags of the kind of the last call; null when it is not known.
  /// Valid until the next insertion.
  uint8_t *last = nullptr;
};

/// A set of types that answers the types asked for last from a small
/// direct-mapped memo, without hashing: most values of a model share a few
/// types.
class TypeSet {
public:
  bool contains(Type type) {
    Type &slot = memo[slotOf(type)];
    if (slot == type && type)
      return true;
    if (!types.contains(type))
      return false;
    slot = type;
    return true;
  }
  void insert(Type type) {
    types.insert(type);
    memo[slotOf(type)] = type;
  }
  void clear() {
    types.clear();
    memo.fill(Type());
  }

private:
  static size_t slotOf(Type type) {
    return (reinterpret_cast<uintptr_t>(type.getAsOpaquePointer()) >> 4) % 16;
  }

  ruda::DenseSet<Type> types;
  std::array<Type, 16> memo{};
};

/// The adaptive pools, whose kernel, stride and pad are shape operands.
template <typename Op>
inline constexpr bool IsSupportedAdaptivePoolOp =
    std::is_same_v<Op, AvgPool2dAdaptiveOp> || std::is_same_v<Op, MaxPool2dAdaptiveOp>;

class TosaValidation : public impl::TosaValidationBase<TosaValidation> {
public:
  /// Builds the compliance tables and the list of constant-operand checkers.
  TosaValidation();
  /// Options declared afresh (the framework copies their values); every
  /// member copied.
  TosaValidation(const TosaValidation &other) = default;
  /// A pass whose runs use `target` in place of the module's environment
  /// (detail::createTosaValidationForTarget, for tests).
  explicit TosaValidation(const TargetEnv &target);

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
  /// The constant-operand checker of the operation's class; null when its
  /// class has none.
  const ConstantOperandChecker *findConstantOperandChecker(Operation *op);
  /// Whether the level verdict of `op` follows from its kind alone: its
  /// class's checks read no defining operation and no enclosing one.
  bool levelVerdictFollowsKind(Operation *op);

  // The checks of TosaValidationTypes.cpp.
  ruda::LogicalResult checkElementTypes(Operation *op);
  ruda::LogicalResult checkRoundingMode(RescaleOp op);
  ruda::LogicalResult checkVariable(Operation *op);
  ruda::LogicalResult declareVariable(VariableOp op);
  ruda::LogicalResult checkVariableUse(Operation *op);

  // The level checks of TosaValidationLevels.cpp. The primitives: one value
  // against one limit, and the rank, size, shape length and list length of
  // one value.
  ruda::LogicalResult levelCheck(Operation *op, int64_t value, int32_t limit,
                                 ruda::StringRef description, ruda::StringRef limitName);
  ruda::LogicalResult levelCheckExact(Operation *op, Int128 value, int32_t limit,
                                      ruda::StringRef description, ruda::StringRef limitName);
  ruda::LogicalResult levelCheckRank(Operation *op, Type type, ruda::StringRef description,
                                     int32_t highestRank);
  ruda::LogicalResult levelCheckSize(Operation *op, Type type, ruda::StringRef description);
  ruda::LogicalResult levelCheckShapeLength(Operation *op, Type type);
  ruda::LogicalResult levelCheckListSize(Operation *op, int64_t length, ruda::StringRef name);
  /// Why a type fails the size check, or that it passes.
  enum class SizeVerdict { fits, unranked, dynamic, tooLarge };
  SizeVerdict judgeSize(Type type) const;

  // The checks by operation class, on operands and results.
  template <typename Op>
  ruda::LogicalResult levelCheckRanks(Op op);
  template <typename Op>
  ruda::LogicalResult levelCheckSizes(Op op);
  template <typename Op>
  ruda::LogicalResult levelCheckShapeLengths(Op op);
  /// The checks one row of the class table gives `Op`, rank before size.
  template <typename Op, bool ranks, bool sizes, bool shapeLengths>
  ruda::LogicalResult levelCheckClass(Operation *op);
  /// Whether every operand and result type is one that passed the rank
  /// check against MAX_RANK and the size check earlier in this run.
  bool levelTypesKnownToFit(Operation *op);
  void rememberLevelTypes(Operation *op);

  // The operation-specific checks.
  template <typename Op>
  ruda::LogicalResult levelCheckPool(Operation *op);
  template <typename Op>
  requires IsSupportedAdaptivePoolOp<Op> ruda::LogicalResult levelCheckAdaptivePool(Operation *op);
  template <typename Op>
  ruda::LogicalResult levelCheckConv(Operation *op);
  template <typename Op>
  ruda::LogicalResult levelCheckFFT(Operation *op);
  ruda::LogicalResult levelCheckTransposeConv2d(Operation *op);
  ruda::LogicalResult levelCheckResize(Operation *op);
  ruda::LogicalResult levelCheckConv2DBlockScaled(Operation *op);
  ruda::LogicalResult levelCheckListSize(Operation *op);
  ruda::LogicalResult levelCheckMaxNesting(Operation *op);
  /// The list lengths, then the nesting depth (cond_if, while_loop).
  ruda::LogicalResult levelCheckListSizeAndNesting(Operation *op);
  /// The row of the level table for the operation's class (null when it
  /// has none).
  const void *findLevelRow(Operation *op);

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
  TypeSet legalValueTypes;
  /// Operand and result types of this run that passed the rank check
  /// against MAX_RANK and the size check.
  TypeSet levelFitTypes;
  /// The level table's rows of the classes met last (null: no row), by the
  /// class's identity: a direct-mapped memo in front of the table's map. The
  /// rows are fixed for the process, so the memo never goes stale.
  std::array<std::pair<const void *, const void *>, 16> levelRowMemo{};
  /// The same for the constant-operand checkers: a class's position in the
  /// list plus one, -1 when it has none, 0 when not looked up yet.
  std::array<std::pair<const void *, int>, 16> constantCheckerMemo{};
  /// When set, the environment of every run in place of the module's.
  std::optional<TargetEnv> fixedTargetEnvironment;
};

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_LIB_VALIDATION_TOSAVALIDATION_H
