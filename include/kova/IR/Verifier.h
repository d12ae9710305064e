// The verifier: checks the structural rules of the IR (operands dominate
// their uses within a region, blocks end with a terminator where the parent
// operation requires one, regions of isolated-from-above operations use no
// outer values) and then each registered operation's verify hooks. It
// reports every violation it finds as an error diagnostic. Unregistered
// operations get the structural checks only.
//
// Implemented in platform/IR/Verifier.cpp.
#ifndef KOVA_IR_VERIFIER_H
#define KOVA_IR_VERIFIER_H

#include "kova/IR/OpDefinition.h"

namespace kova {

/// Verifies `op` (and, when `verifyRecursively`, everything nested in it).
KOVA_EXPORT LogicalResult verify(Operation *op, bool verifyRecursively = true);

/// Verifies `op` and everything nested in it, leaving out the operations'
/// symbol-use checks (a call against its callee): those read operations
/// outside `op`, which may be changing at the same time (a function verified
/// while other functions are rewritten). verifySymbolUses does the rest.
KOVA_EXPORT LogicalResult verifyExceptSymbolUses(Operation *op);

/// The symbol-use checks of `op` and everything nested in it, in order, on
/// IR that verifyExceptSymbolUses accepted.
KOVA_EXPORT LogicalResult verifySymbolUses(Operation *op);

/// `'<name>' op requires the same rank for all operands and results` when
/// the ranked operands and results of `op` differ in rank.
inline LogicalResult verifySameOperandsAndResultRank(Operation *op) {
  return OpTrait::impl::verifySameOperandsAndResultRank(op);
}

}  // namespace kova

#endif  // KOVA_IR_VERIFIER_H
