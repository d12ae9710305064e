// The checks of the structural operation traits (counts of operands,
// results, regions and successors; terminator placement; single blocks).
#include "kova/IR/OpDefinition.h"

namespace kova {
namespace OpTrait {
namespace impl {

// Compares an operation's counts or position with what a trait demands and reports a mismatch
// through emitOpError. Each check stands alone and asks the operation for its current state, so
// the checks need no particular order among themselves. On a mismatch the streamed diagnostic
// converts to the returned failure; otherwise the result is success. emitOpError puts the quoted
// operation name and the word op in front, which is why the texts here start in mid-sentence.
LogicalResult verifyZeroOperands(Operation *op) {
  if (op->getNumOperands() != 0)
    return op->emitOpError() << "requires zero operands";
  return success();
}

LogicalResult verifyOneOperand(Operation *op) {
  if (op->getNumOperands() != 1)
    return op->emitOpError() << "requires a single operand";
  return success();
}

// The count must match exactly: with numOperands 2, both one and three operands fail.
LogicalResult verifyNOperands(Operation *op, unsigned numOperands) {
  if (op->getNumOperands() != numOperands)
    return op->emitOpError() << "expected " << numOperands << " operands, but found "
                             << op->getNumOperands();
  return success();
}

// The count is a lower bound, so numOperands itself passes, and a bound of 0 accepts any
// operation.
LogicalResult verifyAtLeastNOperands(Operation *op, unsigned numOperands) {
  if (op->getNumOperands() < numOperands)
    return op->emitOpError() << "expected " << numOperands << " or more operands, but found "
                             << op->getNumOperands();
  return success();
}

LogicalResult verifyZeroResults(Operation *op) {
  if (op->getNumResults() != 0)
    return op->emitOpError() << "requires zero results";
  return success();
}

LogicalResult verifyOneResult(Operation *op) {
  if (op->getNumResults() != 1)
    return op->emitOpError() << "requires one result";
  return success();
}

LogicalResult verifyNResults(Operation *op, unsigned numResults) {
  if (op->getNumResults() != numResults)
    return op->emitOpError() << "expected " << numResults << " results, but found "
                             << op->getNumResults();
  return success();
}

// Extra results are accepted; with numResults 1, an operation with three results passes and one
// without results fails.
LogicalResult verifyAtLeastNResults(Operation *op, unsigned numResults) {
  if (op->getNumResults() < numResults)
    return op->emitOpError() << "expected " << numResults << " or more results, but found "
                             << op->getNumResults();
  return success();
}

LogicalResult verifyZeroRegions(Operation *op) {
  if (op->getNumRegions() != 0)
    return op->emitOpError() << "requires zero regions";
  return success();
}

LogicalResult verifyOneRegion(Operation *op) {
  if (op->getNumRegions() != 1)
    return op->emitOpError() << "requires one region";
  return success();
}

// Counts the regions alone; a region without blocks still counts as one. What a region may hold is
// left to checks such as verifySingleBlock.
LogicalResult verifyNRegions(Operation *op, unsigned numRegions) {
  if (op->getNumRegions() != numRegions)
    return op->emitOpError() << "expected " << numRegions << " regions";
  return success();
}

LogicalResult verifyAtLeastNRegions(Operation *op, unsigned numRegions) {
  if (op->getNumRegions() < numRegions)
    return op->emitOpError() << "expected " << numRegions << " or more regions";
  return success();
}

LogicalResult verifyZeroSuccessors(Operation *op) {
  if (op->getNumSuccessors() != 0)
    return op->emitOpError() << "requires 0 successors but found " << op->getNumSuccessors();
  return success();
}

LogicalResult verifyOneSuccessor(Operation *op) {
  if (op->getNumSuccessors() != 1)
    return op->emitOpError() << "requires 1 successor but found " << op->getNumSuccessors();
  return success();
}

// Counts successor slots, so a block that is named twice counts as two successors.
LogicalResult verifyNSuccessors(Operation *op, unsigned numSuccessors) {
  if (op->getNumSuccessors() != numSuccessors)
    return op->emitOpError() << "requires " << numSuccessors << " successors but found "
                             << op->getNumSuccessors();
  return success();
}

LogicalResult verifyIsTerminator(Operation *op) {
  Block *block = op->getBlock();
  // A detached operation fails too. The null test has to come first, because back() needs a block.
  if (!block || &block->back() != op)
    return op->emitOpError() << "must be the last operation in the parent block";
  return success();
}

// Looks at the regions in index order and stops at the first one with two or more blocks, so one
// call reports at most one region. An operation without regions passes.
LogicalResult verifySingleBlock(Operation *op) {
  for (unsigned i = 0, e = op->getNumRegions(); i < e; ++i) {
    Region &region = op->getRegion(i);
    // An empty region is allowed, so it is ruled out before hasOneBlock is asked.
    if (!region.empty() && !region.hasOneBlock())
      return op->emitOpError() << "expects region #" << i << " to have 0 or 1 blocks";
  }
  return success();
}

}  // namespace impl
}  // namespace OpTrait
}  // namespace kova
